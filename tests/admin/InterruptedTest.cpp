// A restore or a backup killed in the middle: the database and the old backup stay as they were. The work
// runs in a forked child that reports every row through a pipe; the parent kills it at a row it picks.
#include "admin/DataExport.h"
#include "admin/DataFile.h"
#include "admin/DataImport.h"
#include "platform/sys/files/PendingOutput.h"
#include "platform/sys/files/PrivateFolder.h"
#include "tests/admin/AdminTestSupport.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr long kKillAtRow = 6000;

class Interrupted : public admintest::AdminTest {
protected:
    // 10,000 rows: a unit and 1,999 persons, each with 2 records and 2 attachments (small documents).
    void FillLarge(CAdoDatabase& db) {
        ASSERT_TRUE(db.m_pConnection->BeginTrans());
        AddUnit(db, "U", "", "单位");
        std::vector<std::string> owners = {"U"};
        for (int p = 0; p < 1999; ++p) {
            owners.push_back("P" + std::to_string(p));
            AddPerson(db, owners.back(), "U", "人员" + std::to_string(p));
        }
        for (const std::string& id : owners) {
            for (int i = 0; i < 2; ++i) {
                AddRecord(db, id + "-W" + std::to_string(i), id, 2020 + i, std::string(64, static_cast<char>('a' + i)));
                AddAttachment(db, id + "-A" + std::to_string(i), id, std::string(32, static_cast<char>('0' + i)));
            }
        }
        ASSERT_TRUE(db.m_pConnection->CommitTrans());
    }

    // Runs the work in a child and kills it once it reported the row; false when it ended before.
    template <class Work>
    bool KillAtRow(Work work, long row) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            ADD_FAILURE() << "pipe";
            return false;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            work([fd = pipeFds[1]](long done, long) {
                if (::write(fd, &done, sizeof done) != static_cast<ssize_t>(sizeof done)) {
                    ::_exit(3);
                }
            });
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        long done = 0;
        bool killed = false;
        while (::read(pipeFds[0], &done, sizeof done) == static_cast<ssize_t>(sizeof done)) {
            if (done >= row) {
                ::kill(child, SIGKILL);
                killed = true;
                break;
            }
        }
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        return killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
};

TEST_F(Interrupted, KilledRestoreLeavesTheDatabaseAsBefore) {
    {
        CAdoDatabase large;
        MakeSystemDatabase("large.db", large);
        FillLarge(large);
        admin::DataFileWriter writer(m_dir.File("large.bak"));
        ASSERT_TRUE(writer.Create());
        ASSERT_EQ(admin::ExportDataFile(large, writer, {}, nullptr, ""), "");
    }
    AddUnit(m_db, "KEEP", "", "原有单位");
    AddPerson(m_db, "KP", "KEEP", "原有人员");
    AddRecord(m_db, "KW", "KP", 2021, "kept document");
    const std::string before = DumpSystem();
    m_db.Close();

    const std::string system = m_system;
    const std::string backup = m_dir.File("large.bak");
    ASSERT_TRUE(KillAtRow(
        [&](admin::ProgressCallback progress) {
            CAdoDatabase db;
            if (!admin::ConnectDataFile(db, system)) {
                ::_exit(2);
            }
            // The child is killed in the middle: its answer never comes.
            (void)admin::ImportDataFile(db, admin::ImportMode::Restore, backup, "", nullptr, progress);
        },
        kKillAtRow));
    // Opening the database again rolls back what the killed restore had begun.
    EXPECT_EQ(DumpSystem(), before);
    EXPECT_EQ(m_db.QueryValue("PRAGMA integrity_check"), "ok");
}

TEST_F(Interrupted, KilledBackupLeavesTheOldBackup) {
    FillLarge(m_db);
    m_db.Close(); // the child opens the database itself
    const std::string system = m_system;
    const std::string target = m_dir.File("old.bak");
    admintest::WriteBytes(target, "the backup of yesterday");
    ASSERT_TRUE(KillAtRow(
        [&](admin::ProgressCallback progress) {
            CAdoDatabase db;
            admin::DataFileWriter writer(target);
            if (!admin::ConnectDataFile(db, system) || !writer.Create()) {
                ::_exit(2);
            }
            admin::ExportDataFile(db, writer, {}, progress, "");
        },
        kKillAtRow));
    EXPECT_EQ(admintest::ReadBytes(target), "the backup of yesterday");
    // Beside the target (a USB stick, say) nothing of the plain archive: it was built in the private folder,
    // which only its user may enter, and the next start removes it.
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.File(""))) {
        if (entry.path().filename().string().rfind("old.bak", 0) == 0) {
            beside.push_back(entry.path().filename().string());
        }
    }
    EXPECT_EQ(beside, std::vector<std::string>{"old.bak"});
    EXPECT_TRUE(sys::IsPrivateFolder(CopyFolder()));
    // The killed program's copy: its folder and the lock beside it, which nobody holds now.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(CopyFolder()), {}), 2);
    admin::RemoveStalePrivateCopies();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(CopyFolder()), {}), 0);
}

// Killed while the finished backup is enciphered beside its target: the partial file is its user's alone,
// and the next start removes it and every copy of the archive, leaving only the old backup.
TEST_F(Interrupted, KilledWhileEncipheringLeavesOnlyTheOldBackupAfterTheNextStart) {
    FillLarge(m_db);
    m_db.Close();
    const std::string system = m_system;
    const std::string target = m_dir.File("old.bak");
    admintest::WriteBytes(target, "the backup of yesterday");
    ::chmod(target.c_str(), 0644);
    ASSERT_TRUE(KillAtRow(
        [&](admin::ProgressCallback progress) {
            CAdoDatabase db;
            admin::DataFileWriter writer(target);
            if (!admin::ConnectDataFile(db, system) || !writer.Create()) {
                ::_exit(2);
            }
            long writes = 0;
            writer.SetWriter([&](int fd, const void* bytes, std::size_t length) {
                const bool written = sys::WriteAll(fd, bytes, length);
                if (++writes == 2) {
                    progress(kKillAtRow, 0);
                    for (;;) {
                        ::pause();
                    }
                }
                return written;
            });
            admin::ExportDataFile(db, writer, {}, nullptr, "");
        },
        kKillAtRow));
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.File(""))) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("old.bak", 0) == 0 && name != "old.bak") {
            beside.push_back(entry.path().string());
        }
    }
    ASSERT_EQ(beside.size(), 1u);
    struct stat partial {};
    ASSERT_EQ(::stat(beside[0].c_str(), &partial), 0);
    EXPECT_GT(partial.st_size, 0);
    EXPECT_EQ(partial.st_mode & 07777, 0600u);

    EXPECT_EQ(sys::RemoveStalePendingOutputs(), 1);
    admin::RemoveStalePrivateCopies();
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.File(""))) {
        if (entry.path().filename().string().rfind("old.bak", 0) == 0) {
            left.push_back(entry.path().filename().string());
        }
    }
    EXPECT_EQ(left, std::vector<std::string>{"old.bak"});
    EXPECT_EQ(admintest::ReadBytes(target), "the backup of yesterday");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(CopyFolder()), {}), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sys::PendingOutputFolder()), {}), 0);
}

} // namespace
