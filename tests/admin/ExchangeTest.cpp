// Export into data files and import from them: whole databases, chosen persons, restore and report mode.
#include "admin/DataExport.h"
#include "admin/DataFile.h"
#include "admin/DataImport.h"
#include "admin/RowCopier.h"
#include "common/text/CFuncString.h"
#include "tests/admin/AdminTestSupport.h"

#include <map>

namespace {

using admintest::DumpTable;

// The tests fill small system databases, write them out as data files and check what arrives,
// either by importing a file into another database or by opening a plain copy of it. Export and
// import both report by text, and the empty string means success, so a failing assertion prints
// the cause. Whole states are compared as dumped text, which shows a lost, added or changed row at
// once. Connections are closed before a database is dumped or opened again by its path. Expected
// dates come from the clock, because a report import treats the current year differently from
// earlier ones.
std::string ThisYear() {
    return CFuncString::GetCurrentTimeString(false).substr(0, 4);
}
int ThisYearNumber() {
    return std::stoi(ThisYear());
}

// Answers identity-card lookups from a map the test fills, so each test decides which numbers are
// already known. The keys must be in the form the import asks for, not the form the sender typed.
class MapLookup : public admin::IdCardLookup {
public:
    std::map<std::string, std::string> ids;
    std::string FindIdByIdCard(const std::string& idCard) const override {
        const auto it = ids.find(idCard);
        // An empty id is the answer for a number nobody here has.
        return it == ids.end() ? std::string() : it->second;
    }
};

class Exchange : public admintest::AdminTest {
protected:
    // Writes a data file of the database (all rows, or the ids); the error text.
    std::string Export(CAdoDatabase& db, const std::string& name, const std::vector<std::string>& ids = {},
                       const std::string& password = {}, const admin::ProgressCallback& progress = nullptr) {
        // The writer lives only for this call, so it is gone before the caller opens or imports
        // the file.
        admin::DataFileWriter writer(m_dir.File(name));
        // A failed creation gets its own text, so it cannot pass for the empty string of a
        // successful export.
        if (!writer.Create()) {
            return "create failed";
        }
        return admin::ExportDataFile(db, writer, ids, progress, password);
    }
    // Copies the data file to name + ".plain" and returns a path that can be opened as a database;
    // changes made through it leave the data file as it was.
    std::string PlainFile(const std::string& name) {
        return admintest::PlainCopy(m_dir.File(name), m_dir.File(name + ".plain"));
    }
    // A second system database, closed after the filling.
    std::string OtherDatabase(const std::string& name, const std::function<void(CAdoDatabase&)>& fill) {
        CAdoDatabase db;
        const std::string path = MakeSystemDatabase(name, db);
        fill(db);
        // Closed before the path is handed out, so the caller can open its own connection to the
        // finished database.
        db.Close();
        return path;
    }
    // Dumps of the three exchanged tables.
    static std::string Exchanged(const std::string& path) {
        std::string all;
        for (const char* table : admin::kDataTables) {
            // Each table is dumped by its own key column, so two databases with the same rows give
            // the same text even if the rows were inserted in a different order.
            for (const std::string& row : DumpTable(path, table, std::string(admin::KeyColumnOf(table)))) {
                all += std::string(table) + ":" + row + "\n";
            }
        }
        return all;
    }

