#include "app/controls/ImageCursors.h"
#include "FormViewTestSupport.h"

#include "app/controls/CCellCombo.h"
#include "app/controls/CCellEdit.h"
#include "forms/catalogue/BuiltInTemplates.h"
#include "platform/gdi/SysColour.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using namespace formviewtest;

class FormViewEdit : public FormViewTest {
protected:
    // The view holds the pages as an open archive does, laid out and with its editors.
    void Show(std::vector<std::unique_ptr<CObjPageItem>> pages) {
        for (auto& page : pages) {
            m_view->Pages().push_back(std::move(page));
        }
        m_view->RecalcLayout();
        m_view->CreateCellEditors();
        m_app.m_bArchiveModified = 0;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_host));
    }
    CObjLayerCellItem* Cell(const std::string& id) { return CellWithId(id); }
    QPoint CentreOf(const forms::Rect& doc) {
        const forms::Rect r = m_view->DocToClient(doc);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void Key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(target, key, modifiers);
    }
    QWidget* Focused() { return QApplication::focusWidget(); }
};

TEST_F(FormViewEdit, WithoutACurrentCellNoCommandKeyOrEditorStepDoesAnything) {
    std::vector<std::unique_ptr<CObjPageItem>> pages;
    pages.push_back(TablePage({{}, {}}, "t"));
    Show(std::move(pages));
    ASSERT_EQ(m_view->CurrentCell(), nullptr);
    for (int id : {CReportView::ID_INSERT_ROW_ABOVE, CReportView::ID_ADD_ROW_BELOW, CReportView::ID_DELETE_ROW,
                   CReportView::ID_TABLE_HEIGHT, CReportView::ID_EDIT_REMARK}) {
        EXPECT_TRUE(m_view->OnCommand(id)) << id;
        EXPECT_EQ(m_view->IsCommandEnabled(id), id == CReportView::ID_INSERT_ROW_ABOVE) << id;
    }
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Right, Qt::Key_Left,
                        Qt::Key_Up, Qt::Key_Down, Qt::Key_Escape}) {
        EXPECT_FALSE(m_view->HandleKey(key, Qt::ShiftModifier)) << key;
        EXPECT_FALSE(m_view->HandleKey(key, Qt::NoModifier)) << key;
    }
    EXPECT_FALSE(m_view->UpdateCellData(true));
    EXPECT_FALSE(m_view->UpdateCellData(false));
    EXPECT_FALSE(m_view->AcceptNavKey(forms::kMoveNext, true));
    EXPECT_FALSE(m_view->FindNextEditableCell());
    EXPECT_FALSE(m_view->GotoNextEditableCell());
    m_view->PlaceCellEditor();
    m_view->EnsureCellVisible();
    m_view->MoveCurrentCellUp();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_TRUE(m_dialogs.Runs().empty());
    EXPECT_EQ(m_app.m_bArchiveModified, 0);

    // An empty view answers the same.
    m_view->ResetView();
    EXPECT_FALSE(m_view->HasPages());
    EXPECT_FALSE(m_view->HandleKey(Qt::Key_Tab, Qt::NoModifier));
    EXPECT_FALSE(m_view->IsCommandEnabled(CReportView::ID_SAVE_ARCHIVE));
}

TEST_F(FormViewEdit, RowCommandsNeedTheEditFlagAndAYes) {
    std::vector<std::unique_ptr<CObjPageItem>> pages;
    pages.push_back(TablePage({{1}, {1}}, "t"));
    Show(std::move(pages));
    CObjLayer& table = *m_view->CurrentCell()->m_parent;

    // No is the default answer: the table stays.
    m_view->OnCommand(CReportView::ID_ADD_ROW_BELOW);
    EXPECT_EQ(m_messages.Last().text, "确认是否在下方插入表格行 ？");
    EXPECT_EQ(m_messages.Last().title, "请确认");
    EXPECT_EQ(m_messages.Last().DefaultButton(), ui::IDNO);
    EXPECT_EQ(table.m_rows, 2);
    EXPECT_EQ(m_app.m_bArchiveModified, 0);

    m_messages.QueueAnswer(ui::IDYES);
    m_view->OnCommand(CReportView::ID_INSERT_ROW_ABOVE);
    EXPECT_EQ(m_messages.Last().text, "确认是否在上方插入表格行 ？");
    EXPECT_EQ(table.m_rows, 3);
    EXPECT_EQ(m_app.m_bArchiveModified, 1);

    // Viewing only: no question, no change.
    m_app.m_bEditable = 0;
    m_messages.Clear();
    for (int id : {CReportView::ID_INSERT_ROW_ABOVE, CReportView::ID_ADD_ROW_BELOW, CReportView::ID_DELETE_ROW,
                   CReportView::ID_TABLE_HEIGHT}) {
        m_view->OnCommand(id);
    }
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_TRUE(m_dialogs.Runs().empty());
    EXPECT_EQ(table.m_rows, 3);
}

