// The six data operations of the client role.
#include "net/channel/CDataChannel.h"

#include "common/db/RequestFields.h"
#include "net/update/UpdateImage.h"
#include "net/wire/RecordRequest.h"
#include "platform/ado/Recordset.h"
#include "platform/sys/files/ReplacementFile.h"

#include <filesystem>
#include <system_error>
#include <thread>

namespace {

constexpr const char* kSuccess = "1";
constexpr const char* kImageUnreadable = "错误原因:记录集数据无法读取";
constexpr const char* kStagingFailed = "升级文件保存失败！";
constexpr const char* kRecordUnsendable = "错误原因:档案数据无法组成请求";

bool Stage(const std::string& path, const wire::Bytes& bytes) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    sys::ReplacementFile file(path);
    return file.Open() && file.Write(bytes.data(), bytes.size()) && file.Commit();
}

} // namespace

void CDataChannel::SetReplyTimeouts(std::chrono::milliseconds normal, std::chrono::milliseconds update) {
    m_replyTimeout = normal;
    m_updateTimeout = update;
}

void CDataChannel::SetLimits(std::size_t maxRequestBinary, std::size_t maxReplyBinary) {
    m_maxRequest = maxRequestBinary;
    m_maxReply = maxReplyBinary;
}

bool CDataChannel::SimpleRequest(int command, const std::string& argument, wire::Bytes binary, wire::Message* reply) {
    m_strError.clear();
    wire::Message answer;
    const Outcome outcome = Exchange(wire::Message{command, argument, std::move(binary)}, m_replyTimeout, answer);
    if (outcome != Outcome::Replied) {
        AfterFailure(outcome, true);
        return false;
    }
    if (answer.argument != kSuccess) {
        m_strError = answer.argument;
        m_strStatus = answer.argument;
        return false;
    }
    if (reply != nullptr) {
        *reply = std::move(answer);
    }
    return true;
}

bool CDataChannel::DoExecute(std::string strSql) {
    return SimpleRequest(wire::kExecute, strSql, {});
}

bool CDataChannel::DoExecuteBatch(const std::vector<std::string>& arrStatements) {
    return SimpleRequest(wire::kExecuteBatch, BuildBatchRequest(arrStatements), {});
}

bool CDataChannel::DoWriteBlob(std::string strSpec, const std::vector<std::uint8_t>* pBytes) {
    return SimpleRequest(wire::kWriteBlob, strSpec, pBytes != nullptr ? *pBytes : wire::Bytes());
}

bool CDataChannel::DoWriteRecord(const RecordRows& rows, ui::WorkMonitor*) {
    m_strError.clear();
    const Outcome asked = AskServiceVersion();
    if (asked != Outcome::Replied) {
        AfterFailure(asked, true);
        return false;
    }
    if (m_serviceVersion < wire::kRecordProtocol) {
        m_strError = wire::kServiceTooOld;
        m_strStatus = wire::kServiceTooOld;
        return false;
    }
    // A store refused for the service's load goes again after a wait that doubles each time; the clerk is
    // told only when the last try is refused too.
    std::chrono::milliseconds backOff = kStoreBackOff;
    for (int attempt = 1;; ++attempt) {
        wire::Message answer;
        if (!SendRecord(rows, answer)) {
            return false;
        }
        if (answer.argument == kSuccess) {
            return true;
        }
        if (attempt >= kStoreTries || !wire::RefusedForLoad(answer.argument)) {
            m_strError = answer.argument;
            m_strStatus = answer.argument;
            return false;
        }
        WaitBeforeRetry(backOff);
        backOff *= 2;
    }
}

bool CDataChannel::SendRecord(const RecordRows& rows, wire::Message& answer) {
    // The frame shares the rows' pictures and documents and is written to the socket piece by piece: the
    // record is never held a second time whole.
    std::optional<wire::FrameBytes> binary = wire::EncodeRecordParts(rows);
    std::optional<wire::FrameBytes> frame;
    if (binary) {
        const std::size_t size = binary->Size();
        if (size > m_maxRequest) {
            m_strError = wire::kOversizedReply;
            m_strStatus = wire::kOversizedReply;
            return false;
        }
        frame = wire::BuildFrame(std::to_string(wire::kStoreRecord) + "|" + std::to_string(wire::kProtocolVersion),
                                 std::move(*binary));
    }
    if (!frame) {
        m_strError = kRecordUnsendable;
        m_strStatus = kRecordUnsendable;
        return false;
    }
    const Outcome outcome = ExchangeFrame(std::move(*frame), wire::kStoreRecord, m_replyTimeout, answer);
    if (outcome != Outcome::Replied) {
        AfterFailure(outcome, true);
        return false;
    }
    return true;
}

void CDataChannel::WaitBeforeRetry(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    // The window keeps painting meanwhile, as while a reply is waited for.
    m_pOwner->Runner().Run(
        kWaitingForReply, false,
        [&](ui::WorkMonitor& monitor) {
            while (std::chrono::steady_clock::now() < until) {
                monitor.Tick();
                std::this_thread::sleep_for(kWaitSlice);
            }
        },
        kWaitWindowDelay);
}

bool CDataChannel::DoOpenRecordset(std::string strSql, ado::RecordsetPtr pRecordset) {
    wire::Message reply;
    if (!SimpleRequest(wire::kOpenRecordset, strSql, {}, &reply)) {
        return false;
    }
    if (!pRecordset || reply.binary.empty() || !pRecordset->Load(reply.binary)) {
        m_strError = kImageUnreadable;
        m_strStatus = kImageUnreadable;
        return false;
    }
    return true;
}

std::string CDataChannel::QueryValue(std::string strSql) {
    m_strError.clear();
    wire::Message reply;
    const Outcome outcome = Exchange(wire::Message{wire::kQueryValue, strSql, {}}, m_replyTimeout, reply);
    if (outcome != Outcome::Replied) {
        AfterFailure(outcome, false);
        return {};
    }
    if (wire::ServiceRefused(reply.argument)) {
        // Told as the failure it is: the caller reads no value out of it.
        m_strError = reply.argument;
        m_strStatus = reply.argument;
        return {};
    }
    return reply.argument;
}

bool CDataChannel::DoRequestUpdate(std::string strVersion) {
    m_strError.clear();
    m_strUpdateRefusal.clear();
    wire::Message reply;
    const Outcome outcome = Exchange(wire::Message{wire::kRequestUpdate, strVersion, {}}, m_updateTimeout, reply);
    if (outcome != Outcome::Replied) {
        AfterFailure(outcome, true);
        return false;
    }
    if (reply.argument != kSuccess) {
        return false;
    }
    // The offered program is checked in memory; nothing is written unless it passes. For a program of many
    // megabytes both take a while: they run on a worker while the window keeps painting.
    update::Verdict verdict = update::Verdict::Accepted;
    bool staged = false;
    // A reply came, so the channel is connected and has its owner.
    m_pOwner->Runner().Run(kUpdateWait, true, [&](ui::WorkMonitor&) {
        verdict = update::CheckImage(reply.binary, m_updateTarget.strPublicKey, m_updateTarget.strInstalledVersion);
        staged = verdict == update::Verdict::Accepted && !m_updateTarget.strStagedPath.empty() &&
                 Stage(m_updateTarget.strStagedPath, reply.binary);
    });
    if (verdict != update::Verdict::Accepted) {
        m_strUpdateRefusal = update::VerdictMessage(verdict);
        return false;
    }
    if (!staged) {
        m_strUpdateRefusal = kStagingFailed;
        return false;
    }
    return true;
}
