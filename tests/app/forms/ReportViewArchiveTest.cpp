/*
 * Drives the real report view through the life of an archive record: opening a new main volume,
 * editing it, saving it, reopening it, printing it and exporting its pages. The fixture adds
 * helpers that find cells by the caption printed next to them, click them, store raw records and
 * print to PDF. Questions, input boxes and the printer choice are answered by queued scripts,
 * which must be in place before the action that asks for them. Results are read back from the
 * cells, the current archive in m_app, the database tables, the recorded messages and the files
 * written.
 */
#include "FormViewTestSupport.h"

#include "app/controls/CCellCombo.h"
#include "app/controls/CCellEdit.h"
#include "app/forms/PrinterChoice.h"
#include "app/work/LongWork.h"
#include "common/text/CFuncString.h"
#include "forms/catalogue/BuiltInTemplates.h"
#include "forms/document/FormDocument.h"
#include "forms/io/WorkingFolder.h"
#include "forms/view/PageOrder.h"

#include <poppler/qt6/poppler-qt6.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QTest>

#include <filesystem>

namespace {

using namespace formviewtest;

// Cell ids have the 36-character layout of a GUID. The tests rely on the JBQK prefix to tell this
// cell's group from the others.
constexpr std::string_view kNameCell = "JBQK0000-0000-0000-0000-0000000000XM";

// The helpers here work on the view and the application object set up by the base fixture. Those
// that look for something return null or -1 when it is not there, so a test should assert on the
// result before using it.
class FormViewArchive : public FormViewTest {
protected:
    // Stores a record of the person whose document holds the given pages.
    void StoreRecord(const std::string& wid, const std::string& bytes) {
        // The row is written straight into the table, past the view's own save, so a test can
        // store bytes that are not a form at all. A failing ASSERT leaves only this helper and the
        // test runs on after it.
        ado::RecordsetPtr rs = ado::Recordset::Create();
        // The condition is never true, so the recordset comes back empty but with the table's
        // columns, ready for AddNew.
        ASSERT_TRUE(m_app.m_adoDatabase.OpenRecordset("select * from ad02 where 1=0", rs));
        ASSERT_TRUE(rs->AddNew());
        ASSERT_TRUE(rs->GetField("sj").AppendChunk(ado::Variant(ado::Bytes(bytes.begin(), bytes.end()))));
        for (const auto& [column, value] :
             std::vector<std::pair<const char*, std::string>>{{"rid", "P1"},
                                                              {"wjm", "旧档案"},
                                                              {"wid", wid},
                                                              {"tid", templates::kMainVolumeId},
                                                              {"lx", "0"},
                                                              {"zt", "1"},
                                                              {"bjxx", "旧"},
                                                              {"qsrq", "2020-01-01"}}) {
            ASSERT_TRUE(rs->PutCollect(column, ado::Variant(value)));
        }
        ASSERT_TRUE(rs->Update());
        rs->Close();
    }
    // Prints without a dialog: the chooser that would ask the user sets up a PDF printer and
    // accepts. The result is the error text of PrintPages, empty when there was none.
    std::string PrintToPdf(int mode, bool duplex, const std::vector<int>& pages, const std::string& file) {
        SetPrinterChooser([file](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(file));
            return true;
        });
        std::string error = m_view->PrintPages(mode, duplex, pages).error;
        // The chooser outlives this call, so it is taken out again; otherwise later prints would
        // go on writing to this file.
        SetPrinterChooser({});
        return error;
    }
    // The cell at the given offset from the caption of the text (the first one in the form).
    CObjLayerCellItem* Beside(const std::string& caption, int rows, int columns) {
        for (auto& page : m_view->Pages()) {
            if (CObjLayerCellItem* found = BesideIn(page->m_rootLayer, caption, rows, columns)) {
                return found;
            }
        }
        return nullptr;
    }
    // Searches depth first: nested tables are looked through before the layer's own cells, so a
    // caption in an inner table wins over the same text in the outer one.
    static CObjLayerCellItem* BesideIn(CObjLayer& layer, const std::string& caption, int rows, int columns) {
        for (auto& child : layer.m_childLayers) {
            if (CObjLayerCellItem* found = BesideIn(*child, caption, rows, columns)) {
                return found;
            }
        }
        for (auto& cell : layer.m_cells) {
            // Input cells are passed over, so text typed by a test can't be mistaken for a
            // caption.
            if (!cell->IsInput() && cell->m_text == caption) {
                // Only the sign of an offset counts, and the step is the caption's own span. A
                // caption at row 1, column 1 that spans two columns gives, for offset 0 and 1, the
                // cell at row 1, column 3. If no cell stands there the null ends the search in
                // this layer, and the callers go on with the next one.
                return rows == 0 && columns == 0
                           ? cell.get()
                           : layer.CellAt(cell->m_row + (rows > 0 ? cell->m_rowSpan : 0),
                                          cell->m_column + (columns > 0 ? cell->m_columnSpan : 0));
            }
        }
        return nullptr;
    }
    QPoint CentreOf(const forms::Rect& doc) {
        const forms::Rect r = m_view->DocToClient(doc);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Scrolls the cell into the view and clicks it.
    void Click(CObjLayerCellItem* cell) {
        // The client area is turned into document coordinates because the cell's rectangle is kept
        // in them. A cell cut off at the top or the bottom counts as out of view.
        const forms::Rect area = m_view->ClientToDoc(m_view->GetClientRect());
        if (cell->m_rect.top < area.top || cell->m_rect.bottom > area.bottom) {
            m_view->ScrollToPosition(cell->m_rect.top - 100);
        }
        // The centre is worked out only now, after any scrolling, since the scroll position
        // decides where the cell lies in the window.
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, CentreOf(cell->m_rect));
    }
    int PdfPages(const std::string& file) {
        std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(QString::fromStdString(file));
        // A file that can't be loaded gives -1, which no expected page count equals.
        return pdf ? pdf->numPages() : -1;
    }
};