TEST_F(FormViewEdit, DeletingARowMovesTheCurrentCellToASurvivingCell) {
    std::vector<std::unique_ptr<CObjPageItem>> pages;
    pages.push_back(TablePage({{1}, {1}, {1}}, "t"));
    Show(std::move(pages));
    Cell("t-1-2")->m_text = "a";
    Cell("t-2-2")->m_text = "b";
    Cell("t-3-2")->m_text = "c";
    m_view->SetCurrentCell(Cell("t-1-2"));
    m_view->UpdateCellData(false);

    // The first input row of the form: the cell goes with it and the page's new first cell takes over.
    m_messages.QueueAnswer(ui::IDYES);
    m_view->OnCommand(CReportView::ID_DELETE_ROW);
    EXPECT_EQ(m_messages.Last().text, "确认是否删除表格当前行吗 ？");
    ASSERT_NE(m_view->CurrentCell(), nullptr);
    EXPECT_EQ(m_view->CurrentCell()->m_text, "b");
    EXPECT_EQ(m_view->OneLineEditor()->GetText(), "b");
    EXPECT_TRUE(m_view->OneLineEditor()->isVisible());

    // Further down the upward search finds the cell above.
    m_view->SetCurrentCell(Cell("t-3-2"));
    ASSERT_EQ(m_view->CurrentCell()->m_text, "c");
    m_view->UpdateCellData(false);
    m_messages.QueueAnswer(ui::IDYES);
    m_view->OnCommand(CReportView::ID_DELETE_ROW);
    ASSERT_NE(m_view->CurrentCell(), nullptr);
    EXPECT_EQ(m_view->CurrentCell()->m_text, "b");
    EXPECT_EQ(m_view->CurrentCell()->m_parent->m_rows, 1);

    // The only row stays.
    m_messages.QueueAnswer(ui::IDYES);
    m_view->OnCommand(CReportView::ID_DELETE_ROW);
    EXPECT_EQ(m_view->CurrentCell()->m_text, "b");
}

