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

namespace VeltraneOrlet {
namespace {

// A big figure: the number and its unit on one baseline.
class HeroFigure final : public QWidget {
public:
    static constexpr int gap = 4;

    explicit HeroFigure(std::uint64_t bytes, QWidget* parent)
        : QWidget(parent), parts_(OrletCore::ByteFormat::parts(bytes)), number_(Fonts::sized(34, QFont::Light)),
          unit_(Fonts::sized(14, QFont::Medium))
    {
        setObjectName(QStringLiteral("figure"));
        setAccessibleName(Text::of(OrletCore::ByteFormat::string(bytes)));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics number(number_), unit(unit_);
        const int width = number.horizontalAdvance(Text::of(parts_.value)) + gap + unit.horizontalAdvance(Text::of(parts_.unit));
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
        painter.drawText(QPoint(number.horizontalAdvance(Text::of(parts_.value)) + gap, baseline), Text::of(parts_.unit));
    }

private:
    OrletCore::ByteFormat::Parts parts_;
    QFont number_;
    QFont unit_;
};

// The stack of numbers; it marks the first time it comes on screen for the diagnostics.
class VolumeNumbers final : public QWidget {
public:
    VolumeNumbers(Diagnostics* diagnostics, QWidget* parent) : QWidget(parent), diagnostics_(diagnostics) {}

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        if (diagnostics_ != nullptr) diagnostics_->mark("volumeCardShown"); // only the first mark counts
    }

private:
    Diagnostics* diagnostics_;
};

QWidget* hero(const QString& name, std::uint64_t bytes, const char* caption, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addWidget(new HeroFigure(bytes, box));
    QLabel* text = plainLabel(Text::of(caption), box, {.font = Fonts::caption(), .tone = Theme::Tone::secondary});
    text->setObjectName(QStringLiteral("caption"));
    stack->addWidget(text);
    return box;
}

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

} // namespace

VolumeCard::VolumeCard(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), card_(new Card(Text::of(Texts::volumeCardTitle), nullptr, nullptr, this))
{
    setObjectName(QStringLiteral("volumeCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card_);
    connect(&model_, &AppModel::volumeChanged, this, &VolumeCard::refresh);
    connect(&model_, &AppModel::trashBytesChanged, this, &VolumeCard::refresh);
    refresh();
}

void VolumeCard::refresh()
{
    const std::optional<OrletCore::VolumeInfo>& volume = model_.volume();
    if (!volume) {
        QLabel* unreadable = plainLabel(Text::of(Texts::volumeUnreadable), nullptr,
                                        {.font = Fonts::body(), .tone = Theme::Tone::secondary});
        unreadable->setObjectName(QStringLiteral("volumeUnreadable"));
        card_->setContent(unreadable);
        return;
    }

    auto* numbers = new VolumeNumbers(model_.diagnostics(), nullptr);
    numbers->setObjectName(QStringLiteral("volumeNumbers"));
    auto* stack = new QVBoxLayout(numbers);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(18);

    auto* heroes = new QHBoxLayout;
    heroes->setSpacing(28);
    heroes->addWidget(hero(QStringLiteral("heroUsed"), volume->used, Texts::heroUsed, numbers), 0, Qt::AlignBottom);
    heroes->addWidget(hero(QStringLiteral("heroFree"), volume->free, Texts::heroFree, numbers), 0, Qt::AlignBottom);
    heroes->addWidget(hero(QStringLiteral("heroAvailable"), volume->availableForImportantUsage, Texts::heroAvailable,
                           numbers),
                      0, Qt::AlignBottom);
    heroes->addStretch(1);
    stack->addLayout(heroes);

    stack->addWidget(new UsageBar(*volume, numbers));

    auto* rows = new QVBoxLayout;
    rows->setSpacing(6);
    const std::vector<OverviewFigures::VolumeRow> figures = OverviewFigures::volumeRows(*volume, model_.trashBytes());
    for (std::size_t i = 0; i + 1 < figures.size(); ++i) rows->addWidget(figureRow(figures[i], numbers));
    auto* trash = new QHBoxLayout;
    trash->addWidget(figureRow(figures.back(), numbers), 1, Qt::AlignVCenter);
    auto* openTrash = new SmallButton(Text::of(Texts::openTrash), numbers);
    openTrash->setObjectName(QStringLiteral("openTrash"));
    connect(openTrash, &QPushButton::clicked, this, [this] { model_.openTrash(); });
    trash->addWidget(openTrash, 0, Qt::AlignVCenter);
    rows->addLayout(trash);
    stack->addLayout(rows);

    card_->setContent(numbers);
}

} // namespace VeltraneOrlet
