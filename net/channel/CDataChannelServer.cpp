// The server role: the service's database, the listener and the answers to its clients' requests.
#include "net/channel/CDataChannel.h"

#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/CFileEncryptor.h"
#include "net/server/RequestExecutor.h"
#include "platform/net/Addresses.h"

#include <algorithm>

namespace {

constexpr const char* kDatabaseFailed = "连接数据库失败！";
constexpr const char* kSocketFailed = "套接字创建失败！";
constexpr const char* kBindFailed = "绑定端口失败！";
constexpr const char* kListenFailed = "监听端口失败！";
constexpr const char* kUpdateFile = "Component/VELM";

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
    // A connection for each worker, so that a long statement holds one of them and not the database.
    const std::size_t count = std::max<std::size_t>(m_hostLimits.workers, 1);
    bool connected = OpenServiceConnection(m_db);
    while (connected && 1 + m_workerDbs.size() < count) {
        m_workerDbs.push_back(std::make_unique<CAdoDatabase>());
        connected = OpenServiceConnection(*m_workerDbs.back());
    }
    if (!connected) {
        CloseServiceDatabase();
        m_strStatus = kDatabaseFailed;
    }
    return connected;
}

bool CDataChannel::OpenServiceConnection(CAdoDatabase& db) {
    bool connected = false;
    if (m_iDbKind == kDbAccessOdbc) {
        if (IsPlainFileName(m_strAccessDbName)) {
            const std::string path = m_strServiceFolder + "data/" + m_strAccessDbName;
            const std::string password = crypto::BuiltInSecret(crypto::Secret::DatabasePassword);
            if (&db == &m_db) {
                // A file without the cipher is opened as it is.
                Encrypt_FileDecrypt(path, password);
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
    m_workerDbs.clear();
    m_db.Close();
}

bool CDataChannel::StartListen(const std::string& ip, int port) {
    StopListen();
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
    m_host = std::make_unique<wire::ServiceHost>(
        [executor](const wire::Message& request) { return executor->ServeInTime(request); }, m_hostLimits);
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
    m_bListening = false;
    CloseServiceDatabase();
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
