#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace VeltraneOrlet {

// One windowed instance per home folder: a lock file in the application's data folder, and a
// local socket named by that folder. The first instance holds the lock and listens; a later one
// asks it to show its window.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* lockName = "instance.lock";

    // Where the first instance listens: a socket in the user's runtime folder when there is one
    // and the path fits a socket's address, otherwise a name of the abstract namespace; both are
    // named by a hash of the data folder, so a data folder of any length has a short address.
    struct Address {
        QString name;
        bool abstract = false;
        friend bool operator==(const Address&, const Address&) = default;
    };
    static Address addressFor(const QString& folder, const QString& runtimeFolder);

    // `folder`: the folder beside the journal, made (0700) when missing. The runtime folder is
    // $XDG_RUNTIME_DIR.
    explicit SingleInstance(const std::string& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    const Address& address() const { return address_; }

    // True when this process is now the one instance, or when the lock cannot be used at all (the
    // window then starts without the guard); false while another instance holds it.
    bool acquire();
    // Asks the instance that holds the lock to show its window: nothing when it took the request,
    // otherwise why not.
    std::optional<QString> askRunningToShow();
    // Listens for later instances (needs the application object): nothing when it does,
    // otherwise why not.
    std::optional<QString> listen();

signals:
    void showRequested();

private:
    // Reads the requests on a connection of a later instance, also those that arrived before it
    // was accepted.
    void serve(QLocalSocket* socket);

    QString folder_;
    Address address_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

} // namespace VeltraneOrlet
