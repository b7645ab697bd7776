/*
 * Types, composes and pastes into the cell editors and checks the resulting text and who hears of
 * a change. Two recorders take the reports: CountingSession counts archive changes, and the
 * MessageHost keeps the focus and selection messages. Text edits by the user go to the session,
 * while text set by the program does not count. A combo's choice goes to a plain parent as a
 * message, but marks the archive when the parent is also an ItemView. Tests that type into an
 * editor set its session first.
 */
#include "ControlsTestSupport.h"
#include "app/controls/CCellCombo.h"
#include "app/controls/CCellDate.h"
#include "app/controls/CCellEdit.h"
#include "forms/hooks/FormServices.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/core/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The application's archive, counting the changes the editors report.
class CountingSession : public forms::ArchiveSession {
public:
    void SetArchiveModified() override { ++modified; }
    int modified = 0;
};

// A form view: the editors' parent that stands behind the drawn items' view.
class FormViewHost : public QWidget, public forms::ItemView {};

// The editors are locals of the tests, so they are destroyed before the session and host they
// point to.
class CellEditors : public WidgetFixture {
protected:
    CellEditors() {
        host.resize(300, 200);
        host.Listen(CCellEdit::kFocusLostMessage);
        host.Listen(CCellCombo::kSelChangeMessage);
    }

    // Text typed through an input method, as Chinese arrives.
    static void Compose(QWidget* editor, const QString& text) {
        // The commit string arrives whole in one event and not key by key, so the editor's filter
        // has to handle several characters at once.
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(editor, &event);
    }

    CountingSession session;
    MessageHost host;
};

TEST_F(CellEditors, DigitsOnlyWithAMaximumLength) {
    CCellEdit edit(&host);
    edit.m_pSession = &session;
    edit.m_bNumeric = true;
    edit.m_nMaxLength = 4;
    // The letter is dropped and does not use up length: 1, 2, minus and point fill the four
    // places, so the 3 is refused as well.
    QTest::keyClicks(edit.Editor(), "1a2-.3");
    EXPECT_EQ(edit.GetText(), "12-.");
    QTest::keyClicks(edit.Editor(), "5");
    EXPECT_EQ(edit.GetText(), "12-.") << "a fifth character is refused";
    // Removes the point, which leaves three characters and room for the 7.
    QTest::keyClick(edit.Editor(), Qt::Key_Backspace);
    QTest::keyClicks(edit.Editor(), "7");
    EXPECT_EQ(edit.GetText(), "12-7") << "backspace still works";
}

TEST_F(CellEditors, DateCharactersOnly) {
    CCellEdit edit(&host);
    edit.m_pSession = &session;
    edit.m_bDateTime = true;
    edit.m_nMaxLength = 4;
    // The slash and the x are dropped. The 15 characters left stay although the maximum is 4.
    QTest::keyClicks(edit.Editor(), "2013/09-01 12:30x");
    EXPECT_EQ(edit.GetText(), "201309-01 12:30") << "no length test for dates";
}

TEST_F(CellEditors, LengthCountsGbkBytes) {
    CCellEdit edit(&host);
    edit.m_pSession = &session;
    edit.m_nMaxLength = 4;
    // The three characters need six GBK bytes, so the text is cut after the second. GetText
    // returns UTF-8, where each of them takes three bytes, so its size is not the length that is
    // limited.
    Compose(edit.Editor(), QStringLiteral("中国人"));
    EXPECT_EQ(edit.GetText(), "中国") << "two characters fill four bytes";
    QTest::keyClicks(edit.Editor(), "a");
    EXPECT_EQ(edit.GetText(), "中国");
    // Backspace takes away one character and with it two bytes, just enough for the two letters.
    QTest::keyClick(edit.Editor(), Qt::Key_Backspace);
    QTest::keyClicks(edit.Editor(), "ab");
    EXPECT_EQ(edit.GetText(), "中ab");
}

