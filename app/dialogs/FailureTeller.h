#pragma once

#include <string>
#include <utility>
#include <vector>

// What the clerk is told when something he asked for did not get done. Every failure a window shows goes through
// TellFailure, so that all of them read alike: the action that failed, its cause in the clerk's words, and the file
// or the record it failed on. The statement and a library's own words are kept out of the box and go to the log.
struct Failure {
    // One item of a batch that failed: the record or file, and why.
    struct Item {
        std::string name;
        std::string cause;
    };

    Failure(std::string headline_, std::string cause_ = {}, std::string file_ = {}, std::string record_ = {})
        : headline(std::move(headline_)), cause(std::move(cause_)), file(std::move(file_)), record(std::move(record_)) {
    }

    std::string headline;    // names the action: "档案保存失败！"
    std::string cause;       // the error as it came: the database's, the data service's, the file layer's
    std::string file;        // the file concerned, when there is one
    std::string record;      // the record concerned (an archive, a person, a unit), when there is one
    std::vector<Item> items; // what of a batch failed, each with its cause
};

// The box's text: the headline, "错误原因：" and the cause, "文件：" and the file, the record, then the items one a
// line.
std::string FailureText(const Failure& failure);
// Shows the failure in one box (title "提示", error icon) and writes what the box leaves out to the log.
void TellFailure(const Failure& failure);
// The same for a box that warns rather than stops (a partial outcome the clerk may accept).
void TellFailureAsWarning(const Failure& failure);

// A refused delete: "删除失败！" and the database's reason.
inline constexpr const char* kDeleteFailed = "删除失败！";
