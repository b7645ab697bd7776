#include "platform/sys/SingleInstance.h"

#include "platform/sys/files/PrivateFolder.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace sys {
namespace {

constexpr char kActivate[] = "activate\n";
constexpr int kWaitMs = 1000;

} // namespace

SingleInstance::SingleInstance(std::string folder, std::string name)
    : m_folder(folder), m_lockPath(folder + name + ".lock"), m_socketPath(folder + name + ".sock") {}

SingleInstance::~SingleInstance() {
    Release();
}

bool SingleInstance::Acquire() {
    if (IsHeld()) {
        return true;
    }
    const int fd = ::open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool taken = errno == EWOULDBLOCK;
        ::close(fd);
        if (taken) {
            NotifyRunningInstance();
        }
        return false;
    }
    m_lockFd = fd;
    const QString socketPath = QString::fromStdString(m_socketPath);
    QLocalServer::removeServer(socketPath);
    m_server = std::make_unique<QLocalServer>();
    // In a folder only the user can enter the socket is the user's already. An access option would have the
    // socket made in a temporary folder beside it and that folder removed at every start, each a wait for a
    // busy disk before the first window.
    if (!IsPrivateFolder(m_folder)) {
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
    }
    if (m_server->listen(socketPath)) {
        QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] { OnConnection(); });
    }
    // Without the socket this instance still runs alone; it only cannot be brought to the front.
    return true;
}

bool SingleInstance::IsHeld() const {
    return m_lockFd >= 0;
}

void SingleInstance::Release() {
    if (m_server) {
        m_server->close();
        m_server.reset();
    }
    if (m_lockFd >= 0) {
        // The file stays: removing it could let a start that opened it just before hold a lock on a file
        // that no longer has the name the next start opens.
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

void SingleInstance::SetActivationHandler(std::function<void()> handler) {
    m_handler = std::move(handler);
}

void SingleInstance::NotifyRunningInstance() const {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(m_socketPath));
    if (!socket.waitForConnected(kWaitMs)) {
        return;
    }
    socket.write(kActivate);
    socket.waitForBytesWritten(kWaitMs);
    socket.disconnectFromServer();
}

void SingleInstance::OnConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto read = [this, socket] {
            if (socket->readAll().contains(kActivate) && m_handler) {
                m_handler();
            }
        };
        QObject::connect(socket, &QLocalSocket::readyRead, socket, read);
        if (socket->bytesAvailable() > 0) {
            read();
        }
    }
}

} // namespace sys
