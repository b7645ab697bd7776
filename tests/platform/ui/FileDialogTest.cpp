#include "platform/ui/FileDialog.h"

#include "WidgetApp.h"
#include "tests/DiskSyncCount.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

namespace {

// A home folder of the test's own with a documents folder, and a current directory elsewhere.
class FileDialogPlaces : public testing::Test {
protected:
    void SetUp() override {
        EnsureWidgetApp();
        char pattern[] = "/tmp/velm-filedialog-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        std::filesystem::create_directories(m_root / "Documents");
        std::filesystem::create_directories(m_root / "work" / "sub");
        std::ofstream(m_root / "work" / "sub" / "a.txt") << "a";
        Keep("HOME", m_home);
        Keep("XDG_CONFIG_HOME", m_config);
        ::setenv("HOME", m_root.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        m_cwd = std::filesystem::current_path();
        std::filesystem::current_path(m_root / "work");
    }
    void TearDown() override {
        std::filesystem::current_path(m_cwd);
        Restore("HOME", m_home);
        Restore("XDG_CONFIG_HOME", m_config);
        std::filesystem::remove_all(m_root);
    }
    static void Keep(const char* name, std::optional<std::string>& value) {
        const char* v = std::getenv(name);
        value = v != nullptr ? std::optional<std::string>(v) : std::nullopt;
    }
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Runs the dialog; the user looks at the folder it opened on and picks the file, or cancels.
    std::string OpenedOn(const std::string& pick) {
        std::string folder;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            folder = dialog->directory().absolutePath().toStdString();
            if (pick.empty()) {
                dialog->reject();
            } else {
                dialog->selectFile(QString::fromStdString(pick));
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
        ui::FileDialogRequest request;
        request.filter = "文本 (*.txt)|*.txt|";
        const std::optional<ui::FileChoice> choice = ui::RunFileDialog(request);
        EXPECT_EQ(choice.has_value(), !pick.empty());
        return folder;
    }

    std::filesystem::path m_root;
    std::filesystem::path m_cwd;
    std::optional<std::string> m_home;
    std::optional<std::string> m_config;
};

TEST_F(FileDialogPlaces, OpenOnTheDocumentsFolderThenWhereTheLastFileWasChosen) {
    EXPECT_EQ(OpenedOn((m_root / "work" / "sub" / "a.txt").string()), (m_root / "Documents").string());
    EXPECT_EQ(OpenedOn(""), (m_root / "work" / "sub").string());
    // A remembered folder that is gone gives way to the documents folder, and without one to the home.
    std::filesystem::remove_all(m_root / "work" / "sub");
    EXPECT_EQ(ui::FileDialogStartFolder().toStdString(), (m_root / "Documents").string());
    std::filesystem::remove_all(m_root / "Documents");
    EXPECT_EQ(ui::FileDialogStartFolder().toStdString(), m_root.string());
}

// The toolkit would write its own remembered state (sidebar, history) as each dialog closes and wait on the
// window thread for the disk to take it: on a busy disk, half a second.
TEST_F(FileDialogPlaces, AClosingDialogWaitsForNoDisk) {
    ui::KeepToolkitStateOffDisk();
    const disksync::Count count;
    OpenedOn((m_root / "work" / "sub" / "a.txt").string());
    OpenedOn("");
    EXPECT_EQ(count.Calls(), 0);
}

} // namespace
