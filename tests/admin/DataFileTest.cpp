// Data files: the empty image, writing beside the target, and what opening refuses.
#include "admin/DataExport.h"
#include "admin/DataFile.h"
#include "admin/DataImport.h"
#include "forms/schema/SchemaTables.h"
#include "forms/store/ArchiveStore.h"
#include "platform/sys/files/PrivateFolder.h"
#include "resources/DataFileImage.h"
#include "tests/admin/AdminTestSupport.h"
#include "tests/common/system/ProcStatus.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>

namespace {

using admintest::ReadBytes;
using admintest::WriteBytes;

// Runs statements on a plain SQLite file, as another program would.
void ChangePlain(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "") << ": " << sql;
    sqlite3_free(message);
    sqlite3_close(db);
}

// The names in the folder that begin with the prefix.
std::vector<std::string> FilesIn(const std::string& folder, const std::string& prefix = {}) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

class DataFile : public admintest::AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        AddUnit(m_db, "U1", "", "单位");
        AddPerson(m_db, "P1", "U1", "张三", "110101198001010011");
        AddRecord(m_db, "W1", "P1", 2020, "document");
    }

    // A data file with the rows above, written as the program writes it (wrapped in the cipher).
    std::string MakeDataFile(const std::string& name) {
        const std::string path = m_dir.File(name);
        admin::DataFileWriter writer(path);
        EXPECT_TRUE(writer.Create());
        EXPECT_EQ(admin::ExportDataFile(m_db, writer, {}, nullptr, ""), "");
        return path;
    }
    std::string Plain(const std::string& dataFile, const std::string& name) {
        return admintest::PlainCopy(dataFile, m_dir.File(name));
    }
};

// The permission bits of a file or folder.
unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
}

// Runs the work in a child with a memory file system of 2 MB over each folder given, as a desktop's small
// runtime folder or a full disk would be; the child's answer, or nothing when this system cannot give a
// process file systems of its own (no user namespaces).
std::optional<std::string> InSmallFolders(const std::vector<std::string>& folders,
                                          const std::function<std::string()>& work) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return std::nullopt;
    }
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        const auto put = [](const char* file, const std::string& text) {
            const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
            const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            ::close(fd);
            return ok;
        };
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !put("/proc/self/setgroups", "deny") ||
            !put("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1") ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            ::_exit(2);
        }
        for (const std::string& folder : folders) {
            if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m,mode=0700") != 0) {
                ::_exit(2);
            }
        }
        const std::string answer = work();
        const bool sent = ::write(pipeFds[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        ::_exit(sent ? 0 : 3);
    }
    ::close(pipeFds[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 2) {
        return std::nullopt;
    }
    return answer;
}

TEST_F(DataFile, ImageIsWrittenExactlyOverALargerFile) {
    const std::string path = m_dir.File("image.db");
    WriteBytes(path, std::string(1 << 20, 'x'));
    ASSERT_TRUE(admin::ExtractResourceToFile(resources::kDataFileImageId, path));
    const std::span<const std::uint8_t> image = resources::DataFileImage();
    EXPECT_EQ(ReadBytes(path), std::string(image.begin(), image.end()));
    EXPECT_FALSE(admin::ExtractResourceToFile(165, m_dir.File("other.db")));
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("other.db")));
}

TEST_F(DataFile, ImageHoldsTheExchangedTablesAndAdminWithoutPassword) {
    const std::string path = m_dir.File("image.db");
    ASSERT_TRUE(admin::ExtractResourceToFile(resources::kDataFileImageId, path));
    CAdoDatabase db;
    ASSERT_TRUE(admin::ConnectDataFile(db, path));
    std::vector<std::string> tables, columnTables, columns;
    db.GetSchema(tables, columnTables, columns, "");
    EXPECT_EQ(tables, (std::vector<std::string>{"AD01", "AD02", "AD03", "AL01", "AS01"}));
    EXPECT_EQ(columns.size(), schema::CheckedDefinitions().size());
    EXPECT_EQ(db.QueryValue("select count(*) from AS01"), "1");
    EXPECT_EQ(db.QueryValue("select yhm from AS01"), "admin");
    EXPECT_EQ(db.QueryValue("select count(*) from AS01 where yhmm is null or yhmm=''"), "1");
    for (const char* table : {"AD01", "AD02", "AD03"}) {
        EXPECT_EQ(db.QueryValue(std::string("select count(*) from ") + table), "0") << table;
    }
}

