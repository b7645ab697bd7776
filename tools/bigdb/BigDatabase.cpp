/*
 * Fills a copy of an empty database with invented units, persons and archive records, in the
 * amounts a Shape gives. MakeBigDatabase works on a partial file beside the target and renames it
 * only when all went well. Maker does the filling in a fixed order: the tree of units and persons,
 * the form names, the source files on disk, then the records, since each later step takes persons,
 * ids or files that an earlier one left in its members. The records all pass through Maker::Store,
 * which groups them into transactions. The first failure ends the run with a message in error.
 */
#include "tools/bigdb/BigDatabase.h"

#include "archive/newarchive/ArchiveFormats.h"
#include "archive/newarchive/PenaltyRecord.h"
#include "common/db/CAdoDatabase.h"
#include "common/db/DatabaseRunner.h"
#include "common/file/CFuncFile.h"
#include "common/text/CFuncString.h"
#include "common/text/Identifiers.h"
#include "forms/catalogue/BuiltInTemplates.h"
#include "forms/document/FormDocument.h"
#include "forms/hooks/FormServices.h"
#include "forms/io/WorkingFolder.h"
#include "forms/model/CObjLayerCellItem.h"
#include "forms/store/RecordStore.h"
#include "forms/store/RecordReads.h"
#include "forms/store/ScannedRecord.h"
#include "org/context/CArchiveContext.h"
#include "org/persons/PersonStore.h"
#include "tools/bigdb/FakeData.h"
#include "tools/bigdb/SourceFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

namespace bigdb {
namespace {

constexpr const char* kUser = "admin";
// The most statements handed to ExecuteBatch in one call by FlushRows.
constexpr std::size_t kRowsPerBatch = 2000;
// Records stored in one transaction: the store joins the transaction its caller holds open.
constexpr int kRecordsPerTransaction = 25;
// The most files made of each document kind. With more records than this, the same files are used
// again in turn.
constexpr std::size_t kDistinctDocuments = 8;

// None of them is named as a unit the walk adds (办公室, 第一纪检监察室): the program would ask about the twin.
const std::vector<std::string> kBranches = {"综合室",         "组织部",         "宣传部",         "党风政风监督室",
                                            "第四纪检监察室", "第二纪检监察室", "第三纪检监察室", "信访室",
                                            "干部监督室",     "派驻纪检组"};
// The working groups below the sections, level by level, in organisations deeper than four levels.
const std::vector<std::string> kGroups = {"工作专班", "联络小组", "督导组", "协调小组"};
const std::vector<std::string> kDepartments = {"综合科",     "信访科", "案件管理科", "审理科",
                                               "干部监督科", "宣教科", "调研科",     "督查科"};
// StoreText goes through these by the record's index, so the text archives are shared evenly among
// the templates.
const std::vector<std::string> kTextTemplates = {"TMP03000-0000-0000-000W-JWGWTDCCLQKB",
                                                 "TMP13000-0000-0000-0000-0ZXDFLZZRZQK",
                                                 "TMP05000-0000-0000-0000-00000MZCPQKB", templates::kPetitionsId};
const std::vector<std::string> kWarningTexts = {"群众来信反映问题，予以预警", "个人有关事项报告不实，予以预警",
                                                "廉政谈话后仍未整改，予以预警"};
const std::vector<std::string> kSanctions = {"警告", "严重警告", "撤销党内职务", "记过", "记大过", "降级"};

// The program's archive session as the tool needs it: the user who stores, the full text the cells give.
class ToolSession : public forms::ArchiveSession {
public:
    std::string UserName() const override { return kUser; }
    // The text gathers here while the document's bytes are written. Store empties it before each
    // form and then copies it into the record.
    void AppendFullText(const std::string& text) override { m_text += text; }
    // A template read for a new archive: its cells take ids of their own, as the archive window gives them, so
    // that no two archives share a cell (and the attachment rows kept under it).
    bool IsFreshTemplate() const override { return m_freshTemplate; }

    std::string m_text;
    // Raised only while StoreText reads a template.
    bool m_freshTemplate = false;
};

struct Unit {
    std::string id;
    std::string name;
    int children = 0; // the order number of the next child
};

struct Person {
    std::string id;
    std::string name;
};

// Makes the content of one database. It keeps references to the connection, shape, summary and
// progress callback, so all four must outlive it. It is meant for one Run, as the persons, files
// and counters gathered on the way are not reset.
class Maker {
public:
    Maker(CAdoDatabase& db, const Shape& shape, Summary& summary, const Progress& progress)
        : m_db(db), m_shape(shape), m_summary(summary), m_progress(progress) {}
    // The source files are needed until the last record is stored, so they go only here. The error
    // code keeps a path that was listed but never written from throwing in a destructor.
    ~Maker() {
        std::error_code ec;
        for (const std::string& file : m_madeFiles) {
            std::filesystem::remove(file, ec);
        }
    }
    Maker(const Maker&) = delete;
    Maker& operator=(const Maker&) = delete;

