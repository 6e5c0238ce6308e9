#pragma once

#include "OrletCore/platform/FileDescriptor.hpp"

#include <QObject>
#include <QString>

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
// later one asks it to show its window.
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

    // True when this process is now the one instance, or when the lock cannot be used at all (the
    // window then starts without the guard); false while another instance holds it.
    bool acquire();
    // Asks the instance that holds the lock to show its window: nothing when it took the request,
    // otherwise why not.
    std::optional<QString> askRunningToShow();
    // Listens for later instances (needs the application object) on the first address it can
    // take: nothing when it does, otherwise why not.
    std::optional<QString> listen();

signals:
    void showRequested();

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
};

} // namespace VeltraneOrlet
