/*
 * Checks reading and writing of INI files through two interfaces, working on real files in the
 * fixture's folder. The static CFuncIni calls change a file only where it and a section with keys
 * are already there, while a CIniReader also creates the file and the section. A reader keeps its
 * path, its lists and a last result between calls; that result is a length in bytes after reading
 * and 1 or 0 after writing. Text goes in and out as UTF-8 but lies in the file as GBK, so lengths
 * and limits count GBK bytes.
 */
#include "common/ini/CFuncIni.h"
#include "common/ini/CIniReader.h"

#include "IniTestFiles.h"
#include "platform/text/Gbk.h"

#include <sys/stat.h>

namespace {

using IniFile = IniFolder;

TEST_F(IniFile, MissingFileReadsEmptyAndIsNotCreated) {
    const std::string path = PathOf("VELM.ini");
    EXPECT_EQ(CFuncIni::ReadIniValue(path, "Settings", "AppType"), "");
    EXPECT_FALSE(CFuncIni::WriteIniValue(path, "Settings", "AppType", "1"));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A comment does not count as a key, so this section is treated like a missing one and the file
// keeps its bytes.
TEST_F(IniFile, SectionWithoutKeysTakesNoValue) {
    const std::string path = Write("VELM.ini", "[Settings]\r\n; nothing yet\r\n");
    EXPECT_EQ(CFuncIni::ReadIniValue(path, "Settings", "AppType"), "");
    EXPECT_FALSE(CFuncIni::WriteIniValue(path, "Settings", "AppType", "1"));
    EXPECT_FALSE(CFuncIni::WriteIniValue(path, "Other", "AppType", "1"));
    EXPECT_EQ(Read(path), "[Settings]\r\n; nothing yet\r\n");
}

TEST_F(IniFile, NewKeyInASectionWithKeysIsAdded) {
    const std::string path = Write("VELM.ini", "[Settings]\r\nA=1\r\n");
    EXPECT_TRUE(CFuncIni::WriteIniValue(path, "Settings", "B", "二"));
    EXPECT_EQ(CFuncIni::ReadIniValue(path, "Settings", "B"), "二");
    EXPECT_EQ(CFuncIni::ReadIniValue(path, "Settings", "C"), "");
    // Names are matched without regard to case, and the file's own spelling stays: writing "a"
    // changes the line to "A=one" and adds no second key.
    EXPECT_TRUE(CFuncIni::WriteIniValue(path, "settings", "a", "one"));
    EXPECT_EQ(Read(path), "[Settings]\r\nA=one\r\n" + text::Utf8ToGbk("B=二").value() + "\r\n");
}

TEST_F(IniFile, LongValuesAreCutTo254Bytes) {
    const std::string ascii(300, 'x');
    // In GBK this is 1 + 150 * 2 = 301 bytes. A cut at 254 would split the 127th character, which
    // takes bytes 254 and 255, so that character is dropped whole and 253 bytes remain.
    std::string chinese = "a";
    for (int i = 0; i < 150; ++i) {
        chinese += "档";
    }
    const std::string path = Write("VELM.ini", "[S]\nA=" + ascii + "\nB=" + text::Utf8ToGbk(chinese).value() + "\n");
    EXPECT_EQ(CFuncIni::ReadIniValue(path, "S", "A"), ascii.substr(0, 254));
    CIniReader reader(path);
    std::string cut = reader.ReadString("B", "S");
    EXPECT_EQ(text::GbkLength(cut), 253u); // "a" and 126 whole characters
    EXPECT_EQ(reader.GetLastResult(), 253);
}

TEST_F(IniFile, SectionNamesInFileOrderWithoutDuplicatesOnASecondCall) {
    const std::string path = Write("VELM.ini", "[One]\nA=1\n[Two]\n");
    CIniReader reader(path);
    EXPECT_EQ(reader.GetSectionNames(), (std::vector<std::string>{"One", "Two"}));
    // The second call must build the list anew, not append to the one the reader keeps.
    EXPECT_EQ(reader.GetSectionNames(), (std::vector<std::string>{"One", "Two"}));
    // The length counts a closing zero for each name: "One" and "Two" take 4 bytes each.
    EXPECT_EQ(reader.GetLastResult(), 8);
    EXPECT_EQ(reader.GetSectionKeys("One"), std::vector<std::string>{"A=1"});
    EXPECT_TRUE(reader.SectionExists("one"));
    // A section counts as existing only when it has lines of its own, so "Two" is listed by name
    // yet reported as absent.
    EXPECT_FALSE(reader.SectionExists("Two"));
}

TEST_F(IniFile, ListsEndAtTheirBuffer) {
    std::string content = "[S]\n";
    for (int i = 0; i < 300; ++i) {
        content += "Key" + std::to_string(1000 + i) + "=v\n"; // 9 bytes and a zero each
    }
    CIniReader reader(Write("VELM.ini", content));
    // The entries take 10 bytes each with their zero. 199 of them fill 1990 bytes and 8 more bytes
    // of the next one fit, which makes the 1998 checked below; the other 100 keys are left out.
    const auto& keys = reader.GetSectionKeys("S");
    ASSERT_EQ(keys.size(), 200u);
    EXPECT_EQ(keys[198], "Key1198=v");
    EXPECT_EQ(keys[199], "Key1199="); // cut where the buffer ends
    EXPECT_EQ(reader.GetLastResult(), 1998);
}

TEST_F(IniFile, WriteStringCreatesFileAndSection) {
    const std::string path = PathOf("new.ini");
    CIniReader reader(path);
    // The arguments run value, key, section, unlike WriteIniValue, which takes section, key,
    // value.
    EXPECT_TRUE(reader.WriteString("1", "AppType", "Settings"));
    EXPECT_EQ(reader.GetLastResult(), 1);
    EXPECT_TRUE(reader.WriteString("2", "Other", "More"));
    EXPECT_EQ(Read(path), "[Settings]\r\nAppType=1\r\n[More]\r\nOther=2\r\n");
    // A missing file is created but a missing folder is not.
    reader.SetPath(PathOf("missing-folder/x.ini"));
    EXPECT_FALSE(reader.WriteString("1", "K", "S"));
    EXPECT_EQ(reader.GetLastResult(), 0);
}

TEST_F(IniFile, WriteKeepsPermissionsAndLinks) {
    const std::string real = Write("real.ini", "[S]\nK=1\n");
    ::chmod(real.c_str(), 0640);
    std::filesystem::create_symlink(real, PathOf("link.ini"));
    EXPECT_TRUE(CFuncIni::WriteIniValue(PathOf("link.ini"), "S", "K", "2"));
    EXPECT_TRUE(std::filesystem::is_symlink(PathOf("link.ini")));
    EXPECT_EQ(Read(real), "[S]\nK=2\n");
    struct stat info {};
    ::stat(real.c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // The two entries are the file and its link, so no temporary file was left by the write.
    EXPECT_EQ(FileCount(), 2u);
}

// A write through a link that names a file not there yet makes that file and keeps the link, as it would
// through a link to a file that is there; a link that leads nowhere a file can be made fails the write.
// Before, the link itself was replaced by a plain file.
TEST_F(IniFile, WriteThroughADanglingLinkKeepsTheLink) {
    // The order matters: chain.ini names absolute.ini, which the first case has made a link to a
    // file by then, so this write passes through two links. A relative target counts from the
    // link's folder, not from the working directory. loop.ini names itself and never reaches a
    // file.
    const struct {
        const char* name;
        std::string target;
        bool written;
    } cases[] = {
        {"absolute.ini", PathOf("made-absolute.ini"), true},
        {"relative.ini", "made-relative.ini", true},
        {"chain.ini", "absolute.ini", true},
        {"nowhere.ini", PathOf("no-such-folder/x.ini"), false},
        {"loop.ini", "loop.ini", false},
    };
    for (const auto& c : cases) {
        std::filesystem::create_symlink(c.target, PathOf(c.name));
        CIniReader reader(PathOf(c.name));
        EXPECT_EQ(reader.WriteString("1", "K", "S"), c.written) << c.name;
        EXPECT_TRUE(std::filesystem::is_symlink(PathOf(c.name))) << c.name;
        if (c.written) {
            EXPECT_EQ(Read(PathOf(c.name)), "[S]\r\nK=1\r\n") << c.name;
        }
    }
    EXPECT_EQ(Read(PathOf("made-relative.ini")), Read(PathOf("relative.ini")));
}

TEST_F(IniFile, UnreadableFileIsNotOverwritten) {
    // A folder stands in for a file that exists but cannot be read. Taking it for an empty file
    // would let the write replace it.
    std::filesystem::create_directory(PathOf("folder.ini"));
    CIniReader reader(PathOf("folder.ini"));
    EXPECT_FALSE(reader.WriteString("1", "K", "S"));
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("folder.ini")));
}

} // namespace
