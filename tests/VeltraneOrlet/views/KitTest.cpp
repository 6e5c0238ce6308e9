// The widget kit (colours, symbols, card, elided label, fit switcher, formatters) and the scan-first
// placeholder that the list screens build on it.
#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/common/Card.hpp"
#include "VeltraneOrlet/views/common/FileIcons.hpp"
#include "VeltraneOrlet/views/common/ElidedLabel.hpp"
#include "VeltraneOrlet/views/common/FitSwitcher.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/Format.hpp"
#include "VeltraneOrlet/views/common/Icons.hpp"
#include "VeltraneOrlet/views/common/ProminentButton.hpp"
#include "VeltraneOrlet/views/common/Spinner.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/scan/ScanButtons.hpp"
#include "VeltraneOrlet/views/scan/ScanFirst.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/VeltraneOrlet/support/widgets/Widgets.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/TreeFixture.hpp"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <climits>

namespace {
using namespace VeltraneOrlet;
using OrletCore::FileKind;
namespace W = VeltraneOrletTest::Widgets;

// Every symbol the windows name.
const QStringList namedSymbols = {
    "internaldrive", "square.grid.3x3.square", "doc.badge.clock", "doc.on.doc", "xmark.app",
    "folder.badge.questionmark", "clock.arrow.circlepath", "stop.circle", "arrow.clockwise", "lock.shield",
    "chevron.right", "exclamationmark.triangle", "magnifyingglass", "trash", "minus.circle",
    "arrow.uturn.backward.circle", "exclamationmark.circle"};

// Colours are compared by their 8-bit channels or as whole colours, and the kinds are then counted
// through a set, in which two kinds of the same colour would fall together and leave fewer than
// eight entries.
TEST(Theme, FixedColoursAndKinds)
{
    // Takes the channels as 0 to 255 and leaves out the alpha and the finer steps that QColor
    // stores inside. A red of 0.42, for instance, is compared as 107.
    const auto rgb = [](const QColor& c) { return std::array<int, 3>{c.red(), c.green(), c.blue()}; };
    EXPECT_EQ(rgb(Theme::accent()), rgb(QColor::fromRgbF(0.42f, 0.36f, 0.91f)));
    EXPECT_EQ(Theme::color(FileKind::video), Theme::secondary());
    EXPECT_EQ(rgb(Theme::color(FileKind::archive)), rgb(QColor::fromRgbF(0.90f, 0.64f, 0.20f)));
    // 200 is no declared kind. A value outside the enum has to end at the colour of `other`, not
    // at an undefined one.
    EXPECT_EQ(Theme::color(static_cast<FileKind>(200)), Theme::color(FileKind::other)) << "a stray byte";
    std::set<QRgb> distinct;
    for (const FileKind kind : OrletCore::FileKinds::allCases) distinct.insert(Theme::color(kind).rgb());
    EXPECT_EQ(distinct.size(), 8u) << "each kind tells itself apart on the map";
}

// The first checks hold only in the light appearance, so this test needs to start in it. The
// secondary text's alpha tells the two apart: 0.50 in light, 0.55 in dark.
TEST(Theme, SemanticColoursFollowTheAppearance)
{
    EXPECT_NEAR(Theme::secondaryText().alphaF(), 0.50, 0.01);
    EXPECT_NEAR(Theme::hairline().alphaF(), 0.08, 0.01);
    // Kept from before the switch, so that the end of the test can tell whether the very same
    // colours came back, not just light ones.
    const QColor lightPage = Theme::page(), lightText = QApplication::palette().color(QPalette::WindowText);
    {
        // Holds the dark appearance for this block only. The checks after the closing brace rely
        // on the end of its scope putting the earlier appearance back, palette included.
        W::Appearance dark(Theme::Appearance::dark);
        EXPECT_EQ(Theme::appearance(), Theme::Appearance::dark);
        EXPECT_LT(Theme::page().lightness(), 80);
        EXPECT_GT(QApplication::palette().color(QPalette::WindowText).lightness(), 200);
        EXPECT_NEAR(Theme::secondaryText().alphaF(), 0.55, 0.01);
        EXPECT_NE(Theme::card(), Theme::page()) << "cards stand apart from the page";
    }
    EXPECT_EQ(Theme::page(), lightPage);
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), lightText);
    // The font belongs to the application as the palette does, so switching there and back must
    // leave the body size as it was.
    EXPECT_EQ(QApplication::font().pixelSize(), Fonts::bodySize);
}

