#include "FormViewTestSupport.h"

#include "common/text/CFuncString.h"
#include "forms/catalogue/BuiltInTemplates.h"
#include "forms/io/WorkingFolder.h"
#include "forms/store/StatisticsRead.h"
#include "forms/store/WarningLinkage.h"
#include "tests/app/StallCheck.h"
#include "tests/app/work/LongWorkRoadSupport.h"

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>

namespace {

using namespace formviewtest;

// Adds record and picture helpers to the common view fixture. Helpers that return nothing use
// ASSERT, which leaves only the helper itself: after a failed step the calling test runs on, and
// its own checks fail next.
class FormViewRecords : public FormViewTest {
protected:
    // The stream is a temporary, so it is flushed and closed at the end of its statement and the
    // file is complete before the path is handed out. Binary mode keeps the bytes exactly as
    // given, which the comparisons with stored blobs need.
    std::string WriteFile(const std::string& name, const std::string& bytes) {
        const std::string path = m_dir.File(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Puts a record straight into ad02 without going through the view, so the opening tests don't
    // depend on the saving code. The zt of 3 written here is what the view later reports as its
    // warning level. The columns nf and nr are left unset, and tests that need a year set it
    // themselves.
    void StoreOfficeRecord(const std::string& wid, int kind, const std::string& bytes) {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        // The condition 1=0 matches no row: the recordset opens empty but knows the table's
        // columns, which is enough for AddNew.
        ASSERT_TRUE(m_app.m_adoDatabase.OpenRecordset("select * from ad02 where 1=0", rs));
        ASSERT_TRUE(rs->AddNew());
        ASSERT_TRUE(rs->GetField("sj").AppendChunk(ado::Variant(ado::Bytes(bytes.begin(), bytes.end()))));
        for (const auto& [column, value] : std::vector<std::pair<const char*, std::string>>{
                 {"rid", "P1"}, {"wjm", "表"}, {"wid", wid}, {"lx", std::to_string(kind)}, {"zt", "3"}}) {
            ASSERT_TRUE(rs->PutCollect(column, ado::Variant(value)));
        }
        ASSERT_TRUE(rs->Update());
        rs->Close();
    }
    // The pictures of a new scanned archive of the person, queued for its pages in m_pages.
    void QueuePictures(const std::vector<std::string>& names) {
        // The queue must start empty because the unreadable-page test calls this once per case,
        // and leftover paths would shift the page number named in the error.
        m_pages.clear();
        for (const std::string& name : names) {
            QImage picture(200, 280, QImage::Format_RGB32);
            picture.fill(Qt::gray);
            ASSERT_TRUE(picture.save(QString::fromStdString(m_dir.File(name))));
            m_pages.push_back(m_dir.File(name));
        }
        // No wid is set here. The tests read it from the context after the store or the opening
        // has run, and use it to find the rows.
        m_app.m_curArchive.Clear();
        m_app.m_curArchive.m_nKind = kArchiveScan;
        m_app.m_curArchive.m_strRID = "P1";
        m_app.m_curArchive.m_strWJM = "扫描件";
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value.
    std::string StoredBytes(const std::string& wid) {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        EXPECT_TRUE(m_app.m_adoDatabase.OpenRecordset("select sj from ad02 where wid='" + wid + "'", rs));
        const ado::Bytes& b = rs->GetCollect("sj").AsBytes();
        return std::string(b.begin(), b.end());
    }

    // Paths in page order: the path at index 1 is the one an error message calls page 2.
    std::vector<std::string> m_pages;
};

TEST_F(FormViewRecords, OfficeRecordsOpenInTheViewerAndAreStoredAsShown) {
    m_owner.viewer = true;
    m_owner.text = "工作表内容";
    StoreOfficeRecord("XLS", kArchiveExcel, "excel bytes");
    m_app.m_curArchive.Clear();
    m_app.m_curArchive.m_nKind = kArchiveExcel;
    m_app.m_curArchive.m_strWID = "XLS";
    // Set before the opening, and the opened document is then expected to be read-only in the log
    // below, as the true after its path.
    m_app.m_bEditable = 0;
    ASSERT_TRUE(m_view->OpenArchive(false));
    const std::string shown = m_view->DocumentFile();
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // the path begins with the working folder; otherwise the result is npos.
    EXPECT_EQ(shown.rfind(forms::WorkingFolder(), 0), 0u);
    EXPECT_EQ(shown.substr(shown.size() - 4), ".xls");
    // The whole log is compared, so the order counts and an extra call fails the test too: the
    // control is created first, then the warning mark is refreshed, and the file is opened last.
    EXPECT_EQ(m_owner.calls,
              (std::vector<std::string>{"CreateViewerControl 2", "RefreshWarningMark", "Open " + shown + " true"}));
    EXPECT_EQ(m_view->WarningLevel(), 3);
    EXPECT_FALSE(m_view->HasPages());

    // Viewing only, the shown file is stored as it is with the sheet texts, as often as asked.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(m_view->OnSaveArchive()) << m_view->LastError();
        EXPECT_EQ(StoredBytes("XLS"), "excel bytes");
        EXPECT_EQ(Value("select nr from ad02 where wid='XLS'"), "工作表内容");
        EXPECT_TRUE(std::filesystem::exists(shown));
    }

    // A PDF record keeps an empty full text.
    StoreOfficeRecord("PDF", kArchivePdf, "%PDF-1.4");
    // Emptied so that the last call checked below can only come from this second opening. The
    // context is not cleared, only its kind and wid are replaced.
    m_owner.calls.clear();
    m_app.m_curArchive.m_nKind = kArchivePdf;
    m_app.m_curArchive.m_strWID = "PDF";
    ASSERT_TRUE(m_view->OpenArchive(false));
    EXPECT_EQ(m_owner.calls.back(), "OpenFile " + m_view->DocumentFile());
    ASSERT_TRUE(m_view->OnSaveArchive());
    // The owner still offers the sheet text set at the start, so an empty nr shows that it was not
    // taken for a PDF.
    EXPECT_EQ(Value("select nr from ad02 where wid='PDF'"), "");
    EXPECT_EQ(StoredBytes("PDF"), "%PDF-1.4");
}

TEST_F(FormViewRecords, AScannedArchiveIsStoredWithItsPagePictures) {
    QueuePictures({"a.png", "b.png"});
    // A second view without a parent stores the archive without opening it first. It needs
    // OnInitialUpdate before the store, as the tests do it wherever they build such a view.
    CReportView offscreen(m_app, nullptr);
    offscreen.OnInitialUpdate();
    ASSERT_TRUE(offscreen.StoreScannedArchive(m_pages)) << offscreen.LastError();
    const std::string wid = m_app.m_curArchive.m_strWID;
    EXPECT_EQ(Row("select rid,wjm,lx from ad02 where wid='" + wid + "'"),
              (std::vector<std::string>{"P1", "扫描件", "1"}));
    // The pictures went in with the record (their rows are read below).
    EXPECT_FALSE(offscreen.HasPages());

    forms::FormDocument::PageList pages;
    std::string error;
    // The stored blob must itself read as a form document: it carries the pages, and these refer
    // to their pictures by id instead of holding them.
    ASSERT_TRUE(forms::FormDocument::Read({}, StoredBytes(wid), pages, error)) << error;
    ASSERT_EQ(pages.size(), 2u);
    for (const auto& page : pages) {
        EXPECT_EQ(page->m_pageKind, CObjPageItem::kPicturePage);
        // A page finds its picture by four values together: the picture's id, the record's wid,
        // the person's rid and the page's second id as pid. One match for each of the two pages
        // and a total of 2 rows below mean that no picture row is left without a page.
        EXPECT_EQ(Value("select count(*) from ad03 where id='" + page->m_imageId + "' and wid='" + wid +
                        "' and rid='P1' and pid='" + page->m_secondId + "'"),
                  "1");
    }
    EXPECT_EQ(Value("select count(*) from ad03"), "2");
}

// Runs both kinds of unreadable picture through both ways of storing. The database is not reset
// between the cases, so the zero counts at the end of each round also show that the earlier rounds
// left nothing behind.
TEST_F(FormViewRecords, APageThatCannotBeReadRefusesTheScannedArchiveAndNamesIt) {
    struct Case {
        const char* name;
        bool damaged; // else missing
        bool direct;  // the direct save, else opening the new archive
    };
    for (const Case& c : {Case{"damaged, opened", true, false}, Case{"missing, opened", false, false},
                          Case{"damaged, saved directly", true, true}, Case{"missing, saved directly", false, true}}) {
        SCOPED_TRACE(c.name);
        QueuePictures({"a.png"});
        // The damaged file exists but holds plain text under a picture's name; for the missing one
        // only a path is made and nothing is written.
        const std::string bad = c.damaged ? WriteFile("broken.png", "no picture") : m_dir.File("gone.png");
        // The bad path goes between two readable ones, giving a.png, bad, a.png. The bad one has
        // index 1, hence page 2 in the message, and the good page before it must not survive the
        // refusal.
        m_pages.push_back(bad);
        m_pages.push_back(m_dir.File("a.png"));
        const std::string cause = "第2页图象读取失败：" + bad;
        if (c.direct) {
            CReportView offscreen(m_app, nullptr);
            offscreen.OnInitialUpdate();
            EXPECT_FALSE(offscreen.StoreScannedArchive(m_pages));
            EXPECT_EQ(offscreen.LastError(), cause);
        } else {
            EXPECT_FALSE(m_view->OpenArchive(true, m_pages));
            EXPECT_EQ(m_messages.Last().text, cause);
            // Page 1 could be read, yet it must not stay in the view once page 2 has failed.
            EXPECT_EQ(m_view->PageCount(), 0);
        }
        EXPECT_EQ(Value("select count(*) from ad02"), "0");
        EXPECT_EQ(Value("select count(*) from ad03"), "0");
    }
}

TEST_F(FormViewRecords, AStoredRecordKeepsItsYearAndANewOneTakesThisYear) {
    m_owner.viewer = true;
    const std::string thisYear = CFuncString::GetCurrentTimeString(false).substr(0, 4);
    StoreOfficeRecord("OLD", kArchivePdf, "%PDF-1.4");
    // The helper leaves nf unset, so a past year is written by hand; with the current year,
    // keeping and restamping could not be told apart.
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("update ad02 set nf='2023' where wid='OLD'"));
    // A reference to the live context, not a copy: after the second opening, c.m_strWID is the new
    // record's wid.
    CArchiveContext& c = m_app.m_curArchive;
    c.Clear();
    c.m_nKind = kArchivePdf;
    c.m_strWID = "OLD";
    ASSERT_TRUE(m_view->OpenArchive(false)) << m_view->LastError();
    for (int save = 0; save < 2; ++save) {
        ASSERT_TRUE(m_view->OnSaveArchive()) << m_view->LastError();
        EXPECT_EQ(Value("select nf from ad02 where wid='OLD'"), "2023") << save;
    }
    // A new record opened after it (the context not cleared) is of this year, and stays so.
    ASSERT_TRUE(m_view->OpenArchive(true, {}, WriteFile("new.pdf", "%PDF-1.4"))) << m_view->LastError();
    const std::string wid = c.m_strWID;
    // If the wid had stayed the same, the loop below would be looking at the old record, so the
    // test ends here in that case.
    ASSERT_NE(wid, "OLD");
    for (int save = 0; save < 2; ++save) {
        ASSERT_TRUE(m_view->OnSaveArchive()) << m_view->LastError();
        EXPECT_EQ(Value("select nf from ad02 where wid='" + wid + "'"), thisYear) << save;
    }
    EXPECT_EQ(Value("select nf from ad02 where wid='OLD'"), "2023");
}

// Counts how often the owner is asked for the document's text. The expected count goes 1, 1 for
// two saves, stays 1 after reopening, and becomes 2 only when the file's bytes have changed.
TEST_F(FormViewRecords, AnUnchangedDocumentKeepsTheTextTakenFromIt) {
    m_owner.viewer = true;
    m_owner.text = "会议记录";
    m_app.m_bEditable = 0;
    StoreOfficeRecord("DOC", kArchiveWord, "word bytes");
    CArchiveContext& c = m_app.m_curArchive;
    // Clears the context before filling it, so nothing remembered there from the earlier opening
    // can explain the skipped text read.
    auto open = [&] {
        c.Clear();
        c.m_nKind = kArchiveWord;
        c.m_strWID = "DOC";
        ASSERT_TRUE(m_view->OpenArchive(false)) << m_view->LastError();
    };
    open();
    // Stored without its text: the first save takes it, the next ones keep it.
    for (int save = 0; save < 2; ++save) {
        ASSERT_TRUE(m_view->OnSaveArchive()) << m_view->LastError();
        EXPECT_EQ(m_owner.textReads, 1) << save;
    }
    // Opened again, the stored text is that of the stored document.
    open();
    ASSERT_TRUE(m_view->OnSaveArchive()) << m_view->LastError();
    EXPECT_EQ(m_owner.textReads, 1);
    EXPECT_EQ(Value("select nr from ad02 where wid='DOC'"), "会议记录");
    // A changed document is read again.
    std::ofstream(m_view->DocumentFile(), std::ios::binary | std::ios::trunc) << "word bytes, changed";
    // The owner's text changes together with the file, so the nr read below shows which of the two
    // readings was stored.
    m_owner.text = "会议记录（改）";
    ASSERT_TRUE(m_view->OnSaveArchive()) << m_view->LastError();
    EXPECT_EQ(m_owner.textReads, 2);
    EXPECT_EQ(Value("select nr from ad02 where wid='DOC'"), "会议记录（改）");
}

// The office program fails or runs past its time: the document is stored, and the clerk is told that the
// full-text search cannot find it yet and why; the next save takes the text.
TEST_F(FormViewRecords, ADocumentWhoseTextCannotBeTakenIsStoredAndTheClerkToldWhy) {
    m_owner.viewer = true;
    m_app.m_bEditable = 0;
    StoreOfficeRecord("DOC", kArchiveWord, "word bytes");
    CArchiveContext& c = m_app.m_curArchive;
    c.Clear();
    c.m_nKind = kArchiveWord;
    c.m_strWID = "DOC";
    ASSERT_TRUE(m_view->OpenArchive(false)) << m_view->LastError();
    // The name is set after the opening; both messages below quote it.
    c.m_strWJM = "01.年度述职述廉报告";
    m_owner.text = "述职报告正文";
    // The owner has a text and an error at the same time. The empty nr below therefore shows that
    // a reading with an error is discarded, even if some text came with it.
    m_owner.textError = "文档转换超时";
    ASSERT_TRUE(m_view->OnSaveArchive()) << m_view->LastError();
    EXPECT_EQ(m_messages.Last().text,
              "'01.年度述职述廉报告' 档案已保存，但未能提取文档文字（文档转换超时）：全文检索找不到它，"
              "再次保存可重试");
    EXPECT_EQ(m_messages.Last().Icon(), ui::MB_ICONWARNING);
    EXPECT_EQ(Value("select nr from ad02 where wid='DOC'"), "");
    EXPECT_EQ(StoredBytes("DOC"), "word bytes");

    m_owner.textError.clear();
    // The document is the same as at the first save, but its text was never taken, so it must be
    // read again. The count of 2 at the end is one failed and one successful reading.
    ASSERT_TRUE(m_view->OnSaveArchive()) << m_view->LastError();
    EXPECT_EQ(m_messages.Last().text, "'01.年度述职述廉报告' 档案保存成功！");
    EXPECT_EQ(Value("select nr from ad02 where wid='DOC'"), "述职报告正文");
    EXPECT_EQ(m_owner.textReads, 2);
}

TEST_F(FormViewRecords, ARefusedPictureStoresNothingAndThePicturesWaitForTheNextSave) {
    QueuePictures({"a.png", "b.png"});
    ASSERT_TRUE(m_view->OpenArchive(true, m_pages)) << m_view->LastError();
    ASSERT_EQ(m_view->PageCount(), 2);
    // Read before the first save and used after the last one: the record must be stored under the
    // wid it had when it was opened, despite the refusal between.
    const std::string wid = m_app.m_curArchive.m_strWID;
    // The trigger aborts the insert of a picture row, and its text comes back as the cause in the
    // clerk's message. The ad02 count of 0 below shows that the record does not stay without its
    // pictures.
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("create trigger refuse_ad03 before insert on ad03 "
                                            "begin select raise(abort, '图象存不下'); end"));
    EXPECT_FALSE(m_view->OnSaveArchive());
    EXPECT_EQ(m_messages.Last().text, "'扫描件' 档案保存失败！\r\n错误原因：图象存不下");
    EXPECT_EQ(Value("select count(*) from ad02"), "0");
    // The pending mark is what makes the next save store the picture. If a refused save cleared
    // it, the retry would write a record whose pages point to rows that don't exist.
    EXPECT_TRUE(m_view->Pages()[0]->m_pendingImage);

