// The organisation-sized database, made at a small scale of the same shape: it holds what it says, and the
// program reads it as its own (a tree without garbage rows, scanned archives whose every page shows a picture,
// full texts the search finds, the warnings the store sets).
#include "common/db/CAdoDatabase.h"
#include "common/text/CFuncString.h"
#include "forms/document/FormDocument.h"
#include "forms/hooks/FormServices.h"
#include "forms/store/AttachmentReads.h"
#include "forms/store/RecordReads.h"
#include "org/tree/OrgNodeLoader.h"
#include "org/tree/OrgTreeArranger.h"
#include "platform/gdi/FontMap.h"
#include "tools/bigdb/BigDatabase.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

namespace {

// The pictures of a stored record, as the program reads them when it opens the record.
class StoredPictures : public forms::ArchiveSession {
public:
    explicit StoredPictures(CAdoDatabase& db) : m_db(db) {}
    // The attachment rows are read for the whole document at once, as the archive window reads them.
    bool DefersAttachments() const override { return true; }
    // Gives nothing when the query fails, when no row has this id, or when the value is not
    // binary, as with a null; otherwise the bytes are copied out. The caller cannot tell these
    // three cases apart.
    std::optional<std::string> ReadImageBlob(const std::string& fileId) override {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        if (!m_db.OpenRecordset("select SJ from AD03 where ID='" + fileId + "'", rs) || rs->IsEOF()) {
            return std::nullopt;
        }
        const ado::Variant value = rs->GetCollect(0L);
        if (value.GetKind() != ado::Variant::Kind::Bytes) {
            return std::nullopt;
        }
        return std::string(value.AsBytes().begin(), value.AsBytes().end());
    }

private:
    // Borrowed, not owned: the connection has to outlive the session.
    CAdoDatabase& m_db;
};

// The pages are drawn with Qt and the program's fonts.
void MakeGuiApplication() {
    // One application per process, made by whichever test comes first. Its arguments are static
    // because Qt refers to them for as long as the application lives.
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "test_tools";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
        gdi::FontMap::Install();
    }
}

// Generates the database once for the whole suite and opens a new connection to it for each test.
// The tests share the file, so they must only read it: a changed row would alter the counts
// another test expects.
class BigDatabase : public testing::Test {
protected:
    static void SetUpTestSuite() {
        MakeGuiApplication();
        // The process id keeps apart runs that go on at the same time.
        s_folder = std::filesystem::temp_directory_path() / ("velm-bigdb-" + std::to_string(::getpid()));
        std::filesystem::create_directories(s_folder);
        s_shape = bigdb::Shape::Scaled(0.01);
        std::string error;
        s_made = bigdb::MakeBigDatabase(VELM_STAGED_DATABASE, Path(), s_shape, s_summary, error);
        // A failure added here does not stop the suite, so the result is also kept in s_made and
        // SetUp asserts it before connecting.
        if (!s_made) {
            ADD_FAILURE() << error;
        }
    }
    static void TearDownTestSuite() {
        // With an error code remove_all reports a problem instead of throwing, so a file that
        // cannot be deleted does not break the end of the suite.
        std::error_code ec;
        std::filesystem::remove_all(s_folder, ec);
    }
    static std::string Path() { return (s_folder / "big.db").string(); }

    void SetUp() override {
        ASSERT_TRUE(s_made);
        ASSERT_TRUE(m_db.Connect(kDbJet, Path(), "", "Admin", "")) << m_db.m_strError;
    }
    // The query has to yield a single number, as count(*) does, because its value comes back as
    // text and is converted.
    int Count(const std::string& sql) { return CFuncString::StringToInt(m_db.QueryValue(sql)); }
    // Finds a row by name, so it suits only names that occur once. The name goes into the SQL as
    // it stands, between single quotes.
    std::string IdOf(const std::string& name) {
        return m_db.QueryValue(std::string("select id from ad01 where mc='") + name + "'");
    }