TEST_F(FormViewArchive, ANewMainVolumeIsFilledSavedAndReopenedByItsId) {
    NewMainVolume();
    ASSERT_TRUE(m_view->OpenArchive(true)) << m_view->LastError();
    // The keystrokes below need the focus in an editor, and for that the window has to be the
    // active one.
    m_host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_host));
    ASSERT_EQ(m_view->PageCount(), 8);
    const std::string wid = m_app.m_curArchive.m_strWID;
    EXPECT_EQ(wid.size(), 36u);
    EXPECT_EQ(m_app.m_curArchive.m_strTID, templates::kMainVolumeId);
    // Filling in the person's values while opening doesn't count as an edit.
    EXPECT_EQ(m_app.m_bArchiveModified, 0);
    EXPECT_EQ(m_owner.calls.front(), "CreateViewerControl 0");
    // The person's values are in their cells, and the first input cell has the editor.
    ASSERT_NE(CellWithId(kNameCell), nullptr);
    EXPECT_EQ(CellWithId(kNameCell)->m_text, "张三");
    EXPECT_EQ(m_view->CurrentCell(), CellWithId(kNameCell));

    // A click on the address, typing, and Tab to the next cell.
    CObjLayerCellItem* address = Beside("家庭住址", 0, 1);
    ASSERT_NE(address, nullptr);
    Click(address);
    ASSERT_EQ(m_view->CurrentCell(), address);
    // The view has separate editors for one-line and multi-line text, and the kind of the cell
    // decides which one is showing.
    QWidget* editor = address->m_kind == CObjLayerCellItem::kLineText ? m_view->OneLineEditor()->Editor()
                                                                      : m_view->MultiLineEditor()->Editor();
    QTest::keyClicks(editor, "Dongcheng 1");
    // Leaving the cell is what carries the typed text into m_text. The multi-line editor is sent
    // Shift with the Tab.
    QTest::keyClick(editor, Qt::Key_Tab,
                    address->m_kind == CObjLayerCellItem::kLineText ? Qt::NoModifier : Qt::ShiftModifier);
    EXPECT_EQ(address->m_text, "Dongcheng 1");
    EXPECT_NE(m_view->CurrentCell(), address);
    EXPECT_EQ(m_app.m_bArchiveModified, 1);

    // A choice cell gets its list: Down chooses the next entry, Enter goes on with it.
    CObjLayerCellItem* choice = nullptr;
    for (auto& page : m_view->Pages()) {
        m_view->SetNavigationRequest(forms::ItemView::kMoveRight);
        // Once a cell is found the condition fails at once, also on the remaining pages, so the
        // first match is kept.
        for (auto* c = page->FindFirstCell(); c != nullptr && choice == nullptr;
             c = page->NextCellAfter(forms::ItemView::kMoveRight, c)) {
            // More than one entry is needed, or Down would have nothing else to move to.
            if (c->m_kind == CObjLayerCellItem::kChoice && c->m_choices.size() > 1) {
                choice = c;
            }
        }
    }
    ASSERT_NE(choice, nullptr);
    Click(choice);
    CCellCombo* combo = m_view->ChoiceEditor();
    ASSERT_TRUE(combo->isVisible());
    const std::string before = combo->GetText();
    QTest::keyClick(combo, Qt::Key_Down);
    const std::string chosen = combo->GetText();
    EXPECT_NE(chosen, before);
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(choice->m_text, chosen);

    // The table of posts held: a row added below its first row through the question, a label renamed.
    CObjLayerCellItem* post = Beside("起始时间", 1, 0);
    ASSERT_NE(post, nullptr);
    // The caption's cell and the table are held by pointer and reference across the row command;
    // the checks after it read the same objects.
    CObjLayer& posts = *post->m_parent;
    const int rows = posts.m_rows;
    Click(post);
    // No key leaves the cell after this, yet its text is expected below: the row command itself
    // has to bring the editor's text into the cell.
    QTest::keyClicks(m_view->OneLineEditor()->Editor(), "2001");
    // The question comes up inside OnCommand, so the answer has to be queued first. Without it the
    // default answer is No and the table stays as it was.
    m_messages.QueueAnswer(ui::IDYES);
    m_view->OnCommand(CReportView::ID_ADD_ROW_BELOW);
    EXPECT_EQ(posts.m_rows, rows + 1);
    EXPECT_EQ(post->m_text, "2001");
    // Offsets of zero return the caption cell itself, which is the one to be renamed.
    CObjLayerCellItem* unit = Beside("所在单位", 0, 0);
    // The script runs when the double click below opens the input box; 1040 is the box's text
    // field.
    m_dialogs.QueueScript([](ui::Dialog& box) {
        box.SetDlgItemText(1040, "任职单位");
        box.OnCommand(ui::IDOK);
    });
    QTest::mouseDClick(m_view, Qt::LeftButton, Qt::NoModifier, CentreOf(unit->m_rect));
    EXPECT_EQ(unit->m_text, "任职单位");
    m_view->ScrollToPosition(0);
    Click(address);
    SaveScreen(m_host, "forms/view-edit");

    // Save: one row with today's date and year and the full text; success reported.
    ASSERT_TRUE(m_view->OnSaveArchive()) << m_view->LastError();
    EXPECT_EQ(m_messages.Last().text, "'" + m_app.m_curArchive.m_strWJM + "' 档案保存成功！");
    EXPECT_EQ(m_messages.Last().Icon(), ui::MB_ICONINFORMATION);
    EXPECT_EQ(m_app.m_bArchiveModified, 0);
    const std::string today = CFuncString::GetCurrentTimeString(false);
    // The values stand in the order of the select list, with nf being the first four characters of
    // today's date.
    EXPECT_EQ(Row("select rid,lrr,qsrq,zzrq,nf,lx,sbzt,tid from ad02 where wid='" + wid + "'"),
              (std::vector<std::string>{"P1", "admin", "2024-03-01", today, today.substr(0, 4), "0", "0",
                                        templates::kMainVolumeId}));
    const std::string nr = Value("select nr from ad02 where wid='" + wid + "'");
    EXPECT_NE(nr.find("Dongcheng 1"), std::string::npos);
    EXPECT_NE(nr.find(chosen), std::string::npos);
    EXPECT_EQ(Value("select count(*) from ad02"), "1");
    // Nothing is left in the working folder.
    EXPECT_TRUE(std::filesystem::is_empty(forms::WorkingFolder()));

    // Reopen by WID: the typed, chosen and renamed values and the added row are back.
    const std::string postId = post->m_id;
    const int unitRow = unit->m_row;
    const int unitColumn = unit->m_column;
    // Only the WID is put back after clearing, so the person, the owner node and the start date
    // checked below must come from the stored record.
    m_app.m_curArchive.Clear();
    m_app.m_curArchive.m_strWID = wid;
    ASSERT_TRUE(m_view->OpenArchive(false)) << m_view->LastError();
    EXPECT_EQ(m_app.m_curArchive.m_strRID, "P1");
    EXPECT_EQ(m_app.m_curArchive.m_pOwnerNode, &m_node);
    EXPECT_EQ(m_app.m_curArchive.m_strQSRQ, "2024-03-01");
    EXPECT_EQ(Beside("家庭住址", 0, 1)->m_text, "Dongcheng 1");
    auto* reopenedPost = dynamic_cast<CObjLayerCellItem*>(m_view->FindCellById(postId));
    ASSERT_NE(reopenedPost, nullptr);
    EXPECT_EQ(reopenedPost->m_text, "2001");
    EXPECT_EQ(reopenedPost->m_parent->m_rows, rows + 1);
    // The position of the renamed caption is looked up in the table of the reopened post cell, as
    // both stand in the same one.
    EXPECT_EQ(reopenedPost->m_parent->CellAt(unitRow, unitColumn)->m_text, "任职单位");

    // At half the zoom the pages stand smaller.
    m_view->SetZoom(0.5);
    m_view->RecalcLayout();
    m_view->RestoreScrollPos();
    m_view->PlaceCellEditor();
    // A page is 827 wide at full zoom; half of that is 413.5, cut to 413. The rectangles follow
    // the zoom only after RecalcLayout.
    EXPECT_EQ(m_view->Pages()[0]->m_rect.Width(), 413);
    SaveScreen(m_host, "forms/view-zoom50");
}

