/*
 * Checks the settings file from both sides: what the store writes is read back as text and through
 * a second store, and files written by hand are read through the store. Beyond the values, the
 * tests hold the store to its defaults for missing or unreadable entries, to private permissions
 * on file and folder, and to reporting a write that failed.
 */
#include "platform/sys/SettingsStore.h"

#include "SysTestSupport.h"

using sys::SettingsStore;

using SettingsStoreTest = SysTest;

TEST_F(SettingsStoreTest, MissingFileGivesTheDefaults) {
    const SettingsStore store(P("none/VELM.conf"));
    EXPECT_EQ(store.GetProfileInt("Settings", "m_tagYJCS.iGZLX", 5), 5);
    EXPECT_EQ(store.GetProfileString("Settings", "m_strServerName", "."), ".");
    EXPECT_FALSE(store.HasEntry("Settings", "m_strServerName"));
    // Reading alone must leave the disk as it was, without even making the folder.
    EXPECT_FALSE(std::filesystem::exists(P("none")));
}

TEST_F(SettingsStoreTest, ValuesKeepTheirSectionAndDottedNames) {
    {
        // This store is gone before the file is read, so the checks below see what reached the
        // disk and not what an object still held.
        SettingsStore store(P("cfg/VELM/VELM.conf"));
        ASSERT_TRUE(store.WriteProfileInt("Settings", "m_tagYJCS.YJCS", 257));
        ASSERT_TRUE(store.WriteProfileString("Settings", "m_strUserName", "张三"));
    }
    const std::string text = Read(P("cfg/VELM/VELM.conf"));
    EXPECT_NE(text.find("[Settings]"), std::string::npos) << text;
    // The dot is part of the key and must not turn into a further section level.
    EXPECT_NE(text.find("m_tagYJCS.YJCS=257"), std::string::npos) << text;

    const SettingsStore again(P("cfg/VELM/VELM.conf"));
    EXPECT_EQ(again.GetProfileInt("Settings", "m_tagYJCS.YJCS", 0), 257);
    EXPECT_EQ(again.GetProfileString("Settings", "m_strUserName"), "张三");
    EXPECT_TRUE(again.HasEntry("Settings", "m_strUserName"));
    // The same key under another section is a different entry.
    EXPECT_FALSE(again.HasEntry("Other", "m_strUserName"));
}

TEST_F(SettingsStoreTest, FolderOfANewFileIsPrivate) {
    SettingsStore store(P("cfg/VELM/VELM.conf"));
    ASSERT_TRUE(store.WriteProfileInt("Settings", "m_iBJ1Save", 1));
    struct stat info {};
    ASSERT_EQ(stat(P("cfg/VELM").c_str(), &info), 0);
    // The mask keeps the bits of group and others: 0700 leaves 0, while 0755 would leave 055.
    EXPECT_EQ(info.st_mode & 0077, 0u);
}

TEST_F(SettingsStoreTest, TheFileIsTheUsersAloneWhateverTheUmask) {
    // Under this umask a file made in the usual way would be 0644. The umask belongs to the whole
    // process, so it is put back below.
    const mode_t mask = umask(022);
    Write("cfg/old.conf", "[Settings]\nm_iBJ1Save=1\n");
    chmod(P("cfg/old.conf").c_str(), 0644);
    // One file is made by the store, the other already exists as 0644 and must be narrowed.
    for (const char* name : {"cfg/new.conf", "cfg/old.conf"}) {
        SettingsStore store(P(name));
        ASSERT_TRUE(store.WriteProfileString("Settings", "m_strPassword", "secret")) << name;
        // A second write must not widen the mode again.
        ASSERT_TRUE(store.WriteProfileInt("Settings", "m_iBJ1Save", 2)) << name;
        struct stat info {};
        ASSERT_EQ(stat(P(name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
    umask(mask);
    EXPECT_EQ(SettingsStore(P("cfg/old.conf")).GetProfileInt("Settings", "m_iBJ1Save", 0), 2);
}

TEST_F(SettingsStoreTest, ANonNumberReadsAsTheDefault) {
    Write("s.conf", "[Settings]\nm_iSocketPort=abc\nm_iBJ2Save= 12 \n");
    const SettingsStore store(P("s.conf"));
    // Text that is no number gives the caller's default, whereas blanks around a number are
    // ignored, as in the 12 below.
    EXPECT_EQ(store.GetProfileInt("Settings", "m_iSocketPort", 8001), 8001);
    EXPECT_EQ(store.GetProfileInt("Settings", "m_iBJ2Save", 0), 12);
}

TEST_F(SettingsStoreTest, ProgramKeyLivesUnderTheXdgConfigFolder) {
    ScopedEnv config("XDG_CONFIG_HOME", P("xdg"));
    EXPECT_EQ(SettingsStore::PathForProgramKey("VELM", "VELM"), P("xdg") + "/VELM/VELM.conf");
}

TEST_F(SettingsStoreTest, AnUnwritableFileReportsFailure) {
    // The folder cannot be made where a file stands.
    Write("taken", "x");
    SettingsStore store(P("taken/VELM.conf"));
    // The store can be built on a path it cannot use; the failure shows in what the write returns.
    EXPECT_FALSE(store.WriteProfileInt("Settings", "m_iBJ1Save", 1));
}

TEST_F(SettingsStoreTest, AValueWrittenByHandWithCommasReadsAsItStands) {
    std::filesystem::create_directories(P("hand"));
    // Written past the store, so the value has no quoting that the store might add.
    std::ofstream(P("hand/VELMServer.conf")) << "[Settings]\nAllowedClients=10.0.0.0/8, 192.168.0.0/16\n";
    const SettingsStore store(P("hand/VELMServer.conf"));
    // The comma does not cut the value short, but the blank after it is lost.
    EXPECT_EQ(store.GetProfileString("Settings", "AllowedClients"), "10.0.0.0/8,192.168.0.0/16");
}
