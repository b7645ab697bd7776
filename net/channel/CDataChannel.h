#pragma once

#include "common/db/CAdoDatabase.h"
#include "net/channel/ServiceLink.h"
#include "net/channel/ServiceRequests.h"
#include "net/server/ServiceHost.h"
#include "net/server/StatementGuard.h"
#include "net/wire/FrameBytes.h"
#include "net/wire/FrameParser.h"
#include "net/wire/Message.h"
#include "platform/ui/core/WorkMonitor.h"
#include "platform/ui/core/WorkRunner.h"
#include "platform/net/Socket.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class QObject;
class QSocketNotifier;
namespace channel {
class WorkerPool;
}

// What the data channel tells the window that owns it, on the thread that made the channel: a connect
// attempt succeeded or failed, or the connection was closed. A reply that is long in coming is waited for
// under the owner's runner.
class ChannelOwner {
public:
    virtual ~ChannelOwner() = default;
    virtual ui::WorkRunner& Runner() = 0;
    virtual void OnServerConnected() = 0;
    virtual void OnServerConnectFailed() = 0;
    virtual void OnServerDisconnected() = 0;
};

// CDataAccess over the data-service wire protocol, in two roles. In VELM (client role) every operation
// is one request to VELMServer, and the caller waits for its reply until it arrives or the time-out ends.
// The channel lives on the window thread: a request waits for its reply through the owner's runner of long work,
// pumping the window's events from its first millisecond (the window keeps painting, its wait window shows after
// kWaitWindowDelay), and no other request goes out on this channel meanwhile. A worker's requests never come here:
// it has a connection of its own (ConnectionForWorker). A time-out or a send failure sets the error text and makes a
// new connection, so a late reply can never answer a later request. In VELMServer (server role) the channel opens
// the service's database, listens and answers the requests of its clients.
class CDataChannel : public channel::ServiceRequests {
public:
    static constexpr std::chrono::milliseconds kUpdateTimeout{60000};
    static constexpr std::chrono::milliseconds kConnectTimeout = channel::ServiceLink::kConnectTimeout;
    static constexpr std::chrono::milliseconds kSendStall = channel::ServiceLink::kSendStall;
    static constexpr int kMaxSendStalls = channel::ServiceLink::kMaxSendStalls;
    // A request not answered this soon shows the runner's wait window.
    static constexpr std::chrono::milliseconds kWaitWindowDelay{500};
    static constexpr std::chrono::milliseconds kWaitSlice = channel::ServiceLink::kWaitSlice;
    static constexpr const char* kWaitingForReply = "正在等待服务器响应...";
    static constexpr const char* kUpdateWait = "正在更新文件，请耐心等待...";

    CDataChannel();
    ~CDataChannel() override;

    // ---- Client role.

    // Stores the owner and the address and starts a connect attempt; its result reaches the owner later.
    // Only a channel with an owner connects, so that every wait for a reply runs under the owner's runner.
    bool Connect(ChannelOwner& owner, std::string ip, int port);
    bool IsConnectThreadRunning() const;
    void StopConnectThread();
    // Closes the connection; nothing when not connected.
    void Disconnect();
    bool IsConnected() const { return m_bConnected.load(); }
    // The service's address of the last connection made (empty, 0 before one), from any thread: where the
    // connections of the program's workers go (channel::WorkerChannel).
    std::pair<std::string, int> ConnectedAddress() const;
    // A connection of the worker's own to the service this channel connected to last, with its time-out and limits:
    // one kept from an earlier work when there is one. Given back when the pointer goes.
    std::shared_ptr<CDataAccess> ConnectionForWorker() override;

protected:
    // Asks for a newer main program; true when one came, passed its checks and lies staged for the updater.
    [[nodiscard]] bool DoRequestUpdate(std::string strVersion) override;

public:
    void SetReplyTimeouts(std::chrono::milliseconds normal, std::chrono::milliseconds update);

    // Where an offered program is staged and what it is checked against.
    struct UpdateTarget {
        std::string strStagedPath;       // program folder + "Temp/" + own file name
        std::string strInstalledVersion; // own version stamp
        std::string strPublicKey;        // hexadecimal Ed25519 key
    };
    void SetUpdateTarget(UpdateTarget target) { m_updateTarget = std::move(target); }
    const std::string& UpdateTargetPath() const { return m_updateTarget.strStagedPath; }
    // Why the last offered program was refused (shown to the user); "" when none was.
    const std::string& UpdateRefusal() const { return m_strUpdateRefusal; }

    std::string m_strSocketIP;
    int m_iSocketPort = 0;

    // ---- Server role.

