/*
 * Runs WriteSummaryText on real files and checks that the text reads back, the permission bits
 * survive and no extra file remains. The fixture gives each test its own temporary folder and
 * removes it with its contents afterwards.
 */
#include "platform/ole/CompoundFile.h"
#include "platform/ole/SummaryProperties.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

class SummaryProperties : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern must be writable and then
        // holds the real path.
        std::string pattern = (std::filesystem::temp_directory_path() / "velm-ole-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

    std::string MakeDocument(const std::string& name, mode_t mode) const {
        const auto bytes = ole::MakeCompoundFile({{"WordDocument", ole::Bytes(3000, 7)}});
        EXPECT_TRUE(bytes);
        const std::string path = (m_folder / name).string();
        // The temporary stream closes at the end of this statement, so the bytes are written
        // before chmod sets the exact mode, whatever the umask.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    }

    std::filesystem::path m_folder;
};

TEST_F(SummaryProperties, ARewrittenDocumentKeepsItsModeAndLeavesNothingBeside) {
    for (const mode_t mode : {0644, 0640, 0600, 0444}) {
        // The mode appears in decimal: 0644 gives document-420.doc.
        const std::string path = MakeDocument("document-" + std::to_string(mode) + ".doc", mode);
        std::string error;
        ASSERT_TRUE(ole::WriteSummaryText(path, 3, "模板编号", error)) << error;
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
        ole::SummaryTexts texts;
        ASSERT_TRUE(ole::ReadSummaryTexts(path, texts, error)) << error;
        EXPECT_EQ(texts[3], "模板编号");
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_folder)) {
        ++files;
    }
    // One document per mode; a leftover temporary file would raise the count.
    EXPECT_EQ(files, 4u);
}

} // namespace
