#pragma once

#include "VeltraneOrlet/model/AppEnvironment.hpp"

#include <QString>
#include <QUrl>

#include <functional>
#include <string>

class QWidget;

namespace VeltraneOrlet::LiveDesktop {

// How the file manager is reached.
struct FileManager {
    // Asks the file manager to show the item at `item` selected; `answered` hears whether it did.
    // Nothing waits for the answer.
    std::function<void(const QUrl& item, std::function<void(bool answered)> answered)> showItem;
    // Opens a location with what the desktop opens it with; false when nothing does.
    std::function<bool(const QUrl& url)> open;
    // Tells the user of a failure and the path it concerns, which follows the message; does not
    // wait.
    std::function<void(const std::string& title, const std::string& message, const std::string& path)> alert;

    // The freedesktop file-manager interface on the session bus, the desktop's openers and a
    // warning box over the window `parent` answers.
    static FileManager live(std::function<QWidget*()> parent);
};

// The file URL of a path as the file system names it: each byte that is not a plain character is
// percent-encoded as it stands, so a name that is not UTF-8 still leads to its file.
QUrl fileUrl(const std::string& path);

// Shows the item selected in the file manager, else opens the folder that holds it; when nothing
// answers, an alert says where the item is.
void reveal(const FileManager& fileManager, const std::string& path);
// Opens the Trash, else the folder of its items; when nothing answers, an alert says where they are.
void openTrash(const FileManager& fileManager, const std::string& trashFiles);

// The desktop of a windowed run: the file manager, folder choosers and the About box. `parent`
// answers the window that dialogs belong to (it may answer none).
Desktop make(std::function<QWidget*()> parent);

} // namespace VeltraneOrlet::LiveDesktop
