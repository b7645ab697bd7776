#include "platform/sys/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QString>

namespace sys {
namespace {

constexpr char kActivate[] = "activate\n";
constexpr int kWaitMs = 1000;

} // namespace

SingleInstance::SingleInstance(std::string folder, std::string name)
    : m_lockPath(folder + name + ".lock"), m_socketPath(folder + name + ".sock") {}

SingleInstance::~SingleInstance() {
    Release();
}

bool SingleInstance::Acquire() {
    if (IsHeld()) {
        return true;
    }
    auto lock = std::make_unique<QLockFile>(QString::fromStdString(m_lockPath));
    // A running instance may live for days: only a lock whose process is gone counts as stale.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError) {
            NotifyRunningInstance();
        }
        return false;
    }
    m_lock = std::move(lock);
    const QString socketPath = QString::fromStdString(m_socketPath);
    QLocalServer::removeServer(socketPath);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server->listen(socketPath)) {
        QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] { OnConnection(); });
    }
    // Without the socket this instance still runs alone; it only cannot be brought to the front.
    return true;
}

bool SingleInstance::IsHeld() const {
    return m_lock != nullptr && m_lock->isLocked();
}

void SingleInstance::Release() {
    if (m_server) {
        m_server->close();
        m_server.reset();
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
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
