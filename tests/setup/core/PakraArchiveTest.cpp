/*
 * Tests archives of packed files along two paths. CPakraArchive opens an archive file and writes
 * its entries below a root folder on disk, while PakraReader walks bytes held in memory and
 * extracts into a MemorySink under given limits. Sound archives come from MakeArchive; damaged
 * ones start from RawEntry, which stores a path unchecked, and are then altered byte by byte. A
 * refused archive must give the damage message, leave no part of the bad entry, and touch nothing
 * outside the root.
 */
#include "SetupTestSupport.h"
#include "platform/text/Gbk.h"
#include "setup/pakra/ByteSource.h"
#include "setup/pakra/CPakraArchive.h"
#include "setup/pakra/MemorySink.h"
#include "setup/pakra/PakraReader.h"

#include <gtest/gtest.h>

using namespace setuptest;

namespace {

const std::string kGolden = std::string(VELM_FIXTURES_DIR) + "/setup/golden.pakra";

// The entries of the golden archive, as make_golden.py writes them.
std::vector<std::pair<std::string, std::string>> GoldenEntries() {
    std::string artwork;
    for (int i = 0; i < 40; ++i) {
        // The literal is split after \x7f because a hex escape takes in every hex digit that
        // follows, and the E of ELF is one.
        artwork += "\x7f"
                   "ELF edition artwork stand-in\n";
    }
    std::string trail;
    for (int i = 0; i < 3; ++i) {
        trail += *text::Utf8ToGbk("乗：双字节字符的第二个字节是0x5C\n");
    }
    std::string table;
    for (int i = 0; i < 4; ++i) {
        // Every byte value four times over, 1024 bytes in all, so a copy that stops at a zero byte
        // or converts line ends would change the content.
        for (int b = 0; b < 256; ++b) {
            table.push_back(static_cast<char>(b));
        }
    }
    // The order counts: MakeArchive joins entries in vector order, and the result is compared with
    // the golden file byte for byte.
    return {{"Drapnel.so", artwork}, {"Tmp\\乗.tmp", trail}, {"Tmp\\领导干部廉政档案正卷.tmp", table}};
}

// Returns the number of files written, -1 when an entry is damaged and -2 when the archive can't
// be opened, so 0 stands for a sound archive without entries. The root is set and the pointer
// reset before the first write. The loop ends at the first result other than kWritten, and files
// written before a damaged entry are not reported in the -1.
int UnpackAll(const std::string& archivePath, const std::string& root, std::string* error = nullptr) {
    CPakraArchive archive;
    if (!archive.RaOpen(archivePath)) {
        return -2;
    }
    archive.RaSetRoot(root + "/");
    EXPECT_TRUE(archive.RaResetPointer());
    int result = 0;
    int written = 0;
    while ((result = archive.RaWriteNextFile()) == CPakraArchive::kWritten) {
        ++written;
    }
    if (error != nullptr) {
        *error = archive.LastError();
    }
    return result == CPakraArchive::kDamaged ? -1 : written;
}

} // namespace

TEST(PakraArchive, OurWriterMakesTheGoldenBytes) {
    // Equality of whole archives also pins the compressed bytes, so a change of compression
    // settings fails here even if the files still unpack correctly.
    EXPECT_EQ(MakeArchive(GoldenEntries()), ReadAll(kGolden));
}

TEST(PakraArchive, GoldenArchiveUnpacksToItsFilesAndTmpIsMade) {
    TempFolder temp;
    EXPECT_EQ(UnpackAll(kGolden, temp.Path().string()), 3);
    for (const auto& [path, content] : GoldenEntries()) {
        std::string local = path;
        // Replacing single bytes is sound here because the path is UTF-8, where 0x5C never occurs
        // inside a multibyte character. In GBK the same loop would cut 乗 in two.
        std::replace(local.begin(), local.end(), '\\', '/');
        EXPECT_EQ(ReadAll(temp / local), content) << path;
    }
    // The trail byte 0x5C of "乗" is part of the name, not a folder separator.
    EXPECT_TRUE(fs::is_regular_file(temp.Path() / "Tmp" / "乗.tmp"));
    // Exactly the two entries stored under Tmp; a name split at its trail byte would change the
    // count or the kind of one of them.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path() / "Tmp"), fs::directory_iterator()), 2);
}

