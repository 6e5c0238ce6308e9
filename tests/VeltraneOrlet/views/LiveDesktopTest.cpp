#include "VeltraneOrlet/views/LiveDesktop.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {
using VeltraneOrlet::LiveDesktop::FileManager;

// A file manager that answers as told and writes down what it was asked, in order.
FileManager recording(bool showsItems, std::set<std::string> opens, std::vector<std::string>& log)
{
    return {
        .showItem =
            [&log, showsItems](const QString& path, std::function<void(bool)> answered) {
                log.push_back("show " + path.toStdString());
                answered(showsItems);
            },
        .open =
            [&log, opens](const QUrl& url) {
                const std::string text = url.toString().toStdString();
                log.push_back("open " + text);
                return opens.contains(text);
            },
        .alert = [&log](const std::string& title, const std::string& message) { log.push_back(title + " / " + message); },
    };
}

// Each way down the chain, to the alert that names the place when nothing on the desktop answers.
TEST(LiveDesktop, RevealAndOpenTrashFallBackThenSayWhere)
{
    const std::string item = "/home/ann/Documents/<b>odd<b> & name.txt";
    const std::string trash = "/home/ann/.local/share/Trash/files";
    struct Case {
        const char* what;
        bool revealing;
        bool showsItems;
        std::set<std::string> opens;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"the file manager shows the item", true, true, {}, {"show " + item}},
        {"its folder opens instead", true, false, {"file:///home/ann/Documents"},
         {"show " + item, "open file:///home/ann/Documents"}},
        {"nothing shows the item", true, false, {},
         {"show " + item, "open file:///home/ann/Documents",
          "No File Manager Answered / Nothing on this desktop could show the item. It is at " + item}},
        {"the Trash opens", false, false, {"trash:///"}, {"open trash:///"}},
        {"the Trash's items open instead", false, false, {"file://" + trash},
         {"open trash:///", "open file://" + trash}},
        {"nothing opens the Trash", false, false, {},
         {"open trash:///", "open file://" + trash,
          "No File Manager Answered / Nothing on this desktop could open the Trash. Its items are in " + trash}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        const FileManager fileManager = recording(c.showsItems, c.opens, log);
        if (c.revealing) VeltraneOrlet::LiveDesktop::reveal(fileManager, item);
        else VeltraneOrlet::LiveDesktop::openTrash(fileManager, trash);
        EXPECT_EQ(log, c.log) << c.what;
    }
}

} // namespace
