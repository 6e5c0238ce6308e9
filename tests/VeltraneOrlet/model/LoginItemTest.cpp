// The login item as an XDG autostart entry in a temporary configuration folder.

#include "VeltraneOrlet/model/LoginItem.hpp"

#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace VeltraneOrlet {
namespace {

TEST(LoginItem, SwitchingOnWritesTheEntryAndOffRemovesIt)
{
    OrletTest::TempHome home;
    const LoginItem item = LoginItem::live();
    const std::string entry = home.configHome() + "/autostart/veltrane-pellum.desktop";
    EXPECT_FALSE(item.isEnabled());

    ASSERT_TRUE(item.setEnabled(true)); // the folders on the way are made
    EXPECT_TRUE(item.isEnabled());
    const std::string text = OrletTest::readFile(entry);
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\nType=Application\nName=Veltrane Pellum\nExec=\"/")) << text;

    ASSERT_TRUE(item.setEnabled(false));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_TRUE(item.setEnabled(false)); // nothing to remove
}

TEST(LoginItem, TheExecutablesPathIsQuotedAsEntriesRequire)
{
    struct Case {
        std::string path;
        std::optional<std::string> exec; // nothing: refused
    };
    const Case cases[] = {
        {"/opt/Pellum/bin/VeltraneOrlet", R"("/opt/Pellum/bin/VeltraneOrlet")"},
        {"/home/a b/VeltraneOrlet", R"("/home/a b/VeltraneOrlet")"},
        // Quote, backquote, dollar and backslash are escaped for the quoting, then every backslash
        // once more for the entry's text; a percent sign would start a field code.
        {"/x/\"q\"/`c`/$HOME/\\/100%", R"("/x/\\"q\\"/\\`c\\`/\\$HOME/\\\\/100%%")"},
        {"/x/new\nline", std::nullopt},
        {"/x/tab\there", std::nullopt},
        {"relative/VeltraneOrlet", std::nullopt},
        {"/x/\xff\xfe", std::nullopt}, // not UTF-8
    };
    for (const Case& c : cases) {
        const std::optional<std::string> text = LoginItem::entryText(c.path);
        if (!c.exec) {
            EXPECT_EQ(text, std::nullopt) << c.path;
            continue;
        }
        ASSERT_TRUE(text) << c.path;
        EXPECT_NE(text->find("\nExec=" + *c.exec + "\n"), std::string::npos) << *text;
    }
}

TEST(LoginItem, AnEntryStartsUnlessHiddenOrSwitchedOff)
{
    struct Case {
        const char* text;
        bool starts;
    };
    const Case cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=x\n", true},
        {"[Desktop Entry]\nHidden=true\n", false},
        {"[Desktop Entry]\nHidden = true\r\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nHidden=false\n[Other]\nHidden=true\n", true}, // another group's keys do not count
        {"Hidden=true\n", false},                                         // no entry at all
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(LoginItem::entryStarts(c.text), c.starts) << c.text;
}

TEST(LoginItem, AFailedChangeLeavesTheStatusAsItWas)
{
    OrletTest::TempHome home;
    // A file where the autostart folder should be: the entry cannot be written.
    home.writeFile(".config/autostart", "not a folder");
    const LoginItem item = LoginItem::live();
    EXPECT_FALSE(item.setEnabled(true));
    EXPECT_FALSE(item.isEnabled());

    // A program path that cannot stand in an entry is refused, and nothing is written.
    const std::string entry = home / "entries/pellum.desktop";
    const LoginItem odd = LoginItem::autostartEntry(entry, [] { return std::string("/x/new\nline"); });
    EXPECT_FALSE(odd.setEnabled(true));
    EXPECT_FALSE(odd.isEnabled());
    EXPECT_FALSE(std::filesystem::exists(entry));
}

} // namespace
} // namespace VeltraneOrlet
