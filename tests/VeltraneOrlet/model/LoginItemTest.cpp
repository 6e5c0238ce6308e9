// The login item as an XDG autostart entry in a temporary configuration folder.

#include "VeltraneOrlet/model/LoginItem.hpp"

#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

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

// The command line of an entry's "Exec" value as a launcher reads it by the desktop entry rules:
// first the escapes of a string value (\s, \n, \t, \r and \\), then the quoting of arguments
// (inside double quotes a backslash escapes a double quote, a backquote, a dollar sign or a
// backslash), then the field codes, of which an entry that starts one program holds only "%%", a
// literal percent sign. Nothing when the value breaks a rule.
std::optional<std::vector<std::string>> commandLine(std::string_view exec)
{
    std::string value;
    for (std::size_t k = 0; k < exec.size(); ++k) {
        if (exec[k] != '\\') {
            value += exec[k];
            continue;
        }
        if (++k == exec.size()) return std::nullopt;
        switch (exec[k]) {
        case 's': value += ' '; break;
        case 'n': value += '\n'; break;
        case 't': value += '\t'; break;
        case 'r': value += '\r'; break;
        case '\\': value += '\\'; break;
        default: return std::nullopt;
        }
    }
    std::vector<std::string> arguments;
    for (std::size_t k = 0; k < value.size();) {
        if (value[k] == ' ') {
            ++k;
            continue;
        }
        std::string argument;
        if (value[k] == '"') {
            for (++k;; ++k) {
                if (k == value.size()) return std::nullopt; // no closing quote
                if (value[k] == '"') break;
                if (value[k] == '\\') {
                    if (++k == value.size() || std::string_view("\"`$\\").find(value[k]) == std::string_view::npos)
                        return std::nullopt;
                } else if (std::string_view("`$").find(value[k]) != std::string_view::npos) {
                    return std::nullopt; // must be escaped inside quotes
                }
                argument += value[k];
            }
            ++k;
        } else {
            for (; k < value.size() && value[k] != ' '; ++k) {
                if (std::string_view("\t\n\"'\\><~|&;$*?#()`").find(value[k]) != std::string_view::npos)
                    return std::nullopt; // a reserved character outside quotes
                argument += value[k];
            }
        }
        std::string expanded;
        for (std::size_t c = 0; c < argument.size(); ++c) {
            if (argument[c] != '%') {
                expanded += argument[c];
                continue;
            }
            if (++c == argument.size() || argument[c] != '%') return std::nullopt; // a field code
            expanded += '%';
        }
        arguments.push_back(std::move(expanded));
    }
    return arguments;
}

TEST(LoginItem, TheEntryStartsTheProgramAtItsPathByTheDesktopEntryRules)
{
    const std::string paths[] = {
        "/opt/Pellum/bin/VeltraneOrlet",
        "/home/a b/  two spaces/VeltraneOrlet ",
        "/x/100%/VeltraneOrlet",
        "/x/%%/%f/%U/%/VeltraneOrlet", // what looks like field codes, and a lone percent sign
        "/x/\"q\"/'s'/`c`/$HOME/${x}/\\/\\s/\\n/\\\\/VeltraneOrlet",
        "/x/>&<|;*?#()~/VeltraneOrlet",
        "/x/caf\u00E9 \u2014 \U0001F600/VeltraneOrlet",
        "/x/a=b/[Desktop Entry]/VeltraneOrlet",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::optional<std::string> text = LoginItem::entryText(path);
        ASSERT_TRUE(text);
        const std::size_t start = text->find("\nExec=");
        ASSERT_NE(start, std::string::npos);
        const std::size_t end = text->find('\n', start + 1);
        EXPECT_EQ(commandLine(std::string_view(*text).substr(start + 6, end - start - 6)), std::vector<std::string>{path});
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
