/*
 * Tests turning documents into PDF or plain text with an outside office program. Most tests put a
 * small shell script in its place, which hangs, leaves a marker file or records its arguments, so
 * that timeouts, refusals and folder use can be seen without the real one. Program, limit and
 * profile folder are settings that outlast a call, so a test that sets them hands back empty
 * values before it ends. Text of Word and Excel packages takes another path, read directly, with
 * the program as fallback; the last test runs the real program where it is installed.
 */
#include "platform/office/DocumentConverter.h"
#include "platform/sys/InstanceFolder.h"
#include "tests/platform/ado/AdoTestSupport.h"
#include "tests/platform/office/TestWorkbook.h"
#include "tests/platform/sys/ProcessEnd.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

bool HasOfficeProgram() {
    // The shell's command -v succeeds only when soffice is found on the PATH.
    return std::system("command -v soffice >/dev/null 2>&1") == 0;
}

TEST(DocumentConverter, CsvCellsAreJoinedAsShownWithoutSeparators) {
    // Nothing is put between cells or rows, and empty cells add nothing. In the second case the
    // cells x,y and say "hi" of the first row and z of the next run together as x,ysay "hi"z.
    const std::pair<const char*, const char*> rows[] = {
        {"a,b\nc,d\n", "abcd"},
        {"\"x,y\",\"say \"\"hi\"\"\"\r\n,,z", "x,ysay \"hi\"z"},
        {"", ""},
        {"\"多行\n文本\",1", "多行\n文本1"},
    };
    for (const auto& [csv, joined] : rows) {
        EXPECT_EQ(office::JoinCsvCells(csv), joined) << csv;
    }
}

TEST(DocumentConverter, AProgramThatHangsIsStoppedAtTheLimit) {
    adotest::TempDir dir;
    const std::string program = dir.File("hang.sh");
    // The script would sleep for 30 seconds, so returning within the 10 checked below, with a
    // limit of 300 ms, means the wait was cut short.
    std::ofstream(program) << "#!/bin/sh\nsleep 30\n";
    ::chmod(program.c_str(), 0700);
    office::SetConverterProgram(program);
    office::SetConversionLimit(std::chrono::milliseconds(300));
    office::SetProfileFolder(dir.File("profile"));
    std::vector<std::string> outputs;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(office::ConvertDocument(dir.File("in.doc"), dir.File("out"), "pdf", outputs, error));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(error, "文档转换超时");
    EXPECT_TRUE(outputs.empty());
    // Without this, later tests in the same process would run the hanging script under the short
    // limit.
    office::SetConverterProgram({});
    office::SetConversionLimit({});
    office::SetProfileFolder({});
}

// The profile's settings keep macros off: when they cannot be written, the office program is not started.
TEST(DocumentConverter, NoConversionRunsWithoutTheProfilesSettings) {
    adotest::TempDir dir;
    const std::string program = dir.File("office.sh");
    const std::string ran = dir.File("ran");
    // The marker file is the only trace the script leaves, so its absence shows that the script
    // never ran.
    std::ofstream(program) << "#!/bin/sh\ntouch '" << ran << "'\n";
    ::chmod(program.c_str(), 0700);
    // A plain file already holds this name, so no folder can be created there.
    std::ofstream(dir.File("profile")) << "a file where the profile's folder belongs";
    office::SetConverterProgram(program);
    office::SetProfileFolder(dir.File("profile"));
    std::vector<std::string> outputs;
    std::string error;
    EXPECT_FALSE(office::ConvertDocument(dir.File("in.doc"), dir.File("out"), "pdf", outputs, error));
    EXPECT_EQ(error, "临时文件夹无法建立");
    EXPECT_FALSE(std::filesystem::exists(ran)) << "the office program ran without its settings";
    office::SetConverterProgram({});
    office::SetProfileFolder({});
}