TEST_F(DataFile, WrittenFileIsWrappedAndPutInPlaceOnlyByCommit) {
    const std::string target = m_dir.File("out.bak");
    WriteBytes(target, "the old backup");
    {
        admin::DataFileWriter writer(target);
        ASSERT_TRUE(writer.Create());
        // The plain image is made only in the user's private folder, readable by the user alone.
        EXPECT_EQ(std::filesystem::path(writer.TemporaryPath()).parent_path().parent_path(), CopyFolder());
        EXPECT_TRUE(sys::IsPrivateFolder(CopyFolder()));
        EXPECT_EQ(ModeOf(writer.TemporaryPath()), 0600u);
        std::string error;
        ASSERT_TRUE(writer.Open(error)) << error;
        EXPECT_EQ(ReadBytes(target), "the old backup");
        EXPECT_EQ(FilesIn(m_dir.File(""), "out"), std::vector<std::string>{"out.bak"});
        // Never committed: thrown away, the old file stays.
    }
    EXPECT_EQ(ReadBytes(target), "the old backup");
    EXPECT_EQ(FilesIn(m_dir.File(""), "out"), std::vector<std::string>{"out.bak"});

    const std::string written = MakeDataFile("out.bak");
    EXPECT_NE(ReadBytes(written).substr(0, 15), "SQLite format 3");
    const std::string plain = Plain(written, "plain.db");
    EXPECT_EQ(ReadBytes(plain).substr(0, 15), "SQLite format 3");
    EXPECT_EQ(admintest::DumpTable(plain, "AD02").size(), 1u);
    EXPECT_EQ(FilesIn(m_dir.File(""), "out"), std::vector<std::string>{"out.bak"});
    EXPECT_TRUE(FilesIn(CopyFolder()).empty());
}

TEST_F(DataFile, PlainAndWrappedFilesOpenAndStayAsTheyWere) {
    const std::string wrapped = MakeDataFile("data.vrx");
    const std::string plain = Plain(wrapped, "plain.vrx");
    for (const std::string& path : {wrapped, plain}) {
        const std::string before = ReadBytes(path);
        admin::DataFileReader reader;
        ASSERT_TRUE(reader.Open(path, true)) << path << ": " << reader.GetError();
        EXPECT_EQ(reader.Database().QueryValue("select MC from AD01 where ID='P1'"), "张三");
        // One private copy, on disk, readable by the user alone, in a folder held by a lock beside it.
        const std::vector<std::string> copies = FilesIn(CopyFolder());
        ASSERT_EQ(copies.size(), 2u);
        EXPECT_EQ(copies[1], copies[0] + ".lock");
        EXPECT_EQ(ModeOf(CopyFolder() + "/" + copies[0] + "/data.db"), 0600u);
        EXPECT_EQ(FilesIn(CopyFolder() + "/" + copies[0]), std::vector<std::string>{"data.db"});
        reader.Close();
        EXPECT_EQ(ReadBytes(path), before) << path;
    }
    EXPECT_TRUE(FilesIn(CopyFolder()).empty());
    EXPECT_TRUE(FilesIn(m_dir.File("runtime")).empty()) << "nothing in the runtime folder";
}

TEST_F(DataFile, FileOfAnOlderLayoutGainsTheMissingTablesAndColumns) {
    const std::string plain = Plain(MakeDataFile("data.vrx"), "old.vrx");
    ChangePlain(plain, "alter table AD02 drop column ZDJH; drop table AL01;");
    admin::DataFileReader reader;
    ASSERT_TRUE(reader.Open(plain, true)) << reader.GetError();
    std::vector<std::string> tables, columnTables, columns;
    reader.Database().GetSchema(tables, columnTables, columns, "'AD02','AL01'");
    EXPECT_EQ(tables.size(), 2u);
    EXPECT_NE(std::find(columns.begin(), columns.end(), "ZDJH"), columns.end());
}