// A paste the form document cannot keep is refused whole and says why, from the keys or from the edit's menu.
TEST_F(CellEditors, APasteTheDocumentCannotKeepIsRefusedWithAWord) {
    // Records the message boxes of both rounds, so the counts below hold only because the list is
    // cleared at the end of a round.
    ui::MessageBoxSeam messages;
    for (bool multiLine : {false, true}) {
        // The style decides the inner widget: kMultiLine gives a QPlainTextEdit, otherwise it is a
        // QLineEdit. The casts further down rely on this.
        CCellEdit edit(&host, multiLine ? ui::kMultiLine : ui::kBorder);
        edit.m_pSession = &session;
        edit.SetText("张三");
        // The emoji is the second character and takes two UTF-16 units in the QString. The message
        // must name it by its position counted from 1 and as a single code point.
        QApplication::clipboard()->setText(QStringLiteral("赵😀"));
        QTest::keyClick(edit.Editor(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit.GetText(), "张三");
        ASSERT_EQ(messages.Shown().size(), 1u);
        EXPECT_EQ(messages.Last().text, "粘贴的文字中的第2个字“😀”（U+1F600）无法保存，没有粘贴！");
        EXPECT_EQ(messages.Last().Icon(), ui::MB_ICONWARNING);
        // The menu's paste passes no key: the text goes back to what it was.
        if (multiLine) {
            static_cast<QPlainTextEdit*>(edit.Editor())->paste();
        } else {
            static_cast<QLineEdit*>(edit.Editor())->paste();
        }
        EXPECT_EQ(edit.GetText(), "张三");
        EXPECT_EQ(messages.Shown().size(), 2u);
        EXPECT_EQ(session.modified, 0) << "nothing changed";
        QApplication::clipboard()->setText(QStringLiteral("赵六"));
        QTest::keyClick(edit.Editor(), Qt::Key_V, Qt::ControlModifier);
        // Looks for the text anywhere, so the result does not depend on where the cursor stands
        // after the refused pastes.
        EXPECT_NE(edit.GetText().find("赵六"), std::string::npos);
        EXPECT_EQ(messages.Shown().size(), 2u);
        messages.Clear();
        session.modified = 0;
    }
}

TEST_F(CellEditors, ProgramTextIsNoChangeButTypingIs) {
    CCellEdit edit(&host);
    edit.m_pSession = &session;
    EXPECT_TRUE(edit.SetText("张三"));
    // Setting the same text again still succeeds, and neither call counts as a change.
    EXPECT_TRUE(edit.SetText("张三"));
    EXPECT_EQ(session.modified, 0);
    // One key must report exactly one change.
    QTest::keyClicks(edit.Editor(), "x");
    EXPECT_EQ(session.modified, 1);
    EXPECT_EQ(edit.GetText(), "张三x");
    EXPECT_EQ(ui::GetWindowText(&edit), "张三x") << "its window text is its contents";
    // Setting the window text replaces the contents, just as SetText does.
    ui::SetWindowText(&edit, "李四");
    EXPECT_EQ(edit.GetText(), "李四");
}

TEST_F(CellEditors, LosingTheFocusTellsTheParent) {
    CCellEdit edit(&host);
    edit.m_pSession = &session;
    ui::SetControlId(&edit, 2000);
    QLineEdit other(&host);
    edit.setGeometry(10, 10, 120, 22);
    other.setGeometry(10, 40, 120, 22);
    host.show();
    host.activateWindow();
    // Without an active window Qt gives no widget the focus, and the checks below would fail for a
    // reason outside the editor.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    edit.setFocus();
    // Focus set on the cell must reach its inner editor, the widget that takes the keys.
    ASSERT_TRUE(edit.Editor()->hasFocus());
    other.setFocus();
    // Exactly one message: gaining the focus sends none, losing it sends one with the control id
    // in wParam.
    ASSERT_EQ(host.received.size(), 1u);
    EXPECT_EQ(host.received[0].message, CCellEdit::kFocusLostMessage);
    EXPECT_EQ(host.received[0].wParam, 2000u);
    EXPECT_EQ(host.received[0].lParam, 0);
}

TEST_F(CellEditors, ReadOnlyColoursAndMultiLine) {
    CCellEdit edit(&host);
    edit.m_pSession = &session;
    EXPECT_FALSE(edit.IsReadOnly());
    EXPECT_EQ(edit.GetBackColor(), 0xFFFFFFu);
    edit.SetReadOnly(true);
    EXPECT_TRUE(edit.IsReadOnly());
    EXPECT_EQ(edit.GetBackColor(), CCellEdit::kReadOnlyBack);
    edit.resize(120, 24);
    // The middle of an empty cell of 120 by 24, away from the border and any glyph.
    EXPECT_EQ(PixelAt(Grab(edit), 60, 12), CCellEdit::kReadOnlyBack);
    edit.SetReadOnly(false);
    EXPECT_EQ(PixelAt(Grab(edit), 60, 12), CCellEdit::kNormalBack);

    CCellEdit lines(&host, ui::kMultiLine | ui::kCentre);

    lines.m_pSession = &session;
    EXPECT_TRUE(lines.IsMultiLine());
    QTest::keyClicks(lines.Editor(), "ab");
    QTest::keyClick(lines.Editor(), Qt::Key_Return);
    QTest::keyClicks(lines.Editor(), "c");
    EXPECT_EQ(lines.GetText(), "ab\nc");
    lines.SelectAll();
    // Qt counts the paragraph break in a selection as one character, so "ab", the break and "c"
    // make 4.
    EXPECT_EQ(static_cast<QPlainTextEdit*>(lines.Editor())->textCursor().selectedText().size(), 4);
}

TEST_F(CellEditors, ComboKeepsValuesOutsideItsChoices) {
    CCellCombo combo(&host);
    combo.m_pSession = &session;
    ui::SetControlId(&combo, 1180);
    combo.addItems({QStringLiteral("提醒卡"), QStringLiteral("诫勉卡")});
    // Adding items to an empty combo selects the first one.
    EXPECT_EQ(combo.GetText(), "提醒卡");
    EXPECT_TRUE(combo.SetText("诫勉卡"));
    EXPECT_EQ(combo.count(), 2);
    EXPECT_TRUE(combo.SetText("警示卡"));
    EXPECT_EQ(combo.count(), 3) << "a stored value outside the list is added";
    EXPECT_EQ(combo.GetText(), "警示卡");
    // False means that nothing was taken over.
    EXPECT_FALSE(combo.SetText(""));
    EXPECT_EQ(combo.GetText(), "警示卡") << "an empty text keeps the selection";
    EXPECT_TRUE(combo.IsReadOnly());
    EXPECT_EQ(combo.GetBackColor(), 0xFFFFFFu);

    combo.setFocus();
    // The added value comes after the two choices, so Up moves from it to the second choice.
    QTest::keyClick(&combo, Qt::Key_Up);
    EXPECT_EQ(combo.GetText(), "诫勉卡");
    ASSERT_EQ(host.received.size(), 1u) << "the user's choice tells a dialog";
    EXPECT_EQ(host.received[0].message, CCellCombo::kSelChangeMessage);
    EXPECT_EQ(host.received[0].wParam, 1180u);
    // The host is no ItemView, so the choice goes out as a message and the archive stays unmarked.
    // The SetText calls before it sent no message either, or there would be more than one.
    EXPECT_EQ(session.modified, 0);
}

TEST_F(CellEditors, ComboOnAFormViewMarksTheArchive) {
    FormViewHost view;
    CCellCombo combo(&view);
    combo.m_pSession = &session;
    combo.addItems({QStringLiteral("是"), QStringLiteral("否")});
    // The same kind of choice as on a dialog, but here the view behind the combo makes it count as
    // a change of the archive.
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.GetText(), "否");
    EXPECT_EQ(session.modified, 1);
}