TEST_F(FormViewArchive, ANewRecordTakesOverTheValuesOfAnEarlierOne) {
    // An earlier main volume whose name cell reads differently from the person's record.
    forms::FormDocument::PageList source;
    ASSERT_TRUE(m_view->BuildTemplateByTitle(templates::kMainVolumeName));
    // The pages are taken out of the view, so the archive opened later builds its own and this
    // list stays as the earlier volume.
    source = std::move(m_view->Pages());
    std::string otherId;
    for (auto& page : source) {
        m_view->SetNavigationRequest(forms::ItemView::kMoveRight);
        for (auto* c = page->FindFirstCell(); c != nullptr; c = page->NextCellAfter(forms::ItemView::kMoveRight, c)) {
            // Takes the first multi-line cell that has an id outside the JBQK group. The name
            // cell, which is in that group, is expected to show the person's own value and not the
            // earlier volume's.
            if (c->m_kind == CObjLayerCellItem::kMultiLineText && !c->m_id.empty() && otherId.empty() &&
                c->m_id.rfind("JBQK", 0) != 0) {
                c->m_text = "旧的内容";
                otherId = c->m_id;
            }
        }
    }
    ASSERT_FALSE(otherId.empty());
    std::string bytes, error;
    ASSERT_TRUE(forms::FormDocument::Write({}, source, bytes, error)) << error;
    StoreRecord("OLD", bytes);

    NewMainVolume();
    // Names the record whose values are to be taken over. Opening uses it up: it is expected to be
    // empty afterwards, with no value left waiting for the cell.
    m_app.m_curArchive.m_strSourceWid = "OLD";
    ASSERT_TRUE(m_view->OpenArchive(true)) << m_view->LastError();
    EXPECT_EQ(CellWithId(otherId)->m_text, "旧的内容");
    EXPECT_EQ(CellWithId(kNameCell)->m_text, "张三");
    EXPECT_EQ(m_app.m_curArchive.m_strSourceWid, "");
    EXPECT_EQ(m_view->TakeCellValue(otherId), "");
    EXPECT_EQ(m_app.m_curArchive.m_bFreshTemplate, 0);
}