TEST_F(FormViewEdit, TypingAndTheKeysMoveTextIntoTheCells) {
    std::vector<std::unique_ptr<CObjPageItem>> pages;
    pages.push_back(TablePage({{1, 1}, {5}, {2}}, "t"));
    Show(std::move(pages));
    CCellEdit* line = m_view->OneLineEditor();
    ASSERT_EQ(m_view->CurrentCell(), Cell("t-1-2"));
    ASSERT_TRUE(line->isVisible());
    const forms::Rect placed = m_view->DocToClient(forms::EditorRectFor(*Cell("t-1-2")));
    EXPECT_EQ(line->geometry(), QRect(placed.left, placed.top, placed.Width(), placed.Height()));

    QTest::keyClicks(line->Editor(), "abc");
    EXPECT_EQ(m_app.m_bArchiveModified, 1);
    Key(line->Editor(), Qt::Key_Tab);
    EXPECT_EQ(Cell("t-1-2")->m_text, "abc");
    // The editor moving on hands nothing to the cell it moved to.
    EXPECT_EQ(Cell("t-1-3")->m_text, "");
    EXPECT_EQ(m_view->CurrentCell(), Cell("t-1-3"));
    EXPECT_EQ(line->GetText(), "");
    EXPECT_EQ(Focused(), line->Editor());

    // Tab at the end of a row goes down to the next row: a choice list, with no choice made yet.
    Key(line->Editor(), Qt::Key_Tab);
    CCellCombo* choice = m_view->ChoiceEditor();
    ASSERT_EQ(m_view->CurrentCell(), Cell("t-2-2"));
    ASSERT_TRUE(choice->isVisible());
    EXPECT_FALSE(line->isVisible());
    EXPECT_EQ(choice->count(), 3);
    EXPECT_EQ(choice->GetText(), "");
    // Down changes the choice and stays; Shift+Down leaves.
    Key(choice, Qt::Key_Down);
    EXPECT_EQ(m_view->CurrentCell(), Cell("t-2-2"));
    EXPECT_EQ(choice->GetText(), "甲");
    Key(choice, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Cell("t-2-2")->m_text, "甲");
    ASSERT_EQ(m_view->CurrentCell(), Cell("t-3-2"));

    // In multi-line text Enter is a new line and Shift+Enter leaves the cell.
    CCellEdit* text = m_view->MultiLineEditor();
    ASSERT_TRUE(text->isVisible());
    QTest::keyClicks(text->Editor(), "x");
    Key(text->Editor(), Qt::Key_Return);
    QTest::keyClicks(text->Editor(), "y");
    Key(text->Editor(), Qt::Key_Tab);
    EXPECT_EQ(m_view->CurrentCell(), Cell("t-3-2"));
    EXPECT_EQ(text->GetText(), "x\ny");
    // The last cell of the form: Shift+Enter finds no cell after it, and the text stays in the editor.
    Key(text->Editor(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(m_view->CurrentCell(), Cell("t-3-2"));
    EXPECT_EQ(text->GetText(), "x\ny");

    // Up goes back to the choice list; a click moves to the clicked cell.
    Key(text->Editor(), Qt::Key_Up);
    EXPECT_EQ(Cell("t-3-2")->m_text, "x\ny");
    EXPECT_EQ(m_view->CurrentCell(), Cell("t-2-2"));
    EXPECT_EQ(choice->GetText(), "甲");
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, CentreOf(Cell("t-1-3")->m_rect));
    EXPECT_EQ(m_view->CurrentCell(), Cell("t-1-3"));
    EXPECT_EQ(Cell("t-2-2")->m_text, "甲");
}

TEST_F(FormViewEdit, LabelsAndTableHeightsChangeThroughTheInputBox) {
    std::vector<std::unique_ptr<CObjPageItem>> pages;
    pages.push_back(TablePage({{1}}, "t"));
    Show(std::move(pages));
    CObjLayer& table = *m_view->CurrentCell()->m_parent;
    CObjLayerCellItem* caption = table.CellAt(1, 1);

    m_dialogs.QueueScript([](ui::Dialog& box) {
        EXPECT_EQ(box.GetDlgItemText(1040), "标签1");
        box.SetDlgItemText(1040, "姓名");
        box.OnCommand(ui::IDOK);
    });
    QTest::mouseDClick(m_view, Qt::LeftButton, Qt::NoModifier, CentreOf(caption->m_rect));
    ASSERT_EQ(m_dialogs.Runs().size(), 1u);
    EXPECT_EQ(m_dialogs.Runs()[0].templateId, 301);
    EXPECT_EQ(caption->m_text, "姓名");
    EXPECT_EQ(m_app.m_bArchiveModified, 1);

    const int height = table.m_fixedHeight;
    for (const char* typed : {"0", "-5", "abc"}) {
        m_dialogs.QueueScript([typed](ui::Dialog& box) {
            box.SetDlgItemText(1040, typed);
            box.OnCommand(ui::IDOK);
        });
        m_view->OnCommand(CReportView::ID_TABLE_HEIGHT);
        EXPECT_EQ(table.m_fixedHeight, height) << typed;
    }
    m_dialogs.QueueScript([height](ui::Dialog& box) {
        EXPECT_EQ(box.GetDlgItemText(1040), std::to_string(height));
        box.SetDlgItemText(1040, "120");
        box.OnCommand(ui::IDOK);
    });
    m_view->OnCommand(CReportView::ID_TABLE_HEIGHT);
    EXPECT_EQ(table.m_fixedHeight, 120);

    // Viewing only, a double click opens nothing.
    m_app.m_bEditable = 0;
    QTest::mouseDClick(m_view, Qt::LeftButton, Qt::NoModifier, CentreOf(caption->m_rect));
    EXPECT_EQ(m_dialogs.Runs().size(), 5u);
}

TEST_F(FormViewEdit, ScrollingByWheelZoomPanAndTimerKeepsItsPlace) {
    std::vector<std::unique_ptr<CObjPageItem>> pages;
    for (int i = 0; i < 3; ++i) {
        pages.push_back(TablePage({{1}}, "p" + std::to_string(i)));
    }
    Show(std::move(pages));
    const int line = m_view->GetTotalSize().cy / 100;
    for (int delta : {-120, -360}) {
        const int before = m_view->GetScrollPosition().y;
        QWheelEvent wheel(QPointF(500, 400), QPointF(500, 400), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_view, &wheel);
        EXPECT_EQ(m_view->GetScrollPosition().y, before + line) << delta;
    }

    m_view->SetZoom(2.0);
    m_view->RecalcLayout();
    m_view->ScrollToPosition(500);
    m_view->SetZoom(1.0);
    m_view->RecalcLayout();
    m_view->RestoreScrollPos();
    EXPECT_EQ(m_view->GetScrollPosition().y, 250);

    // Dragging in pan mode moves the form with the mouse until the button is released or Escape ends it.
    m_view->SetPanMode(true);
    QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, QPoint(500, 400));
    QTest::mouseMove(m_view, QPoint(500, 300));
    EXPECT_EQ(m_view->GetScrollPosition().y, 350);
    // The hand is the program's own artwork, while dragging and over the form.
    const QImage hand = ImageCursor(254).pixmap().toImage();
    ASSERT_FALSE(hand.isNull());
    EXPECT_EQ(m_view->cursor().pixmap().toImage(), hand);
    EXPECT_TRUE(m_view->HandleKey(Qt::Key_Escape, Qt::NoModifier));
    QTest::mouseMove(m_view, QPoint(500, 200));
    EXPECT_EQ(m_view->GetScrollPosition().y, 350);
    EXPECT_EQ(m_view->cursor().pixmap().toImage(), hand);
    m_view->SetPanMode(false);

    // The auto-scroll steps 10 pixels and at the end stops and tells the window.
    m_view->ScrollToPosition(m_view->GetScrollLimit() - 15);
    m_view->SetAutoScroll(true);
    m_view->OnTimer(CReportView::kAutoScrollTimer);
    EXPECT_EQ(m_view->GetScrollPosition().y, m_view->GetScrollLimit() - 5);
    EXPECT_TRUE(m_owner.calls.empty());
    m_view->OnTimer(CReportView::kAutoScrollTimer);
    EXPECT_EQ(m_view->GetScrollPosition().y, m_view->GetScrollLimit());
    EXPECT_EQ(m_owner.calls, std::vector<std::string>{"ClearAutoScrollCheck"});
    EXPECT_FALSE(m_view->IsAutoScroll());
}

