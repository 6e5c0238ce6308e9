/*
 * Builds the card of the biggest items and keeps it in step with the model. The constructor makes
 * the lasting widgets, connects the model's signals and fills the card once; after that
 * refreshStatus() updates the header, and refreshContent() the title, the rows and the coverage.
 * Both read the model's present state afresh rather than taking values from a signal, so they can
 * run in any order and any number of times. Scan buttons and results share the body, one of the
 * two showing at a time.
 */
#include "VeltraneOrlet/views/screens/overview/ScanCard.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Card.hpp"
#include "VeltraneOrlet/views/common/Divider.hpp"
#include "VeltraneOrlet/views/common/ElidedLabel.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/Format.hpp"
#include "VeltraneOrlet/views/common/PlainLabel.hpp"
#include "VeltraneOrlet/views/common/Spinner.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/scan/ScanButtons.hpp"
#include "VeltraneOrlet/views/screens/overview/BiggestBar.hpp"
#include "VeltraneOrlet/views/screens/overview/OverviewFigures.hpp"

#include "OrletCore/paths/ByteFormat.hpp"
#include "OrletCore/paths/PathCanonicalizer.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace VeltraneOrlet {
namespace {

// Lays out name, bar and size on one line. Name and size have fixed widths and the bar takes the
// rest, so the bars of all rows start at the same place and have the same width to scale against.
QWidget* biggestRow(const OverviewFigures::BiggestEntry& entry, std::uint64_t largest, const std::string& home,
                    QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("biggestRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    // Deep paths share their beginning: the middle goes, so what tells them apart stays.
    auto* name = new ElidedLabel(Format::tildePath(entry.name, home), Qt::ElideMiddle, row);
    name->setObjectName(QStringLiteral("name"));
    name->setFont(Fonts::callout());
    name->setFixedWidth(220);
    line->addWidget(name, 0, Qt::AlignVCenter);
    line->addWidget(new BiggestBar(entry.bytes, largest, row), 1, Qt::AlignVCenter);
    QLabel* size = plainLabel(Text::of(OrletCore::ByteFormat::string(entry.bytes)), row,
                              {.font = Fonts::callout(), .alignment = Qt::AlignRight | Qt::AlignVCenter});
    size->setObjectName(QStringLiteral("size"));
    size->setFixedWidth(80);
    line->addWidget(size, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

ScanCard::ScanCard(AppModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("scanCard"));

    status_ = new QWidget;
    status_->setObjectName(QStringLiteral("scanStatus"));
    auto* statusRow = new QHBoxLayout(status_);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(6);
    spinner_ = new Spinner(Spinner::Size::small, status_);
    statusRow->addWidget(spinner_, 0, Qt::AlignVCenter);
    statusText_ = plainLabel({}, status_, {.font = Fonts::caption(), .tone = Theme::Tone::secondary});
    statusText_->setObjectName(QStringLiteral("text"));
    statusRow->addWidget(statusText_, 0, Qt::AlignVCenter);

    // The blank title stands only until refreshContent() sets the real one at the end of this
    // constructor.
    card_ = new Card(QStringLiteral(" "), status_, nullptr, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card_);

    auto* body = new QWidget;
    auto* parts = new QVBoxLayout(body);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(0);
    // Disabled while access counts as missing or a scan runs.
    buttons_ = new QWidget(body);
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 0, 0, 0);
    auto* scanButtons = new ScanButtons(model_, 12, buttons_);
    scanButtons->setObjectName(QStringLiteral("scanButtons"));
    row->addWidget(scanButtons);
    row->addStretch(1);
    parts->addWidget(buttons_);

    biggest_ = new QWidget(body);
    biggest_->setObjectName(QStringLiteral("biggest"));
    biggestLines_ = new QVBoxLayout(biggest_);
    biggestLines_->setContentsMargins(0, 0, 0, 0);
    biggestLines_->setSpacing(8);
    // The spacing and the button after it are the layout's lasting items. Rows are later inserted
    // before both, so this gap ends up between the last row and the button.
    biggestLines_->addSpacing(4);
    auto* openMap = new QPushButton(Text::of(Texts::openTheMap), biggest_);
    openMap->setObjectName(QStringLiteral("openTheMap"));
    connect(openMap, &QPushButton::clicked, this, [this] { model_.setScreen(Screen::map); });
    biggestLines_->addWidget(openMap, 0, Qt::AlignLeft);
    parts->addWidget(biggest_);
    card_->setContent(body);

    // Progress reaches the header as well as the rows, because the status line shows the running
    // counts.
    for (const auto signal : {&AppModel::scanStateChanged, &AppModel::progressChanged})
        connect(&model_, signal, this, &ScanCard::refreshStatus);
    // The scan state belongs here too: the coverage sentence is worded differently after a
    // cancelled scan.
    for (const auto signal : {&AppModel::scanRootChanged, &AppModel::scanStateChanged, &AppModel::progressChanged,
                              &AppModel::treeChanged, &AppModel::coverageChanged})
        connect(&model_, signal, this, &ScanCard::refreshContent);
    // Signals tell only of later changes, so the state the model is already in is read here. Both
    // calls need the widgets made above.
    refreshStatus();
    refreshContent();
}

void ScanCard::refreshStatus()
{
    switch (model_.scanState()) {
    case AppModel::ScanState::scanning:
        spinner_->show();
        statusText_->setText(Text::of(OverviewFigures::scanStatus(model_.progress())));
        status_->show();
        break;
    case AppModel::ScanState::cancelled:
        spinner_->hide();
        statusText_->setText(Text::of(Texts::scanCancelledPartial));
        status_->show();
        break;
    // Hiding the whole status takes the spinner and the text with it, so neither needs resetting;
    // the other states set both before showing it again.
    case AppModel::ScanState::idle:
    case AppModel::ScanState::done: status_->hide(); break;
    }
}

void ScanCard::refreshContent()
{
    const std::string dataVolume = model_.dataVolumePath();
    card_->titleLabel()->setText(Text::of(OverviewFigures::scanCardTitle(model_.scanRoot(), dataVolume)));

    // Each entry holds its own name and byte count, so the rows need nothing from the tree or the
    // progress once this call returns.
    const std::vector<OverviewFigures::BiggestEntry> entries = OverviewFigures::biggest(
        model_.tree().get(), model_.progress(), model_.scanRoot(), OrletCore::PathCanonicalizer::shared());
    // These two lines use opposite conditions: without entries the scan buttons show, with at
    // least one the list and its map button do.
    buttons_->setVisible(entries.empty());
    biggest_->setVisible(!entries.empty());

    // The rows and the coverage hold no control: they are made anew, before "Open the Map".
    for (QWidget* old : made_) delete old;
    // Deleting a widget also takes it out of its layout, but the pointers here would dangle and be
    // deleted again at the next refresh.
    made_.clear();
    // The first entry's size is the scale for all rows, so the entries must come largest first.
    // With 400 bytes in front, an entry of 100 fills a quarter of its bar's width. The front is
    // read only inside the loop, where there is at least one entry.
    for (const OverviewFigures::BiggestEntry& entry : entries)
        made_.push_back(biggestRow(entry, entries.front().bytes, model_.home(), biggest_));
    const std::optional<OrletCore::Coverage>& coverage = model_.coverage();
    // The sentence compares the scan with the whole volume's used space, which would mean little
    // for a scan of one folder. It therefore needs rows to stand under, a known coverage and the
    // data volume as root.
    if (!entries.empty() && coverage && OverviewFigures::isDataVolume(model_.scanRoot(), dataVolume)) {
        made_.push_back(new Divider(biggest_));
        const bool stopped = model_.scanState() == AppModel::ScanState::cancelled;
        QLabel* sentence = plainLabel(Text::of(OverviewFigures::coverageSentence(*coverage, stopped)), biggest_,
                                      {.font = Fonts::caption(), .tone = Theme::Tone::secondary, .wraps = true});
        sentence->setObjectName(QStringLiteral("coverage"));
        made_.push_back(sentence);
    }
    // Inserting from index 0 keeps the order of made_ and pushes the lasting items down. Eight
    // rows, a divider and the sentence take 0 to 9, leaving the spacing at 10 and the button at
    // 11.
    for (std::size_t i = 0; i < made_.size(); ++i) biggestLines_->insertWidget(static_cast<int>(i), made_[i]);
}

} // namespace VeltraneOrlet