    void SetDatabaseParams(int iDbKind, std::string strServerName, std::string strDBName, std::string strDBUserName,
                           std::string strDBPassword, std::string strAccessDbName);
    // The service's program folder (with "/"): its data/ and Component/ folders.
    void SetServiceFolder(std::string folder) { m_strServiceFolder = std::move(folder); }
    // The tables whose rows clients may use.
    void SetServiceTables(std::vector<std::string> tables);
    void SetServiceLimits(wire::HostLimits limits) { m_hostLimits = limits; }
    // How long the statements of one request may run before they are stopped, and how long of that a
    // write may wait for its turn at an Access-kind file.
    void SetStatementTimeLimit(std::chrono::milliseconds limit) { m_statementLimit = limit; }
    void SetWriteWaitLimit(std::chrono::milliseconds limit) { m_writeWaitLimit = limit; }
    void SetAllowedClients(std::vector<net::Cidr> ranges);
    void SetServiceLog(wire::ServiceHost::Log log);

    // Opens the database and listens; false with the reason in m_strStatus.
    bool StartListen(const std::string& ip, int port);
    // Closes every client, the listener and the database at once: the requests being served are
    // interrupted and their replies dropped.
    void StopListen();
    // Stops while the event loop goes on: no client comes in, the requests being served are interrupted
    // (their transactions rolled back) and answered, those waiting are refused with a reply, and the
    // database closes on a thread of its own (an Access-kind file goes back to the rollback journal).
    // done is called on the event loop when all that is over; a start or a stop before then waits for it.
    void BeginStopListen(std::function<void()> done);
    bool IsStopping() const { return m_stopping; }
    bool IsListening() const { return m_bListening; }
    int ListenPort() const;
    std::size_t ClientCount() const;

    static std::string GetLocalIp();
    static std::string GetPeerIp(int fd);

    CAdoDatabase m_db;
    int m_iDbKind = kDbAccessOdbc;
    std::string m_strServerName;
    std::string m_strDBName;
    std::string m_strDBUserName;
    std::string m_strDBPassword;
    std::string m_strAccessDbName;
    std::string m_strListenIP;
    int m_iListenPort = 0;
    bool m_bListening = false;

private:
    // A connect attempt on a worker thread; nothing while connected or while an attempt runs.
    void StartConnectThread(const std::string& ip, int port);

    using Outcome = channel::Outcome;
    using Transfer = channel::Transfer;

    Outcome Carry(Transfer& transfer, wire::Message& reply) override;
    void LetConnectionGo(Outcome outcome) override;
    // Lets the time go by with the window painting (a store refused for load waits before it goes again).
    void WaitBeforeRetry(std::chrono::milliseconds wait) override;
    void OnConnectResult(unsigned attempt, std::shared_ptr<net::Socket> socket);
    void OnReadable();
    void NotifyDisconnected();
    bool OpenServiceDatabase();
    // False with the cause in refusal when the cipher of the database file could not be taken off.
    bool OpenServiceConnection(CAdoDatabase& db, std::string* refusal = nullptr);
    // One more connection for a worker, kept with the others; null when it cannot be opened.
    CAdoDatabase* OpenWorkerConnection();
    void CloseServiceDatabase();
    // Waits for a database close under way on its thread.
    void JoinCloser();

    ChannelOwner* m_pOwner = nullptr;
    mutable std::mutex m_addressLock;
    std::pair<std::string, int> m_connectedAddress{std::string(), 0};
    std::unique_ptr<QObject> m_context; // receives the worker's results on the owner's thread
    std::thread m_connectThread;
    std::atomic<bool> m_connectRunning{false};
    std::shared_ptr<std::atomic<bool>> m_cancelConnect;
    unsigned m_attempt = 0;
    channel::ServiceLink m_link;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::atomic<bool> m_bConnected{false};
    std::chrono::milliseconds m_updateTimeout = kUpdateTimeout;
    UpdateTarget m_updateTarget;
    std::string m_strUpdateRefusal;
    // The workers' connections kept between works.
    std::shared_ptr<channel::WorkerPool> m_workers;

    std::string m_strServiceFolder;
    wire::StatementGuard m_guard;
    wire::HostLimits m_hostLimits;
    std::chrono::milliseconds m_statementLimit{std::chrono::seconds(60)};
    std::chrono::milliseconds m_writeWaitLimit{std::chrono::seconds(10)};
    std::vector<net::Cidr> m_allowedClients;
    bool m_allowedSet = false;
    wire::ServiceHost::Log m_serviceLog;
    std::unique_ptr<wire::ServiceHost> m_host;
    // The service's connections to its database besides m_db: one for each further worker (more are
    // opened by the workers when all serve).
    std::mutex m_workerDbsLock;
    std::vector<std::unique_ptr<CAdoDatabase>> m_workerDbs;
    // A stop while the event loop goes on: its database close on a thread, and who is told at the end.
    bool m_stopping = false;
    std::thread m_closer;
    std::vector<std::function<void()>> m_stopDone;
};