// Widgets get their colours through the theme once, and are then checked after each switch without
// being touched again. A colour merely copied at the time of the call would pass in one appearance
// and fail in the other.
TEST(Theme, ColoursHandedToWidgetsFollowAChange)
{
    W::Appearance picked(Theme::Appearance::light);
    QWidget window;
    auto* toned = new QLabel("Toned", &window);
    Theme::setTone(toned, Theme::Tone::secondary);
    Theme::setTone(toned, Theme::Tone::warning); // the last tone counts
    auto* line = new QWidget(&window);
    // The function itself is handed over, not its result: the theme can then ask for the colour
    // again after a change, while a QColor would stay at its light value.
    Theme::setColor(line, QPalette::Window, Theme::hairline);
    auto* symbol = new QLabel(&window);
    Icons::setSymbol(symbol, "chevron.right", 10, Theme::tertiaryText);
    int restyled = 0;
    auto* other = new QWidget(&window);
    // The callback runs once while it is being registered, which brings the counter to 1 before
    // any change of appearance.
    Theme::follow(other, [&restyled] { ++restyled; });
    EXPECT_EQ(restyled, 1) << "at once";
    // Deleted before the first switch on purpose: the two switches below would raise the counter
    // to 3 if the callback outlived its widget.
    delete other; // and no more once it is gone

    // Dark comes first because light is already picked, so both rounds are real changes.
    // Theme::apply acts directly here, and the guard at the top still covers the end of the test.
    for (const Theme::Appearance appearance : {Theme::Appearance::dark, Theme::Appearance::light}) {
        Theme::apply(appearance);
        // One check reads the active group's WindowText and the next the inactive group's Text, so
        // a tone has to reach both roles and must not fade when the window loses the focus.
        EXPECT_EQ(toned->palette().color(QPalette::Active, QPalette::WindowText), Theme::warning());
        EXPECT_EQ(toned->palette().color(QPalette::Inactive, QPalette::Text), Theme::warning());
        EXPECT_EQ(line->palette().color(QPalette::Window), Theme::hairline());
        // Compared pixel by pixel with a fresh drawing. It has to be made at the label's own pixel
        // ratio, or the sizes would differ on a scaled screen.
        EXPECT_EQ(symbol->pixmap().toImage(),
                  Icons::pixmap("chevron.right", 10, Theme::tertiaryText(), symbol->devicePixelRatioF()).toImage());
    }
    // Still the one call from the registration: neither switch reached the deleted widget's
    // callback.
    EXPECT_EQ(restyled, 1);
}

// The share of a picture's pixels that are drawn, and whether all drawn pixels have `color`.
struct Ink {
    double covered = 0;
    // Starts true and can only be cleared, so a blank picture leaves it true as well. The covered
    // share is what tells a blank picture from one in the right colour.
    bool onlyColor = true;
};
// Every pixel that isn't fully transparent counts towards the share, but only those with an alpha
// of 96 or more are judged by colour, each channel with a tolerance of 2. A faint edge pixel with
// an alpha of 40 is thus counted as drawn and its colour ignored.
Ink inkOf(const QImage& image, const QColor& color)
{
    Ink ink;
    int drawn = 0;
    // A known format with its alpha apart from the colour, so that the channels read below are not
    // multiplied by the coverage.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QColor pixel = argb.pixelColor(x, y);
            if (pixel.alpha() == 0) continue;
            ++drawn;
            if (pixel.alpha() < 96) continue; // an edge's colour is rounded away with its coverage
            if (std::abs(pixel.red() - color.red()) > 2 || std::abs(pixel.green() - color.green()) > 2 ||
                std::abs(pixel.blue() - color.blue()) > 2)
                ink.onlyColor = false;
        }
    ink.covered = double(drawn) / (argb.width() * argb.height());
    return ink;
}

