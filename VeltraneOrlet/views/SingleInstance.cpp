#include "VeltraneOrlet/views/SingleInstance.hpp"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace VeltraneOrlet {
namespace {

constexpr const char* showRequest = "show\n";
constexpr int connectMilliseconds = 2000;

} // namespace

SingleInstance::SingleInstance(const std::string& folder, QObject* parent)
    : QObject(parent), folder_(QFile::decodeName(QByteArray::fromStdString(folder)))
{
    if (!QDir(folder_).exists() && QDir().mkpath(folder_))
        QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    lock_ = std::make_unique<QLockFile>(folder_ + QLatin1Char('/') + QLatin1String(lockName));
    lock_->setStaleLockTime(0); // stale only when its process is gone
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    if (lock_->tryLock(0)) return true;
    return lock_->error() != QLockFile::LockFailedError;
}

bool SingleInstance::askRunningToShow()
{
    const QString name = folder_ + QLatin1Char('/') + QLatin1String(socketName);
    // The first instance may still be starting: try again for a moment.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(connectMilliseconds / 20)) {
            socket.write(showRequest);
            const bool sent = socket.waitForBytesWritten(connectMilliseconds);
            socket.disconnectFromServer();
            return sent;
        }
        QThread::msleep(connectMilliseconds / 20);
    }
    return false;
}

void SingleInstance::listen()
{
    const QString name = folder_ + QLatin1Char('/') + QLatin1String(socketName);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(name); // left by an instance that ended without closing it
    if (!server_->listen(name)) return;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                while (socket->canReadLine())
                    if (socket->readLine() == showRequest) emit showRequested();
            });
        }
    });
}

} // namespace VeltraneOrlet
