#include "VeltraneOrlet/views/SingleInstance.hpp"

#include "OrletCore/platform/SocketPeer.hpp"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace VeltraneOrlet {
namespace {

constexpr const char* showRequest = "show\n";
constexpr int connectMilliseconds = 2000;
// A socket's path in its address, less the closing zero.
constexpr qsizetype socketPathLimit = 107;

// Whether the process at the other end runs as this user: another user's request is ignored, and
// another user's socket is not the first instance.
bool peerIsThisUser(const QLocalSocket& socket)
{
    return OrletCore::platform::socketPeerUser(static_cast<int>(socket.socketDescriptor())) ==
           OrletCore::platform::currentUser();
}

} // namespace

SingleInstance::Address SingleInstance::addressFor(const QString& folder, const QString& runtimeFolder)
{
    const QString name = QStringLiteral("veltrane-orlet-") +
                         QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha256)
                                                 .toHex()
                                                 .left(32));
    if (!runtimeFolder.isEmpty() && QDir::isAbsolutePath(runtimeFolder) && QFileInfo(runtimeFolder).isDir()) {
        const QString path = runtimeFolder + QLatin1Char('/') + name;
        if (QFile::encodeName(path).size() <= socketPathLimit) return {path, false};
    }
    return {name, true};
}

SingleInstance::SingleInstance(const std::string& folder, QObject* parent)
    : QObject(parent),
      folder_(QFile::decodeName(QByteArray::fromStdString(folder))),
      address_(addressFor(folder_, qEnvironmentVariable("XDG_RUNTIME_DIR")))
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

std::optional<QString> SingleInstance::askRunningToShow()
{
    // The first instance may still be starting: try again for a moment.
    QString failure;
    for (int attempt = 0; attempt < 20; ++attempt) {
        QLocalSocket socket;
        if (address_.abstract) socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        socket.connectToServer(address_.name);
        if (socket.waitForConnected(connectMilliseconds / 20)) {
            if (!peerIsThisUser(socket)) return QStringLiteral("its address is held by another user");
            socket.write(showRequest);
            const bool sent = socket.waitForBytesWritten(connectMilliseconds);
            failure = socket.errorString();
            socket.disconnectFromServer();
            if (sent) return std::nullopt;
            return failure;
        }
        failure = socket.errorString();
        QThread::msleep(connectMilliseconds / 20);
    }
    return failure;
}

std::optional<QString> SingleInstance::listen()
{
    server_ = new QLocalServer(this);
    if (address_.abstract) {
        server_->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    } else {
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        QLocalServer::removeServer(address_.name); // left by an instance that ended without closing it
    }
    if (!server_->listen(address_.name)) return server_->errorString();
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) serve(socket);
    });
    return std::nullopt;
}

void SingleInstance::serve(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsThisUser(*socket)) {
        socket->abort();
        return;
    }
    const auto read = [this, socket] {
        while (socket->canReadLine())
            if (socket->readLine() == showRequest) emit showRequested();
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    read(); // a later instance writes at once and may be gone already
}

} // namespace VeltraneOrlet
