// Every failure a window shows reads alike: the action, its cause in the clerk's words, the file or the record;
// the statement and a library's own words go to the log only.
#include "app/dialogs/FailureTeller.h"
#include "common/log/LogFile.h"
#include "platform/ui/MessageBoxPresenter.h"
#include "platform/ui/core/MessageBox.h"
#include "tests/ScreenTestSupport.h"
#include "tests/app/AppTestSupport.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// The log's lines of the day, while a seam holds the log's folder (the lines are written aside).
std::string Logged() {
    // Lines still waiting to be written would be missing from the file, so they are flushed before
    // it is opened.
    FlushLogFileAside();
    // The zeroed date is the same one that the seam's clock gives the writer, so both name the
    // same file. A file that cannot be opened reads as empty text.
    std::ifstream in(LogFilePath(std::tm{}));
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(FailureTeller, TellsTheActionTheCauseAndWhatItFailedOnAndLogsTheRest) {
    adotest::TempDir dir;
    // The folder is declared before the seam and so outlives it: the log leaves the folder before
    // the folder goes.
    const LogFileSeam log(dir.File("log/"), [] { return std::tm{}; });
    ui::MessageBoxSeam messages;
    // Action, cause, file and record each become a line of their own. The system's English words
    // are replaced by the clerk's.
    TellFailure({"打印失败！", "错误原因:No space left on device", "/media/u/表.pdf", "档案：张三 '谈话材料'"});
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Last().text,
              "打印失败！\r\n错误原因：磁盘空间不足\r\n文件：/media/u/表.pdf\r\n档案：张三 '谈话材料'");
    EXPECT_EQ(messages.Last().Icon(), ui::MB_ICONERROR);
    EXPECT_EQ(messages.Last().title, "提示");

    // The cause ends at its first line for the clerk; the SQL after it is dropped. File and record
    // are not given, so they leave no empty lines.
    TellFailure({"删除失败！", "错误原因:拒绝写入AD01\nSQL:delete from AD01 where id='P1'"});
    EXPECT_EQ(messages.Last().text, "删除失败！\r\n错误原因：拒绝写入AD01");
    const std::string lines = Logged();
    // The log keeps the cause untranslated, behind the action and a space.
    EXPECT_NE(lines.find("打印失败！ 错误原因:No space left on device"), std::string::npos) << lines;
    EXPECT_NE(lines.find("删除失败！ 错误原因:拒绝写入AD01\nSQL:delete from AD01 where id='P1'"), std::string::npos)
        << lines;
}

TEST(FailureTeller, ABatchIsOneBoxNamingEachItemThatFailed) {
    ui::MessageBoxSeam messages;
    Failure failure{"导入失败！\r\n以下文件未能导入："};
    // Of 23 items the box names the first 20, f0 to f19, and counts the rest: 23 - 20 = 3.
    for (int i = 0; i < 23; ++i) {
        failure.items.push_back({"f" + std::to_string(i) + ".doc", "错误原因:拒绝写入AD02"});
    }
    TellFailureAsWarning(failure);
    ASSERT_EQ(messages.Shown().size(), 1u);
    const std::string& text = messages.Last().text;
    // A search from the end limited to position 0 finds the text only at the very start, which
    // makes this a test of the beginning.
    EXPECT_EQ(text.rfind("导入失败！\r\n以下文件未能导入：\r\nf0.doc：拒绝写入AD02\r\nf1.doc：拒绝写入AD02", 0), 0u)
        << text;
    EXPECT_NE(text.find("f19.doc：拒绝写入AD02\r\n……另有3项"), std::string::npos) << text;
    EXPECT_EQ(text.find("f20.doc"), std::string::npos);
    EXPECT_EQ(messages.Last().Icon(), ui::MB_ICONWARNING);
}

} // namespace

// Each kind of message the teller shows, as the clerk sees it: kept as screenshots under screens/failures/.
TEST(FailureTeller, EachKindOfMessageIsShownWhole) {
    // The message window is a real widget and needs the application object first.
    EnsureApp();
    Failure batch{"自动批量导入部分失败，2 项未导入！\r\n导入档案 1 份，新增单位 1 个、人员 1 人"};
    batch.record = "新增单位：纪检组\r\n新增人员：纪检组/张三";
    // One item carries a database error with its statement, the other a plain sentence. Both have
    // to read well in the same list.
    batch.items = {{"文件 /home/clerk/导入/纪检组/张三/谈话材料.doc", "错误原因:拒绝写入AD02\nSQL:insert into AD02"},
                   {"文件夹 纪检组/李四", "所在的文件夹未能导入"}};
    const struct {
        const char* name;
        Failure failure;
        bool warning;
    } rows[] = {
        {"print_disk_full", {"打印失败！", "错误原因:No space left on device", "/media/clerk/U盘/谈话材料.pdf"}, false},
        {"list_unread_service_stopped", {"读取档案列表失败！", "内容发送失败"}, false},
        {"write_refused", {"上报档案权限设置保存失败！", "错误原因:not authorized\nSQL:update AT01 set QX=1"}, false},
        {"working_folder_full", {"'01.谈话材料' 档案保存失败！", "文档的工作副本无法写入（磁盘空间不足）"}, false},
        {"database_unopened",
         {"连接数据库失败！", "文件打开失败！（没有读取权限）", "/opt/VELM/data/TORVANData.db"},
         false},
        {"batch_partly_failed", batch, true},
    };
    for (const auto& row : rows) {
        // A new seam for each row, so that the count of one box belongs to this row alone.
        ui::MessageBoxSeam messages;
        row.warning ? TellFailureAsWarning(row.failure) : TellFailure(row.failure);
        ASSERT_EQ(messages.Shown().size(), 1u) << row.name;
        EXPECT_EQ(messages.Last().text.find("SQL"), std::string::npos) << row.name;
        // The seam only recorded the message, so a window is built from the record to be
        // photographed.
        ui::MessageWindow box(messages.Last(), nullptr);
        box.show();
        // Lets the pending layout and paint events run before the picture is taken.
        QApplication::processEvents();
        SaveImage(box.grab().toImage(), std::string("failures/") + row.name);
    }
}