// Files that are refused before anything reads them: the system database is left as it was, the user's
// file too, and no copy stays behind.
TEST_F(DataFile, RefusedFilesChangeNothing) {
    const std::string good = Plain(MakeDataFile("good.vrx"), "good-plain.db");
    const std::string goodBytes = ReadBytes(good);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        std::string error;
    };
    const auto changed = [&](const std::string& sql) {
        return [&good, sql](const std::string& path) {
            std::filesystem::copy_file(good, path);
            ChangePlain(path, sql);
        };
    };
    // Each refusal says why.
    const std::string notData =
        std::string(admin::kOpenFailed) + "\r\n错误原因：文件不是数据文件，或不是以本系统的密码加密的";
    const std::string damaged = std::string(admin::kOpenFailed) + "\r\n错误原因：数据文件已损坏";
    const std::string foreign = std::string(admin::kOpenFailed) + "\r\n错误原因：数据文件含有视图、触发器或虚拟表";
    const Case cases[] = {
        {"not a database", [](const std::string& p) { WriteBytes(p, std::string(8192, 'v')); }, notData},
        {"empty", [](const std::string& p) { WriteBytes(p, ""); }, notData},
        {"truncated", [&](const std::string& p) { WriteBytes(p, goodBytes.substr(0, 4096 * 2)); }, damaged},
        {"corrupted pages",
         [&](const std::string& p) {
             std::string bytes = goodBytes;
             for (std::size_t i = 4096; i < bytes.size(); i += 97) {
                 bytes[i] = static_cast<char>(0xA5);
             }
             WriteBytes(p, bytes);
         },
         damaged},
        {"another password",
         [&](const std::string& p) {
             WriteBytes(p, goodBytes);
             ASSERT_EQ(Encrypt_FileEncrypt(p, "other"), "");
         },
         notData},
        {"a trigger", changed("create trigger t after insert on AD01 begin delete from AS01; end;"), foreign},
        {"a view", changed("create view v as select * from AD01;"), foreign},
        {"without AS01", changed("drop table AS01;"), damaged},
        {"without AD03", changed("drop table AD03;"), damaged},
        {"a later column", changed("alter table AD02 add column LATER varchar(10);"), admin::kNewerFile},
        {"a later migration", changed("insert into AL01 (ID,LX,XH,NR) values ('later',1,2,'later');"),
         admin::kNewerFile},
    };
    const std::string system = DumpSystem();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.File(std::string("bad-") + c.name);
        c.make(path);
        const std::string before = ReadBytes(path);
        for (const admin::ImportMode mode : {admin::ImportMode::Restore, admin::ImportMode::Report}) {
            EXPECT_EQ(admin::ImportDataFile(m_db, mode, path, "", nullptr, nullptr), c.error);
        }
        admin::DataFileReader reader;
        EXPECT_FALSE(reader.Open(path, false));
        EXPECT_EQ(reader.GetError(), c.error);
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_TRUE(FilesIn(CopyFolder()).empty());
    }
    EXPECT_EQ(DumpSystem(), system);
}

// A report or backup holding a document larger than the record store takes is refused before any of it is
// read, in both modes, naming the row; the file's size costs no memory.
TEST_F(DataFile, ADocumentLargerThanTheStoreTakesIsRefusedNamingItsRow) {
    const std::string path = Plain(MakeDataFile("large.vrx"), "large.db");
    ChangePlain(path, "insert into AD03 (RID,WID,PID,ID,WJM,BZ,LRR,WJDX,RQ,LX,SJ) values ('P1','W1','P1','BIG','page',"
                      "'','admin','1','2024-01-01',1,zeroblob(" +
                          std::to_string(forms::kMaxArchiveFileBytes + 1) + "))");
    const std::size_t before = proctest::StatusBytes(::getpid(), "VmHWM");
    const std::string system = DumpSystem();
    const std::string refused =
        std::string(admin::kOpenFailed) + "\r\n错误原因：数据文件中的文件超过512MB，不能导入\r\n数据表：AD03，ID：BIG";
    for (const admin::ImportMode mode : {admin::ImportMode::Restore, admin::ImportMode::Report}) {
        EXPECT_EQ(admin::ImportDataFile(m_db, mode, path, "", nullptr, nullptr), refused);
    }
    EXPECT_EQ(DumpSystem(), system);
    EXPECT_LT(proctest::StatusBytes(::getpid(), "VmHWM"), before + (64u << 20));
    EXPECT_TRUE(FilesIn(CopyFolder()).empty());
}