    // Static because SetUpTestSuite fills these before any fixture object exists; the connection
    // below belongs to a single test.
    static inline std::filesystem::path s_folder;
    static inline bigdb::Shape s_shape;
    static inline bigdb::Summary s_summary;
    static inline bool s_made = false;
    CAdoDatabase m_db;
};

// Compares the stored rows with two sources: the totals with the summary the generator returned,
// and the special units with the shape it was asked for. A generator that miscounts its own work
// is caught by the first, one that ignores the request by the second.
TEST_F(BigDatabase, HoldsTheShapeItWasAskedFor) {
    EXPECT_EQ(Count("select count(*) from ad01 where lx=0"), s_summary.units);
    EXPECT_EQ(Count("select count(*) from ad01 where lx=1"), s_summary.persons);
    EXPECT_EQ(Count("select count(*) from ad02"), s_summary.archives);
    EXPECT_EQ(Count("select count(*) from ad03"), s_summary.pages + s_summary.attachments);
    struct Unit {
        const char* name;
        int persons;
    };
    for (const Unit& unit :
         {Unit{bigdb::kBigUnit, s_shape.bigUnitPersons}, Unit{bigdb::kScanUnit, s_shape.scannedPersons},
          Unit{bigdb::kReportUnit, s_shape.reportPersons}}) {
        // Counts the persons directly below the unit; those in units further down have another pid
        // and are left out.
        EXPECT_EQ(Count("select count(*) from ad01 where lx=1 and pid='" + IdOf(unit.name) + "'"), unit.persons)
            << unit.name;
    }
    // Exactly one, because the test of the scanned archives finds this person by name through
    // IdOf.
    EXPECT_EQ(Count(std::string("select count(*) from ad01 where mc='") + bigdb::kLongArchivePerson + "'"), 1);
    EXPECT_GT(Count(std::string("select count(*) from ad02 where nr like '%") + bigdb::kSearchedWord + "%'"), 0);
    // The persons listed for batch deletion exist, and most persons are not among them.
    const int junior = Count("select count(*) from ad01 where lx=1 and zj in ('科员','办事员','')");
    EXPECT_GT(junior, 0);
    EXPECT_LT(junior, s_summary.persons / 2);
}

TEST_F(BigDatabase, EveryRowHangsInTheTreeInItsOrder) {
    // value() throws when loading failed, so a database that cannot be read ends the test here.
    std::vector<std::unique_ptr<OrgNode>> loaded = OrgNodeLoader::Load(m_db, 2024).value();
    ASSERT_EQ(static_cast<int>(loaded.size()), s_summary.units + s_summary.persons);
    std::vector<std::unique_ptr<OrgNode>> tree;
    // Arrange moves the nodes it can place from loaded into tree, so whatever stays in loaded has
    // no place. The total therefore had to be compared before this call.
    OrgTreeArranger::Arrange(loaded, tree, OrgTreeRoots{});
    EXPECT_TRUE(loaded.empty()) << "garbage rows: the program would offer to delete " << loaded.size();
    // Siblings are numbered 1, 2, 3, ... as the ordering dialog leaves them.
    EXPECT_EQ(Count("select count(*) from ad01 a where xh<>(select count(*) from ad01 b where b.pid=a.pid and "
                    "b.xh<=a.xh)"),
              0);
}