    ASSERT_TRUE(m_app.m_adoDatabase.Execute("drop trigger refuse_ad03"));
    for (int save = 0; save < 2; ++save) {
        ASSERT_TRUE(m_view->OnSaveArchive()) << m_view->LastError();
        EXPECT_EQ(m_messages.Last().text, "'扫描件' 档案保存成功！");
        EXPECT_EQ(Value("select count(*) from ad02 where wid='" + wid + "'"), "1");
        // Stored once: the second save finds nothing pending.
        EXPECT_EQ(Value("select count(*) from ad03 where wid='" + wid + "'"), "2");
        for (const auto& page : m_view->Pages()) {
            EXPECT_FALSE(page->m_pendingImage);
            EXPECT_EQ(Value("select count(*) from ad03 where id='" + page->m_imageId + "'"), "1");
        }
    }
}

// The files of attachment cells go in with their record: a refused store leaves AD03 as it was and the
// files waiting, a successful one stores each file once and only then deletes the removed ones.
TEST_F(FormViewRecords, AttachmentsGoInWithTheirRecordOrNotAtAll) {
    CArchiveContext& c = m_app.m_curArchive;
    c.Clear();
    c.m_nKind = kArchiveForm;
    c.m_strRID = "P1";
    c.m_strWID = "W1";
    c.m_strWJM = "附件表";
    m_view->Pages().push_back(TablePage({{CObjLayerCellItem::kAttachmentList}}, "F"));
    CObjLayerCellItem* cell = CellWithId("F-1-2");
    ASSERT_NE(cell, nullptr);
    // Adds a file the way a choice by the clerk leaves it: no ids yet, and the path of the waiting
    // file in the last place. The cell already has one entry at index 0, so a chosen file lands at
    // index 1.
    auto choose = [&](const std::string& name, const std::string& bytes) {
        cell->m_attachments.push_back({{}, {}, name, "", "admin", "1B", "2024-01-02", "", WriteFile(name, bytes)});
    };
    // Joins name and content of the cell's stored files into one value, ordered by name: one file
    // gives a.doc/aaa, two would give a.doc/aaa,b.doc/bbb. One comparison thus checks number,
    // names and bytes.
    const std::string stored = "select group_concat(wjm||'/'||cast(sj as text), ',') from (select wjm,sj from ad03 "
                               "where wid='W1' and rid='P1' and pid='" +
                               cell->m_secondId + "' order by wjm)";
    choose("a.doc", "aaa");
    for (int save = 0; save < 2; ++save) {
        ASSERT_TRUE(m_view->OnSaveArchive()) << m_view->LastError();
        EXPECT_EQ(m_messages.Last().text, "'附件表' 档案保存成功！");
        EXPECT_EQ(Value("select count(*) from ad03"), "1") << save; // stored once
        EXPECT_EQ(Value(stored), "a.doc/aaa");
    }

    // The stored file removed, another one chosen, and the database refuses the record or the file.
    cell->m_attachments.erase(cell->m_attachments.begin() + 1);
    // Marks that a stored file was removed from the cell. The row in ad03 is still there at this
    // point; it goes only with a successful save, so the mark has to outlive the refusals below.
    cell->m_attachmentsDeleted = 1;
    choose("b.doc", "bbb");
    for (const char* table : {"ad02", "ad03"}) {
        // Refusing ad02 fails the record and refusing ad03 fails the file. Both triggers have the
        // same name, so the first must be dropped before the second can be created.
        ASSERT_TRUE(m_app.m_adoDatabase.Execute(std::string("create trigger refuse before insert on ") + table +
                                                " begin select raise(abort, '拒绝保存'); end"));
        EXPECT_FALSE(m_view->OnSaveArchive()) << table;
        EXPECT_EQ(m_messages.Last().text, "'附件表' 档案保存失败！\r\n错误原因：拒绝保存");
        EXPECT_EQ(Value(stored), "a.doc/aaa") << table;
        EXPECT_EQ(Value("select count(*) from ad03"), "1") << table;
        ASSERT_EQ(cell->m_attachments.size(), 2u);
        EXPECT_EQ(cell->m_attachments[1].pendingFile, m_dir.File("b.doc"));
        EXPECT_EQ(cell->m_attachmentsDeleted, 1);
        ASSERT_TRUE(m_app.m_adoDatabase.Execute("drop trigger refuse"));
    }

    for (int save = 0; save < 2; ++save) {
        ASSERT_TRUE(m_view->OnSaveArchive()) << m_view->LastError();
        // The old row is gone and the new one is there, so the total stays 1. The second round
        // checks that saving again neither adds b.doc twice nor deletes it.
        EXPECT_EQ(Value(stored), "b.doc/bbb") << save;
        EXPECT_EQ(Value("select count(*) from ad03"), "1") << save;
        EXPECT_TRUE(cell->m_attachments[1].pendingFile.empty());
        EXPECT_EQ(Value("select count(*) from ad03 where id='" + cell->m_attachments[1].fileId + "'"), "1");
    }
}

// The attachment rows of a stored form's cells are read with the record, on a worker: in a large organisation the
// look-up waits for the disk.
TEST_F(FormViewRecords, TheAttachmentRowsOfAStoredFormAreReadOnAWorker) {
    CArchiveContext& c = m_app.m_curArchive;
    c.Clear();
    c.m_nKind = kArchiveForm;
    c.m_strRID = "P1";
    c.m_strWID = "W1";
    c.m_strWJM = "附件表";
    m_view->Pages().push_back(TablePage({{CObjLayerCellItem::kAttachmentList, CObjLayerCellItem::kSingleFile}}, "F"));
    for (const char* id : {"F-1-2", "F-1-3"}) {
        CObjLayerCellItem* cell = CellWithId(id);
        ASSERT_NE(cell, nullptr) << id;
        // The file is named after its cell, so the check at the end would notice rows handed to
        // the wrong one of the two cells.
        cell->m_attachments.push_back({{},
                                       {},
                                       std::string(id) + ".doc",
                                       "",
                                       "admin",
                                       "1B",
                                       "2024-01-02",
                                       "",
                                       WriteFile(std::string(id) + ".doc", id)});
    }
    ASSERT_TRUE(m_view->OnSaveArchive()) << m_view->LastError();

    // Slows the attachment look-up, picked out by this piece of its SQL. The form is stored before
    // this, at normal speed.
    longworktest::SlowDataAccess slow(m_app.m_adoDatabase, apptest::StallCheck::kHeavyStep, "from ad03 where pid");
    m_app.m_pDataAccess = &slow;
    c.Clear();
    c.m_nKind = kArchiveForm;
    c.m_strWID = "W1";
    {
        // The block ends the stall check before the later steps, so only the opening is measured.
        apptest::StallCheck stalls;
        ASSERT_TRUE(m_view->OpenArchive(false)) << m_view->LastError();
        EXPECT_TRUE(stalls.NoStall());
    }
    // The application must be pointed back at its own database while the local slow wrapper still
    // exists.
    m_app.m_pDataAccess = &m_app.m_adoDatabase;
    for (const char* id : {"F-1-2", "F-1-3"}) {
        const CObjLayerCellItem* cell = CellWithId(id);
        ASSERT_NE(cell, nullptr) << id;
        ASSERT_EQ(cell->m_attachments.size(), 2u) << id;
        EXPECT_EQ(cell->m_attachments[1].fileName, std::string(id) + ".doc");
        EXPECT_FALSE(cell->m_attachments[1].fileId.empty());
        EXPECT_FALSE(cell->AwaitsAttachments());
    }
}

TEST_F(FormViewRecords, ARefusedSecondPetitionLeavesTheFirstRecordAndTheWarningAsTheyWere) {
    m_app.m_tagYJCS.YJCS = forms::kWarnPetitions;
    const std::string document = WriteFile("petition.pdf", "%PDF-1.4");
    CArchiveContext& c = m_app.m_curArchive;
    // Both petitions differ only in their wid: same person, template and date. Clearing the
    // context first keeps warning values of the first one from reaching the second.
    auto petition = [&](const std::string& wid) {
        c.Clear();
        c.m_nKind = kArchivePdf;
        c.m_strRID = "P1";
        c.m_strWID = wid;
        c.m_strTID = templates::kPetitionsId;
        c.m_strWJM = "信访举报";
        c.m_strQSRQ = "2023-04-05";
    };
    petition("W1");
    ASSERT_TRUE(m_view->StoreArchiveRecord(document)) << m_view->LastError();
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("update ad02 set nf=2023"));
    const std::vector<std::string> first = Row("select yjid,fs,zt from ad02 where wid='W1'");
    ASSERT_EQ(first, (std::vector<std::string>{"0", "0", "0"}));

