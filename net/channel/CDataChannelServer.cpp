// The server role: the service's database, the listener and the answers to its clients' requests.
#include "net/channel/CDataChannel.h"

#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/CFileEncryptor.h"
#include "net/server/RequestExecutor.h"
#include "platform/net/Addresses.h"

#include <QObject>
#include <QPointer>

#include <algorithm>

namespace {

constexpr const char* kDatabaseFailed = "连接数据库失败！";
constexpr const char* kSocketFailed = "套接字创建失败！";
constexpr const char* kBindFailed = "绑定端口失败！";
constexpr const char* kListenFailed = "监听端口失败！";
constexpr const char* kUpdateFile = "Component/VELM";
// What the service's connections to an Access-kind file hold besides results: their page caches.
constexpr std::size_t kDatabaseCaches = 64u << 20;
// Connections kept open ahead beyond those serving: a new client's request finds one ready.
constexpr std::size_t kSpareConnections = 2;

// A plain file name: the database lies in the service's own data folder and nowhere else.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

void CDataChannel::SetDatabaseParams(int iDbKind, std::string strServerName, std::string strDBName,
                                     std::string strDBUserName, std::string strDBPassword,
                                     std::string strAccessDbName) {
    m_iDbKind = iDbKind;
    m_strServerName = std::move(strServerName);
    m_strDBName = std::move(strDBName);
    m_strDBUserName = std::move(strDBUserName);
    m_strDBPassword = std::move(strDBPassword);
    m_strAccessDbName = std::move(strAccessDbName);
}

void CDataChannel::SetServiceTables(std::vector<std::string> tables) {
    m_guard = wire::StatementGuard(std::move(tables));
}

void CDataChannel::SetAllowedClients(std::vector<net::Cidr> ranges) {
    m_allowedClients = std::move(ranges);
    m_allowedSet = true;
    if (m_host) {
        m_host->SetAllowedClients(m_allowedClients);
    }
}

void CDataChannel::SetServiceLog(wire::ServiceHost::Log log) {
    m_serviceLog = std::move(log);
}

bool CDataChannel::OpenServiceDatabase() {
    CloseServiceDatabase();
    // A connection for each worker kept, so that a long statement holds one of them and not the database.
    const std::size_t count = std::max<std::size_t>(m_hostLimits.workers, 1);
    std::string refusal;
    bool connected = OpenServiceConnection(m_db, &refusal);
    if (connected) {
        // A log left by a service that was killed goes into the file before anyone is served: the file alone
        // holds every acknowledged change again from the start on.
        m_db.m_pConnection->EmptyLog();
    }
    while (connected && 1 + m_workerDbs.size() < count) {
        connected = OpenWorkerConnection() != nullptr;
    }
    if (!connected) {
        // The cause goes with it: a file held by another program names that program.
        const std::string cause = !refusal.empty()     ? refusal
                                  : m_db.m_pConnection ? CAdoDatabase::ErrorCause(m_db.m_pConnection->GetLastError())
                                                       : std::string();
        CloseServiceDatabase();
        m_strStatus = kDatabaseFailed + cause;
        if (m_serviceLog) {
            m_serviceLog("cannot open the database: " + (cause.empty() ? std::string("no such file") : cause));
        }
    }
    return connected;
}

CAdoDatabase* CDataChannel::OpenWorkerConnection() {
    auto db = std::make_unique<CAdoDatabase>();
    if (!OpenServiceConnection(*db)) {
        return nullptr;
    }
    const std::lock_guard<std::mutex> hold(m_workerDbsLock);
    m_workerDbs.push_back(std::move(db));
    return m_workerDbs.back().get();
}

bool CDataChannel::OpenServiceConnection(CAdoDatabase& db, std::string* refusal) {
    bool connected = false;
    if (m_iDbKind == kDbAccessOdbc) {
        if (IsPlainFileName(m_strAccessDbName)) {
            const std::string path = m_strServiceFolder + "data/" + m_strAccessDbName;
            const std::string password = crypto::BuiltInSecret(crypto::Secret::DatabasePassword);
            if (&db == &m_db) {
                // A file without the cipher is opened as it is; one whose cipher could not be taken off is not.
                const std::string cipher = Encrypt_FileDecrypt(path, password);
                if (!LeftAsItWas(cipher)) {
                    if (refusal != nullptr) {
                        *refusal = cipher;
                    }
                    return false;
                }
            }
            db.m_bSharedInProcess = true;
            connected = db.Connect(kDbAccessOdbc, path, "", "Admin", password);
        }
    } else {
        connected = db.Connect(m_iDbKind, m_strServerName, m_strDBName, m_strDBUserName, m_strDBPassword);
    }
    // Clients reach only the tables of the system, through statements that stay inside the database.
    return connected && db.m_pConnection->RestrictToOwnDatabase(true) &&
           db.m_pConnection->RestrictTables(m_guard.Policy());
}

void CDataChannel::CloseServiceDatabase() {
    // The first connection closes last: it takes an Access-kind file back to the rollback journal.
    std::vector<std::unique_ptr<CAdoDatabase>> workers;
    {
        const std::lock_guard<std::mutex> hold(m_workerDbsLock);
        workers.swap(m_workerDbs);
    }
    workers.clear();
    m_db.Close();
}

void CDataChannel::JoinCloser() {
    if (m_closer.joinable()) {
        m_closer.join();
    }
}

bool CDataChannel::StartListen(const std::string& ip, int port) {
    StopListen();
    // No statement of a client makes a value longer than the largest reply (each connection's limit), and
    // all of them together hold no more than one such reply and their caches.
    ado::Connection::LimitDatabaseMemory(m_maxReply + kDatabaseCaches);
    if (!OpenServiceDatabase()) {
        return false;
    }
    m_strListenIP = ip;
    m_iListenPort = port;
    std::vector<CAdoDatabase*> databases{&m_db};
    for (const std::unique_ptr<CAdoDatabase>& db : m_workerDbs) {
        databases.push_back(db.get());
    }
    auto executor = std::make_shared<wire::RequestExecutor>(std::move(databases), m_guard,
                                                            m_strServiceFolder + kUpdateFile, m_maxReply);
    executor->SetStatementTimeLimit(m_statementLimit);
    executor->SetWriteWaitLimit(m_writeWaitLimit);
    executor->SetConnect([this] { return OpenWorkerConnection(); },
                         std::max({m_hostLimits.maxWorkers, m_hostLimits.workers, m_hostLimits.maxConnections}),
                         kSpareConnections);
    m_host = std::make_unique<wire::ServiceHost>(
        wire::ServiceHost::Serve([executor](const wire::Message& request, wire::RequestControl& control) {
            return executor->ServeInTime(request, control);
        }),
        m_hostLimits);
    if (m_allowedSet) {
        m_host->SetAllowedClients(m_allowedClients);
    }
    m_host->SetLog(m_serviceLog);
    net::ListenFailure failure = net::ListenFailure::None;
    if (!m_host->Listen(ip, port, failure)) {
        m_strStatus = failure == net::ListenFailure::Create ? kSocketFailed
                      : failure == net::ListenFailure::Bind ? kBindFailed
                                                            : kListenFailed;
        if (m_serviceLog) {
            m_serviceLog(std::string("listening failed: ") + m_strStatus);
        }
        return false;
    }
    m_bListening = true;
    return true;
}

void CDataChannel::StopListen() {
    m_host.reset();
    JoinCloser();
    m_bListening = false;
    m_stopping = false;
    // A stop that was under way is over: no one waits for its end any more.
    m_stopDone.clear();
    CloseServiceDatabase();
}

void CDataChannel::BeginStopListen(std::function<void()> done) {
    if (done) {
        m_stopDone.push_back(std::move(done));
    }
    if (m_stopping) {
        return;
    }
    m_stopping = true;
    auto finish = [this] {
        // The host's workers are back: nothing uses the database any more. Closing it may write (the
        // journal of an Access-kind file), so it closes on a thread of its own.
        m_host.reset();
        m_bListening = false;
        JoinCloser();
        QPointer<QObject> context(m_context.get());
        m_closer = std::thread([this, context] {
            CloseServiceDatabase();
            if (context) {
                QMetaObject::invokeMethod(
                    context.data(),
                    [this] {
                        JoinCloser();
                        m_stopping = false;
                        std::vector<std::function<void()>> done;
                        done.swap(m_stopDone);
                        for (const std::function<void()>& tell : done) {
                            tell();
                        }
                    },
                    Qt::QueuedConnection);
            }
        });
    };
    if (m_host) {
        m_host->BeginStop(finish);
    } else {
        QMetaObject::invokeMethod(m_context.get(), finish, Qt::QueuedConnection);
    }
}

int CDataChannel::ListenPort() const {
    return m_host ? m_host->Port() : 0;
}

std::size_t CDataChannel::ClientCount() const {
    return m_host ? m_host->ConnectionCount() : 0;
}

std::string CDataChannel::GetLocalIp() {
    return net::LocalIpv4();
}

std::string CDataChannel::GetPeerIp(int fd) {
    return net::PeerIpv4(fd);
}