TEST_F(BigDatabase, ScannedArchivesOpenWithAPictureOnEveryPage) {
    const std::string longPerson = IdOf(bigdb::kLongArchivePerson);
    struct Case {
        std::string wid;
        int pages;
    };
    // The first case is the archive of one named person. The second is whichever archive of the
    // scan unit the query returns, since it sets no order; this works because the same page count
    // is expected of all of them.
    const std::vector<Case> cases = {
        {m_db.QueryValue("select wid from ad02 where rid='" + longPerson + "'"), s_shape.longArchivePages},
        {m_db.QueryValue("select a.wid from ad02 a, ad01 b where a.rid=b.id and b.pid='" + IdOf(bigdb::kScanUnit) +
                         "'"),
         s_shape.scannedPages}};
    // Declared before services, which keeps its address, and so destroyed after it.
    StoredPictures session(m_db);
    const forms::FormServices services(nullptr, &session);
    for (const Case& c : cases) {
        std::optional<forms::StoredRecord> stored;
        // Two different failures are told apart: false means the reading failed, while true with
        // an empty result means that no record has this wid.
        ASSERT_TRUE(forms::ReadStoredRecord(m_db, c.wid, stored));
        ASSERT_TRUE(stored.has_value()) << c.wid;
        EXPECT_EQ(stored->row.wjm, bigdb::kScanFormName);
        forms::FormDocument::PageList pages;
        std::string error;
        ASSERT_TRUE(forms::FormDocument::Read(services, stored->document, pages, error)) << error;
        ASSERT_EQ(static_cast<int>(pages.size()), c.pages);
        // A page reads its picture when it is first drawn.
        for (const auto& page : pages) {
            ASSERT_TRUE(page->LoadPicture(services.Session())) << page->m_strImageError;
            ASSERT_NE(page->m_image, nullptr);
            // The picture has to be as wide as the sheet when displayed, whatever its own size in
            // pixels.
            EXPECT_EQ(page->m_image->GetDisplayWidth(), forms::CObjPageItem::kSheetWidth);
        }
    }
}

TEST_F(BigDatabase, StoresTheWarningsAndPenaltiesAsTheArchiveWindowDoes) {
    // A disciplinary record is red by the sanction rule; the manual warnings keep their levels and texts.
    EXPECT_EQ(Count("select count(*) from ad02 where tid='TMP00000-0000-0000-0000-0000000SCFQK' and zt=3 and "
                    "yjid=65536 and zdjh like '%|%|%|%|%'"),
              s_shape.penalties);
    EXPECT_EQ(Count("select count(*) from ad02 where zt between 1 and 3 and bjxx<>''"), s_shape.warnings);
}

// Follows the attachments the way the program does: from the person's record ids to the stored
// documents, to their pages, to the cells waiting for files, and from there to the attachment
// rows.
TEST_F(BigDatabase, TheAttachmentPersonsFormsListTheirOwnFileInEveryAttachmentCell) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    ASSERT_TRUE(
        m_db.OpenRecordset(std::string("select wid from ad02 where rid='") + IdOf(bigdb::kAttachmentPerson) + "'", rs));
    // The ids are copied out first, so the reads in the loop below do not run while this recordset
    // is being walked.
    std::vector<std::string> wids;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        wids.push_back(CFuncString::VariantToString(rs->GetCollect(0L)));
    }
    ASSERT_EQ(static_cast<int>(wids.size()), s_shape.attachedForms);
    StoredPictures session(m_db);
    int files = 0;
    for (const std::string& wid : wids) {
        std::optional<forms::StoredRecord> stored;
        ASSERT_TRUE(forms::ReadStoredRecord(m_db, wid, stored));
        ASSERT_TRUE(stored.has_value());
        forms::FormDocument::PageList pages;
        std::string error;
        // The session answers true in DefersAttachments, so reading the document leaves the
        // attachment cells waiting. They are collected next and their rows read with a single
        // call.
        ASSERT_TRUE(forms::FormDocument::Read(forms::FormServices(nullptr, &session), stored->document, pages, error))
            << error;
        const std::vector<std::string> cells = forms::CellsAwaitingAttachments(pages);
        ASSERT_FALSE(cells.empty());
        forms::AttachmentRowsByCell rows;
        ASSERT_TRUE(forms::ReadAttachmentRows(m_db, cells, rows)) << m_db.m_strError;
        // One file each: a cell shared with another archive would list that archive's files too.
        for (const std::string& cell : cells) {
            // Has to hold before the next line takes the first row; a cell without rows stops the
            // test here.
            ASSERT_EQ(rows[cell].size(), 1u) << cell;
            EXPECT_TRUE(rows[cell][0].fileName.ends_with(".docx")) << rows[cell][0].fileName;
        }
        files += static_cast<int>(cells.size());
    }
    // The summary counts the attachments of the whole database, so equality also shows that no
    // other person has any.
    EXPECT_EQ(s_summary.attachments, files);
}