TEST_F(FormViewEdit, PagesStandOnGreyAndAGoneViewLeavesNoPointerBehind) {
    std::vector<std::unique_ptr<CObjPageItem>> pages;
    pages.push_back(TablePage({{1, 5}, {2}}, "t"));
    pages.push_back(TablePage({{1}}, "u"));
    Show(std::move(pages));
    const QImage shown = Render(*m_view);
    EXPECT_EQ(PixelAt(shown, 20, 5), gdi::GetSysColor(gdi::COLOR_BTNSHADOW));
    const forms::Rect page = m_view->DocToClient(m_view->Pages()[0]->m_rect);
    EXPECT_EQ(PixelAt(shown, page.left + 15, page.top + 15), gdi::RGB(255, 255, 255));
    EXPECT_TRUE(m_view->IsRectVisible(m_view->Pages()[0]->m_rect));
    EXPECT_FALSE(m_view->IsRectVisible(m_view->Pages()[1]->m_rect));

    EXPECT_EQ(m_app.m_pReportView, m_view);
    const forms::ItemView* gone = m_view;
    EXPECT_EQ(&forms::ActiveView(), gone);
    delete m_view;
    m_view = nullptr;
    EXPECT_EQ(m_app.m_pReportView, nullptr);
    EXPECT_NE(&forms::ActiveView(), gone);
}

// A direct save and a batch refresh read their forms in an off-screen view made current for the time; when
// it goes, the window's view is current again (printing finds its pages), and a view that went before it is
// never handed the place.
TEST_F(FormViewEdit, AnOffScreenViewGivesThePlaceBackToTheViewItReplaced) {
    {
        CReportView offScreen(m_app, nullptr);
        offScreen.OnInitialUpdate();
        EXPECT_EQ(m_app.m_pReportView, &offScreen);
    }
    EXPECT_EQ(m_app.m_pReportView, m_view);
    EXPECT_EQ(&forms::ActiveView(), m_view);

    auto* second = new CReportView(m_app, &m_host);
    second->OnInitialUpdate();
    {
        CReportView offScreen(m_app, nullptr);
        offScreen.OnInitialUpdate();
        delete second;
        EXPECT_EQ(m_app.m_pReportView, &offScreen);
    }
    EXPECT_EQ(m_app.m_pReportView, m_view);
    EXPECT_EQ(&forms::ActiveView(), m_view);
}

} // namespace

namespace {

// The photo's placeholder is two fixed lines; neither may break ("正面免冠（2寸" over a lone "）"), at
// any zoom of the view.
TEST_F(FormViewEdit, ThePhotoPlaceholderKeepsItsTwoLinesWhole) {
    ASSERT_TRUE(m_view->BuildTemplateByTitle(templates::kMainVolumeName));
    auto* photo = dynamic_cast<CObjLayerCellItem*>(m_view->FindCellById(std::string(CObjLayerCellItem::kPhotoCellId)));
    ASSERT_NE(photo, nullptr);
    for (double zoom : {1.0, 0.5, 0.6, 0.75, 1.2}) {
        m_view->SetZoom(zoom);
        m_view->RecalcLayout();
        m_view->ScrollToPosition(0);
        const QImage shown = Render(*m_view);
        const forms::Rect cell = m_view->DocToClient(photo->m_rect);
        int bands = 0;
        bool previous = false;
        for (int y = cell.top + 3; y < cell.bottom - 3; ++y) {
            bool ink = false;
            for (int x = cell.left + 3; x < cell.right - 3 && !ink; ++x) {
                ink = qGray(shown.pixel(x, y)) < 128;
            }
            bands += ink && !previous ? 1 : 0;
            previous = ink;
        }
        EXPECT_EQ(bands, 2) << "zoom " << zoom;
    }
}

} // namespace
