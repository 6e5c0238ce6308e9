#include "VeltraneOrlet/views/SingleInstance.hpp"

#include "OrletCore/platform/AppendOnlyFile.hpp"
#include "OrletCore/platform/PathStatus.hpp"
#include "OrletCore/platform/PrivateToUser.hpp"
#include "OrletCore/platform/SocketPath.hpp"
#include "OrletCore/platform/SocketPeer.hpp"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStringList>
#include <QThread>

namespace VeltraneOrlet {
namespace {

constexpr const char* showRequest = "show\n";
constexpr int connectMilliseconds = 2000;
constexpr int connectAttempts = 20;
constexpr const char* noAddress = "no folder that only this user can change can hold its address";
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

std::string encoded(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// A real folder of this user's that no one else may change: what lies in it nobody else can make
// or replace.
bool onlyThisUserCanChange(const QString& folder)
{
    const auto type = OrletCore::platform::pathStatus(encoded(folder), false);
    return type && *type == OrletCore::platform::PathType::directory &&
           !OrletCore::platform::trustProblem("The folder", encoded(folder));
}

bool fits(const QString& path)
{
    return static_cast<std::size_t>(QFile::encodeName(path).size()) <= OrletCore::platform::socketPathLimit();
}

// Whether the process at the other end runs as this user: another user's request is ignored, and
// another user's socket is not the first instance.
bool peerIsThisUser(const QLocalSocket& socket)
{
    return OrletCore::platform::socketPeerUser(static_cast<int>(socket.socketDescriptor())) ==
           OrletCore::platform::currentUser();
}

} // namespace

std::vector<QString> SingleInstance::addressesFor(const QString& folder, const QString& runtimeFolder, int heldFolder)
{
    std::vector<QString> addresses;
    if (!runtimeFolder.isEmpty() && QDir::isAbsolutePath(runtimeFolder) && onlyThisUserCanChange(runtimeFolder)) {
        const QString name = QStringLiteral("veltrane-orlet-") +
                             QString::fromLatin1(
                                 QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha256).toHex().left(32));
        const QString path = runtimeFolder + QLatin1Char('/') + name;
        if (fits(path)) addresses.push_back(path);
    }
    if (onlyThisUserCanChange(folder)) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(socketName);
        if (fits(path))
            addresses.push_back(path);
        else if (heldFolder >= 0)
            addresses.push_back(QFile::decodeName(
                QByteArray::fromStdString(OrletCore::platform::pathInHeldFolder(heldFolder, socketName))));
    }
    return addresses;
}

SingleInstance::SingleInstance(const std::string& folder, QObject* parent)
    : QObject(parent), folder_(QFile::decodeName(QByteArray::fromStdString(folder)))
{
    (void)OrletCore::platform::makeFolders(folder, 0700); // one that cannot be made holds no address
    heldFolder_ = std::move(OrletCore::platform::holdFolder(folder)).ok().value_or(OrletCore::platform::FileDescriptor());
    // A runtime folder named but not there yet is made now, as the desktop would make it, so that
    // every start finds the same addresses whichever comes first.
    const QString runtimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeFolder.isEmpty() && QDir::isAbsolutePath(runtimeFolder) && !QFileInfo::exists(runtimeFolder))
        QDir().mkdir(runtimeFolder, ownerOnly);
    addresses_ = addressesFor(folder_, runtimeFolder, heldFolder_.get());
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
    if (addresses_.empty()) return QString::fromLatin1(noAddress);
    // The first instance may still be starting: look at every address, and again for a moment.
    QString failure;
    for (int attempt = 0; attempt < connectAttempts; ++attempt) {
        for (const QString& address : addresses_) {
            QLocalSocket socket;
            socket.connectToServer(address);
            if (!socket.waitForConnected(connectMilliseconds / connectAttempts)) {
                failure = socket.errorString();
                continue;
            }
            if (!peerIsThisUser(socket)) {
                failure = QStringLiteral("%1 is held by another user").arg(address);
                continue;
            }
            socket.write(showRequest);
            const bool sent = socket.waitForBytesWritten(connectMilliseconds);
            failure = socket.errorString();
            socket.disconnectFromServer();
            if (sent) return std::nullopt;
            return failure;
        }
        QThread::msleep(connectMilliseconds / connectAttempts);
    }
    return failure;
}

std::optional<QString> SingleInstance::listen()
{
    if (addresses_.empty()) return QString::fromLatin1(noAddress);
    QStringList failures;
    for (const QString& address : addresses_) {
        auto* server = new QLocalServer(this);
        // A socket there was left by an instance that ended without closing it: the lock is this
        // one's. Anything else there is not ours to remove, and the next address is tried.
        if (OrletCore::platform::isSocketAt(encoded(address))) QLocalServer::removeServer(address);
        if (!server->listen(address)) {
            failures << address + QStringLiteral(": ") + server->errorString();
            delete server;
            continue;
        }
        server_ = server;
        listening_ = address;
        connect(server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = server_->nextPendingConnection()) serve(socket);
        });
        return std::nullopt;
    }
    return failures.join(QStringLiteral("; "));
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
