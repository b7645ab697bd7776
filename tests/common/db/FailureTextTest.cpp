// What the clerk reads of a failure's cause, and what only the log keeps.
#include "common/db/FailureText.h"

#include <gtest/gtest.h>

namespace {

// One failure text and what should come of it: the words a clerk may see, and whether the log
// needs the original as well.
struct Row {
    // Printed when a check fails, since the rows share one loop and a line number would not tell
    // them apart.
    const char* name;
    const char* error;
    const char* shown;
    // True means the whole input is expected back for the log; false means the log text must be
    // empty.
    bool logged;
};

// Three outcomes are covered. A cause already in the clerk's words passes, with its half-width
// colon made full width; a known engine message is replaced; an unknown one becomes a general
// sentence that points to the log. The lead stays only where the input had it, so "No space left
// on device" gives the bare cause.
TEST(ClerkCause, ShowsTheCauseInTheClerksWordsAndLogsWhatItLeavesOut) {
    const Row rows[] = {
        {"the database's reason, told as it is", "错误原因:拒绝写入AD02", "错误原因：拒绝写入AD02", false},
        {"a cause without its lead", "拒绝写入AD03", "拒绝写入AD03", false},
        {"the statement goes to the log", "错误原因:拒绝写入AD01\nSQL:delete from AD01", "错误原因：拒绝写入AD01",
         true},
        {"a connect's lead", "连接失败!错误原因:文件被其他程序占用", "错误原因：文件被其他程序占用", false},
        {"a refused read", "错误原因:access to AD02.WID is prohibited", "错误原因：数据库拒绝读取数据", true},
        {"a table that cannot take rows", "cannot modify AD02 because it is a view", "数据库拒绝写入数据", true},
        {"a refused statement", "错误原因:not authorized\nSQL:insert into AT01 values (1)",
         "错误原因：数据库拒绝了这项操作", true},
        {"a full disk", "错误原因:database or disk is full", "错误原因：磁盘空间不足", true},
        {"a full disk, said by the system", "No space left on device", "磁盘空间不足", true},
        {"a file that cannot be written", "attempt to write a readonly database", "数据库文件不能写入", true},
        {"a missing table", "错误原因:no such table: main.TJBGL", "错误原因：数据库中没有数据表TJBGL", true},
        {"a damaged file", "file is not a database", "数据库文件已损坏", true},
        {"words it does not know", "错误原因:SQLITE_MISUSE 21", "错误原因：操作未能完成（详细原因已写入日志）", true},
        {"a service that cannot be reached", "内容发送失败", "无法连接数据服务（内容发送失败）", true},
        {"a service that does not answer", "等待超时...", "无法连接数据服务（等待超时）", true},
        {"a connection lost", "服务器连接已断开", "无法连接数据服务（服务器连接已断开）", true},
        {"the service's own cause", "错误原因：数据服务正在停止，请稍后重试", "错误原因：数据服务正在停止，请稍后重试",
         false},
        {"a step's failure with its own cause", "打开数据文件失败！\r\n错误原因：文件已损坏",
         "打开数据文件失败！\r\n错误原因：文件已损坏", false},
        {"rows refused each with its cause",
         "错误原因：not authorized\r\n数据表：AD01，ID：L1\r\n错误原因：拒绝写入AD01",
         "错误原因：数据库拒绝了这项操作\r\n数据表：AD01，ID：L1\r\n错误原因：拒绝写入AD01", true},
        {"nothing said", "", "", false},
    };
    for (const Row& row : rows) {
        const ClerkCause cause = CauseForClerk(row.error);
        EXPECT_EQ(cause.shown, row.shown) << row.name;
        // The log gets the input uncut, not just the part left out: for the AD01 row that is the
        // cause line and the SQL line together.
        EXPECT_EQ(cause.logged, row.logged ? std::string(row.error) : std::string()) << row.name;
    }
}

} // namespace