TEST(DocumentConverter, AtTheLimitTheWorkerTheProgramStartedEndsWithIt) {
    adotest::TempDir dir;
    const std::string program = dir.File("office.sh");
    // The script writes the pid to a .part file and then renames it, so this file is either absent
    // or complete, even if the script is stopped midway.
    const std::string workerFile = dir.File("worker.pid");
    // As the office program does: the work goes to a process of its own, which the program waits for.
    std::ofstream(program) << "#!/bin/sh\nsleep 300 &\necho $! > '" << workerFile << ".part'\nmv '" << workerFile
                           << ".part' '" << workerFile << "'\nwait\n";
    ::chmod(program.c_str(), 0700);
    office::SetConverterProgram(program);
    // Long enough for the shell to start its worker and write the pid, yet far below the 300
    // seconds the worker sleeps.
    office::SetConversionLimit(std::chrono::milliseconds(3000));
    office::SetProfileFolder(dir.File("profile"));
    std::vector<std::string> outputs;
    std::string error;
    EXPECT_FALSE(office::ConvertDocument(dir.File("in.doc"), dir.File("out"), "pdf", outputs, error));
    EXPECT_EQ(error, "文档转换超时");
    // Reset before the assertions below, since a failing ASSERT returns from the test at once.
    office::SetConverterProgram({});
    office::SetConversionLimit({});
    office::SetProfileFolder({});
    std::ifstream pidFile(workerFile);
    pid_t worker = 0;
    ASSERT_TRUE(pidFile >> worker) << "the fake office program did not start its worker in time";
    // Guards the kill further down: a pid of 0 would signal the test's own process group, and 1 is
    // the system's first process.
    ASSERT_GT(worker, 1);
    const bool ended = EndsWithin(worker, std::chrono::seconds(10));
    EXPECT_TRUE(ended) << "the worker " << worker << " outlived the conversion";
    // A worker that outlived the check would otherwise go on sleeping for the rest of its 300
    // seconds.
    if (!ended) {
        ::kill(worker, SIGKILL);
    }
}

