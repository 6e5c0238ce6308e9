/*
 * Shows the data volume's figures: three large numbers, the usage bar and the table with the Trash
 * button, or a sentence when the volume could not be read. The widgets are made once, empty, and
 * refresh() fills them from the model at the start and whenever the volume or the Trash size
 * changes. Texts and segment widths come from OverviewFigures, so this code only places them.
 * Since the widgets stay, a refresh does not take the focus from the button by replacing it.
 */
#include "VeltraneOrlet/views/screens/overview/VolumeCard.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Diagnostics.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Card.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/PlainLabel.hpp"
#include "VeltraneOrlet/views/common/SmallButton.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/screens/overview/OverviewFigures.hpp"
#include "VeltraneOrlet/views/screens/overview/UsageBar.hpp"

#include "OrletCore/paths/ByteFormat.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace VeltraneOrlet {

// A big figure: the number and its unit on one baseline.
class HeroFigure final : public QWidget {
public:
    static constexpr int gap = 4;

    // The fixed size policy makes sizeHint() the widget's actual size. Setting 0 bytes at once
    // gives it parts to measure and paint before the first real figure arrives.
    explicit HeroFigure(QWidget* parent)
        : QWidget(parent), number_(Fonts::sized(34, QFont::Light)), unit_(Fonts::sized(14, QFont::Medium))
    {
        setObjectName(QStringLiteral("figure"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setBytes(0);
    }

    void setBytes(std::uint64_t bytes)
    {
        parts_ = OrletCore::ByteFormat::parts(bytes);
        // The figure is painted rather than held in a label, so assistive tools get its text from
        // here.
        setAccessibleName(Text::of(OrletCore::ByteFormat::string(bytes)));
        // The width depends on the text, so the layout has to ask for the size again; the repaint
        // is requested separately, as a new number may need the same size.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetrics number(number_), unit(unit_);
        const int width = number.horizontalAdvance(Text::of(parts_.value)) + gap + unit.horizontalAdvance(Text::of(parts_.unit));
        // Both texts stand on a baseline one number ascent from the top, so the height below it is
        // the larger of the two descents. The extra 1 leaves a little room at the right edge.
        return {width + 1, number.ascent() + std::max(number.descent(), unit.descent())};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetrics number(number_);
        const int baseline = number.ascent();
        painter.setFont(number_);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QPoint(0, baseline), Text::of(parts_.value));
        painter.setFont(unit_);
        painter.setPen(Theme::secondaryText());
        // The unit starts after the number's advance and the gap, the same sum sizeHint() uses.
        // The two must change together, or the unit is cut off or stands too far away.
        painter.drawText(QPoint(number.horizontalAdvance(Text::of(parts_.value)) + gap, baseline), Text::of(parts_.unit));
    }

private:
    OrletCore::ByteFormat::Parts parts_;
    QFont number_;
    QFont unit_;
};

namespace {

// The stack of numbers; it marks the first time it comes on screen for the diagnostics.
class VolumeNumbers final : public QWidget {
public:
    VolumeNumbers(Diagnostics* diagnostics, QWidget* parent) : QWidget(parent), diagnostics_(diagnostics) {}

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        // The diagnostics pointer may be null, in which case nothing is marked.
        if (diagnostics_ != nullptr) diagnostics_->mark("volumeCardShown"); // only the first mark counts
    }

private:
    Diagnostics* diagnostics_;
};

// Adds a box with a figure above its caption to the row and returns the figure itself, so the
// caller can set its bytes later. The name goes to the box; the figure and caption inside have the
// same names in every hero.
HeroFigure* hero(const QString& name, const char* caption, QWidget* parent, QBoxLayout& row)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    auto* figure = new HeroFigure(box);
    stack->addWidget(figure);
    QLabel* text = plainLabel(Text::of(caption), box, {.font = Fonts::caption(), .tone = Theme::Tone::secondary});
    text->setObjectName(QStringLiteral("caption"));
    stack->addWidget(text);
    row.addWidget(box, 0, Qt::AlignBottom);
    return figure;
}

