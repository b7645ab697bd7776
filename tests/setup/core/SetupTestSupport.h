/*
 * Gives the setup tests a scratch folder, whole-file reading and writing, and builders for
 * archives. MakeArchive goes through the writer's checks, whereas RawEntry lays out the same kind
 * of entry by hand and lets a bad path through. WriteSetupProgram joins a program, an archive and
 * a trailer into one file.
 */
#pragma once

#include "setup/pakra/PayloadTrailer.h"
#include "setup/pakra/PakraWriter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace setuptest {

namespace fs = std::filesystem;

// A folder of the test's own, removed afterwards.
class TempFolder {
public:
    // Must be created while a test runs, as there is no current test info otherwise. The process
    // id keeps parallel runs apart, but two objects in one test would share a folder, and the
    // second would empty it. Parameterized names contain slashes, which would otherwise make
    // nested folders.
    TempFolder() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            std::string("velm_setup_") + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name();
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        m_path = fs::temp_directory_path() / name;
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TempFolder() {
        // With an error code, a failed removal can't throw out of the destructor.
        std::error_code error;
        fs::remove_all(m_path, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

// A file that can't be opened reads as an empty string, so check existence separately where the
// difference matters.
inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// An archive of the entries, made by our writer.
inline std::string MakeArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    // An archive is just its entries end to end. A refused entry fails the test and adds nothing.
    std::string archive;
    for (const auto& [path, content] : entries) {
        std::string error;
        const auto entry = pakra::EncodeEntry(path, content, error);
        EXPECT_TRUE(entry.has_value()) << path << ": " << error;
        archive += entry.value_or("");
    }
    return archive;
}

// An entry whose stored path is taken as it is (for paths our writer refuses).
inline std::string RawEntry(const std::string& storedPath, const std::string& content) {
    const auto member = pakra::CompressMember(content);
    std::string entry = storedPath;
    entry.append(reinterpret_cast<const char*>(pakra::kSeparator.data()), pakra::kSeparator.size());
    const auto length = static_cast<std::uint32_t>(member->size());
    // Low byte first: a length of 300 (0x12C) is stored as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) {
        entry.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    }
    return entry + *member;
}

// A program file with the payload archive attached as the build attaches it.
inline void WriteSetupProgram(const std::string& path, const std::string& program, const std::string& archive) {
    // The trailer is given the program's size, which is also the offset where the archive starts.
    WriteAll(path, program + archive + setup::EncodeTrailer(program.size()));
}

} // namespace setuptest
