// Every failure a window shows reads alike: the action, its cause in the clerk's words, the file or the record;
// the statement and a library's own words go to the log only.
#include "app/dialogs/FailureTeller.h"
#include "common/log/LogFile.h"
#include "platform/ui/core/MessageBox.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// The log's lines of the day, while a seam holds the log's folder (the lines are written aside).
std::string Logged() {
    FlushLogFileAside();
    std::ifstream in(LogFilePath(std::tm{}));
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(FailureTeller, TellsTheActionTheCauseAndWhatItFailedOnAndLogsTheRest) {
    adotest::TempDir dir;
    const LogFileSeam log(dir.File("log/"), [] { return std::tm{}; });
    ui::MessageBoxSeam messages;
    TellFailure({"打印失败！", "错误原因:No space left on device", "/media/u/表.pdf", "张三 '谈话材料'"});
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Last().text,
              "打印失败！\r\n错误原因：磁盘空间不足\r\n文件：/media/u/表.pdf\r\n档案：张三 '谈话材料'");
    EXPECT_EQ(messages.Last().Icon(), ui::MB_ICONERROR);
    EXPECT_EQ(messages.Last().title, "提示");

    TellFailure({"删除失败！", "错误原因:拒绝写入AD01\nSQL:delete from AD01 where id='P1'"});
    EXPECT_EQ(messages.Last().text, "删除失败！\r\n错误原因：拒绝写入AD01");
    const std::string lines = Logged();
    EXPECT_NE(lines.find("打印失败！ 错误原因:No space left on device"), std::string::npos) << lines;
    EXPECT_NE(lines.find("删除失败！ 错误原因:拒绝写入AD01\nSQL:delete from AD01 where id='P1'"), std::string::npos)
        << lines;
}

TEST(FailureTeller, ABatchIsOneBoxNamingEachItemThatFailed) {
    ui::MessageBoxSeam messages;
    Failure failure{"导入失败！\r\n以下文件未能导入："};
    for (int i = 0; i < 23; ++i) {
        failure.items.push_back({"f" + std::to_string(i) + ".doc", "错误原因:拒绝写入AD02"});
    }
    TellFailureAsWarning(failure);
    ASSERT_EQ(messages.Shown().size(), 1u);
    const std::string& text = messages.Last().text;
    EXPECT_EQ(text.rfind("导入失败！\r\n以下文件未能导入：\r\nf0.doc：拒绝写入AD02\r\nf1.doc：拒绝写入AD02", 0), 0u)
        << text;
    EXPECT_NE(text.find("f19.doc：拒绝写入AD02\r\n……另有3项"), std::string::npos) << text;
    EXPECT_EQ(text.find("f20.doc"), std::string::npos);
    EXPECT_EQ(messages.Last().Icon(), ui::MB_ICONWARNING);
}

} // namespace