// The other shape at a small scale: units six deep, the big unit's persons named with 18 to 24 characters.
TEST(BigDatabaseCrowded, HasUnitsSixDeepAndLongNamesInTheBigUnit) {
    // Uses a file of its own instead of the fixture's database, because the shape differs.
    const std::filesystem::path target =
        std::filesystem::temp_directory_path() / ("velm-bigdb-crowded-" + std::to_string(::getpid()) + ".db");
    MakeGuiApplication();
    const bigdb::Shape shape = bigdb::Shape::Scaled(0.005, bigdb::Shape::Crowded());
    bigdb::Summary summary;
    std::string error;
    ASSERT_TRUE(bigdb::MakeBigDatabase(VELM_STAGED_DATABASE, target.string(), shape, summary, error)) << error;
    {
        // The inner block ends the connection's life before the file is removed below.
        CAdoDatabase db;
        ASSERT_TRUE(db.Connect(kDbJet, target.string(), "", "Admin", "")) << db.m_strError;
        std::vector<std::unique_ptr<OrgNode>> loaded = OrgNodeLoader::Load(db, 2024).value();
        // Holds plain pointers into loaded, so that vector must keep its nodes for as long as the
        // map is used.
        std::map<std::string, const OrgNode*> byId;
        for (const auto& node : loaded) {
            byId[node->ID] = node.get();
        }
        // Climbs from a node to its parents and counts the node itself, so a unit whose parent id
        // is not in the map gives 1 and its child gives 2. count() is asked before the lookup
        // because operator[] would insert an empty entry for an unknown parent. The walk ends only
        // if the parent links form no circle.
        const auto levels = [&byId](const OrgNode* node) {
            int count = 0;
            for (; node != nullptr; node = byId.count(node->PID) != 0 ? byId[node->PID] : nullptr) {
                ++count;
            }
            return count;
        };
        int deepest = 0;
        int bigUnitPersons = 0;
        const std::string big = db.QueryValue(std::string("select id from ad01 where mc='") + bigdb::kBigUnit + "'");
        for (const auto& node : loaded) {
            // Only units are measured: a person in a unit at level 6 would count as 7.
            if (node->LX == 0) {
                deepest = std::max(deepest, levels(node.get()));
            } else if (node->PID == big) {
                ++bigUnitPersons;
                // Converted because the limits are in characters while std::string counts bytes:
                // 18 Chinese characters take 54 bytes in UTF-8.
                const QString name = QString::fromStdString(node->MC);
                EXPECT_GE(name.size(), 18) << node->MC;
                EXPECT_LE(name.size(), 24) << node->MC;
            }
        }
        EXPECT_EQ(deepest, 6);
        EXPECT_EQ(bigUnitPersons, shape.bigUnitPersons);
        db.Close();
    }
    std::error_code ec;
    std::filesystem::remove(target, ec);
}

// A failed run has to report false with a message and leave nothing behind, neither the target nor
// the file with the .partial ending beside it.
TEST(BigDatabaseFailure, AMissingEmptyDatabaseLeavesNoTarget) {
    const std::filesystem::path target =
        std::filesystem::temp_directory_path() / ("velm-bigdb-none-" + std::to_string(::getpid()) + ".db");
    bigdb::Summary summary;
    std::string error;
    EXPECT_FALSE(bigdb::MakeBigDatabase("/nonexistent/TORVANData.db", target.string(), bigdb::Shape::Scaled(0.01),
                                        summary, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".partial"));
}

} // namespace
