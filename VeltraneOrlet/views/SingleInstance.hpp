#pragma once

#include "OrletCore/platform/FileDescriptor.hpp"
#include "VeltraneOrlet/views/common/WindowFocus.hpp"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace VeltraneOrlet {

// One windowed instance per home folder: a lock file in the application's data folder, and a
// local socket that only this user can make. The first instance holds the lock and listens; a
// later one asks it to show its window, with what its desktop gave it to bring a window forward
// with, and hears whether the window came forward.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* lockName = "instance.lock";
    static constexpr const char* socketName = "instance.socket";

    // Where the first instance may listen, in the order it tries them and a later start looks for
    // it: a socket in the user's runtime folder, named by a hash of the data folder, when that
    // folder is the user's alone and the path fits a socket's address; then one in the data folder
    // itself when that is the user's alone, by its path or, where that is too long, through
    // `heldFolder` (the folder held open, -1 for none). Every address lies in a folder no other
    // user can change, so none can take it first; a later start looks at each, so where the first
    // listens depends on nothing that may change between the two.
    static std::vector<QString> addressesFor(const QString& folder, const QString& runtimeFolder, int heldFolder);

    // `folder`: the folder beside the journal, made (0700) when missing. The runtime folder is
    // $XDG_RUNTIME_DIR, made (0700) when it names one that is missing, as the desktop would.
    explicit SingleInstance(const std::string& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    const std::vector<QString>& addresses() const { return addresses_; }
    // The address this instance listens on, once it does.
    const std::optional<QString>& listening() const { return listening_; }

    // How long a later start waits for the first to listen: the first checks its display, which
    // may take as long as the display check's deadline, then opens its window and listens.
    static constexpr std::chrono::milliseconds waitForTheFirst{12000};
    // How long a later start waits to hear whether the window came forward: the first tries a
    // token and then maps the window anew, waiting for each.
    static constexpr std::chrono::milliseconds waitForTheAnswer =
        3 * WindowFocus::activationWait + std::chrono::milliseconds(1000);

    // True when this process is now the one instance, or when the lock cannot be used at all (the
    // window then starts without the guard); false while another instance holds it.
    bool acquire();

    // What became of a later start's request.
    struct Asked {
        enum class Outcome {
            shown,        // the window came forward
            open,         // the window is open, but did not come forward, or did not say
            notListening, // the first start holds the lock but has not opened its window in time
            lockFree,     // the first start ended meanwhile: this one holds the lock now
            failed,       // as `reason` says
        };
        Outcome outcome = Outcome::failed;
        QString reason = {};
        std::int64_t holder = 0; // the process that holds the lock, where it says
    };
    // Asks the instance that holds the lock to show its window, with `activation`; waits up to
    // `waitForListener` for it to listen and up to `waitForAnswer` for its answer.
    Asked askRunningToShow(const WindowFocus::Activation& activation = {},
                           std::chrono::milliseconds waitForListener = waitForTheFirst,
                           std::chrono::milliseconds waitForAnswer = waitForTheAnswer);

    // Listens for later instances (needs the application object) on the first address it can
    // take: nothing when it does, otherwise why not.
    std::optional<QString> listen();

    // What the first instance does with a later start's request: shows its window with the
    // activation, and calls `answer` with whether it came forward. Unset, the request is taken
    // and nothing comes forward.
    using ShowHandler = std::function<void(const WindowFocus::Activation& activation, std::function<void(bool shown)> answer)>;
    void onShowRequest(ShowHandler handler) { showHandler_ = std::move(handler); }

private:
    // Reads the requests on a connection of a later instance, also those that arrived before it
    // was accepted.
    void serve(QLocalSocket* socket);

    QString folder_;
    OrletCore::platform::FileDescriptor heldFolder_;
    std::vector<QString> addresses_;
    std::optional<QString> listening_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    ShowHandler showHandler_;
};

} // namespace VeltraneOrlet