TEST_F(FormViewArchive, ADamagedOrMissingRecordLeavesTheViewEmpty) {
    StoreRecord("BAD", "not a form document");
    m_app.m_curArchive.Clear();
    m_app.m_curArchive.m_strWID = "BAD";
    EXPECT_FALSE(m_view->OpenArchive(false));
    // A search by rfind from position 0 can match only at the start, so this tests that the
    // message begins with the text; whatever reason follows is left open.
    EXPECT_EQ(m_messages.Last().text.rfind("档案文件已损坏，不能打开！\r\n", 0), 0u) << m_messages.Last().text;
    EXPECT_FALSE(m_view->HasPages());
    EXPECT_EQ(m_view->CurrentCell(), nullptr);

    // No row: an empty form, no failure.
    m_messages.Clear();
    m_app.m_curArchive.m_strWID = "NONE";
    // A missing row counts as success with no pages, so a true result alone doesn't mean that
    // there is a form to work on.
    EXPECT_TRUE(m_view->OpenArchive(false));
    EXPECT_FALSE(m_view->HasPages());
    EXPECT_TRUE(m_messages.Shown().empty());

    // A database that fails.
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("alter table ad02 rename to ad02_gone"));
    EXPECT_FALSE(m_view->OpenArchive(false));
    EXPECT_NE(m_messages.Last().text.find("错误原因"), std::string::npos) << m_messages.Last().text;
    EXPECT_FALSE(m_view->HasPages());

    // Office and PDF records need the window's viewer.
    for (int kind : {kArchiveExcel, kArchiveWord, kArchivePdf}) {
        // The table is still renamed away here, yet the expected message is not the database error
        // of the step before.
        m_app.m_curArchive.m_nKind = kind;
        EXPECT_FALSE(m_view->OpenArchive(false));
        EXPECT_EQ(m_messages.Last().text, "为空了");
    }
}

