/*
 * Runs a small input dialog, built from a template registered here, through its whole life. Modal
 * tests queue a script or a preset answer in the seam first, then call DoModal and compare its
 * result with what the dialog recorded. The other tests call Create and work on the controls
 * directly, without a modal loop.
 */
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogSeam.h"

#include "WidgetApp.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace ui;

namespace {

constexpr int kTemplate = 9001;
constexpr int kEdit = 1040;
constexpr int kPrompt = 1142;
constexpr int kExtra = 1200;

// Has to run before an InputDialog is shown, since the dialog knows its template only by id.
// Positions and sizes are in dialog units, not pixels.
void RegisterTemplate() {
    DialogTemplate t;
    t.id = kTemplate;
    t.cx = 222;
    t.cy = 121;
    t.caption = "输入";
    t.controls = {
        {ControlKind::Static, kPrompt, "请输入:", 13, 30, 193, 8},
        {ControlKind::Edit, kEdit, "", 13, 45, 194, 14},
        {ControlKind::Button, kExtra, "更多", 13, 102, 50, 14},
        {ControlKind::DefButton, IDOK, "确定", 117, 102, 50, 14},
        {ControlKind::Button, IDCANCEL, "关闭", 169, 102, 50, 14},
    };
    DialogTemplates::Add(t);
}

// Records what the dialog framework calls, so that tests can check it after the dialog has ended.
// The text travels from value into the edit field in OnInitDialog and comes back in OnOK, so a
// cancelled dialog leaves value as it was.
class InputDialog : public Dialog {
public:
    InputDialog() : Dialog(kTemplate) {}
    std::string value = "preset";
    int initCalls = 0;
    int extraClicks = 0;
    std::vector<int> ticks;
    // Makes PreTranslateMessage leave the Return key to the focused control.
    bool passEnterOn = false;
    bool destroyed = false;

protected:
    bool OnInitDialog() override {
        ++initCalls;
        SetDlgItemText(kEdit, value);
        OnCommandId(kExtra, [this] { ++extraClicks; });
        return true;
    }
    void OnOK() override {
        // The text is fetched before the base class ends the dialog.
        value = GetDlgItemText(kEdit);
        Dialog::OnOK();
    }
    void OnTimer(int id) override { ticks.push_back(id); }
    void OnDestroy() override { destroyed = true; }
    bool PreTranslateMessage(QKeyEvent* event) override {
        // False means the key was not handled here, so the default button is not pressed. Other
        // keys, Escape among them, still reach the base class.
        if (passEnterOn && (event->key() == Qt::Key_Return)) {
            return false;
        }
        return Dialog::PreTranslateMessage(event);
    }
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before the first widget is created.
        EnsureWidgetApp();
        RegisterTemplate();
    }
    // Built with the fixture, so each test starts with its own seam, and before SetUp runs.
    DialogSeam seam;
};

TEST_F(DialogTest, DoModalAnswersTheButtonThatEndedIt) {
    // Queued before DoModal, because the script has to act while that call is still running.
    seam.QueueScript([](Dialog& d) {
        d.SetDlgItemText(kEdit, "张三");
        static_cast<QPushButton*>(d.GetDlgItem(IDOK))->click();
    });
    InputDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.value, "张三");
    EXPECT_EQ(dlg.initCalls, 1);
    EXPECT_TRUE(dlg.destroyed);
    ASSERT_EQ(seam.Runs().size(), 1u);
    EXPECT_EQ(seam.Runs()[0].caption, "输入");
    EXPECT_EQ(seam.Runs()[0].result, IDOK);
}

