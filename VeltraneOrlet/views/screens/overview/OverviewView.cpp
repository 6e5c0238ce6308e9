/*
 * Builds the overview as a scroll area around one column of cards and asks the model to read the
 * volume again when the page is shown. The view passes no figures on: the volume and scan cards
 * get the same model and listen to it themselves. The model is held by reference and must outlive
 * the view.
 */
#include "VeltraneOrlet/views/screens/overview/OverviewView.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Card.hpp"
#include "VeltraneOrlet/views/common/PlainLabel.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/screens/overview/ScanCard.hpp"
#include "VeltraneOrlet/views/screens/overview/VolumeCard.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace VeltraneOrlet {
namespace {

// Points to the sibling developer-cache cleaner.
Card* makeSiblingCard(AppModel& model, QWidget* parent)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(plainLabel(Text::of(Texts::glimmetPrompt), content, {.tone = Theme::Tone::secondary}), 0,
                   Qt::AlignVCenter);
    row->addStretch(1);
    auto* open = new QPushButton(Text::of(Texts::openGlimmet), content);
    open->setObjectName(QStringLiteral("openGlimmet"));
    // The content widget is the connection's context, so the connection ends with it. The model is
    // captured by reference and must still exist at a click.
    QObject::connect(open, &QPushButton::clicked, content, [&model] {
        // Looked up again: it may have gone since the card was made.
        const std::optional<std::string> url = model.glimmetURL();
        if (url) model.openURL(*url);
    });
    row->addWidget(open, 0, Qt::AlignVCenter);
    auto* card = new Card({}, nullptr, content, parent);
    card->setObjectName(QStringLiteral("siblingCard"));
    return card;
}

} // namespace

OverviewView::OverviewView(AppModel& model, QWidget* parent) : QScrollArea(parent), model_(model)
{
    setObjectName(QStringLiteral("overview"));
    setFrameShape(QFrame::NoFrame);
    // The page is no Tab stop of its own, as it draws no mark: Tab goes from control to control,
    // and the page scrolls to the one that takes the focus.
    setFocusPolicy(Qt::NoFocus);
    // The holder follows the viewport's size, so the cards widen and narrow with the window.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("overviewHolder"));
    holder->setAutoFillBackground(false);
    auto* across = new QHBoxLayout(holder);
    across->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget(holder);
    page->setObjectName(QStringLiteral("overviewPage"));
    page->setMaximumWidth(maximumWidth);
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(spacing);
    volume_ = new VolumeCard(model, page);
    stack->addWidget(volume_);
    scan_ = new ScanCard(model, page);
    stack->addWidget(scan_);
    // Decided once, while the page is built: without a URL now, sibling_ stays null for the life
    // of the view.
    if (model.glimmetURL()) {
        sibling_ = makeSiblingCard(model, page);
        stack->addWidget(sibling_);
    }
    // Takes up spare height below the cards, so they stay at the top.
    stack->addStretch(1);
    across->addWidget(page, 1);
    // Takes what the page cannot use once it reaches its maximum width: in a holder 1200 wide the
    // page gets 900 and the 300 beside it stay blank.
    across->addStretch(0);
    // The scroll area takes ownership of the holder here, after its layout has been filled.
    setWidget(holder);
    viewport()->setAutoFillBackground(false);
}

void OverviewView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    model_.rereadVolume();
}

} // namespace VeltraneOrlet