TEST_F(FormViewArchive, AFailedSaveKeepsTheOldRowAndTheEdits) {
    NewMainVolume();
    ASSERT_TRUE(m_view->OpenArchive(true));
    ASSERT_TRUE(m_view->OnSaveArchive());
    const std::string wid = m_app.m_curArchive.m_strWID;
    // The stored value serves as a mark of the old row: it must read the same after the refused
    // save.
    const std::string stored = Value("select wcrc from ad02 where wid='" + wid + "'");
    // The trigger stops inserts only. That the second save fails on it shows that saving an
    // existing record goes through an insert too, so the old row has to survive that insert being
    // refused.
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("create trigger refuse before insert on ad02 "
                                            "begin select raise(abort, 'refused'); end"));
    m_view->CurrentCell()->m_text = "改了";
    // The text was set directly and not typed, so the flag is raised by hand. It must still be 1
    // after the failure, or the edit would pass for saved.
    m_app.m_bArchiveModified = 1;
    EXPECT_FALSE(m_view->OnSaveArchive());
    EXPECT_EQ(m_messages.Last().text.rfind("'" + m_app.m_curArchive.m_strWJM + "' 档案保存失败！\r\n错误原因：", 0), 0u)
        << m_messages.Last().text;
    EXPECT_EQ(m_messages.Last().Icon(), ui::MB_ICONERROR);
    EXPECT_EQ(m_app.m_bArchiveModified, 1);
    EXPECT_EQ(Value("select wcrc from ad02 where wid='" + wid + "'"), stored);
    EXPECT_EQ(Value("select count(*) from ad02"), "1");
}