// A backup of 3 MB is restored with a runtime folder that cannot take it (a small memory file system,
// or none at all): the copy goes to the private folder on disk.
TEST_F(DataFile, ARestoreNeedsNoRoomInTheRuntimeFolder) {
    AddAttachment(m_db, "A1", "P1", std::string(3u << 20, 'z'));
    const std::string backup = MakeDataFile("big.bak");
    ASSERT_GT(std::filesystem::file_size(backup), 3u << 20);
    ASSERT_TRUE(m_db.Execute("delete from AD03"));
    m_db.Close();
    const std::string system = m_system;
    const auto restore = [&] {
        CAdoDatabase db;
        if (!admin::ConnectDataFile(db, system)) {
            return std::string("cannot open the system database");
        }
        return admin::ImportDataFile(db, admin::ImportMode::Restore, backup, "", nullptr, nullptr);
    };

    // A runtime folder where nothing can be made.
    std::ofstream(m_dir.File("runtime") + "/VELM") << "in the way";
    EXPECT_EQ(restore(), "");
    std::filesystem::remove(m_dir.File("runtime") + "/VELM");

    const std::optional<std::string> small = InSmallFolders({m_dir.File("runtime")}, restore);
    if (!small) {
        GTEST_SKIP() << "no file systems of its own for a test process here; the 2 MB runtime folder is not tried";
    }
    EXPECT_EQ(*small, "");
    EXPECT_EQ(admintest::DumpTable(m_system, "AD03").size(), 1u);
    EXPECT_TRUE(FilesIn(CopyFolder()).empty());
}

// A disk too full for the copy: the restore says so, changes nothing and leaves no partial copy, so that
// the next try starts with the room it had.
TEST_F(DataFile, AFullDiskIsToldAndLeavesNoPartialCopy) {
    AddAttachment(m_db, "A1", "P1", std::string(3u << 20, 'z'));
    const std::string backup = MakeDataFile("big.bak");
    m_db.Close();
    const std::string system = m_system;
    const std::string before = admintest::DumpAll(m_system);
    std::filesystem::create_directories(m_dir.File("cache"));
    const std::string copies = CopyFolder();
    const std::optional<std::string> answer = InSmallFolders({m_dir.File("cache")}, [&] {
        CAdoDatabase db;
        if (!admin::ConnectDataFile(db, system)) {
            return std::string("cannot open the system database");
        }
        const std::string error = admin::ImportDataFile(db, admin::ImportMode::Restore, backup, "", nullptr, nullptr);
        return error + "|" + std::to_string(FilesIn(copies).size());
    });
    if (!answer) {
        GTEST_SKIP() << "no file systems of its own for a test process here";
    }
    EXPECT_EQ(*answer, std::string(admin::kOpenFailed) + "\r\n错误原因：磁盘空间不足（" + copies + "）|0");
    EXPECT_EQ(admintest::DumpAll(m_system), before);
}

// A start removes the copies that a killed program left, and only those.
TEST_F(DataFile, AStartRemovesStaleCopiesAndKeepsHeldOnes) {
    const std::string file = MakeDataFile("data.vrx");
    admin::DataFileReader reader;
    ASSERT_TRUE(reader.Open(file, false)) << reader.GetError();
    const std::vector<std::string> held = FilesIn(CopyFolder());
    ASSERT_EQ(held.size(), 2u); // the folder and its lock
    // A copy of a killed program: its lock, which nobody holds, and its folder.
    WriteBytes(CopyFolder() + "/copy-1-killed.lock", "");
    std::filesystem::create_directories(CopyFolder() + "/copy-1-killed");
    WriteBytes(CopyFolder() + "/copy-1-killed/data.db", "a plain archive");
    // A folder of another name is not a copy of this program's.
    const std::string other = CopyFolder() + "/other";
    std::filesystem::create_directories(other);

    admin::RemoveStalePrivateCopies();
    std::vector<std::string> kept = {"other", held[0], held[1]};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(FilesIn(CopyFolder()), kept);
    EXPECT_EQ(reader.Database().QueryValue("select MC from AD01 where ID='P1'"), "张三");
    reader.Close();
    EXPECT_EQ(FilesIn(CopyFolder()), std::vector<std::string>{"other"});
}

} // namespace