    // The counts in the tests rest on these rows: four in AD01 (U1, U'2, P1, P2), three in AD02
    // and one in AD03. The quotes in U'2 and W'3 would break any statement that joins ids in
    // without doubling them.
    void FillSample(CAdoDatabase& db) {
        AddUnit(db, "U1", "", "市局");
        AddUnit(db, "U'2", "U1", "办公室'一'");
        AddPerson(db, "P1", "U'2", "张三", "110101198001010011");
        // A person whose every optional column is empty.
        Exec(db, "insert into AD01 (ID,PID,MC,LX) values ('P2','U1','李四',1)");
        // The length is given because the text holds a zero byte: 3 + 1 + 5 = 9 bytes. Without it
        // the string would end after "doc".
        AddRecord(db, "W1", "P1", 2019, std::string("doc\0ument", 9));
        AddRecord(db, "W2", "P1", 2020, "");
        AddRecord(db, "W'3", "P2", 2021, "third");
        // A zero byte and 0xff, which no UTF-8 text contains, show that attachments are moved as
        // bytes and not as text.
        AddAttachment(db, "A1", "P1", std::string("\x00\x01\xff", 3));
    }
};

TEST_F(Exchange, RoundTripCarriesEveryRowWithItsDocuments) {
    FillSample(m_db);
    ASSERT_EQ(Export(m_db, "all.bak"), "");
    CAdoDatabase second;
    const std::string secondPath = MakeSystemDatabase("second.db", second);
    ASSERT_EQ(admin::ImportDataFile(second, admin::ImportMode::Restore, m_dir.File("all.bak"), "", nullptr, nullptr),
              "");
    // Empty values arrive as the empty value of their type.
    EXPECT_EQ(second.QueryValue("select XH from AD01 where ID='P2'"), "0");
    EXPECT_EQ(second.QueryValue("select CSRQ from AD01 where ID='P2'"), "");
    // Asked inside the statement because a null SFZ would not match ='', so this tells an empty
    // value from a missing one.
    EXPECT_EQ(second.QueryValue("select count(*) from AD01 where ID='P2' and SFZ=''"), "1");
    EXPECT_EQ(second.QueryValue("select ZZRQ from AD02 where WID='W1'"), "2000-01-01");
    // The empty document arrives as none; the others byte for byte; quotes in ids survive.
    EXPECT_EQ(second.QueryValue("select count(*) from AD02 where WID='W2' and SJ is null"), "1");
    EXPECT_EQ(second.QueryValue("select MC from AD01 where ID='U''2'"), "办公室'一'");
    second.Close();
    const std::string once = Exchanged(secondPath);
    // The dump writes a document as its length and its bytes in hex: nine bytes, with the 00 still
    // in the middle.
    EXPECT_NE(once.find("SJ=<9:646f6300756d656e74>"), std::string::npos);
    EXPECT_NE(once.find("SJ=<3:0001ff>"), std::string::npos);

    // What went through once goes through again unchanged, row by row, documents included.
    ASSERT_TRUE(admin::ConnectDataFile(second, secondPath));
    ASSERT_EQ(Export(second, "again.bak"), "");
    second.Close();
    CAdoDatabase third;
    const std::string thirdPath = MakeSystemDatabase("third.db", third);
    ASSERT_EQ(admin::ImportDataFile(third, admin::ImportMode::Restore, m_dir.File("again.bak"), "", nullptr, nullptr),
              "");
    third.Close();
    // Compared with the first copy, not with the source: the first pass turns missing values into
    // empty ones, and only from then on must nothing change.
    EXPECT_EQ(Exchanged(thirdPath), once);
}

TEST_F(Exchange, ChosenIdsCarryTheirRecordsAndOneIdBecomesTheRoot) {
    FillSample(m_db);
    ASSERT_EQ(Export(m_db, "one.vdq", {"P1"}), "");
    const std::string one = PlainFile("one.vdq");
    const std::vector<std::string> persons = DumpTable(one, "AD01");
    ASSERT_EQ(persons.size(), 1u);
    // A column ends with a bar in the dump, so "PID=|" is an empty parent. P1 stood under U'2,
    // which is not in this file, and would otherwise point to a unit the receiver may not have.
    EXPECT_NE(persons[0].find("PID=|"), std::string::npos);
    // W1 and W2 belong to P1; W'3 belongs to P2 and stays out.
    EXPECT_EQ(DumpTable(one, "AD02").size(), 2u);
    EXPECT_EQ(DumpTable(one, "AD03").size(), 1u);

    ASSERT_EQ(Export(m_db, "two.vrx", {"U1", "U'2", "P1"}), "");
    const std::string two = PlainFile("two.vrx");
    EXPECT_EQ(DumpTable(two, "AD01").size(), 3u);
    // Sorted by ID the rows are P1, U'2, U1, since the quote sorts before the digit 1; index 1 is
    // therefore U'2.
    EXPECT_NE(DumpTable(two, "AD01", "ID")[1].find("ID=U'2|"), std::string::npos);
    EXPECT_NE(DumpTable(two, "AD01", "ID")[1].find("PID=U1|"), std::string::npos); // several ids keep their parents

    // An id without a row gives a valid file with empty tables. It must not be taken for the empty
    // id list, which exports everything.
    ASSERT_EQ(Export(m_db, "none.vrx", {"nobody"}), "");
    const std::string none = PlainFile("none.vrx");
    for (const char* table : admin::kDataTables) {
        EXPECT_TRUE(DumpTable(none, table).empty()) << table;
    }
}

TEST_F(Exchange, PasswordIsStoredEnciphered) {
    FillSample(m_db);
    ASSERT_EQ(Export(m_db, "locked.vdq", {"P1"}, "secret"), "");
    CAdoDatabase file;
    ASSERT_TRUE(admin::ConnectDataFile(file, PlainFile("locked.vdq")));
    const std::string stored = file.QueryValue("select yhmm from as01 where yhm='admin'");
    // Should the enciphering itself fail, "?" is expected instead, and the comparison fails rather
    // than matching an empty value.
    EXPECT_EQ(stored, Encrypt_TextEncrypt("secret", crypto::BuiltInSecret(crypto::Secret::TextKey)).value_or("?"));
    EXPECT_NE(stored, "secret");
    // A cipher text typed as the password would be stored as itself: refused.
    EXPECT_EQ(Export(m_db, "cipher.vdq", {"P1"}, stored), admin::kPasswordNotStored);
    // The writer was already created when the password was refused, yet no file may appear under
    // the target name.
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("cipher.vdq")));
}