// A main volume writes its person's fields back in the record's own transaction: refused on either side, neither the
// record nor the person is stored, the node keeps its stored fields and the clerk is told why.
TEST_F(FormViewArchive, AMainVolumeAndItsPersonRowAreStoredTogetherOrNotAtAll) {
    // The row and the tree node start with the same value, so a later difference between them can
    // only come from the save.
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("update AD01 set JG='江北' where ID='P1'"));
    m_node.JG = "江北";
    NewMainVolume();
    ASSERT_TRUE(m_view->OpenArchive(true)) << m_view->LastError();
    CObjLayerCellItem* origin = CellWithId("JBQK0000-0000-0000-0000-0000000000JG");
    ASSERT_NE(origin, nullptr);
    // One pass refuses the update of the person, the other the insert of the record. Whichever of
    // the two writes comes first, one pass has to undo a write that had already gone through.
    for (const char* table : {"AD01", "AD02"}) {
        SCOPED_TRACE(table);
        const std::string trigger = std::string("refuse_") + table;
        ASSERT_TRUE(m_app.m_adoDatabase.Execute("create trigger " + trigger + " before " +
                                                (std::string(table) == "AD01" ? "update" : "insert") + " on " + table +
                                                " begin select raise(abort, '拒绝写入'); end"));
        m_view->SetCurrentCell(origin);
        m_view->PlaceCellEditor();
        origin->m_text = "江南";
        // The edit is put into the visible editor as well as the cell, because a save that reads
        // the editor back would otherwise overwrite the new text with the old.
        for (CCellEdit* editor : {m_view->OneLineEditor(), m_view->MultiLineEditor()}) {
            if (editor != nullptr && editor->isVisible()) {
                editor->SetText("江南");
            }
        }
        m_app.m_bArchiveModified = 1;
        EXPECT_FALSE(m_view->OnSaveArchive());
        EXPECT_NE(m_messages.Last().text.find("档案保存失败！"), std::string::npos) << m_messages.Last().text;
        EXPECT_NE(m_messages.Last().text.find("拒绝写入"), std::string::npos) << m_messages.Last().text;
        // Nothing was saved before in this test, so no row at all may exist.
        EXPECT_EQ(Value("select count(*) from ad02"), "0");
        EXPECT_EQ(Value("select jg from ad01 where id='P1'"), "江北");
        EXPECT_EQ(m_node.JG, "江北") << "the tree shows what is stored";
        EXPECT_EQ(origin->m_text, "江南") << "the form keeps the clerk's edit";
        EXPECT_EQ(m_app.m_bArchiveModified, 1);
        // The trigger goes before the next pass, so that each refusal comes from one table alone
        // and the last save meets none.
        ASSERT_TRUE(m_app.m_adoDatabase.Execute("drop trigger " + trigger));
    }
    // The same edit is saved again without being retyped: a refused save must leave the form ready
    // for another try.
    ASSERT_TRUE(m_view->OnSaveArchive()) << m_view->LastError();
    EXPECT_EQ(Value("select count(*) from ad02"), "1");
    EXPECT_EQ(Value("select jg from ad01 where id='P1'"), "江南");
    EXPECT_EQ(m_node.JG, "江南");
}