TEST_F(CellEditors, DateReadsTheUsualTexts) {
    CCellDate date(&host);
    EXPECT_TRUE(date.SetText("2013-9-1"));
    EXPECT_EQ(date.GetText(), "2013-09-01");
    EXPECT_TRUE(date.SetText("2014年10月2日"));
    EXPECT_EQ(date.GetText(), "2014-10-02");
    // The result is true here as well, so it does not tell whether the date was read; GetText
    // does.
    EXPECT_TRUE(date.SetText("not a date"));
    EXPECT_EQ(date.GetText(), "2014-10-02") << "a text that is no date leaves the date";
    EXPECT_TRUE(date.IsReadOnly());
}

TEST_F(CellEditors, Screen) {
    // The panel owns the labels and editors created with new below and deletes them when it goes
    // out of scope. No session is set, as the cells are filled by the program alone.
    QWidget panel;
    panel.resize(330, 150);
    QPalette palette = panel.palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel.setPalette(palette);
    panel.setAutoFillBackground(true);
    auto label = [&panel](const char* text, int y) {
        auto* l = new QLabel(QString::fromUtf8(text), &panel);
        l->setGeometry(10, y, 70, 24);
    };
    label("姓名:", 10);
    auto* name = new CCellEdit(&panel);
    name->setGeometry(80, 10, 230, 24);
    name->SetText("张三");
    label("档案编号:", 40);
    auto* number = new CCellEdit(&panel);
    number->setGeometry(80, 40, 230, 24);
    number->SetText("2013-0042");
    number->SetReadOnly(true);
    label("处理方式:", 70);
    auto* combo = new CCellCombo(&panel);
    combo->setGeometry(80, 70, 230, 24);
    combo->addItems({QStringLiteral("诫勉谈话"), QStringLiteral("函询")});
    label("建档日期:", 100);
    auto* date = new CCellDate(&panel);
    date->setGeometry(80, 100, 230, 24);
    date->SetText("2013-9-1");
    panel.show();
    // What the clerk reads in the four cells.
    EXPECT_EQ(name->GetText(), "张三");
    EXPECT_EQ(number->GetText(), "2013-0042");
    EXPECT_TRUE(number->IsReadOnly());
    EXPECT_EQ(combo->currentText().toStdString(), "诫勉谈话");
    EXPECT_EQ(date->GetText(), "2013-09-01");
    EXPECT_TRUE(SaveScreen(panel, "cell_editors"));
}

} // namespace
