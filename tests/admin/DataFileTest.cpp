// Data files: the empty image, writing beside the target, and what opening refuses.
#include "admin/DataExport.h"
#include "admin/DataFile.h"
#include "admin/DataImport.h"
#include "forms/schema/SchemaTables.h"
#include "resources/DataFileImage.h"
#include "tests/admin/AdminTestSupport.h"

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
    std::string WorkFolder() const { return m_dir.File("runtime") + "/VELM"; }
};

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
        EXPECT_EQ(std::filesystem::path(writer.TemporaryPath()).parent_path(),
                  std::filesystem::path(target).parent_path());
        std::string error;
        ASSERT_TRUE(writer.Open(error)) << error;
        EXPECT_EQ(ReadBytes(target), "the old backup");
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
}

TEST_F(DataFile, PlainAndWrappedFilesOpenAndStayAsTheyWere) {
    const std::string wrapped = MakeDataFile("data.vrx");
    const std::string plain = Plain(wrapped, "plain.vrx");
    for (const std::string& path : {wrapped, plain}) {
        const std::string before = ReadBytes(path);
        admin::DataFileReader reader;
        ASSERT_TRUE(reader.Open(path, true)) << path << ": " << reader.GetError();
        EXPECT_EQ(reader.Database().QueryValue("select MC from AD01 where ID='P1'"), "张三");
        reader.Close();
        EXPECT_EQ(ReadBytes(path), before) << path;
    }
    EXPECT_TRUE(FilesIn(WorkFolder()).empty());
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
        const char* error;
    };
    const auto changed = [&](const std::string& sql) {
        return [&good, sql](const std::string& path) {
            std::filesystem::copy_file(good, path);
            ChangePlain(path, sql);
        };
    };
    const Case cases[] = {
        {"not a database", [](const std::string& p) { WriteBytes(p, std::string(8192, 'v')); }, admin::kOpenFailed},
        {"empty", [](const std::string& p) { WriteBytes(p, ""); }, admin::kOpenFailed},
        {"truncated", [&](const std::string& p) { WriteBytes(p, goodBytes.substr(0, 4096 * 2)); }, admin::kOpenFailed},
        {"corrupted pages",
         [&](const std::string& p) {
             std::string bytes = goodBytes;
             for (std::size_t i = 4096; i < bytes.size(); i += 97) {
                 bytes[i] = static_cast<char>(0xA5);
             }
             WriteBytes(p, bytes);
         },
         admin::kOpenFailed},
        {"another password",
         [&](const std::string& p) {
             WriteBytes(p, goodBytes);
             ASSERT_EQ(Encrypt_FileEncrypt(p, "other"), "");
         },
         admin::kOpenFailed},
        {"a trigger", changed("create trigger t after insert on AD01 begin delete from AS01; end;"),
         admin::kOpenFailed},
        {"a view", changed("create view v as select * from AD01;"), admin::kOpenFailed},
        {"without AS01", changed("drop table AS01;"), admin::kOpenFailed},
        {"without AD03", changed("drop table AD03;"), admin::kOpenFailed},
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
        EXPECT_TRUE(FilesIn(WorkFolder()).empty());
    }
    EXPECT_EQ(DumpSystem(), system);
}

} // namespace
