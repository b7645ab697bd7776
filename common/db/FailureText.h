#pragma once

#include <string>

// The cause of a database failure as a clerk reads it: the error text without the statement that a batch's
// failure names after it ("\nSQL:" and the statement), which belongs in the log.
std::string CauseWithoutStatement(const std::string& error);
// The statement a failure names; empty when it names none.
std::string StatementOfFailure(const std::string& error);

// What the data channel says of a request that did not reach the data service or whose answer never came.
inline constexpr const char* kServiceSendFailed = "内容发送失败";
inline constexpr const char* kServiceTimedOut = "等待超时...";
inline constexpr const char* kServiceConnectionLost = "服务器连接已断开";

// A failure's cause in the clerk's words, and what the log keeps of it: the error as it came, with its statement and
// the library's own words, whenever it says more than the clerk is shown.
struct ClerkCause {
    std::string shown;
    std::string logged;
};
// The cause of an error text (of the database, the data service, the file layer), line by line: its statements
// left out, each cause led by "错误原因：" where the text led it so, and the words of a library said in Chinese where
// their meaning is known, else named as an error whose details the log keeps; the channel's words for a service it
// cannot reach say so.
ClerkCause CauseForClerk(const std::string& error);