TEST(Icons, EverySymbolIsDrawnInItsTint)
{
    for (const QString& name : namedSymbols) {
        ASSERT_TRUE(Icons::has(name)) << name.toStdString();
        // 24 points at a ratio of 2 give 48 by 48 pixels, 2304 in all. The bounds below therefore
        // ask for at least 93 drawn pixels and at most 1612.
        const QImage drawn = Icons::pixmap(name, 24, Theme::accent(), 2).toImage();
        EXPECT_EQ(drawn.size(), QSize(48, 48)) << name.toStdString();
        const Ink ink = inkOf(drawn, Theme::accent());
        EXPECT_GT(ink.covered, 0.04) << name.toStdString() << " draws something";
        EXPECT_LT(ink.covered, 0.7) << name.toStdString() << " is a drawing, not a block";
        EXPECT_TRUE(ink.onlyColor) << name.toStdString() << " is drawn in the tint alone";
    }
    // Compares the whole lists, so it fails in both directions: for a symbol that is drawn but not
    // listed in namedSymbols, and for one listed but not drawn. Whoever adds or removes a symbol
    // has to change that list too. Icons::names() must come sorted.
    EXPECT_EQ(Icons::names(), [] {
        QStringList sorted = namedSymbols;
        sorted.sort();
        return sorted;
    }()) << "no symbol without a use";

    // Through an icon: disabled fades it, selected takes the highlighted text's colour.
    const QIcon icon = Icons::icon("trash", Theme::accent());
    const QImage normal = icon.pixmap(24, QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage disabled = icon.pixmap(24, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
    // The strongest alpha stands for the icon's opacity, since edge pixels are faint in either
    // state. With a full 255 in the normal state, the disabled one may reach 126 at most.
    int strongest = 0, strongestDisabled = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            strongest = std::max(strongest, normal.pixelColor(x, y).alpha());
            strongestDisabled = std::max(strongestDisabled, disabled.pixelColor(x, y).alpha());
        }
    EXPECT_LT(strongestDisabled, strongest / 2);
    EXPECT_TRUE(inkOf(icon.pixmap(24, QIcon::Selected).toImage(), Qt::white).onlyColor);

    EXPECT_FALSE(Icons::has("no.such.symbol"));
    // A name that isn't known is reported by has(), yet still gives an icon that can be shown, so
    // a caller that doesn't ask first has no empty button.
    EXPECT_FALSE(Icons::icon("no.such.symbol").isNull()) << "a missing symbol falls back to a standard icon";
}

TEST(FileIcons, AnIconForFilesFoldersAndMissingPaths)
{
    OrletTest::TempDir folder;
    // The first two paths are created on the disk, while the last is only put together, so nothing
    // exists there when its icon is asked for.
    for (const std::string& path : {folder.writeFile("a.txt", "x"), folder.makeFolder("sub"), folder / "gone.app"})
        EXPECT_FALSE(FileIcons::of(path).isNull()) << path;
}

TEST(Card, HeaderOnlyWithTitleOrTrailing)
{
    struct Case {
        const char* name;
        QString title;
        bool trailing;
    };
    for (const Case& c : {Case{"neither", {}, false}, Case{"title", "Disk", false}, Case{"trailing only", {}, true},
                          Case{"both", "Disk", true}}) {
        auto* content = new QLabel("content");
        QWidget* trailing = c.trailing ? new QLabel("trailing") : nullptr;
        Card card(c.title, trailing, content);
        // Size and show() come before any geometry is read: a layout places its widgets only once
        // it is activated, and before that the positions mean nothing.
        card.resize(400, 200);
        card.show();
        // Either a title or a trailing widget is enough for a header. The title label is tied to
        // the title alone, so "trailing only" has a header without one.
        const bool header = !c.title.isEmpty() || c.trailing;
        EXPECT_EQ(card.header() != nullptr, header) << c.name;
        EXPECT_EQ(card.titleLabel() != nullptr, !c.title.isEmpty()) << c.name;
        if (!header) {
            EXPECT_EQ(content->geometry().top(), Card::padding) << c.name << ": content 20 below the top";
        } else {
            EXPECT_GE(content->geometry().top(), card.header()->geometry().bottom() + Card::spacing) << c.name;
        }
        if (trailing != nullptr) {
            // The trailing widget's geometry is relative to the header, so it is moved by the
            // header's position to be compared in the card's coordinates.
            const QRect place = trailing->geometry().translated(card.header()->pos());
            // QRect::right() is the last pixel inside, not the one after it, hence the 1: in a
            // card 400 wide with a padding of 20 it is 379.
            EXPECT_EQ(place.right(), card.width() - Card::padding - 1) << c.name << ": at the right end";
        }
        EXPECT_EQ(content->geometry().left(), Card::padding) << c.name;
    }
}

// The buttons are enabled when access is granted or the launch options allow going without it, and
// no scan is running. The spinner depends on the scan alone.
TEST(ScanFirst, ButtonsFollowAccessAndScanning)
{
    struct Case {
        const char* name;
        std::optional<bool> access;
        bool allowWithout;
        bool scanning;
        bool enabled;
    };
    for (const Case& c : {Case{"granted", true, false, false, true}, Case{"scanning", true, false, true, false},
                          Case{"denied", false, false, false, false},
                          Case{"denied but allowed without", false, true, false, true}}) {
        // The access and the options are set before the model and the placeholder are made, so
        // each case checks the state the placeholder opens in, not a later update.
        VeltraneOrletTest::FakeEnvironment fake;
        *fake.access = c.access;
        LaunchOptions options;
        options.allowWithoutFullDiskAccess = c.allowWithout;
        AppModel model(fake.make(options));
        // The fake keeps the scan's completion instead of calling it, so the scan is still running
        // when the checks are made.
        if (c.scanning) model.startScan("/tmp");
        ScanFirst placeholder(model);
        placeholder.resize(600, 400);
        placeholder.show();
        EXPECT_NE(W::label(placeholder, "Scan first: this list is built from the scan."), nullptr) << c.name;
        EXPECT_EQ(placeholder.buttons()->isEnabled(), c.enabled) << c.name;
        EXPECT_EQ(W::isShown(placeholder.spinner()), c.scanning) << c.name;
        EXPECT_EQ(placeholder.spinner()->isSpinning(), c.scanning) << c.name;
    }
}

TEST(ScanFirst, ButtonsStartTheTwoScansAndTheSpinnerGoesWithTheScan)
{
    VeltraneOrletTest::FakeEnvironment fake;
    // Queues the answer to the folder question in advance, as no real dialog opens to give one.
    fake.desktop.log->chosenFolders.push_back("/picked");
    AppModel model(fake.make());
    ScanFirst placeholder(model);
    placeholder.show();
    W::click(W::button(placeholder, "Scan a Folder\u2026"));
    EXPECT_EQ(fake.desktop.log->of("chooseFolder"), std::vector<std::string>{"Choose a folder to map."});
    // An assertion that stops the test, because the completion with index 0 is called below and
    // exists only if this scan was started.
    ASSERT_EQ(fake.log->scannedRoots, std::vector<std::string>{"/picked"});
    EXPECT_TRUE(W::isShown(placeholder.spinner()));
    EXPECT_FALSE(placeholder.buttons()->isEnabled());

    // The scan ends; another one from the prominent button scans the data volume.
    fake.log->scanCompletions[0]({OrletTest::makeTree("/picked", {{"a", 4096}}), false, {}, std::nullopt, 0});
    // The new state is waited for, not read at once, since it need not be there when the
    // completion returns. The placeholder's checks come after it because they follow the model.
    ASSERT_TRUE(VeltraneOrletTest::waitUntil([&] { return model.scanState() == AppModel::ScanState::done; }));
    EXPECT_FALSE(W::isShown(placeholder.spinner()));
    EXPECT_TRUE(placeholder.buttons()->isEnabled());
    W::click(placeholder.buttons()->wholeDisk());
    EXPECT_EQ(fake.log->scannedRoots.back(), "/System/Volumes/Data");
}

TEST(ElidedLabel, CutsPlainTextAndTellsTheWholeInItsTooltip)
{
    const QString name = "<b>Budget & plans</b>\nfinal version of the whole long report.pdf";
    ElidedLabel label(name, Qt::ElideMiddle);
    // Far wider than the hint, so the first checks see the name uncut, with its line break already
    // turned into a space.
    label.resize(label.sizeHint().width() + 400, 20);
    label.show();
    EXPECT_FALSE(label.isElided());
    EXPECT_EQ(label.shownText(), QString(name).replace('\n', ' ')) << "one line; markup shown as it stands";
    EXPECT_TRUE(label.toolTip().isEmpty());

    label.resize(120, 20);
    EXPECT_TRUE(label.isElided());
    const QString shown = label.shownText();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_TRUE(shown.startsWith("<b>")) << "cut in the middle";
    EXPECT_TRUE(shown.endsWith(".pdf"));
    // The tooltip has to show the original name, with its line break and with the markup as text,
    // not the shortened line.
    EXPECT_EQ(W::shownInTooltip(label.toolTip()), name);
    // The smallest width must not grow with the name, or a long one would keep a layout from
    // narrowing and the label would never be cut.
    EXPECT_LT(label.minimumSizeHint().width(), 40);
}

TEST(FitSwitcher, ShowsTheFirstAlternativeThatFits)
{
    FitSwitcher switcher(Qt::Horizontal);
    auto* wide = new QLabel("a long arrangement of many controls in one row");
    auto* narrow = new QLabel("short");
    switcher.addAlternative(wide);
    switcher.addAlternative(narrow);
    switcher.show();
    struct Case {
        int width;
        QWidget* shown;
    };
    // The fit includes the exact width: at the wide label's hint it is still shown, one pixel less
    // gives the narrow one. At a width of 2 neither fits, and the last alternative is shown all
    // the same.
    for (const Case& c : {Case{wide->sizeHint().width() + 10, wide}, Case{wide->sizeHint().width(), wide},
                          Case{wide->sizeHint().width() - 1, narrow}, Case{2, narrow}}) {
        switcher.resize(c.width, 30);
        EXPECT_EQ(switcher.current(), c.shown) << c.width;
        EXPECT_TRUE(c.shown->isVisible()) << c.width;
        EXPECT_FALSE((c.shown == wide ? narrow : wide)->isVisible()) << c.width;
    }
    // The smallest width comes from the narrow alternative. If the wide one set it, a layout could
    // never make the switcher small enough to change over.
    EXPECT_EQ(switcher.minimumSizeHint().width(), narrow->minimumSizeHint().width());

    // Both directions, with nothing as the last choice: shown only when it fits.
    FitSwitcher legend(Qt::Horizontal | Qt::Vertical);
    auto* block = new QLabel("legend\nof two lines");
    auto* nothing = new QWidget;
    legend.addAlternative(block);
    legend.addAlternative(nothing);
    legend.show();
    // Wide enough but one pixel too low, so only the height can rule the block out. The switcher
    // above was made with the horizontal direction alone.
    legend.resize(block->sizeHint().width() + 5, block->sizeHint().height() - 1);
    EXPECT_EQ(legend.current(), nothing) << "too low";
    legend.resize(block->sizeHint() + QSize(5, 5));
    EXPECT_EQ(legend.current(), block);
}

TEST(Format, DatesInTheLocaleWithoutSeconds)
{
    using std::chrono::system_clock;
    const system_clock::time_point time = system_clock::from_time_t(1'797'611'137); // 2026-12-18 16:25:37 UTC
    // A default-constructed QLocale is the current default. That default is shared by the whole
    // process, so it is put back at the end for the tests that follow.
    const QLocale saved;
    struct Case {
        QLocale locale;
        QString date, withTime;
    };
    // The expected hour is the UTC one, so these cases need the tests to run with UTC as the local
    // time zone.
    for (const Case& c : {Case{QLocale("en_US"), "Dec 18, 2026", "Dec 18, 2026, 4:25 PM"},
                          Case{QLocale("de_DE"), "18. Dez. 2026", "18. Dez. 2026, 16:25"},
                          Case{QLocale::c(), "18 Dec 2026", "18 Dec 2026, 16:25"}}) { // its short time has seconds
        QLocale::setDefault(c.locale);
        EXPECT_EQ(Format::date(time, false), c.date) << c.locale.name().toStdString();
        EXPECT_EQ(Format::date(time, true), c.withTime) << c.locale.name().toStdString();
    }
    // In every locale a time reads the same at any second of its minute.
    const system_clock::time_point minute = time - std::chrono::seconds(37);
    // `minute` is 16:25:00 and `time` is 16:25:37. A locale whose format let the seconds through
    // would give two different texts, so no expected text per locale is needed.
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        QLocale::setDefault(locale);
        EXPECT_EQ(Format::date(time, true), Format::date(minute, true)) << locale.name().toStdString();
    }
    QLocale::setDefault(saved);
}

TEST(Format, TildePaths)
{
    struct Case {
        std::string path;
        std::string home;
        QString shown;
    };
    // The home must match up to a separator: "/home/anna" only begins like "/home/ann" and stays
    // whole. A slash at the end of the home makes no difference, a home of "/" shortens nothing,
    // and a byte that isn't UTF-8 is shown as U+FFFD.
    for (const Case& c : {Case{"/home/ann", "/home/ann", "~"}, Case{"/home/ann/x", "/home/ann", "~/x"},
                          Case{"/home/ann/a/b.txt", "/home/ann/", "~/a/b.txt"},
                          Case{"/home/anna/x", "/home/ann", "/home/anna/x"}, Case{"/srv/x", "/home/ann", "/srv/x"},
                          Case{"/x", "/", "/x"}, Case{"/home/ann/\xff.bin", "/home/ann", "~/\uFFFD.bin"}}) {
        EXPECT_EQ(Format::tildePath(c.path, c.home), c.shown) << c.path << " in " << c.home;
    }
}

TEST(Text, ACutLineFitsItsWidth)
{
    // Qt's cut of this path in the middle comes out 3 pixels wider than 200 in the pinned face.
    const QString path = QStringLiteral("~/Projects/old client work/exports/final/final-final");
    const QFont font = Fonts::body();
    const QFontMetricsF metrics(font);
    EXPECT_EQ(Text::elided(path, font, Qt::ElideMiddle, 400), path) << "a line that fits stays whole";
    // Without an elide mode the text comes back whole, even where it is wider than the 100 asked
    // for.
    EXPECT_EQ(Text::elided(path, font, Qt::ElideNone, 100), path);
    for (const Qt::TextElideMode mode : {Qt::ElideMiddle, Qt::ElideRight, Qt::ElideLeft}) {
        // Goes through every width from 20 to 329, because a cut that is a few pixels too wide
        // shows up only at some of them.
        for (int width = 20; width < 330; ++width) {
            const QString shown = Text::elided(path, font, mode, width);
            // Measured in fractions of a pixel, so that an overshoot of less than one pixel isn't
            // rounded away.
            ASSERT_LE(metrics.horizontalAdvance(shown), width) << mode << " at " << width << ": " << shown.toStdString();
            ASSERT_TRUE(shown == path || shown.contains(QChar(0x2026))) << mode << " at " << width;
        }
    }
    // Making a cut fit must not cost it its ends: at 200 both the start of the path and its last
    // folder are still there.
    const QString cut = Text::elided(path, font, Qt::ElideMiddle, 200);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("~/Projects")) && cut.endsWith(QStringLiteral("final-final"))) << cut.toStdString();
}