    bool Run(std::string& error);

private:
    // Adds the connection's own message when there is one, and returns false so that a caller can
    // end with a single return.
    bool Fail(const std::string& what, std::string& error) {
        error = what + (m_db.m_strError.empty() ? std::string() : ": " + m_db.m_strError);
        return false;
    }
    void Tell(const std::string& what) {
        if (m_progress) {
            // The total is at least 1, so a shape without records cannot divide by zero. With 50
            // of 400 records stored the callback gets 12, as the division drops the fraction.
            const int total = std::max(1, m_recordsPlanned);
            m_progress(what, std::min(100, m_recordsStored * 100 / total));
        }
    }

    Unit& AddUnit(Unit* parent, const std::string& name);
    Person AddPerson(Unit& unit, bool junior, const std::string& name = {});
    bool FlushRows();
    bool MakeTree(std::string& error);
    bool MakeFormNames(std::string& error);
    bool MakeSourceFiles(std::string& error);
    bool Begin(std::string& error);
    // Commits the block's transaction when it holds enough records, or now.
    bool Commit(bool now, std::string& error);
    bool Store(forms::ArchiveRecord& record, forms::FormDocument::PageList& pages, const std::string& file, int level,
               std::string& error);
    forms::ArchiveRecord NewRecord(const Person& person, const std::string& name, int kind, const std::string& tid,
                                   const std::string& date);
    forms::FormDocument::PageList PicturePages(int count, int first);
    bool StoreScanned(const Person& person, int pages, std::string& error);
    bool StorePenalty(const Person& person, std::string& error);
    // attached: a form of the attachment person, with a file in each attachment cell and no warning.
    bool StoreText(const Person& person, std::size_t index, bool attached, std::string& error);
    void AttachFiles(forms::FormDocument::PageList& pages);
    bool StoreDocument(const Person& person, int kind, std::size_t index, std::string& error);