TEST(PakraArchive, RoundTripKeepsEveryByteAndReplacesAnOldFile) {
    TempFolder temp;
    std::string big(300000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        // Scatters the values so the content is no simple run: the product's bits 13 to 20 become
        // the byte. For i = 1, 0x9E3779B1 >> 13 is 0x4F1BB, which is cut to 0xBB.
        big[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"a.bin", big}, {"empty", ""}, {"deep/er/c.txt", "c"}, {"Tmp\\单位基本情况记载一览表.tmp", "t"}};
    WriteAll(temp / "archive.pakra", MakeArchive(entries));
    // Also creates the root, so this run unpacks into a folder that exists and already holds one
    // of the names.
    WriteAll(temp / "root/a.bin", "old content that is longer than nothing");
    EXPECT_EQ(UnpackAll(temp / "archive.pakra", temp / "root"), 4);
    EXPECT_EQ(ReadAll(temp / "root/a.bin"), big);
    EXPECT_TRUE(fs::is_regular_file(temp.Path() / "root/empty"));
    EXPECT_EQ(ReadAll(temp / "root/deep/er/c.txt"), "c");
    EXPECT_EQ(ReadAll(temp / "root/Tmp/单位基本情况记载一览表.tmp"), "t");
    // Nothing is left beside the files under a temporary name.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path() / "root"), fs::directory_iterator()), 4);
}

TEST(PakraArchive, FileCountAndEmptyArchive) {
    TempFolder temp;
    WriteAll(temp / "two.pakra", MakeArchive({{"a", "1"}, {"b", "2"}}));
    WriteAll(temp / "none.pakra", "");
    CPakraArchive archive;
    ASSERT_TRUE(archive.RaOpen(temp / "two.pakra"));
    EXPECT_EQ(archive.RaGetFilesCount(), 2);
    EXPECT_FALSE(CPakraArchive().RaOpen(temp / "missing.pakra"));
    // A file of zero bytes opens and ends at once, giving 0 and neither of UnpackAll's error
    // values.
    EXPECT_EQ(UnpackAll(temp / "none.pakra", temp / "root"), 0);
}

TEST(PakraArchive, WriterRefusesPathsAReaderWouldRefuse) {
    std::string error;
    for (const char* path : {"../x", "/abs", "C:\\x", "a\\\\b", "a\\", "", "a\x01"}) {
        EXPECT_FALSE(pakra::EncodeEntry(path, "x", error).has_value()) << path;
    }
    EXPECT_FALSE(pakra::EncodeEntry("a \\~#$&* b", "x", error).has_value());
    EXPECT_FALSE(pakra::EncodeEntry("\xF0\x9F\x98\x80.tmp", "x", error).has_value()) << "not GBK";
}