TEST(Text, ButtonsAndTooltipsKeepRecordTextPlain)
{
    // Qt takes a single ampersand in a button's text as the mark of a shortcut key and hides it; a
    // doubled one is shown as one.
    EXPECT_EQ(Text::forButton("Quit Tom & Jerry\u2026"), "Quit Tom && Jerry\u2026");
    // Qt shows a tooltip that looks like markup as rich text. Each name therefore has to come back
    // unchanged: the tag as text, "&amp;" not turned into "&", and the double space and the line
    // break kept.
    for (const QString name : {"<img src=x> & co", "Tom & Jerry.mov", "a &amp; b", "two  spaces\nand a line"})
        EXPECT_EQ(W::shownInTooltip(Text::forTooltip(name)), name);
    QWidget holder;
    auto* button = new ProminentButton(Text::forButton("Move & go"), &holder);
    EXPECT_EQ(W::button(holder, "Move & go"), button) << "found by the text it shows";
}

TEST(Text, RecordTextOnOneLine)
{
    // Each break or tab becomes one space, so "\r\t" leaves two. The marks that change the writing
    // direction become U+FFFD: left in, U+202E would make "gpj.exe" read as "exe.jpg", and the
    // name would seem to end in another extension.
    const struct {
        QString name, shown;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"two\nlines\r\tand a tab", "two lines  and a tab"},
        {QString("para") + QChar::ParagraphSeparator + "graph" + QChar::LineSeparator, "para graph "},
        {"evil\u202Egpj.exe", "evil\uFFFDgpj.exe"},
        {"\u2066isolated\u2069 \u202Aembedded\u202C", "\uFFFDisolated\uFFFD \uFFFDembedded\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text::oneLine(c.name), c.shown) << c.name.toStdString();
}

TEST(Text, CountsGroupTheirDigitsInThrees)
{
    // The counts sit at the edges of the grouping: three and four digits, groups of zeros and a
    // minus sign, which takes no comma after it. LLONG_MIN has no positive counterpart in a long
    // long, so simply negating it would overflow.
    const struct {
        long long count;
        const char* shown;
    } cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {5'518'736, "5,518,736"}, {100'000, "100,000"},
        {-1234, "-1,234"}, {LLONG_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text::grouped(c.count), c.shown) << c.count;
    EXPECT_EQ(Text::counted("%1 groups", 12'345), "12,345 groups");
}

// A gallery of the kit, light and dark: cards, the placeholder, buttons, the spinner, an elided
// name, every symbol in the accent and in the text colour, and the kinds' colours.
QWidget* gallery(AppModel& model)
{
    // Made without a parent, so it belongs to the caller. What is added to its layouts below
    // becomes its child and goes with it.
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(14);
    auto* trailingButton = new QPushButton("Open the Map");
    cards->addWidget(new Card("This computer\u2019s disk", trailingButton, new QLabel("245 GB of 500 GB used")));
    cards->addWidget(new Card({}, new QLabel("trailing only"), new QLabel("content")));
    cards->addWidget(new Card({}, nullptr, new QLabel("no header: content 20 from the top")));
    column->addLayout(cards);

    auto* controls = new QHBoxLayout;
    controls->addWidget(new ProminentButton("Scan Whole Disk"));
    auto* disabled = new ProminentButton("Move 3 to Trash");
    disabled->setEnabled(false);
    controls->addWidget(disabled);
    controls->addWidget(new QPushButton("Scan a Folder\u2026"));
    controls->addWidget(new Spinner(Spinner::Size::small));
    controls->addWidget(new Spinner(Spinner::Size::regular));
    auto* elided = new ElidedLabel("/home/ann/Projects/a folder with a very long name/and a file inside it.mov");
    // A fixed width, less than the path needs, keeps the name cut however wide the page is.
    elided->setFixedWidth(220);
    elided->setTone(Theme::Tone::accent);
    controls->addWidget(elided);
    auto* secondary = new QLabel("secondary text");
    Theme::setTone(secondary, Theme::Tone::secondary);
    controls->addWidget(secondary);
    controls->addStretch(1);
    column->addLayout(controls);

    auto* symbols = new QGridLayout;
    // Each symbol takes two rows and two columns, six symbols to a line. The eighth, with i = 7,
    // has its pictures in row 2, columns 2 and 3, and its caption in row 3 across both columns.
    int i = 0;
    for (const QString& name : Icons::names()) {
        auto* accent = new QLabel;
        accent->setPixmap(Icons::pixmap(name, 24, Theme::accent()));
        auto* plain = new QLabel;
        plain->setPixmap(Icons::pixmap(name, 16, QApplication::palette().color(QPalette::WindowText)));
        auto* caption = new QLabel(name);
        caption->setFont(Fonts::caption());
        symbols->addWidget(accent, (i / 6) * 2, (i % 6) * 2);
        symbols->addWidget(plain, (i / 6) * 2, (i % 6) * 2 + 1);
        symbols->addWidget(caption, (i / 6) * 2 + 1, (i % 6) * 2, 1, 2);
        ++i;
    }
    // A card takes a widget as its content, not a layout, so a plain holder carries the grid.
    // setLayout() also makes the holder the parent of the labels.
    column->addWidget(new Card("Symbols", nullptr, [&] {
        auto* holder = new QWidget;
        holder->setLayout(symbols);
        return holder;
    }()));

    auto* kinds = new QHBoxLayout;
    for (const FileKind kind : OrletCore::FileKinds::allCases) {
        auto* swatch = new QLabel(Text::of(OrletCore::FileKinds::title(kind)));
        swatch->setAlignment(Qt::AlignCenter);
        swatch->setMinimumHeight(36);
        // The colour is written into the style sheet as a fixed value and doesn't follow a later
        // change, so the appearance has to be picked before the gallery is built.
        swatch->setStyleSheet(QString("background: %1; color: white; border-radius: 4px;").arg(Theme::color(kind).name()));
        kinds->addWidget(swatch);
    }
    // Added by hand because this colour belongs to no file kind and the loop over the kinds
    // doesn't reach it.
    auto* notMeasured = new QLabel("not measured");
    notMeasured->setAlignment(Qt::AlignCenter);
    notMeasured->setStyleSheet(QString("background: %1; color: white; border-radius: 4px;").arg(Theme::notMeasured().name()));
    kinds->addWidget(notMeasured);
    column->addLayout(kinds);

    auto* placeholder = new ScanFirst(model);
    placeholder->setMinimumHeight(140);
    column->addWidget(new Card("Scan first", nullptr, placeholder));
    return page;
}

TEST(StyleGallery, Pictures)
{
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        // Comes before the gallery is built, as its pixmaps and swatches take their colours at
        // that moment. Its scope ends with the round, so each picture starts from the same state.
        W::Appearance picked(appearance);
        VeltraneOrletTest::FakeEnvironment fake;
        AppModel model(fake.make());
        // Declared after the model and so destroyed before it: the placeholder on the page was
        // given a reference to that model.
        std::unique_ptr<QWidget> page(gallery(model));
        page->resize(1000, 720);
        page->show();
        // A name for each appearance, so that the second picture doesn't take the first one's
        // place.
        const std::string name = appearance == Theme::Appearance::dark ? "style-gallery-dark" : "style-gallery-light";
        EXPECT_FALSE(W::saveSnapshot(*page, name).empty());
    }
}

} // namespace