    // The condition on wid lets the first record alone and stops only the insert of the second, so
    // a change to the first row would have to come from the linkage between them.
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("create trigger refuse before insert on ad02 when new.wid='W2' "
                                            "begin select raise(abort, 'refused'); end"));
    petition("W2");
    m_owner.calls.clear();
    EXPECT_FALSE(m_view->StoreArchiveRecord(document, false));
    EXPECT_EQ(m_view->LastError(), "错误原因：refused");
    EXPECT_EQ(Row("select yjid,fs,zt from ad02 where wid='W1'"), first);
    EXPECT_EQ(m_view->WarningLevel(), 0);
    // Both values are joined to check them at once: "0" and "0" give "00".
    EXPECT_EQ(c.m_strYJID + c.m_strFS, "00");
    EXPECT_TRUE(m_owner.calls.empty());

    ASSERT_TRUE(m_app.m_adoDatabase.Execute("drop trigger refuse"));
    // The retry uses the context just as the refused store left it, without filling it again. This
    // time both rows take the same warning values, so storing the second petition also updates the
    // first.
    ASSERT_TRUE(m_view->StoreArchiveRecord(document)) << m_view->LastError();
    EXPECT_EQ(Row("select yjid,fs,zt from ad02 where wid='W1'"), (std::vector<std::string>{"256", "2", "2"}));
    EXPECT_EQ(Row("select yjid,fs,zt from ad02 where wid='W2'"), (std::vector<std::string>{"256", "2", "2"}));
    EXPECT_EQ(m_view->WarningLevel(), 2);
    EXPECT_EQ(c.m_strYJID + "/" + c.m_strFS, "256/2");
    EXPECT_EQ(m_owner.calls, std::vector<std::string>{"RefreshWarningMark"});
}