// Makes a row of three labels, whose object names are how showRow() finds them again. Fixed widths
// for label and value keep the columns of separate rows aligned.
QWidget* figureRow(const OverviewFigures::VolumeRow& figures, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("volumeRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    QLabel* label = plainLabel(Text::of(figures.label), row, {.font = Fonts::callout()});
    label->setObjectName(QStringLiteral("label"));
    label->setFixedWidth(190);
    line->addWidget(label, 0, Qt::AlignBaseline);
    QLabel* value = plainLabel(Text::of(figures.value), row, {.font = Fonts::callout()});
    value->setObjectName(QStringLiteral("value"));
    value->setFixedWidth(90);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(value, 0, Qt::AlignBaseline);
    QLabel* note = plainLabel(Text::of(figures.note), row, {.font = Fonts::caption(), .tone = Theme::Tone::secondary});
    note->setObjectName(QStringLiteral("note"));
    // The note takes the rest of the row; in a narrow window it wraps rather than the page
    // scrolling sideways.
    note->setWordWrap(true);
    line->addWidget(note, 1, Qt::AlignBaseline);
    return row;
}

// Shows `figures` on a row `figureRow` made.
void showRow(QWidget& row, const OverviewFigures::VolumeRow& figures)
{
    // The names must match those figureRow() sets, and the labels must stay direct children of the
    // row, because each result is used at once.
    for (const auto& [name, text] : {std::pair{"label", &figures.label}, std::pair{"value", &figures.value},
                                     std::pair{"note", &figures.note}})
        row.findChild<QLabel*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly)->setText(Text::of(*text));
}

} // namespace

VolumeCard::VolumeCard(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), card_(new Card(Text::of(Texts::volumeCardTitle), nullptr, nullptr, this))
{
    setObjectName(QStringLiteral("volumeCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card_);

    auto* body = new QWidget;
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    unreadable_ = plainLabel(Text::of(Texts::volumeUnreadable), body, {.font = Fonts::body(), .tone = Theme::Tone::secondary});
    unreadable_->setObjectName(QStringLiteral("volumeUnreadable"));
    stack->addWidget(unreadable_);
    // Sets numbers_ and the widgets inside it, so it has to run before the next line and before
    // refresh(), which use them.
    makeNumbers(body);
    stack->addWidget(numbers_);
    card_->setContent(body);

    // Either change refreshes the whole card, as the table combines the volume's figures with the
    // Trash size.
    connect(&model_, &AppModel::volumeChanged, this, &VolumeCard::refresh);
    connect(&model_, &AppModel::trashBytesChanged, this, &VolumeCard::refresh);
    refresh();
}

void VolumeCard::makeNumbers(QWidget* body)
{
    numbers_ = new VolumeNumbers(model_.diagnostics(), body);
    numbers_->setObjectName(QStringLiteral("volumeNumbers"));
    numbers_->hide(); // until there are figures
    auto* stack = new QVBoxLayout(numbers_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(18);

    auto* heroes = new QHBoxLayout;
    heroes->setSpacing(28);
    // refresh() fills these by index, so the order used, free, available must be the same there.
    heroes_ = {hero(QStringLiteral("heroUsed"), Texts::heroUsed, numbers_, *heroes),
               hero(QStringLiteral("heroFree"), Texts::heroFree, numbers_, *heroes),
               hero(QStringLiteral("heroAvailable"), Texts::heroAvailable, numbers_, *heroes)};
    heroes->addStretch(1);
    stack->addLayout(heroes);

    usage_ = new UsageBar({}, numbers_);
    stack->addWidget(usage_);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(6);
    // Both table rows start empty and are filled by refresh(), which can happen only once a volume
    // is known.
    reserved_ = figureRow({}, numbers_);
    rows->addWidget(reserved_);
    // The button sits beside the Trash row rather than in it, so showRow() deals with the same
    // three labels in both rows.
    auto* trashRow = new QHBoxLayout;
    trash_ = figureRow({}, numbers_);
    trashRow->addWidget(trash_, 1, Qt::AlignVCenter);
    openTrash_ = new SmallButton(Text::of(Texts::openTrash), numbers_);
    openTrash_->setObjectName(QStringLiteral("openTrash"));
    connect(openTrash_, &QPushButton::clicked, this, [this] { model_.openTrash(); });
    trashRow->addWidget(openTrash_, 0, Qt::AlignVCenter);
    rows->addLayout(trashRow);
    stack->addLayout(rows);
}

void VolumeCard::refresh()
{
    const std::optional<OrletCore::VolumeInfo>& volume = model_.volume();
    // Either the sentence or the numbers show, depending on whether there is a volume.
    unreadable_->setVisible(!volume);
    numbers_->setVisible(volume.has_value());
    // Without a volume the hidden numbers keep their earlier contents; they are set again below
    // when one is read.
    if (!volume) return;

    heroes_[0]->setBytes(volume->used);
    heroes_[1]->setBytes(volume->free);
    heroes_[2]->setBytes(volume->availableForImportantUsage);
    usage_->setVolume(*volume);

    // The reserved space's row shows while the volume keeps some.
    const std::vector<OverviewFigures::VolumeRow> figures = OverviewFigures::volumeRows(*volume, model_.trashBytes());
    // More than one row means the reserved space comes first. With none reserved, the single row
    // is the Trash, front and back at once, so the reserved row is hidden and left unfilled.
    reserved_->setVisible(figures.size() > 1);
    if (figures.size() > 1) showRow(*reserved_, figures.front());
    showRow(*trash_, figures.back());
}

} // namespace VeltraneOrlet
