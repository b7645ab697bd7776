/*
 * Gives the server tests a common ground: SetUp makes sure an application object exists, points
 * the encryption library at the built program folder and makes an empty folder for the test, which
 * TearDown deletes. A derived fixture calls the base SetUp first, because m_root is empty before
 * it, and the base TearDown last, once it has released what still uses the folder.
 */
#pragma once

#include "common/crypto/EncryptLibrary.h"
#include "platform/gdi/FontMap.h"
#include "tests/ScreenTestSupport.h"
#include "tests/server/SanitizerSlower.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

// One application object for the run, a folder per test, screenshots for people to look at.
inline void EnsureServerApp() {
    if (QCoreApplication::instance() == nullptr) {
        // QApplication keeps referring to argc and argv after its constructor returns, so they are
        // static.
        static int argc = 1;
        static char name[] = "test_server";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        gdi::FontMap::Install();
    }
}

inline void SaveNetworkScreen(QWidget& widget, const std::string& name) {
    SaveImage(widget.grab().toImage(), "network/" + name);
}

class ServerTest : public testing::Test {
protected:
    void SetUp() override {
        EnsureServerApp();
        crypto::SetEncryptLibraryFolder(VELM_PROGRAM_DIR);
        m_root =
            std::filesystem::temp_directory_path() / ("velm_server_" + std::to_string(::getpid()) + "_" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
    }
    void TearDown() override {
        crypto::SetEncryptLibraryFolder("");
        std::error_code ec;
        // With an error code a failed removal throws nothing.
        std::filesystem::remove_all(m_root, ec);
    }

    std::filesystem::path m_root;
};