TEST_F(FormViewRecords, AStoredFormReadForTheStatisticsHandsItsBlocksToTheStatisticsTables) {
    ASSERT_TRUE(m_view->BuildTemplateByTitle(templates::kMainVolumeName));
    CObjLayerCellItem* awards = nullptr;
    // Held in a std::function because the lambda calls itself for the child layers, which it
    // visits before a layer's own cells.
    std::function<void(CObjLayer&)> find = [&](CObjLayer& layer) {
        for (auto& child : layer.m_childLayers) {
            find(*child);
        }
        for (auto& cell : layer.m_cells) {
            if (cell->m_text == "获奖情况") {
                awards = cell.get();
            }
        }
    };
    for (auto& page : m_view->Pages()) {
        find(page->m_rootLayer);
    }
    ASSERT_NE(awards, nullptr);
    // The cell one row below and one column to the right of the block's title takes the date; its
    // text comes out as sj in the statistics row at the end.
    CObjLayerCellItem* date = awards->m_parent->CellAt(awards->m_row + 1, awards->m_column + 1);
    ASSERT_NE(date, nullptr);
    date->m_text = "2020";
    const std::string file = m_dir.File("form.vrx");
    ASSERT_TRUE(m_view->SaveToFile(file));

    // With the tables dropped, the row found at the end can only have been written by the
    // collecting step below. An empty string means success here, as it does for CollectStatistics.
    ASSERT_EQ(m_app.DropStatisticsTables(), "");
    // The batch refresh's road: the stored form read away from any window, into a session of its own.
    std::ifstream in(file, std::ios::binary);
    std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    forms::StatisticsSession session(m_app.m_archiveSession.Edition());
    std::string error;
    // The bytes may go once the form is read, before any block is handed over: the refresh ends the database's
    // read there, and the database reuses their memory.
    std::size_t blocksWhenRead = 99;
    // Records how many blocks exist at the moment the form has been read, then overwrites the
    // bytes in place. The starting value 99 can't pass the later check for 0, so a callback that
    // is never called fails the test; a block built from the bytes after this point would contain
    // garbage.
    const auto documentRead = [&] {
        blocksWhenRead = session.Tables().size();
        std::fill(document.begin(), document.end(), '\xFF');
    };
    ASSERT_TRUE(forms::ReadFormStatistics(session, document, error, documentRead)) << error;
    EXPECT_EQ(blocksWhenRead, 0u);
    ASSERT_EQ(session.Tables().size(), 1u);
    EXPECT_EQ(session.Tables()[0].name, "获奖情况");
    ASSERT_EQ(
        forms::CollectStatistics(*m_app.m_pDataAccess, m_app.m_pDataAccess->m_iDbType, session.Tables(), "P1", "W1"),
        "");
    EXPECT_EQ(Row("select rid,wid,sj from LSB_HJQK"), (std::vector<std::string>{"P1", "W1", "2020"}));
}

