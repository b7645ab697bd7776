#pragma once

#include <functional>
#include <memory>
#include <string>

class QLocalServer;

namespace sys {

// One running instance per user. The first start holds a lock file and listens on a local socket, both
// in the user's private folder; a later start finds the lock taken, asks the first over the socket to
// come to the front and gives up. The lock is the system's and goes with the process however it ends, so
// a lock file left by a process that died is simply taken again; nothing is written into it, so the start
// never waits for the disk.
class SingleInstance {
public:
    // The lock and socket are "<folder><name>.lock" and "<folder><name>.sock"; folder ends in "/".
    SingleInstance(std::string folder, std::string name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process is now the one instance. False when another holds it (it has been asked
    // to come to the front) or the folder cannot hold the lock.
    [[nodiscard]] bool Acquire();
    bool IsHeld() const;
    void Release();

    // Called on the UI thread whenever a later start asks this instance to come to the front.
    void SetActivationHandler(std::function<void()> handler);

private:
    void NotifyRunningInstance() const;
    void OnConnection();

    std::string m_folder;
    std::string m_lockPath;
    std::string m_socketPath;
    int m_lockFd = -1;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_handler;
};

} // namespace sys
