/*
 * Splits a database error in two: the cause is shown in an error box under the headline, and the
 * statement, when the error holds one, goes to the log. TellDeleteRefused takes the same path with
 * a fixed headline.
 */
#include "app/dialogs/RefusedWrite.h"

#include "common/db/FailureText.h"
#include "common/log/LogFile.h"
#include "platform/ui/core/MessageBox.h"

namespace {
constexpr const char* kDeleteFailed = "删除失败！";
constexpr const char* kDatabaseLogCode = "db";
} // namespace

void TellRefused(const std::string& headline, const std::string& error) {
    std::string title = headline;
    // The cause is joined below with its own "\r\n", so a headline that already ends in line
    // breaks would leave a gap.
    while (!title.empty() && (title.back() == '\n' || title.back() == '\r')) {
        title.pop_back();
    }
    const std::string cause = CauseWithoutStatement(error);
    if (const std::string statement = StatementOfFailure(error); !statement.empty()) {
        // Written aside: the clerk's window does not wait for the disk the line is flushed to.
        WriteLogFileAside(title + cause + " SQL:" + statement, kDatabaseLogCode);
    }
    ui::MessageBox(cause.empty() ? title : title + "\r\n" + cause, "提示", ui::MB_OK | ui::MB_ICONERROR);
}

void TellDeleteRefused(const std::string& error) {
    TellRefused(kDeleteFailed, error);
}
