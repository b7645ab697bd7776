// What the client role does beyond the data operations: the update request, and the waits between stores refused
// for the service's load.
#include "net/channel/CDataChannel.h"

#include "net/update/UpdateImage.h"
#include "platform/sys/files/ReplacementFile.h"

#include <filesystem>
#include <system_error>
#include <thread>

namespace {

constexpr const char* kSuccess = "1";
constexpr const char* kStagingFailed = "升级文件保存失败！";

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
    m_workers.reset(); // the workers' next connections take the new time-out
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