TEST_F(Exchange, ProgressCountsEveryRowOfTheChosenRows) {
    FillSample(m_db);
    std::vector<std::pair<long, long>> calls;
    ASSERT_EQ(Export(m_db, "p.vrx", {"P1"}, "", [&](long done, long total) { calls.emplace_back(done, total); }), "");
    ASSERT_EQ(calls.size(), 4u); // P1, W1, W2, A1
    // The total covers the chosen rows only, 4 of the 8 in the sample, and the last call reports
    // done equal to total.
    EXPECT_EQ(calls.back(), std::make_pair(4L, 4L));
}

// A document that cannot be moved fails the export, which names the row; nothing is written.
TEST_F(Exchange, DocumentThatCannotBeMovedFailsTheExport) {
    FillSample(m_db);
    // Puts a number where a document's bytes belong, which the export cannot move. The doubled
    // quote in the statement stands for the id W'3.
    Exec(m_db, "update AD02 set SJ=5 where WID='W''3'");
    // An older file under the same name shows that a failed export does not replace or empty its
    // target.
    admintest::WriteBytes(m_dir.File("old.bak"), "old");
    const std::string error = Export(m_db, "old.bak");
    // rfind with position 0 tests whether the text starts with the prefix.
    EXPECT_EQ(error.rfind("错误原因：", 0), 0u) << error;
    EXPECT_NE(error.find("AD02"), std::string::npos) << error;
    EXPECT_NE(error.find("W'3"), std::string::npos) << error;
    EXPECT_EQ(admintest::ReadBytes(m_dir.File("old.bak")), "old");
}

TEST_F(Exchange, RestoreReplacesEverythingAndKeepsTheRecordsAsStored) {
    FillSample(m_db);
    // Values a report import would overwrite, so the checks below show that a restore leaves them
    // alone.
    Exec(m_db, "update AD02 set SBZT=1, SBRQ='2019-05-06' where WID='W1'");
    ASSERT_EQ(Export(m_db, "all.bak"), "");
    CAdoDatabase target;
    const std::string path = MakeSystemDatabase("target.db", target);
    AddUnit(target, "X", "", "别的单位");
    AddRecord(target, "WX", "X", 2020, "x");
    ASSERT_EQ(admin::ImportDataFile(target, admin::ImportMode::Restore, m_dir.File("all.bak"), "", nullptr, nullptr),
              "");
    EXPECT_EQ(target.QueryValue("select count(*) from AD01 where ID='X'"), "0");
    // The four rows of the file alone; X is gone although the file does not mention it.
    EXPECT_EQ(target.QueryValue("select count(*) from AD01"), "4");
    EXPECT_EQ(target.QueryValue("select SBZT from AD02 where WID='W1'"), "1");
    EXPECT_EQ(target.QueryValue("select NF from AD02 where WID='W1'"), "2019");
    EXPECT_EQ(target.QueryValue("select SBRQ from AD02 where WID='W1'"), "2019-05-06");
    EXPECT_EQ(target.QueryValue("select PID from AD01 where ID='U1'"), "");

    // An empty backup empties the three tables.
    CAdoDatabase empty;
    MakeSystemDatabase("empty.db", empty);
    // The export succeeds with no rows at all, and the restore must still clear the target instead
    // of treating the file as nothing to do.
    ASSERT_EQ(Export(empty, "empty.bak"), "");
    ASSERT_EQ(admin::ImportDataFile(target, admin::ImportMode::Restore, m_dir.File("empty.bak"), "", nullptr, nullptr),
              "");
    for (const char* table : admin::kDataTables) {
        EXPECT_EQ(target.QueryValue(std::string("select count(*) from ") + table), "0") << table;
    }
}

