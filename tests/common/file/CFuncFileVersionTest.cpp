/*
 * Checks that GetFileVersionString finds a four-part version record wherever it sits in a file,
 * and gives an empty text when none is valid. Records built in memory are moved, damaged or cut,
 * then written through the folder fixture; the first test reads this test program itself.
 */
#include "common/file/CFuncFile.h"
#include "common/file/VersionStamp.h"

#include "FileTestFolder.h"

// Stamps this test program, which ReadsTheStampOfAProgramFile then opens through /proc/self/exe;
// the two sets of numbers must change together.
VELM_VERSION_STAMP(9, 8, 7, 65535);

namespace {

using FileVersion = FileTestFolder;

std::string RecordBytes(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
    const auto record = version_stamp::MakeRecord(a, b, c, d);
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

TEST_F(FileVersion, ReadsTheStampOfAProgramFile) {
    EXPECT_EQ(CFuncFile::GetFileVersionString("/proc/self/exe"), "9.8.7.65535");
}

TEST_F(FileVersion, FindsTheRecordAnywhereInTheBytes) {
    const std::string record = RecordBytes(4, 7, 1, 0);
    EXPECT_EQ(CFuncFile::GetFileVersionString(Touch("start", record + "tail")), "4.7.1.0");
    // Across the boundary between two reads of the file.
    std::string across(1048576 - 10, '\0');
    // The 1048566 zero bytes leave the record's first ten bytes below offset 1048576 and the rest
    // above it.
    EXPECT_EQ(CFuncFile::GetFileVersionString(Touch("across", across + record)), "4.7.1.0");
}

TEST_F(FileVersion, NoRecordGivesAnEmptyText) {
    EXPECT_EQ(CFuncFile::GetFileVersionString(Touch("plain", "no version here")), "");
    EXPECT_EQ(CFuncFile::GetFileVersionString(P("missing")), "");
    std::string broken = RecordBytes(1, 2, 3, 4);
    // Flips one bit just behind the marker, so the marker is still found but the record is
    // refused.
    broken[version_stamp::kMarkerSize] ^= 1; // a part that no longer matches its check
    EXPECT_EQ(CFuncFile::GetFileVersionString(Touch("broken", broken)), "");
    std::string cut = RecordBytes(1, 2, 3, 4).substr(0, 20);
    EXPECT_EQ(CFuncFile::GetFileVersionString(Touch("cut", cut)), "");
    // A stray marker first, the real record after it.
    EXPECT_EQ(CFuncFile::GetFileVersionString(Touch("stray", broken + RecordBytes(2, 0, 0, 1))), "2.0.0.1");
}

} // namespace
