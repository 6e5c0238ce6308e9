#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <string>

class QLocalServer;
class QLockFile;

namespace VeltraneOrlet {

// One windowed instance per home folder: a lock file and a local socket in the application's data
// folder. The first instance holds the lock and listens; a later one asks it to show its window.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* lockName = "instance.lock";
    static constexpr const char* socketName = "instance.socket";

    // `folder`: the folder beside the journal, made (0700) when missing.
    explicit SingleInstance(const std::string& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the one instance, or when the lock cannot be used at all (the
    // window then starts without the guard); false while another instance holds it.
    bool acquire();
    // Asks the instance that holds the lock to show its window; true when it took the request.
    bool askRunningToShow();
    // Listens for later instances (needs the application object).
    void listen();

signals:
    void showRequested();

private:
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

} // namespace VeltraneOrlet