// A report file of a lower office, whose units came last year: the units and persons are replaced, this
// year's records too, earlier years and attachments already here are kept, and a person known here
// under another id by the same 18-character identity-card number becomes the file's person.
TEST_F(Exchange, ReportImportReplacesThisYearAndMergesKnownPersons) {
    const int year = ThisYearNumber();
    const std::string lower = OtherDatabase("lower.db", [&](CAdoDatabase& db) {
        AddUnit(db, "U1", "", "下级单位（新名）");
        AddPerson(db, "P1", "U1", "张三");
        // The spaces around the number must not prevent the match with Q, whose number is stored
        // without them.
        AddPerson(db, "P2", "U1", "李四", " 110101198001010022 ");
        AddPerson(db, "P3", "U1", "王五", "110101800101003");
        AddPerson(db, "P4", "U1", "赵六", "110101 19800101003x");
        // WOLD, WNOW and A1 exist on both sides with different contents, so the text found
        // afterwards tells which side won.
        AddRecord(db, "WOLD", "P1", year - 1, "old from file");
        AddRecord(db, "WNOW", "P1", year, "now from file");
        AddRecord(db, "WNEW", "P1", year, "new");
        AddAttachment(db, "A1", "P1", "a1 from file");
        AddAttachment(db, "A2", "P1", "a2");
    });
    CAdoDatabase lowerDb;
    ASSERT_TRUE(admin::ConnectDataFile(lowerDb, lower));
    ASSERT_EQ(Export(lowerDb, "report.vrx"), "");
    lowerDb.Close();

    AddUnit(m_db, "R", "", "接收单位");
    // Here U1 stands under R, while in the file it is a root without a parent.
    AddUnit(m_db, "U1", "R", "下级单位");
    AddPerson(m_db, "P1", "U1", "张三");
    AddRecord(m_db, "WOLD", "P1", year - 1, "old here");
    AddRecord(m_db, "WNOW", "P1", year, "now here");
    AddAttachment(m_db, "A1", "P1", "a1 here");
    AddPerson(m_db, "Q", "R", "李四", "110101198001010022");
    AddRecord(m_db, "WQ", "Q", year - 2, "q");
    AddAttachment(m_db, "AQ", "Q", "aq");
    AddPerson(m_db, "Q15", "R", "王五", "110101800101003");
    AddPerson(m_db, "Q4", "R", "赵六", "11010119800101003X");
    MapLookup lookup;
    // Q15 is known to the lookup as well, so P3 and Q15 staying apart is due to the 15-character
    // number and not to a missing entry.
    lookup.ids = {{"110101198001010022", "Q"}, {"110101800101003", "Q15"}, {"11010119800101003X", "Q4"}};

    ASSERT_EQ(admin::ImportDataFile(m_db, admin::ImportMode::Report, m_dir.File("report.vrx"), "R", &lookup, nullptr),
              "");
    // The receiving unit becomes the parent of the file's root; without that, U1 would leave its
    // place under R.
    EXPECT_EQ(m_db.QueryValue("select PID from AD01 where ID='U1'"), "R");
    EXPECT_EQ(m_db.QueryValue("select MC from AD01 where ID='U1'"), "下级单位（新名）");
    EXPECT_EQ(m_db.QueryValue("select count(*) from AD02 where RID='P1'"), "3");
    EXPECT_EQ(m_db.QueryValue("select cast(SJ as text) from AD02 where WID='WOLD'"), "old here");
    EXPECT_EQ(m_db.QueryValue("select cast(SJ as text) from AD02 where WID='WNOW'"), "now from file");
    // A report import marks the record with 2 and today's date, where a restore keeps what was
    // stored.
    EXPECT_EQ(m_db.QueryValue("select SBZT||'/'||NF||'/'||SBRQ from AD02 where WID='WNEW'"),
              "2/" + ThisYear() + "/" + CFuncString::GetCurrentTimeString(false));
    EXPECT_EQ(m_db.QueryValue("select cast(SJ as text) from AD03 where ID='A1'"), "a1 here");
    EXPECT_EQ(m_db.QueryValue("select count(*) from AD03 where ID='A1'"), "1");
    EXPECT_EQ(m_db.QueryValue("select count(*) from AD03 where ID='A2'"), "1");
    // 18 characters: merged (also one the sender typed with a space and a lower-case x); 15: two persons.
    EXPECT_EQ(m_db.QueryValue("select count(*) from AD01 where ID='Q'"), "0");
    EXPECT_EQ(m_db.QueryValue("select count(*) from AD01 where ID='Q4'"), "0");
    // What Q owned moves to P2, including a record of an earlier year that the file does not hold;
    // removing Q alone would leave it without an owner.
    EXPECT_EQ(m_db.QueryValue("select RID from AD02 where WID='WQ'"), "P2");
    EXPECT_EQ(m_db.QueryValue("select RID from AD03 where ID='AQ'"), "P2");
    EXPECT_EQ(m_db.QueryValue("select count(*) from AD01 where ID in ('Q15','P3')"), "2");

    // Without a receiving unit the file's roots stay roots.
    CAdoDatabase top;
    MakeSystemDatabase("top.db", top);
    ASSERT_EQ(admin::ImportDataFile(top, admin::ImportMode::Report, m_dir.File("report.vrx"), "", nullptr, nullptr),
              "");
    EXPECT_EQ(top.QueryValue("select count(*) from AD01 where ID='U1' and PID=''"), "1");
}

