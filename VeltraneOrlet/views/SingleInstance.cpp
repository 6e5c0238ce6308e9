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
#include <QPointer>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <memory>

namespace VeltraneOrlet {
namespace {

// A later start's request: what its desktop gave it to bring a window forward with, a line each,
// then "show"; the first answers whether its window came forward. A first instance that does not
// know a line passes it over, and one that does not answer is taken to have shown its window.
constexpr const char* showRequest = "show\n";
constexpr const char* tokenLine = "token ";
constexpr const char* startupIdLine = "startup-id ";
constexpr const char* shownAnswer = "shown\n";
constexpr const char* openAnswer = "open\n";
// The most a request's line may hold: a token or startup identifier is far shorter.
constexpr qint64 longestLine = 4096;
constexpr int connectMilliseconds = 2000;
constexpr int attemptMilliseconds = 100;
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

// A value the request may carry: printable ASCII, as tokens and startup identifiers are, and short.
bool carriable(const QString& value)
{
    if (value.isEmpty() || value.size() > 1024) return false;
    return std::all_of(value.begin(), value.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

QByteArray requestFor(const WindowFocus::Activation& activation)
{
    QByteArray request;
    if (carriable(activation.token)) request += tokenLine + activation.token.toLatin1() + '\n';
    if (carriable(activation.startupId)) request += startupIdLine + activation.startupId.toLatin1() + '\n';
    return request + showRequest;
}

// The value of a request's line after its name, when the line has that name and a value it may carry.
std::optional<QString> valueOf(const QByteArray& line, const char* name)
{
    if (!line.startsWith(name) || !line.endsWith('\n')) return std::nullopt;
    const QString value = QString::fromLatin1(line.mid(qsizetype(std::strlen(name))).chopped(1));
    if (!carriable(value)) return std::nullopt;
    return value;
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

SingleInstance::Asked SingleInstance::askRunningToShow(const WindowFocus::Activation& activation,
                                                       std::chrono::milliseconds waitForListener,
                                                       std::chrono::milliseconds waitForAnswer)
{
    if (addresses_.empty()) return {Asked::Outcome::failed, QString::fromLatin1(noAddress)};
    // The first instance may still be starting: it listens once its display answered and its
    // window is made. Every address is looked at, again and again for a while.
    const auto deadline = std::chrono::steady_clock::now() + waitForListener;
    QString failure;
    bool onlyNobody = true; // nothing listened at any address, each time
    while (true) {
        for (const QString& address : addresses_) {
            QLocalSocket socket;
            socket.connectToServer(address);
            if (!socket.waitForConnected(attemptMilliseconds)) {
                const QLocalSocket::LocalSocketError error = socket.error();
                if (error != QLocalSocket::ServerNotFoundError && error != QLocalSocket::ConnectionRefusedError)
                    onlyNobody = false;
                failure = socket.errorString();
                continue;
            }
            if (!peerIsThisUser(socket)) {
                onlyNobody = false;
                failure = QStringLiteral("%1 is held by another user").arg(address);
                continue;
            }
            socket.write(requestFor(activation));
            if (!socket.waitForBytesWritten(connectMilliseconds)) return {Asked::Outcome::failed, socket.errorString()};
            // The answer, a line; a first instance that does not give one has shown its window
            // as far as it goes.
            const auto answerBy = std::chrono::steady_clock::now() + waitForAnswer;
            while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(answerBy - std::chrono::steady_clock::now());
                if (left.count() <= 0 || !socket.waitForReadyRead(static_cast<int>(left.count()))) break;
            }
            const QByteArray answer = socket.canReadLine() ? socket.readLine() : QByteArray();
            socket.disconnectFromServer();
            return {answer == shownAnswer ? Asked::Outcome::shown : Asked::Outcome::open};
        }
        // The first start may have ended meanwhile, without a window.
        if (lock_->tryLock(0)) return {Asked::Outcome::lockFree};
        if (std::chrono::steady_clock::now() >= deadline) break;
        QThread::msleep(attemptMilliseconds);
    }
    if (!onlyNobody) return {Asked::Outcome::failed, failure};
    qint64 holder = 0;
    QString host, program;
    if (!lock_->getLockInfo(&holder, &host, &program)) holder = 0;
    return {Asked::Outcome::notListening, {}, holder};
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
    const auto activation = std::make_shared<WindowFocus::Activation>();
    const auto read = [this, socket, activation] {
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine();
            if (const std::optional<QString> token = valueOf(line, tokenLine)) {
                activation->token = *token;
            } else if (const std::optional<QString> startupId = valueOf(line, startupIdLine)) {
                activation->startupId = *startupId;
            } else if (line == showRequest) {
                QPointer<QLocalSocket> asking(socket);
                const auto answer = [asking](bool shown) {
                    if (asking.isNull() || asking->state() != QLocalSocket::ConnectedState) return;
                    asking->write(shown ? shownAnswer : openAnswer);
                    asking->flush();
                };
                if (showHandler_)
                    showHandler_(*activation, answer);
                else
                    answer(false);
                *activation = {};
            }
        }
        if (socket->bytesAvailable() > longestLine) socket->abort();
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    read(); // a later instance writes at once and may be gone already
}

} // namespace VeltraneOrlet