// The text export's folder lies in this program's working folder, which goes with the program (or with the
// next start after a kill), and is removed as soon as the text is read.
TEST(DocumentConverter, TextIsExportedIntoTheProgramsWorkingFolder) {
    adotest::TempDir dir;
    // Stands in for the user's runtime folder and gets mode 0700, which the XDG base directory
    // specification asks of it.
    const std::string runtime = dir.File("runtime");
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = oldRuntime != nullptr ? oldRuntime : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string program = dir.File("office.sh");
    // The script skips its arguments up to --outdir, notes the folder named next in this file, and
    // writes in.txt there, the input's name with the ending txt.
    const std::string seen = dir.File("outdir.txt");
    std::ofstream(program) << "#!/bin/sh\nwhile [ \"$1\" != --outdir ]; do shift; done\necho \"$2\" > '" << seen
                           << "'\nmkdir -p \"$2\"\nprintf 'text of the document' > \"$2/in.txt\"\n";
    ::chmod(program.c_str(), 0700);
    office::SetConverterProgram(program);
    office::SetProfileFolder(dir.File("profile"));
    std::string text;
    std::string error;
    // Only stored here; it is asserted after the settings and the environment are back, so that a
    // failure cannot leak them into other tests.
    const bool extracted = office::ExtractDocumentText(dir.File("in.doc"), false, text, error);
    office::SetConverterProgram({});
    office::SetProfileFolder({});
    std::ifstream seenFile(seen);
    std::string folder;
    std::getline(seenFile, folder);
    // Asked for while XDG_RUNTIME_DIR still points into the temporary folder, so that it names the
    // same working folder the extraction used. It is released before the variable is restored.
    const std::string working = sys::InstanceFolder("VELM");
    sys::ReleaseInstanceFolder("VELM");
    if (oldRuntime != nullptr) {
        ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    ASSERT_TRUE(extracted) << error;
    EXPECT_EQ(text, "text of the document");
    ASSERT_FALSE(working.empty());
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(folder.rfind(working + "text-", 0), 0u) << folder;
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// A Word or Excel package's text is read from its own XML: the office program, which takes seconds to start and
// on a busy machine can run to its limit, is started only for what the package reader cannot read.
TEST(DocumentConverter, APackagesTextIsReadWithoutTheOfficeProgram) {
    adotest::TempDir dir;
    const std::string program = dir.File("office.sh");
    const std::string ran = dir.File("ran");
    // The marker tells that the script was started, and exit code 1 makes a conversion that
    // reaches it fail.
    std::ofstream(program) << "#!/bin/sh\ntouch '" << ran << "'\nexit 1\n";
    ::chmod(program.c_str(), 0700);
    office::SetConverterProgram(program);
    office::SetProfileFolder(dir.File("profile"));
    const std::string w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    // Covers what the text keeps and drops: a tab element becomes a tab, w:br and the end of a
    // paragraph become line breaks, and the space under xml:space="preserve" stays. Deleted text
    // and the field instruction PAGE are left out.
    const testbook::Parts word{
        {"word/document.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"" + w +
             "\"><w:body><w:p><w:r><w:t>述职报告</w:t></w:r><w:r><w:tab/><w:t xml:space=\"preserve\">二〇一三 </w:t>"
             "</w:r><w:del><w:r><w:delText>删去的</w:delText></w:r></w:del></w:p><w:p><w:r><w:instrText>PAGE</"
             "w:instrText>"
             "<w:t>第一行</w:t><w:br/><w:t>第二行</w:t></w:r></w:p></w:body></w:document>"}};
    // Cell A2 of the second sheet has a formula but no stored value. The expected text ends with
    // 廉政, so the formula is neither calculated nor shown.
    testbook::BookSpec book(
        {{"人员", testbook::TextRow(1, {"姓名", "职务"}) + testbook::TextRow(2, {"张三", "局长"})},
         {"备注", testbook::TextRow(1, {"", "廉政"}) + R"(<row r="2"><c r="A2"><f>B1&amp;"x"</f></c></row>)"}});
    const struct {
        const char* name;
        testbook::Parts parts;
        bool spreadsheet;
        const char* text;
    } rows[] = {
        {"report.docx", word, false, "述职报告\t二〇一三 \n第一行\n第二行\n"},
        {"sheet.xlsx", testbook::Book(book), true, "姓名职务张三局长廉政"},
    };
    for (const auto& row : rows) {
        const std::string path = dir.File(row.name);
        testbook::WriteFile(path, testbook::Package(row.parts));
        std::string text;
        std::string error;
        EXPECT_TRUE(office::ExtractDocumentText(path, row.spreadsheet, text, error)) << row.name << ": " << error;
        EXPECT_EQ(text, row.text) << row.name;
    }
    EXPECT_FALSE(std::filesystem::exists(ran)) << "the office program ran for a package's text";

    // An older binary document and a package whose body cannot be read go to the office program.
    std::ofstream(dir.File("old.doc")) << "not a package";
    // The body's XML breaks off inside its first tag, so the package opens but its text cannot be
    // read.
    testbook::WriteFile(dir.File("broken.docx"), testbook::Package({{"word/document.xml", "<w:document"}}));
    for (const char* name : {"old.doc", "broken.docx"}) {
        // Clears the marker of the previous round; left in place, it would let the second file
        // pass without the program being started.
        std::filesystem::remove(ran);
        std::string text;
        std::string error;
        EXPECT_FALSE(office::ExtractDocumentText(dir.File(name), false, text, error)) << name;
        EXPECT_TRUE(std::filesystem::exists(ran)) << name;
    }
    office::SetConverterProgram({});
    office::SetProfileFolder({});
}

TEST(DocumentConverter, TheOfficeProgramMakesPdfAndTextOfWordAndExcelFiles) {
    if (!HasOfficeProgram()) {
        GTEST_SKIP() << "no office program";
    }
    adotest::TempDir dir;
    office::SetProfileFolder(VELM_OFFICE_TEST_PROFILE);
    // The office program starting cold on a busy machine takes longer than a clerk's would: the test proves the
    // conversions, not their speed.
    office::SetConversionLimit(std::chrono::minutes(10));
    // The destructor resets the limit on every way out, including the early return of a failed
    // ASSERT.
    struct LimitBack {
        ~LimitBack() { office::SetConversionLimit({}); }
    } limitBack;
    std::vector<std::string> outputs;
    std::string error;
    ASSERT_TRUE(office::ConvertDocument(VELM_FIXTURES_DIR "/archives/word.doc", dir.File("pdf"), "pdf", outputs, error))
        << error;
    // Must hold before outputs[0] is read.
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0], dir.File("pdf") + "/word.pdf");
    std::string text;
    ASSERT_TRUE(office::ExtractDocumentText(VELM_FIXTURES_DIR "/archives/word.doc", false, text, error)) << error;
    // Searches for a phrase, as the document's text may hold more; the spreadsheet's joined cells
    // below are compared whole.
    EXPECT_NE(text.find("廉政档案测试文档"), std::string::npos) << text;
    ASSERT_TRUE(office::ExtractDocumentText(VELM_FIXTURES_DIR "/archives/sheet.xls", true, text, error)) << error;
    EXPECT_EQ(text, "姓名职务张三局长李四科长");
    EXPECT_FALSE(
        office::ConvertDocument(VELM_FIXTURES_DIR "/archives/damaged.doc", dir.File("bad"), "pdf", outputs, error));
    office::SetProfileFolder({});
}

} // namespace
