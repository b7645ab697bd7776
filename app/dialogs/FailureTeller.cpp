#include "app/dialogs/FailureTeller.h"

#include "common/db/FailureText.h"
#include "common/log/LogFile.h"
#include "platform/ui/core/MessageBox.h"

namespace {

constexpr const char* kLogCode = "fail";
constexpr const char* kCauseLead = "错误原因：";
// A batch names at most this many of its failed items; the rest are counted.
constexpr std::size_t kShownItems = 20;

std::string WithoutLineEnds(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// The log line of what the box leaves out of the failure, or "" when the box says it all.
std::string LoggedPart(const Failure& failure) {
    std::string logged;
    const ClerkCause cause = CauseForClerk(failure.cause);
    if (!cause.logged.empty()) {
        logged += " " + cause.logged;
    }
    for (const Failure::Item& item : failure.items) {
        const ClerkCause itemCause = CauseForClerk(item.cause);
        if (!itemCause.logged.empty()) {
            logged += " [" + item.name + "] " + itemCause.logged;
        }
    }
    return logged;
}

void Tell(const Failure& failure, unsigned icon) {
    if (const std::string logged = LoggedPart(failure); !logged.empty()) {
        // Written aside: the window does not wait for the disk the line is flushed to.
        WriteLogFileAside(WithoutLineEnds(failure.headline) + logged, kLogCode);
    }
    ui::MessageBox(FailureText(failure), "提示", ui::MB_OK | icon);
}

} // namespace

std::string FailureText(const Failure& failure) {
    std::string text = WithoutLineEnds(failure.headline);
    const auto line = [&text](const std::string& more) { text += (text.empty() ? "" : "\r\n") + more; };
    // A cause that is a failure's text of its own (a step's headline and its cause) is told as it stands.
    if (const std::string cause = CauseForClerk(failure.cause).shown; !cause.empty()) {
        line(cause.find("错误原因") == std::string::npos ? kCauseLead + cause : cause);
    }
    if (!failure.file.empty()) {
        line("文件：" + failure.file);
    }
    if (!failure.record.empty()) {
        line(failure.record);
    }
    for (std::size_t i = 0; i < failure.items.size() && i < kShownItems; ++i) {
        const Failure::Item& item = failure.items[i];
        std::string cause = CauseForClerk(item.cause).shown;
        if (cause.rfind(kCauseLead, 0) == 0) {
            cause.erase(0, std::string(kCauseLead).size());
        }
        line(cause.empty() ? item.name : item.name + "：" + cause);
    }
    if (failure.items.size() > kShownItems) {
        line("……另有" + std::to_string(failure.items.size() - kShownItems) + "项");
    }
    return text;
}

void TellFailure(const Failure& failure) {
    Tell(failure, ui::MB_ICONERROR);
}

void TellFailureAsWarning(const Failure& failure) {
    Tell(failure, ui::MB_ICONWARNING);
}
