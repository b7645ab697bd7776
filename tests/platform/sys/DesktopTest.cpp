/*
 * Checks clipboard text, opening a target, .desktop shortcuts, the choice of a default program and
 * the USB storage switch. The file tests work under the fixture's root: they write their input
 * there, lead the tested function to it by a path or by environment variables, and look at the
 * answer or the file it wrote.
 */
#include "platform/sys/Clipboard.h"
#include "platform/sys/DesktopOpen.h"
#include "platform/sys/DesktopShortcut.h"
#include "platform/sys/MimeDefaults.h"
#include "platform/sys/UsbStorage.h"

#include "SysTestSupport.h"

#include <chrono>

using DesktopTest = SysTest;

TEST_F(DesktopTest, ClipboardGivesBackThePlainText) {
    EnsureGuiApp();
    ASSERT_TRUE(sys::SetClipboardText("当前选中:/单位"));
    EXPECT_EQ(sys::ClipboardText(), "当前选中:/单位");
}

TEST_F(DesktopTest, OpenerSeamReceivesTheTarget) {
    std::string opened;
    sys::SetDesktopOpener([&](const std::string& target) {
        opened = target;
        return true;
    });
    EXPECT_TRUE(sys::OpenWithDesktop("/tmp/a b.pdf"));
    // The opener holds a reference to the local string, so it must be gone before the test
    // returns.
    sys::SetDesktopOpener({});
    EXPECT_EQ(opened, "/tmp/a b.pdf");
}

TEST_F(DesktopTest, ShortcutToAProgramStartsIt) {
    const std::string program = Write("bin/my prog", "#!/bin/sh\n");
    // Made executable, as a program is; the document in the next test is not, and gets a link.
    chmod(program.c_str(), 0700);
    ASSERT_TRUE(sys::WriteDesktopShortcut(P("VELM.desktop"), program, "廉政档案"));
    const std::string text = Read(P("VELM.desktop"));
    EXPECT_NE(text.find("Type=Application\n"), std::string::npos) << text;
    // Without the quotes the space in "my prog" would split the path into a program and an
    // argument.
    EXPECT_NE(text.find("Exec=\"" + program + "\"\n"), std::string::npos) << text;
    // The name shown is the shortcut's file name without its ending; the third argument goes to
    // Comment.
    EXPECT_NE(text.find("Name=VELM\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Comment=廉政档案\n"), std::string::npos) << text;
}

TEST_F(DesktopTest, ShortcutToADocumentIsALink) {
    const std::string document = Write("doc.pdf", "%PDF");
    ASSERT_TRUE(sys::WriteDesktopShortcut(P("Doc.desktop"), document, ""));
    const std::string text = Read(P("Doc.desktop"));
    EXPECT_NE(text.find("Type=Link\nURL=file://" + document + "\n"), std::string::npos) << text;
    EXPECT_FALSE(sys::WriteDesktopShortcut(P("missing/x.desktop"), document, ""));
}

TEST_F(DesktopTest, DefaultProgramFollowsTheListsInOrder) {
    ScopedEnv home("HOME", m_root.string());
    // The four folder variables point below the root, so the lists of the machine that runs the
    // test have no say.
    ScopedEnv configHome("XDG_CONFIG_HOME", P("config"));
    ScopedEnv configDirs("XDG_CONFIG_DIRS", P("etc"));
    ScopedEnv dataHome("XDG_DATA_HOME", P("data"));
    ScopedEnv dataDirs("XDG_DATA_DIRS", P("usr"));
    // In lower case this gives the prefix of gnome-mimeapps.list, the list written further down.
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", std::string("GNOME"));
    const char* sheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    Write("usr/applications/libreoffice-calc.desktop", "[Desktop Entry]\n");
    Write("usr/applications/wps-office-et.desktop", "[Desktop Entry]\n");
    Write("usr/applications/mimeapps.list",
          std::string("[Default Applications]\n") + sheet + "=libreoffice-calc.desktop;\n");
    EXPECT_EQ(sys::DefaultDesktopEntryFor(sheet), "libreoffice-calc.desktop");

    // The user's own list wins; an entry that is not installed is passed over.
    Write("config/gnome-mimeapps.list", std::string("[Added Associations]\n") + sheet +
                                            "=x.desktop;\n[Default Applications]\n" + sheet +
                                            "=gone.desktop;wps-office-et.desktop;\n");
    // gone.desktop comes first under Default Applications but has no file in an applications
    // folder, so the next entry is taken. x.desktop is only an added association. The list under
    // usr, which names libreoffice-calc.desktop, comes after the user's.
    EXPECT_EQ(sys::DefaultDesktopEntryFor(sheet), "wps-office-et.desktop");
    EXPECT_EQ(sys::DefaultDesktopEntryFor("text/x-none"), "");
    EXPECT_TRUE(sys::IsDesktopEntryInstalled("libreoffice-calc.desktop"));
    EXPECT_FALSE(sys::IsDesktopEntryInstalled("libreoffice-writer.desktop"));
    // This path would lead to a file that exists, but an entry must be a plain name.
    EXPECT_FALSE(sys::IsDesktopEntryInstalled("../applications/wps-office-et.desktop"));
}

TEST_F(DesktopTest, UsbStorageIsSwitchedByItsConfigurationFile) {
    const std::string file = P("modprobe.d/velm-usb-storage.conf");
    // Without its folder the state cannot be told, and the write below fails because it does not
    // make the folder.
    EXPECT_EQ(sys::ReadUsbStorageState(file), sys::UsbStorageState::Unknown);
    EXPECT_FALSE(sys::WriteUsbStorageState(false, file));

    std::filesystem::create_directories(P("modprobe.d"));
    // The folder is there and the file is not: nothing blocks the driver. Enabling therefore means
    // having no file.
    EXPECT_EQ(sys::ReadUsbStorageState(file), sys::UsbStorageState::Enabled);
    EXPECT_TRUE(sys::WriteUsbStorageState(true, file));
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_TRUE(sys::WriteUsbStorageState(false, file));
    EXPECT_EQ(sys::ReadUsbStorageState(file), sys::UsbStorageState::Disabled);

    // Already disabled: answered without writing.
    const auto past = std::filesystem::last_write_time(file) - std::chrono::hours(24);
    // Set a day back, so that a rewrite would show as a new time however coarse the file system's
    // clock is.
    std::filesystem::last_write_time(file, past);
    EXPECT_TRUE(sys::WriteUsbStorageState(false, file));
    EXPECT_EQ(std::filesystem::last_write_time(file), past);
}