TEST_F(DialogTest, PresetAnswersPressButtons) {
    seam.QueueAnswer(IDCANCEL);
    InputDialog cancelled;
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.value, "preset");
    seam.QueueAnswer(IDOK);
    InputDialog accepted;
    EXPECT_EQ(accepted.DoModal(), IDOK);
    EXPECT_EQ(accepted.value, "preset") << "OK without typing keeps the preset value";
    InputDialog nothingQueued;
    // With nothing queued the dialog does not wait for a user but ends as cancelled.
    EXPECT_EQ(nothingQueued.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, EnterSendsTheDefaultButtonAndEscapeCancels) {
    seam.QueueScript([](Dialog& d) {
        d.GetDlgItem(kEdit)->setFocus();
        QTest::keyClicks(d.GetDlgItem(kEdit), "abc");
        QTest::keyClick(d.GetDlgItem(kEdit), Qt::Key_Return);
    });
    InputDialog byEnter;
    EXPECT_EQ(byEnter.DoModal(), IDOK);
    // The typed letters go behind the preset text, which shows that OnOK read the field and not
    // the old value.
    EXPECT_EQ(byEnter.value, "presetabc");

    seam.QueueScript([](Dialog& d) {
        d.GetDlgItem(kEdit)->setFocus();
        QTest::keyClick(d.GetDlgItem(kEdit), Qt::Key_Escape);
    });
    InputDialog byEscape;
    EXPECT_EQ(byEscape.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, EnterPassedOnToTheControlDoesNotCloseTheDialog) {
    seam.QueueScript([](Dialog& d) {
        d.GetDlgItem(kEdit)->setFocus();
        QTest::keyClick(d.GetDlgItem(kEdit), Qt::Key_Return);
        EXPECT_TRUE(d.IsRunningModal());
        // The result 77 belongs to no button here, so getting it back proves that Return had not
        // ended the dialog before.
        d.EndDialog(77);
    });
    InputDialog dlg;
    dlg.passEnterOn = true;
    EXPECT_EQ(dlg.DoModal(), 77);
}

TEST_F(DialogTest, ADialogItsScriptLeavesOpenEndsWithMinusOne) {
    seam.QueueScript([](Dialog&) {});
    InputDialog dlg;
    // Differs from the case with nothing queued, which answers IDCANCEL.
    EXPECT_EQ(dlg.DoModal(), -1);
}

TEST_F(DialogTest, MissingTemplateFails) {
    // Constructing with an unknown id is allowed; the failure appears when the dialog is run or
    // created.
    Dialog dlg(424242);
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_FALSE(dlg.Create());
}

TEST_F(DialogTest, ControlsAreFoundByIdAndCarryText) {
    InputDialog dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_NE(dlg.GetDlgItemAs<QLineEdit>(kEdit), nullptr);
    EXPECT_EQ(dlg.GetDlgItem(9999), nullptr);
    EXPECT_EQ(dlg.GetDlgItemText(kPrompt), "请输入:");
    dlg.SetDlgItemInt(kEdit, -42);
    bool ok = false;
    EXPECT_EQ(dlg.GetDlgItemInt(kEdit, &ok), -42);
    EXPECT_TRUE(ok);
    dlg.SetDlgItemText(kEdit, "x1");
    // The number 0 alone is ambiguous, so ok tells a real zero from text that is no number.
    EXPECT_EQ(dlg.GetDlgItemInt(kEdit, &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(dlg.GetDefID(), IDOK);
}

TEST_F(DialogTest, GeometryIsInDialogUnitsOfTheTemplateFont) {
    InputDialog dlg;
    ASSERT_TRUE(dlg.Create());
    const DialogUnits& u = dlg.Units();
    // "宋体" 9 point is 12 pixels: half-width Latin letters of 6 pixels, lines of 12 or more.
    EXPECT_EQ(u.BaseX(), 6);
    EXPECT_GE(u.BaseY(), 12);
    EXPECT_EQ(dlg.width(), u.ToPixelsX(222));
    EXPECT_EQ(dlg.height(), u.ToPixelsY(121));
    const gdi::Rect edit = dlg.GetControlRect(dlg.GetDlgItem(kEdit));
    // The template gives width and height while the rectangle takes right and bottom edges, hence
    // 13 + 194 = 207 and 45 + 14 = 59.
    EXPECT_EQ(edit, dlg.MapDialogRect({13, 45, 13 + 194, 45 + 14}));
    // A horizontal unit is a quarter of the base width, a vertical one an eighth of the base
    // height. 13 * 6 / 4 = 19.5 becomes 20 and 45 * 12 / 8 = 67.5 becomes 68, so halves round up.
    EXPECT_EQ(DialogUnits(6, 12).ToPixels({13, 45, 207, 59}), (gdi::Rect{20, 68, 311, 89}));
}

TEST_F(DialogTest, CommandsRouteByIdAndCanBePosted) {
    InputDialog dlg;
    ASSERT_TRUE(dlg.Create());
    static_cast<QPushButton*>(dlg.GetDlgItem(kExtra))->click();
    EXPECT_EQ(dlg.extraClicks, 1);
    dlg.PostCommand(kExtra);
    // A posted command waits for the event loop, so the count changes only after processEvents.
    EXPECT_EQ(dlg.extraClicks, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.extraClicks, 2);
    EXPECT_FALSE(dlg.OnCommand(31337));
}

TEST_F(DialogTest, TimersTickWithTheirIdsUntilKilled) {
    InputDialog dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(dlg.SetTimer(1001, 5));
    QTest::qWait(60);
    ASSERT_FALSE(dlg.ticks.empty());
    EXPECT_EQ(dlg.ticks.front(), 1001);
    EXPECT_TRUE(dlg.KillTimer(1001));
    // How many ticks fit into the wait depends on the machine, so the test compares with this
    // count instead of a fixed number.
    const size_t count = dlg.ticks.size();
    QTest::qWait(30);
    EXPECT_EQ(dlg.ticks.size(), count);
    EXPECT_FALSE(dlg.KillTimer(1001));
}

TEST_F(DialogTest, SubclassedControlTakesThePlaceOfTheTemplates) {
    InputDialog dlg;
    ASSERT_TRUE(dlg.Create());
    const QRect where = dlg.GetDlgItem(kExtra)->geometry();
    QPushButton own;
    // The new button takes over position, caption and command routing, so its click reaches the
    // handler registered for the id in OnInitDialog.
    ASSERT_TRUE(dlg.SubclassDlgItem(kExtra, &own));
    EXPECT_EQ(dlg.GetDlgItem(kExtra), &own);
    EXPECT_EQ(own.geometry(), where);
    EXPECT_EQ(own.text().toStdString(), "更多");
    own.click();
    EXPECT_EQ(dlg.extraClicks, 1);
    EXPECT_FALSE(dlg.SubclassDlgItem(5555, &own));
    // A Qt parent deletes its children, but this button lives on the stack, so it is taken out of
    // the dialog before both go away.
    own.setParent(nullptr);
}

} // namespace