TEST_F(FormViewRecords, TheSessionAnswersFromTheApplicationAndItsContext) {
    shell::ArchiveSession& session = m_app.m_archiveSession;
    // Four different values, so margins returned in the wrong order would not compare equal.
    m_app.m_tagPageInfo = {21, 22, 23, 24};
    m_app.m_strSearchKeyword = "廉政";
    m_app.m_iAppType = 12;
    CArchiveContext& c = m_app.m_curArchive;
    c.Clear();
    c.m_pOwnerNode = &m_node;
    c.m_strTID = "T";
    c.m_strQSRQ = "2024-01-02";
    c.m_strBZ = "备注";
    c.m_strYJID = "256";
    c.m_strFS = "3";
    m_app.m_bArchiveModified = 0;

    EXPECT_TRUE(session.IsEditMode());
    EXPECT_EQ(session.UserName(), "admin");
    EXPECT_EQ(session.HighlightText(), "廉政");
    EXPECT_EQ(session.Edition(), 12);
    const forms::PageMargins margins = session.Margins();
    EXPECT_EQ((std::vector<int>{margins.left, margins.top, margins.right, margins.bottom}),
              (std::vector<int>{21, 22, 23, 24}));
    EXPECT_EQ(session.TemplateId(), "T");
    EXPECT_EQ(session.FillingDate(), "2024-01-02");
    EXPECT_EQ(session.Remark(), "备注");
    session.SetArchiveModified();
    EXPECT_EQ(m_app.m_bArchiveModified, 1);
    session.AppendFullText("甲");
    session.AppendFullText("乙");
    EXPECT_EQ(c.m_strNR, "甲乙");
    session.ClearWarningKind();
    // Clearing writes "0" to both fields instead of emptying them, hence "00".
    EXPECT_EQ(c.m_strYJID + c.m_strFS, "00");
    session.SetDocumentStamp(20130227);
    EXPECT_EQ(m_app.m_nDocVersion, 20130227);

    // The owner person's fields by their column names.
    EXPECT_TRUE(session.HasOwner());
    EXPECT_EQ(session.OwnerField("MC"), "张三");
    EXPECT_EQ(session.OwnerField("DW"), "财政局");
    // An unknown column reads as empty, and the write to it further down is ignored without
    // disturbing the other fields.
    EXPECT_EQ(session.OwnerField("NOSUCH"), "");
    session.SetOwnerField("JG", "北京");
    session.SetOwnerField("NOSUCH", "x");
    EXPECT_EQ(m_node.JG, "北京");
    // The main volume keeps the number as the person dialog and the import do, so the search finds it.
    session.SetOwnerField("SFZ", "'１１０１０１ 19630412123x ");
    // Traced through: the leading apostrophe and the blanks go, the full-width digits become plain
    // 110101, and the final x becomes a capital X, which leaves 18 characters.
    EXPECT_EQ(m_node.SFZ, "11010119630412123X");
    session.SetOwnerField("SJ", "＇13800138000");
    EXPECT_EQ(m_node.SJ, "13800138000");
    session.SetOwnerField("BZ", "已\u00A0调出\u200B");
    // Remarks are treated more gently than the number: the no-break space turns into an ordinary
    // one and stays, while the zero-width space disappears.
    EXPECT_EQ(m_node.BZ, "已 调出");

    const auto rows = session.QueryRows("select id,mc from ad01 where id='P1'");
    // A failed query has no value at all, as the unknown table below shows, so this must hold
    // before the rows are dereferenced.
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(*rows, (std::vector<std::vector<std::string>>{{"P1", "张三"}}));
    EXPECT_FALSE(session.QueryRows("select * from nosuch").has_value());
    // Files of the archive come back by id.
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("insert into ad03 (id,sj) values ('F1',cast('附件内容' as blob))"));
    EXPECT_EQ(session.ReadImageBlob("F1"), std::optional<std::string>("附件内容"));
    EXPECT_FALSE(session.ReadImageBlob("X").has_value());
}

} // namespace