// A row the database refuses: a restore is rolled back whole and names the row; a report import leaves
// the row out and takes the others.
TEST_F(Exchange, RefusedRowFailsARestoreAndIsLeftOutOfAReport) {
    FillSample(m_db);
    ASSERT_EQ(Export(m_db, "all.bak"), "");
    // Without records here, all three from the file have to be inserted, so W2 reaches the trigger
    // in both modes. A report import would otherwise keep the earlier years already present.
    Exec(m_db, "delete from AD02");
    Exec(m_db,
         "create trigger refuse before insert on AD02 when new.WID='W2' begin select raise(abort,'refused'); end");
    const std::string before = DumpSystem();
    const std::string error =
        admin::ImportDataFile(m_db, admin::ImportMode::Restore, m_dir.File("all.bak"), "", nullptr, nullptr);
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
    EXPECT_NE(error.find("AD02"), std::string::npos) << error;
    EXPECT_NE(error.find("W2"), std::string::npos) << error;
    // Equal dumps show that the clearing of the tables and the rows inserted before W2 were undone
    // too.
    EXPECT_EQ(DumpSystem(), before);

    std::string leftOut;
    // The result is still the empty string, so a caller learns of the omitted row only through the
    // last argument.
    EXPECT_EQ(
        admin::ImportDataFile(m_db, admin::ImportMode::Report, m_dir.File("all.bak"), "", nullptr, nullptr, &leftOut),
        "");
    EXPECT_EQ(m_db.QueryValue("select count(*) from AD02"), "2");
    EXPECT_EQ(m_db.QueryValue("select count(*) from AD02 where WID='W2'"), "0");
    // The refused row is named with its cause, to be told: the import claims no success for it.
    EXPECT_EQ(leftOut, "错误原因：refused\r\n数据表：AD02，WID：W2");
}

TEST_F(Exchange, FailedMergeRollsTheWholeImportBack) {
    CAdoDatabase lower;
    MakeSystemDatabase("lower.db", lower);
    AddUnit(lower, "U1", "", "下级");
    AddPerson(lower, "P2", "U1", "李四", "110101198001010022");
    ASSERT_EQ(Export(lower, "report.vrx"), "");
    AddPerson(m_db, "Q", "", "李四", "110101198001010022");
    // Merging Q into P2 has to delete Q, and the trigger refuses exactly that.
    Exec(m_db, "create trigger keep before delete on AD01 when old.ID='Q' begin select raise(abort,'kept'); end");
    MapLookup lookup;
    lookup.ids = {{"110101198001010022", "Q"}};
    const std::string before = DumpSystem();
    const std::string error =
        admin::ImportDataFile(m_db, admin::ImportMode::Report, m_dir.File("report.vrx"), "", &lookup, nullptr);
    EXPECT_NE(error.find("kept"), std::string::npos) << error;
    // Unlike a single refused row, a failed merge is not skipped: U1 and P2 from the file must be
    // gone again as well.
    EXPECT_EQ(DumpSystem(), before);
}

TEST_F(Exchange, IdListQueryOfTheFile) {
    FillSample(m_db);
    ASSERT_EQ(Export(m_db, "all.bak"), "");
    CAdoDatabase file;
    ASSERT_TRUE(admin::ConnectDataFile(file, PlainFile("all.bak")));
    // Three records have only two owners, and each owner is listed once.
    EXPECT_EQ(admin::BuildIdListQuery("AD02", file), " WHERE RID IN ('P1','P2')");
    EXPECT_EQ(admin::BuildIdListQuery("AD01", file).rfind(" WHERE ID IN (", 0), 0u);
    // Only the start and this entry are checked, which leaves the order of the ids open. The quote
    // is doubled so that the list can go into a statement as it is.
    EXPECT_NE(admin::BuildIdListQuery("AD01", file).find("'U''2'"), std::string::npos);
    ASSERT_TRUE(file.Execute("delete from AD03"));
    // With no ids the condition is false for every row; an empty text would instead let the
    // statement reach the whole table.
    EXPECT_EQ(admin::BuildIdListQuery("AD03", file), " WHERE 0=1");
}

} // namespace