TEST_F(FormViewArchive, PagesPrintToThePrinterInTheirOrder) {
    NewMainVolume();
    ASSERT_TRUE(m_view->OpenArchive(true));
    const int pages = m_view->PageCount();
    const std::string pdf = m_dir.File("print.pdf");
    ASSERT_EQ(PrintToPdf(forms::kPrintAllPages, false, {}, pdf), "");
    EXPECT_EQ(PdfPages(pdf), pages);
    // The first printed page carries the form: its lines and texts darken a good part of the sheet.
    std::unique_ptr<Poppler::Document> printed = Poppler::Document::load(QString::fromStdString(pdf));
    // Poppler counts pages from zero, so this is the second sheet, drawn at 72 dots per inch.
    const QImage sheet = printed->page(1)->renderToImage(72, 72);
    SaveImage(sheet, "forms/printed-page2");
    int dark = 0;
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < sheet.width(); ++x) {
            dark += qGray(sheet.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    // At least one pixel in a hundred has to be darker than middle grey, which a blank sheet can't
    // reach.
    EXPECT_GT(dark, sheet.width() * sheet.height() / 100);
    EXPECT_EQ(m_view->Zoom(), 1.0);
    EXPECT_FALSE(m_view->IsPrinting());

    ASSERT_EQ(PrintToPdf(forms::kPrintChosenPages, false, {4, 2}, pdf), "");
    EXPECT_EQ(PdfPages(pdf), 2);
    ASSERT_EQ(PrintToPdf(forms::kPrintAllPages, true, {}, pdf), "");
    EXPECT_EQ(PdfPages(pdf), pages);

    // A file that cannot be made where it was chosen.
    EXPECT_EQ(PrintToPdf(forms::kPrintAllPages, false, {}, m_dir.File("no/such/folder/print.pdf")), "文件夹不存在");
    // Cancelled: nothing happens.
    SetPrinterChooser([](QPrinter&) { return false; });
    // A cancelled choice returns the same empty text as a finished print, so the caller can't tell
    // the two apart by the error.
    EXPECT_EQ(m_view->PrintPages(forms::kPrintAllPages, false, {}).error, "");
    SetPrinterChooser({});
}

TEST_F(FormViewArchive, ChosenPagesBecomeOneJpegPicture) {
    NewMainVolume();
    ASSERT_TRUE(m_view->OpenArchive(true));
    // A zoom other than 1 shows that the picture's size doesn't depend on it, and that it is still
    // in place after the export.
    m_view->SetZoom(0.75);
    m_view->RecalcLayout();
    const std::string file = m_dir.File("pages.jpg");
    std::vector<std::string> steps;
    forms::PageExportProgress progress{[&](int maximum) { steps.push_back("range " + std::to_string(maximum)); },
                                       [&](int position) { steps.push_back(std::to_string(position)); }};
    EXPECT_EQ(m_view->ExportPagesToImage(LongWork::Runner(), progress, file, {3, 1, 99}), "");
    // Progress counts the pages asked for, including index 99, which doesn't exist.
    EXPECT_EQ(steps, (std::vector<std::string>{"range 3", "1", "2", "3"}));
    const QImage picture(QString::fromStdString(file));
    // Two of the three indices name a page. Each takes 847 by 1189 pixels, its 827 of width plus
    // 10 of border on either side, and two stacked give a height of 2378.
    EXPECT_EQ(picture.size(), QSize(847, 2378));
    // The white border around each page, and the page's own lines inside it.
    int dark = 0;
    // Three pixels into the border at the top left corner of the first page and, 1189 further
    // down, of the second.
    for (int y : {3, 1189 + 3}) {
        EXPECT_GT(qGray(picture.pixel(3, y)), 240);
    }
    // Every second pixel in both directions is enough, a quarter of the picture.
    for (int y = 0; y < picture.height(); y += 2) {
        for (int x = 0; x < picture.width(); x += 2) {
            dark += qGray(picture.pixel(x, y)) < 100 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 2000);
    // The same pages as a bitmap.
    const std::string bitmap = m_dir.File("pages.bmp");
    EXPECT_EQ(m_view->ExportPagesToImage(LongWork::Runner(), {}, bitmap, {0}, forms::PageImageFormat::Bitmap), "");
    EXPECT_EQ(QImage(QString::fromStdString(bitmap)).size(), QSize(847, 1189));
    EXPECT_EQ(m_view->Zoom(), 0.75);
    EXPECT_FALSE(m_view->IsExporting());
    EXPECT_EQ(m_view->Pages()[0]->m_rect.Width(), static_cast<int>(827 * 0.75));

    // Too many pages for one JPEG, or none: refused before anything is drawn.
    std::vector<int> many;
    // At 1189 pixels a page, 55 pages make 65395 and 56 make 66584, more than the 65535 that a
    // JPEG can state as its height.
    for (int i = 0; i < 56; ++i) {
        many.push_back(i);
    }
    // Blank pages fill the view up, so that all 56 indices name an existing page.
    while (m_view->PageCount() < 56) {
        m_view->Pages().push_back(std::make_unique<CObjPageItem>());
    }
    const std::string refused = m_dir.File("many.jpg");
    EXPECT_EQ(m_view->ExportPagesToImage(LongWork::Runner(), {}, refused, many),
              "所选页面超过55页，图象高度超出JPEG格式的上限，请分次生成！");
    EXPECT_EQ(m_view->ExportPagesToImage(LongWork::Runner(), {}, refused, {}), "至少要选中一页才能进行此操作！");
    // Both refusals come before the file is made, so not even an empty one may be left behind.
    EXPECT_FALSE(std::filesystem::exists(refused));
}

} // namespace
