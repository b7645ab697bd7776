/*
 * Gives each file test its own folder under the system's temporary directory, with helpers that
 * take paths relative to it. SetUp starts from an empty folder and TearDown deletes it.
 */
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

// A private folder per test, removed at its end.
class FileTestFolder : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test programs running side by side out of each
        // other's folders.
        m_root =
            std::filesystem::temp_directory_path() / ("velm_file_" + std::to_string(::getpid()) + "_" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
    }
    void TearDown() override {
        // A test may have taken rights away from the folder; without them its entries couldn't be
        // removed.
        std::filesystem::permissions(m_root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
        std::filesystem::remove_all(m_root);
    }

    std::string P(const std::string& relative) const { return (m_root / relative).string(); }

    std::string Touch(const std::string& relative, const std::string& content = "x") const {
        std::filesystem::create_directories(std::filesystem::path(P(relative)).parent_path());
        // The temporary stream closes at the end of this statement, so the content is written out
        // before the path is returned.
        std::ofstream(P(relative), std::ios::binary) << content;
        return P(relative);
    }

    bool Exists(const std::string& relative) const {
        std::error_code error;
        // Looks at a link itself and doesn't follow it, so a link with a missing target still
        // exists here.
        return std::filesystem::symlink_status(P(relative), error).type() != std::filesystem::file_type::not_found;
    }

    std::filesystem::path m_root;
};
