/*
 * Gives tests a Qt application and a fixture with a scratch folder. SetUp creates the folder, P,
 * Write and Read work with paths below it, and TearDown deletes it even if a test has taken rights
 * away from subfolders.
 */
#pragma once

#include "tests/ScopedEnv.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

// One GUI application object for the run (clipboard, local sockets).
inline void EnsureGuiApp() {
    if (QCoreApplication::instance() == nullptr) {
        // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so both
        // are static and outlast this call.
        static int argc = 1;
        static char name[] = "test_platform_sys";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
    }
}

// A private folder per test, removed at its end.
class SysTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart, the test name keeps the tests of one run
        // apart.
        m_root =
            std::filesystem::temp_directory_path() / ("velm_sys_" + std::to_string(::getpid()) + "_" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
        chmod(m_root.c_str(), 0700);
    }
    void TearDown() override {
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(m_root, error);
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            // The rights come back before the increment steps into the folder, which it could not
            // list otherwise. Symlinks are skipped because chmod would follow them out of the
            // folder.
            if (it->is_directory() && !it->is_symlink()) {
                chmod(it->path().c_str(), 0700);
            }
        }
        std::filesystem::remove_all(m_root, error);
    }

    std::string P(const std::string& relative) const { return (m_root / relative).string(); }

    std::string Write(const std::string& relative, const std::string& content) const {
        std::filesystem::create_directories(std::filesystem::path(P(relative)).parent_path());
        std::ofstream(P(relative), std::ios::binary) << content;
        return P(relative);
    }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path m_root;
};