    CAdoDatabase& m_db;
    const Shape& m_shape;
    Summary& m_summary;
    const Progress& m_progress;
    FakeData m_fake;
    ToolSession m_session;
    // Units are held by pointer because MakeTree keeps references to them while the vector grows.
    std::vector<std::unique_ptr<Unit>> m_units;
    // Insert statements waiting for FlushRows, in the order of creation, so a parent's row comes
    // before those of its children.
    std::vector<std::string> m_pendingRows;
    // The persons who receive records later. Those of the big unit are not remembered, since they
    // get none.
    std::vector<Person> m_spread;
    std::vector<Person> m_scanned;
    std::vector<Person> m_report;
    Person m_longPerson;
    Person m_attachmentPerson;
    std::string m_folder;
    std::vector<std::string> m_madeFiles; // in the working folder, removed at the end
    std::vector<std::pair<std::string, forms::PictureBytes>> m_pagePictures; // the distinct pages as kept
    std::vector<std::pair<std::string, std::string>> m_wordFiles;            // path, text
    std::vector<std::string> m_excelFiles;
    std::string m_scanTid, m_wordTid, m_excelTid;
    // Template id to its name, filled on first use so that the name is not asked of the database
    // for each record.
    std::map<std::string, std::string> m_templateNames;
    int m_recordsPlanned = 0;
    int m_recordsStored = 0;
    // Records begun in the open transaction; 0 means that Maker has none open.
    int m_inTransaction = 0;
};

// Queues the unit's row without writing it and returns a reference that stays valid as long as the
// Maker. A null parent makes a root with an empty parent id.
Unit& Maker::AddUnit(Unit* parent, const std::string& name) {
    auto unit = std::make_unique<Unit>();
    unit->id = NewGuidString();
    unit->name = name;
    OrgNode node;
    node.ID = unit->id;
    node.MC = name;
    node.PID = parent != nullptr ? parent->id : std::string();
    node.LX = 0;
    node.ZT = kStateInService;
    // A child takes the next number of its parent. A root is numbered by the units made so far, so
    // the first one gets 1.
    node.XH = parent != nullptr ? ++parent->children : static_cast<int>(m_units.size()) + 1;
    m_pendingRows.push_back(persons::InsertStatement(node));
    ++m_summary.units;
    m_units.push_back(std::move(unit));
    return *m_units.back();
}

// An empty name keeps the invented one. Persons draw their order number from the same counter as
// the units below the same parent: after two sections, the first person of a department gets 3.
Person Maker::AddPerson(Unit& unit, bool junior, const std::string& name) {
    OrgNode node = m_fake.Person(unit.name, junior);
    if (!name.empty()) {
        node.MC = name;
    }
    node.ID = NewGuidString();
    node.PID = unit.id;
    node.XH = ++unit.children;
    m_pendingRows.push_back(persons::InsertStatement(node));
    ++m_summary.persons;
    return {node.ID, node.MC};
}

bool Maker::FlushRows() {
    // With 4500 rows waiting this makes three calls, of 2000, 2000 and 500. On a failure the list
    // is not cleared and the earlier batches may already be in, so the run has to be given up.
    for (std::size_t at = 0; at < m_pendingRows.size(); at += kRowsPerBatch) {
        const auto end = m_pendingRows.begin() + static_cast<long>(std::min(m_pendingRows.size(), at + kRowsPerBatch));
        if (!m_db.ExecuteBatch({m_pendingRows.begin() + static_cast<long>(at), end})) {
            return false;
        }
    }
    m_pendingRows.clear();
    return true;
}

bool Maker::MakeTree(std::string& error) {
    Tell("单位和人员");
    Unit& top = AddUnit(nullptr, kTopUnit);
    // Holds the departments and all units below them, not just the lowest, so that spread persons
    // turn up at each of these levels.
    std::vector<Unit*> leaves;
    Unit* longArchiveUnit = nullptr;
    for (int b = 0; b < m_shape.branches; ++b) {
        // The first ten branches take the plain names. After that the list starts again with a
        // number added, so b = 10 gives 综合室11 and the names stay different.
        Unit& branch = AddUnit(&top, kBranches[static_cast<std::size_t>(b) % kBranches.size()] +
                                         (b < static_cast<int>(kBranches.size()) ? "" : std::to_string(b + 1)));
        for (int d = 0; d < m_shape.departments; ++d) {
            // The first department of the first branch gives up its usual name, because the person
            // with the long archive must be found in a unit of a known name.
            const bool longArchive = b == 0 && d == 0;
            Unit& department =
                AddUnit(&branch, longArchive ? kLongArchiveUnit
                                             : kDepartments[static_cast<std::size_t>(d) % kDepartments.size()]);
            if (longArchive) {
                longArchiveUnit = &department;
            }
            leaves.push_back(&department);
            for (int s = 0; s < m_shape.sections; ++s) {
                Unit* unit = &AddUnit(&department, std::string(s % 2 == 0 ? "一" : "二") + "组");
                leaves.push_back(unit);
                // The top unit, branch, department and section are levels 1 to 4, so groups begin
                // at 5. Each group becomes the parent of the next: depth 6 hangs 联络小组 below 工作专班,
                // and depth 4 or less adds none.
                for (int level = 5; level <= m_shape.depth; ++level) {
                    unit = &AddUnit(unit, kGroups[static_cast<std::size_t>(level - 5) % kGroups.size()]);
                    leaves.push_back(unit);
                }
            }
        }
    }
    // Happens when the shape has no branches or no departments. Besides giving the long archive a
    // home it makes sure that leaves is not empty, which the remainder below relies on.
    if (longArchiveUnit == nullptr) {
        longArchiveUnit = &AddUnit(&top, kLongArchiveUnit);
        leaves.push_back(longArchiveUnit);
    }
    Unit& big = AddUnit(&top, kBigUnit);
    Unit& scan = AddUnit(&top, kScanUnit);
    Unit& report = AddUnit(&top, kReportUnit);
    m_longPerson = AddPerson(*longArchiveUnit, false, kLongArchivePerson);
    m_attachmentPerson = AddPerson(*longArchiveUnit, false, kAttachmentPerson);
    for (int i = 0; i < m_shape.spreadPersons; ++i) {
        // Persons are dealt to the units in turn, so the numbers in any two of them differ by one
        // at most.
        m_spread.push_back(AddPerson(*leaves[static_cast<std::size_t>(i) % leaves.size()], m_fake.Chance(10)));
    }
    for (int i = 0; i < m_shape.bigUnitPersons; ++i) {
        // Drawn before the call because both values come from m_fake, and the language leaves the
        // order of evaluating arguments open. This way the sequence of draws is fixed.
        const bool junior = m_fake.Chance(m_shape.juniorPercent);
        AddPerson(big, junior, m_shape.longNames ? m_fake.LongName() : std::string());
    }
    for (int i = 0; i < m_shape.scannedPersons; ++i) {
        m_scanned.push_back(AddPerson(scan, false));
    }
    for (int i = 0; i < m_shape.reportPersons; ++i) {
        m_report.push_back(AddPerson(report, false));
    }
    // Up to here the tree exists only in memory; all its rows are written now.
    if (!FlushRows()) {
        return Fail("单位和人员没有写入", error);
    }
    return true;
}

// Registers a name for the scanned, Word and Excel forms. The new ids are stored through the
// pointers into the members, and the records made later refer to them.
bool Maker::MakeFormNames(std::string& error) {
    std::vector<std::string> statements;
    for (auto [tid, name, kind] :
         {std::tuple{&m_scanTid, kScanFormName, kArchiveScan}, std::tuple{&m_wordTid, kWordFormName, kArchiveWord},
          std::tuple{&m_excelTid, kExcelFormName, kArchiveExcel}}) {
        *tid = NewGuidString();
        // One above the highest order number of this kind. It is asked before any of the three
        // inserts has run, which works because each form is of another kind.
        const int order = CFuncString::StringToInt(m_db.QueryValue(newarchive::HighestOrderStatement(kind))) + 1;
        statements.push_back(newarchive::InsertFormatStatement(order, *tid, name, kind));
    }
    if (!m_db.ExecuteBatch(statements)) {
        return Fail("表格名称没有写入", error);
    }
    return true;
}

bool Maker::MakeSourceFiles(std::string& error) {
    Tell("扫描页和文档");
    m_folder = forms::WorkingFolder();
    std::error_code ec;
    if (m_folder.empty()) {
        error = "no working folder";
        return false;
    }
    // At least one page is made even if the shape asks for none, as PicturePages takes a remainder
    // by the number of pages and the averages below divide by it.
    for (int i = 0; i < std::max(1, m_shape.distinctPages); ++i) {
        const std::string scanned = m_folder + "scan" + std::to_string(i + 1) + ".jpg";
        // Listed before drawing, so a file left half written by a failure is removed as well.
        m_madeFiles.push_back(scanned);
        if (!DrawScannedPage(scanned, i, m_fake)) {
            error = "cannot draw " + scanned;
            return false;
        }
        // The page as the program keeps it, taken through its own road from the scanner's file.
        forms::CObjPageItem page;
        if (!page.LoadBackgroundImage(scanned, JpegOptions())) {
            error = scanned + ": " + page.m_strImageError;
            return false;
        }
        m_pagePictures.emplace_back(page.m_pendingImageName, page.m_pendingImage);
        m_summary.scannedPageBytes += static_cast<long long>(std::filesystem::file_size(scanned, ec));
        m_summary.storedPageBytes += static_cast<long long>(page.m_pendingImage->size());
    }
    // The two sums become averages per distinct page.
    m_summary.scannedPageBytes /= static_cast<long long>(m_pagePictures.size());
    m_summary.storedPageBytes /= static_cast<long long>(m_pagePictures.size());
    // Between one and eight files: 0 records still give 1, 5 give 5 and 200 give 8. The one is
    // needed even without Word records, because AttachFiles uses these files too.
    for (std::size_t i = 0; i < std::min<std::size_t>(kDistinctDocuments, std::max(m_shape.wordArchives, 1)); ++i) {
        const std::string path = m_folder + "report" + std::to_string(i + 1) + ".docx";
        std::string text = m_fake.Text(m_fake.Name(), 6000, i % 2 == 0);
        m_madeFiles.push_back(path);
        if (!WriteWordDocument(path, text, error)) {
            return false;
        }
        // The text is kept beside the path so that StoreDocument can put it into the record
        // without reading the file again.
        m_wordFiles.emplace_back(path, std::move(text));
    }
    for (std::size_t i = 0; i < std::min<std::size_t>(kDistinctDocuments, std::max(m_shape.excelArchives, 1)); ++i) {
        const std::string path = m_folder + "matters" + std::to_string(i + 1) + ".xlsx";
        m_madeFiles.push_back(path);
        if (!WriteExcelWorkbook(path, m_fake.Name(), m_fake, error)) {
            return false;
        }
        m_excelFiles.push_back(path);
    }
    return true;
}

// Opens a transaction for the first record of a block; the following ones join it. The record is
// counted before it is stored, and a failed start leaves the count at 0.
bool Maker::Begin(std::string& error) {
    if (m_inTransaction == 0 && !m_db.m_pConnection->BeginTrans()) {
        error = "事务没有开始: " + m_db.m_pConnection->GetLastError().GetDescription();
        return false;
    }
    ++m_inTransaction;
    return true;
}

bool Maker::Commit(bool now, std::string& error) {
    // With 60 records the transactions end after the 25th and the 50th, and the last 10 wait for
    // the call with now set. Calling it with nothing open is harmless.
    if (m_inTransaction == 0 || (!now && m_inTransaction < kRecordsPerTransaction)) {
        return true;
    }
    // Reset before the attempt, so the counter says nothing about a commit that failed.
    // MakeBigDatabase asks the connection itself whether a rollback is due.
    m_inTransaction = 0;
    if (!m_db.m_pConnection->CommitTrans()) {
        error = "事务没有提交: " + m_db.m_pConnection->GetLastError().GetDescription();
        return false;
    }
    Tell("档案");
    return true;
}

// Fills the fields that all kinds of record share and gives the record a new id. The callers add
// what is special to their kind.
forms::ArchiveRecord Maker::NewRecord(const Person& person, const std::string& name, int kind, const std::string& tid,
                                      const std::string& date) {
    forms::ArchiveRecord record;
    record.rid = person.id;
    record.wjm = name;
    record.lrr = kUser;
    record.qsrq = date;
    record.zzrq = date;
    record.lx = std::to_string(kind);
    record.wid = NewGuidString();
    record.tid = tid;
    // The date must begin with a year of four digits, as its first four characters are taken over
    // here.
    record.nf = date.substr(0, 4);
    return record;
}

// Stores the record as the archive window does, in the block's transaction: a form or scanned record with
// the document of its pages and their pictures, a document record with its file.
bool Maker::Store(forms::ArchiveRecord& record, forms::FormDocument::PageList& pages, const std::string& file,
                  int level, std::string& error) {
    if (!Begin(error)) {
        return false;
    }
    // A record has either bytes or a file. An empty file name means that the bytes are written
    // from the pages; otherwise they stay null and pages adds no document.
    forms::RecordDocument document{nullptr, file};
    if (file.empty()) {
        // The session gathers text over all calls, so without this a record would also carry the
        // text of those before it.
        m_session.m_text.clear();
        std::string problem;
        document.bytes = forms::WriteDocumentBytes(forms::FormServices(nullptr, &m_session), pages, problem);
        if (!document.bytes) {
            error = record.wjm + ": " + problem;
            return false;
        }
        record.nr = m_session.m_text;
    }
    // The same warning rules go with every record; whether one warns is told by level, which is 0
    // for all but some text archives.
    const forms::WarningRules rules{forms::kWarnPetitions | forms::kWarnAccountability | forms::kWarnSanction, 2};
    bool repaint = false;
    const forms::StoreOutcome outcome =
        forms::StoreFormRecord(DirectDatabaseRunner(), {}, m_db, record, document, pages, rules, level, repaint);
    // Returns with the transaction still open. The whole run ends then, and MakeBigDatabase rolls
    // back.
    if (!outcome.Stored()) {
        error = record.wjm + ": " + outcome.error;
        return false;
    }
    ++m_summary.archives;
    // Counts towards the percentage and also sets the first picture of the next scanned record.
    ++m_recordsStored;
    return Commit(false, error);
}

// Picture pages as a scanned archive holds them: what LoadBackgroundImage leaves in a page (its kind and
// the picture still to be stored), the picture taken from the distinct pages in turn.
forms::FormDocument::PageList Maker::PicturePages(int count, int first) {
    forms::FormDocument::PageList pages;
    for (int i = 0; i < count; ++i) {
        auto page = std::make_unique<forms::CObjPageItem>();
        page->m_pageKind = forms::CObjPageItem::kPicturePage;
        // Wraps round the distinct pages: with four of them, first = 7 and count = 3 take pictures
        // 3, 0 and 1. Neighbouring pages thus differ as soon as there are two.
        const auto& [name, picture] = m_pagePictures[static_cast<std::size_t>(first + i) % m_pagePictures.size()];
        page->m_pendingImageName = name;
        page->m_pendingImage = picture;
        pages.push_back(std::move(page));
    }
    m_summary.pages += count;
    return pages;
}

bool Maker::StoreScanned(const Person& person, int count, std::string& error) {
    forms::ArchiveRecord record = NewRecord(person, kScanFormName, kArchiveScan, m_scanTid, m_fake.Date(2010, 2024));
    if (m_fake.Chance(20)) {
        record.bz = "原件存档案室";
    }
    // Starting from the number of records stored so far lets archives begin with different
    // pictures.
    forms::FormDocument::PageList pages = PicturePages(count, m_recordsStored);
    return Store(record, pages, {}, 0, error);
}

bool Maker::StorePenalty(const Person& person, std::string& error) {
    // Drawn once, because the record, its text and the year in the document number must agree: a
    // date in 2015 and the number 37 give 江纪发〔2015〕37号.
    const std::string date = m_fake.Date(2010, 2024);
    forms::ArchiveRecord record =
        NewRecord(person, newarchive::kPenaltyFormName, kArchiveScan, newarchive::kPenaltyTemplateId, date);
    record.zdjh = newarchive::BuildRecordText(
        {date, m_fake.Pick(kSanctions), m_fake.Sentence(), "江北市纪律检查委员会",
         "江纪发〔" + date.substr(0, 4) + "〕" + std::to_string(m_fake.Number(1, 99)) + "号"});
    forms::FormDocument::PageList pages = PicturePages(1, m_recordsStored);
    return Store(record, pages, {}, 0, error);
}

bool Maker::StoreText(const Person& person, std::size_t index, bool attached, std::string& error) {
    // The choice yields a temporary string, which the const reference keeps alive until the
    // function ends.
    const std::string& tid =
        attached ? std::string(templates::kPetitionsId) : kTextTemplates[index % kTextTemplates.size()];
    std::optional<forms::TemplateRow> row;
    // A query that works but finds no such template is a failure too, since row is used without a
    // check further on.
    if (!forms::ReadTemplateRow(m_db, tid, row) || !row) {
        return Fail("模板 " + tid + " 读取失败", error);
    }
    forms::FormDocument::PageList pages;
    std::string problem;
    m_session.m_freshTemplate = true;
    const bool read =
        forms::FormDocument::Read(forms::FormServices(nullptr, &m_session), row->document, pages, problem);
    // Lowered before the result is looked at, so a failed read does not leave the flag up for
    // later records.
    m_session.m_freshTemplate = false;
    if (!read) {
        error = "模板 " + tid + ": " + problem;
        return false;
    }
    // The long text goes into the form's largest field, as a clerk types or pastes a report.
    forms::CObjLayerCellItem* largest = nullptr;
    // Size is counted in grid cells: 3 rows by 4 columns make 12 and beat 2 by 5. The comparison
    // is strict, so the first of two equal fields wins.
    auto area = [](const forms::CObjLayerCellItem& cell) { return cell.m_rowSpan * cell.m_columnSpan; };
    for (auto& page : pages) {
        page->m_rootLayer.ForEachCell([&](forms::CObjLayerCellItem& cell) {
            if (cell.m_kind == forms::CObjLayerCellItem::kMultiLineText &&
                (largest == nullptr || area(cell) > area(*largest))) {
                largest = &cell;
            }
        });
    }
    if (largest == nullptr) {
        error = "模板 " + tid + " 没有输入栏";
        return false;
    }
    largest->m_text = m_fake.Text(person.name, static_cast<std::size_t>(m_shape.textBytes), index % 4 == 0);
    // A reference into the map, so the name found below is kept for the next record of this
    // template.
    std::string& name = m_templateNames[tid];
    if (name.empty()) {
        name = m_db.QueryValue("select tmc from at01 where tid='" + tid + "'");
    }
    if (attached) {
        AttachFiles(pages);
    }
    forms::ArchiveRecord record = NewRecord(person, name, kArchiveForm, row->tid, m_fake.Date(2010, 2024));
    record.tcrc = row->tcrc;
    int level = 0;
    // The first records up to the shape's number of warnings get one, never the attached forms.
    // Levels run 1, 2, 3 and start again, so index 4 has level 2 and the second warning text.
    if (!attached && index < static_cast<std::size_t>(m_shape.warnings)) {
        level = 1 + static_cast<int>(index % 3);
        record.bjxx = kWarningTexts[index % kWarningTexts.size()];
    }
    return Store(record, pages, {}, level, error);
}

// A file in each attachment cell of the form, as a clerk uploads one; the store writes them with the record.
void Maker::AttachFiles(forms::FormDocument::PageList& pages) {
    for (auto& page : pages) {
        page->m_rootLayer.ForEachCell([this](forms::CObjLayerCellItem& cell) {
            // Other kinds of cell are left as the template has them.
            if (cell.m_kind != forms::CObjLayerCellItem::kAttachmentList &&
                cell.m_kind != forms::CObjLayerCellItem::kSingleFile) {
                return;
            }
            // The running total picks the file, so cells following one another get different files
            // while there are several.
            const std::string& path =
                m_wordFiles[static_cast<std::size_t>(m_summary.attachments) % m_wordFiles.size()].first;
            // The list begins with a header row, which has to stand before the first file.
            if (cell.m_attachments.empty()) {
                cell.m_attachments.push_back(forms::AttachmentRow::Header());
            }
            forms::AttachmentRow row;
            row.fileName = CFuncFile::GetFileTitleFromPath(path, true);
            row.creator = kUser;
            row.size = CFuncFile::FormatFileSize(static_cast<std::int64_t>(CFuncFile::GetFileSizeByPath(path)));
            row.date = m_fake.Date(2010, 2024);
            // Only the path is set here. The file must still exist when the record is stored,
            // which holds because it is removed with the Maker.
            row.pendingFile = path;
            cell.m_attachments.push_back(std::move(row));
            ++m_summary.attachments;
        });
    }
}

bool Maker::StoreDocument(const Person& person, int kind, std::size_t index, std::string& error) {
    const bool word = kind == kArchiveWord;
    forms::ArchiveRecord record = NewRecord(person, word ? kWordFormName : kExcelFormName, kind,
                                            word ? m_wordTid : m_excelTid, m_fake.Date(2010, 2024));
    // A document record keeps the document as it is, with the text the office program gives of it.
    std::string path;
    if (word) {
        // The index runs on over Word and Excel records alike and is brought into range here: with
        // eight files, index 9 takes the second.
        const auto& [file, text] = m_wordFiles[index % m_wordFiles.size()];
        path = file;
        record.nr = text;
    } else {
        path = m_excelFiles[index % m_excelFiles.size()];
    }
    // An empty page list together with a path makes Store keep the file instead of writing a
    // document from pages.
    forms::FormDocument::PageList none;
    return Store(record, none, path, 0, error);
}

bool Maker::Run(std::string& error) {
    // The total for the percentage; the 1 is the long archive. A new kind of record must be added
    // here too, or the progress reaches 100 early.
    m_recordsPlanned = m_shape.scannedPersons + 1 + m_shape.penalties + m_shape.textArchives + m_shape.attachedForms +
                       m_shape.wordArchives + m_shape.excelArchives;
    // The order matters: records need the persons' ids, the form ids and the files, and a failing
    // step keeps the later ones from starting.
    if (!MakeTree(error) || !MakeFormNames(error) || !MakeSourceFiles(error)) {
        return false;
    }
    Tell("扫描档案");
    for (const Person& person : m_scanned) {
        if (!StoreScanned(person, m_shape.scannedPages, error)) {
            return false;
        }
    }
    if (!StoreScanned(m_longPerson, m_shape.longArchivePages, error)) {
        return false;
    }
    std::vector<Person> writers = m_spread;
    writers.insert(writers.end(), m_report.begin(), m_report.end());
    // A shape may have neither spread nor report persons; the long archive's person then stands
    // in, so that the remainders below have something to divide by.
    if (writers.empty()) {
        writers.push_back(m_longPerson);
    }
    Tell("处分情况");
    for (int i = 0; i < m_shape.penalties; ++i) {
        // Steps of 7 scatter the penalties: the first three go to writers 0, 7 and 14 if there are
        // that many.
        if (!StorePenalty(writers[static_cast<std::size_t>(i * 7) % writers.size()], error)) {
            return false;
        }
    }
    Tell("电子档案");
    // The report persons first: each of them keeps archives that the report data carries.
    std::vector<Person> textWriters = m_report;
    textWriters.insert(textWriters.end(), m_spread.begin(), m_spread.end());
    if (textWriters.empty()) {
        textWriters.push_back(m_longPerson);
    }
    for (int i = 0; i < m_shape.textArchives; ++i) {
        if (!StoreText(textWriters[static_cast<std::size_t>(i) % textWriters.size()], static_cast<std::size_t>(i),
                       false, error)) {
            return false;
        }
    }
    for (int i = 0; i < m_shape.attachedForms; ++i) {
        if (!StoreText(m_attachmentPerson, static_cast<std::size_t>(i), true, error)) {
            return false;
        }
    }
    Tell("Word和Excel档案");
    for (int i = 0; i < m_shape.wordArchives + m_shape.excelArchives; ++i) {
        const int kind = i < m_shape.wordArchives ? kArchiveWord : kArchiveExcel;
        if (!StoreDocument(writers[static_cast<std::size_t>(i * 3) % writers.size()], kind, static_cast<std::size_t>(i),
                           error)) {
            return false;
        }
    }
    // Commits the last block, which is usually not full. Without this its records would still be
    // uncommitted when the connection closes.
    if (!Commit(true, error)) {
        return false;
    }
    Tell("完成");
    return true;
}

// Rounds to the nearest whole number but not below least: 4 at a factor of 0.1 is 0.4, rounds to 0
// and comes back as 1.
int Scale(int count, double factor, int least = 1) {
    return std::max(least, static_cast<int>(std::lround(count * factor)));
}

} // namespace

// Starts from the default shape and changes only what is set here. Depth 6 gives two levels of
// working groups, and 500 of the 8000 text archives carry a warning.
Shape Shape::Crowded() {
    Shape shape;
    shape.depth = 6;
    shape.spreadPersons = 920;
    shape.bigUnitPersons = 40000;
    shape.longNames = true;
    shape.scannedPersons = 3000;
    shape.scannedPages = 10;
    shape.longArchivePages = 400;
    shape.textArchives = 8000;
    shape.warnings = 500;
    shape.juniorPercent = 12;
    return shape;
}

Shape Shape::Scaled(double factor) {
    return Scaled(factor, Shape{});
}

Shape Shape::Scaled(double factor, const Shape& shape) {
    // The copy carries over what is not scaled, such as depth, longNames and juniorPercent.
    Shape scaled = shape;
    // Branches and departments multiply, so each grows by the square root: a factor of 4 doubles
    // both and gives four times as many departments.
    scaled.branches = Scale(shape.branches, std::sqrt(factor));
    scaled.departments = Scale(shape.departments, std::sqrt(factor));
    scaled.sections = Scale(shape.sections, factor, shape.depth > 4 ? 1 : 0); // the working groups hang below them
    scaled.spreadPersons = Scale(shape.spreadPersons, factor);
    scaled.bigUnitPersons = Scale(shape.bigUnitPersons, factor);
    scaled.scannedPersons = Scale(shape.scannedPersons, factor);
    // Small factors stop at two pages, so a scanned archive still has more than one.
    scaled.scannedPages = Scale(shape.scannedPages, factor, 2);
    scaled.longArchivePages = Scale(shape.longArchivePages, factor, 3);
    scaled.reportPersons = Scale(shape.reportPersons, factor);
    scaled.textArchives = Scale(shape.textArchives, factor);
    scaled.textBytes = Scale(shape.textBytes, factor, 200);
    scaled.wordArchives = Scale(shape.wordArchives, factor);
    scaled.excelArchives = Scale(shape.excelArchives, factor);
    scaled.penalties = Scale(shape.penalties, factor);
    scaled.warnings = Scale(shape.warnings, factor);
    scaled.attachedForms = shape.attachedForms; // a few at every scale
    scaled.distinctPages = Scale(shape.distinctPages, factor, 2);
    return scaled;
}

// Returns true only when the finished file stands at target. The summary is cleared first, and
// after a failure it may hold the counts reached so far.
bool MakeBigDatabase(const std::string& emptyDatabase, const std::string& target, const Shape& shape, Summary& summary,
                     std::string& error, const Progress& progress) {
    summary = {};
    const std::string partial = target + ".partial";
    std::error_code ec;
    // A partial file left by a broken run would make copy_file fail, as it does not overwrite by
    // default.
    std::filesystem::remove(partial, ec);
    if (!std::filesystem::copy_file(emptyDatabase, partial, ec)) {
        error = "cannot copy " + emptyDatabase + ": " + ec.message();
        return false;
    }
    bool made = false;
    {
        // The connection lives in a block of its own so that it is closed and destroyed before the
        // file is renamed or removed, which Windows may refuse for an open file.
        CAdoDatabase db;
        if (!db.Connect(kDbJet, partial, "", "Admin", "")) {
            error = "cannot open " + partial + ": " + db.m_strError;
        } else {
            Maker maker(db, shape, summary, progress);
            made = maker.Run(error);
            // Steps before the first record fail without a transaction, so the connection is asked
            // first.
            if (!made && db.m_pConnection->InTransaction()) {
                // The error above is the one told, and the partial file is not kept either way.
                (void)db.m_pConnection->RollbackTrans();
            }
            db.Close();
        }
    }
    if (made) {
        // Replaces a file already at target. Until this point that file is untouched, so a failed
        // run costs nothing there.
        std::filesystem::rename(partial, target, ec);
        if (ec) {
            error = "cannot place " + target + ": " + ec.message();
            made = false;
        }
    }
    if (!made) {
        // Also reached when only the rename failed. A problem in removing does not replace the
        // message in error.
        std::filesystem::remove(partial, ec);
    }
    return made;
}

} // namespace bigdb