namespace {

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The last field is the text the error must contain, which proves that the intended check refused
// the archive and not some other one.
struct HostileCase {
    const char* name;
    std::string archive;
    const char* why;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

// Counts from the end, 1 being the last byte, so fromEnd must lie between 1 and the size. A gzip
// member ends with four bytes of CRC-32 and four of length: 8 hits the first CRC byte, 4 the first
// length byte.
std::string Patch(std::string bytes, std::size_t fromEnd, unsigned char xorWith) {
    bytes[bytes.size() - fromEnd] = static_cast<char>(bytes[bytes.size() - fromEnd] ^ xorWith);
    return bytes;
}

std::vector<HostileCase> HostileCases() {
    const std::string good = RawEntry("ok.txt", "fine");
    std::string pastEnd = RawEntry("x", "content");
    // The length follows the 8 separator bytes, low byte first, so adding 5 here makes the entry
    // claim five bytes more than the archive holds.
    pastEnd[pastEnd.find(std::string(reinterpret_cast<const char*>(pakra::kSeparator.data()), 8)) + 8] += 5;
    std::string header = RawEntry("x", "content");
    // Compressing the same content again gives the member's size and so its start; offset 9 is the
    // last byte of the ten-byte gzip header.
    header[header.size() - (pakra::CompressMember("content")->size()) + 9] = 3; // operating system byte
    std::string extra = RawEntry("x", "content");
    {
        // Two bytes more inside the member, before its trailer: the deflate stream ends early.
        const std::size_t lengthAt =
            extra.find(std::string(reinterpret_cast<const char*>(pakra::kSeparator.data()), 8)) + 8;
        // The count of 2 is needed, since as a C string the literal would be empty. The place is
        // just before the eight trailer bytes.
        extra.insert(extra.size() - 8, "\0\0", 2);
        // The stored length grows with the member. Otherwise the entry would be cut two bytes
        // short, and a different check would refuse it.
        extra[lengthAt] = static_cast<char>(extra[lengthAt] + 2);
    }
    std::string bomb = RawEntry("bomb", std::string(70000, 'z'));
    return {
        {"ParentFolder", good + RawEntry("..\\sentinel.txt", "evil"), "路径含“.”或“..”"},
        {"ParentInside", RawEntry("Tmp\\..\\..\\sentinel.txt", "evil"), "路径含“.”或“..”"},
        {"CurrentFolder", RawEntry(".\\x", "evil"), "路径含“.”或“..”"},
        {"AbsoluteBackslash", RawEntry("\\tmp\\x", "evil"), "路径是绝对路径"},
        {"AbsoluteSlash", RawEntry("/tmp/x", "evil"), "路径是绝对路径"},
        {"DrivePrefix", RawEntry("C:\\x", "evil"), "路径含盘符"},
        {"EmptyPart", RawEntry("Tmp\\\\x", "evil"), "路径含空的部分"},
        {"ControlCharacter", RawEntry("a\nb", "evil"), "路径含控制字符"},
        {"NotGbk", RawEntry("\x81", "evil"), "路径不是有效的GBK文本"},
        {"PathTooLong", RawEntry(std::string(1025, 'a'), "evil"), "路径过长"},
        {"LengthPastTheEnd", pastEnd, "长度超出安装包"},
        {"WrongHeader", header, "压缩数据头不符"},
        {"BadCrc", Patch(RawEntry("x", "content"), 8, 0x01), "CRC-32校验不符"},
        {"LyingSize", Patch(RawEntry("x", "content"), 4, 0x01), "长度校验不符"},
        {"BytesAfterTheStream", extra, "压缩数据后有多余的字节"},
        {"InflationCap", bomb, "解压后超过单个文件的上限"},
    };
}

} // namespace

class PakraHostile : public testing::TestWithParam<HostileCase> {};

TEST_P(PakraHostile, RefusedWithTheMessageAndNothingOutsideChanges) {
    TempFolder temp;
    WriteAll(temp / "sentinel.txt", "keep");
    WriteAll(temp / "archive.pakra", GetParam().archive);
    // With Tmp in place, both climbing paths would lead to the sentinel beside the root if they
    // were followed.
    fs::create_directories(temp.Path() / "root" / "Tmp");
    // The first limit is for one entry, the second for all together. The 70000 bytes of the
    // InflationCap case pass 65536 but not 1048576, so the single-file cap must be the one that
    // answers.
    CPakraArchive archive(pakra::Limits{65536, 1 << 20});
    ASSERT_TRUE(archive.RaOpen(temp / "archive.pakra"));
    archive.RaSetRoot(temp / "root/");
    ASSERT_TRUE(archive.RaResetPointer());
    int result = 0;
    while ((result = archive.RaWriteNextFile()) == CPakraArchive::kWritten) {
    }
    EXPECT_EQ(result, CPakraArchive::kDamaged);
    // rfind with position 0 looks at the start only, so this checks a prefix.
    EXPECT_EQ(archive.LastError().rfind("安装包已损坏，安装失败！", 0), 0u) << archive.LastError();
    EXPECT_NE(archive.LastError().find(GetParam().why), std::string::npos) << archive.LastError();
    EXPECT_EQ(ReadAll(temp / "sentinel.txt"), "keep");
    std::vector<std::string> names;
    for (const auto& item : fs::recursive_directory_iterator(temp.Path() / "root")) {
        names.push_back(item.path().filename().string());
    }
    // At most the sound entry before the damaged one, and no partial file of the damaged one.
    for (const std::string& name : names) {
        EXPECT_TRUE(name == "Tmp" || name == "ok.txt") << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PakraHostile, testing::ValuesIn(HostileCases()),
                         [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

TEST(PakraArchive, TotalInflationCapCountsEveryEntry) {
    // Each entry stays below 65536, but together they make 80000, so only a total carried over
    // from the first entry can refuse the second.
    const std::string archive = MakeArchive({{"a", std::string(40000, 'a')}, {"b", std::string(40000, 'b')}});
    pakra::MemorySource source(archive);
    pakra::PakraReader reader(source, pakra::Limits{65536, 65536});
    pakra::MemorySink sink;
    pakra::Entry entry;
    ASSERT_EQ(reader.Next(entry), pakra::PakraReader::Step::Entry);
    EXPECT_TRUE(reader.Extract(entry, sink));
    ASSERT_EQ(reader.Next(entry), pakra::PakraReader::Step::Entry);
    EXPECT_FALSE(reader.Extract(entry, sink));
    EXPECT_NE(reader.Error().find("总上限"), std::string::npos) << reader.Error();
    EXPECT_EQ(sink.m_files.count("b"), 0u);
}

TEST(PakraArchive, CutAtEveryOffsetIsRefusedUnlessItEndsAnEntry) {
    const std::string first = MakeArchive({{"Tmp\\a.tmp", "first entry"}});
    const std::string archive = first + MakeArchive({{"b", std::string(500, 'b')}});
    // Zero and the full size are left out because both are proper ends of an archive.
    for (std::size_t cut = 1; cut < archive.size(); ++cut) {
        pakra::MemorySource source(std::string_view(archive).substr(0, cut));
        pakra::PakraReader reader(source);
        pakra::MemorySink sink;
        pakra::Entry entry;
        bool damaged = false;
        // Damage can show in either step: Next may report it while finding the entry, or Extract
        // while unpacking it. Only an End reached without either counts as sound.
        for (pakra::PakraReader::Step step; (step = reader.Next(entry)) != pakra::PakraReader::Step::End;) {
            if (step == pakra::PakraReader::Step::Damaged || !reader.Extract(entry, sink)) {
                damaged = true;
                break;
            }
        }
        // A cut exactly after the first entry leaves a complete one-entry archive, which can't be
        // told from an intended one.
        EXPECT_EQ(damaged, cut != first.size()) << "cut at " << cut;
        if (damaged) {
            EXPECT_EQ(reader.Error().rfind("安装包已损坏，安装失败！", 0), 0u) << reader.Error();
        }
    }
}

TEST(PakraArchive, LinksInTheWayEndTheEntryAndLeaveTheirTargetsAlone) {
    TempFolder temp;
    fs::create_directories(temp.Path() / "outside");
    WriteAll(temp / "outside/x.tmp", "keep");
    WriteAll(temp / "sentinel.txt", "keep");
    fs::create_directories(temp.Path() / "root");
    fs::create_directory_symlink(temp.Path() / "outside", temp.Path() / "root" / "Tmp");
    fs::create_symlink(temp.Path() / "sentinel.txt", temp.Path() / "root" / "file.txt");
    // The first two meet a linked folder on the way, once with the target file present and once
    // without; the last meets a link at the file's own place.
    for (const char* entry : {"Tmp\\x.tmp", "Tmp\\new.tmp", "file.txt"}) {
        WriteAll(temp / "archive.pakra", MakeArchive({{entry, "evil"}}));
        std::string error;
        EXPECT_EQ(UnpackAll(temp / "archive.pakra", temp / "root", &error), -1) << entry;
        EXPECT_NE(error.find("路径被链接或文件挡住"), std::string::npos) << error;
    }
    EXPECT_EQ(ReadAll(temp / "outside/x.tmp"), "keep");
    EXPECT_FALSE(fs::exists(temp.Path() / "outside" / "new.tmp"));
    EXPECT_EQ(ReadAll(temp / "sentinel.txt"), "keep");
    // The link itself must survive too, and not be replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(temp.Path() / "root" / "file.txt"));
}
