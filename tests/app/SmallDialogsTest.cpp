/*
 * Drives small dialogs and side bars through the real widgets, without a user. For a modal dialog
 * a test first queues a script or a plain answer on the fixture's seam and then calls DoModal,
 * which runs the script against the live dialog and returns the result it was closed with. The
 * queueing has to come first, because DoModal does not return before the dialog is closed. The
 * bars are not modal, so their tests put them in a bare frame and resize, show and click them
 * directly.
 */
#include "app/dialogs/CDlgInputBox.h"
#include "app/dialogs/CDlgKeyHelp.h"
#include "app/dialogs/CFoldBar.h"
#include "app/dialogs/CTreeBar.h"

#include "AppTestSupport.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/core/MessageBox.h"

#include <QLabel>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class SmallDialogs : public ::testing::Test {
protected:
    void SetUp() override { EnsureApp(); }
    ui::DialogSeam seam;
};

TEST_F(SmallDialogs, InputBoxReturnsThePresetValueOnOk) {
    seam.QueueScript([](ui::Dialog& d) {
        SaveScreen(d, "input_box");
        d.GetDlgItem(ui::IDOK)->setFocus();
        static_cast<QAbstractButton*>(d.GetDlgItem(ui::IDOK))->click();
    });
    CDlgInputBox box;
    box.m_strPrompt = "请输入新的单位名称:";
    box.m_strValue = "纪检监察室";
    EXPECT_EQ(box.DoModal(), ui::IDOK);
    EXPECT_EQ(box.m_strValue, "纪检监察室");
    EXPECT_EQ(seam.Runs().back().templateId, 301);
}

// Names typed one after another, each ended with Enter, are one name each.
TEST_F(SmallDialogs, EnterConfirmsTheInputBox) {
    for (const char* name : {"谈话记录", "函询"}) {
        seam.QueueScript([name](ui::Dialog& d) {
            QWidget* edit = d.GetDlgItem(1040);
            edit->setFocus();
            d.SetDlgItemText(1040, name);
            QTest::keyClick(edit, Qt::Key_Return);
            // Enter has ended the modal run, yet the script goes on with the live dialog, so its
            // controls can still be read.
            EXPECT_FALSE(d.IsRunningModal());
            EXPECT_EQ(d.GetDlgItemText(1142), "名称");
        });
        CDlgInputBox box;
        box.m_strPrompt = "名称";
        EXPECT_EQ(box.DoModal(), ui::IDOK);
        EXPECT_EQ(box.m_strValue, name);
    }
}

TEST_F(SmallDialogs, InputBoxCancelKeepsTheValue) {
    seam.QueueAnswer(ui::IDCANCEL);
    CDlgInputBox box;
    box.m_strValue = "原值";
    EXPECT_EQ(box.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(box.m_strValue, "原值");
}

// Text that cannot be kept is refused at the box, named by its prompt; the box stays for a correction.
TEST_F(SmallDialogs, InputBoxRefusesTextTheFilesCannotHold) {
    ui::MessageBoxSeam messages;
    // The message names the field by its prompt: a leading "请输入" and a closing colon, full-width
    // or ASCII, are dropped, so "请输入职级：" gives "职级". An empty prompt falls back to "输入内容". The
    // position counts characters and not bytes: 科, 员, 😀 makes the emoji the 3rd.
    const struct {
        const char* prompt;
        const char* message;
    } cases[] = {
        {"请输入职级：", "职级中的第3个字“😀”（U+1F600）无法保存，请修改！"},
        {"名称:", "名称中的第3个字“😀”（U+1F600）无法保存，请修改！"},
        {"", "输入内容中的第3个字“😀”（U+1F600）无法保存，请修改！"},
    };
    for (const auto& c : cases) {
        seam.QueueScript([](ui::Dialog& d) {
            d.SetDlgItemText(1040, "科员😀");
            static_cast<QAbstractButton*>(d.GetDlgItem(ui::IDOK))->click();
            EXPECT_TRUE(d.IsRunningModal());
            d.SetDlgItemText(1040, "科员");
            static_cast<QAbstractButton*>(d.GetDlgItem(ui::IDOK))->click();
        });
        CDlgInputBox box;
        box.m_strPrompt = c.prompt;
        EXPECT_EQ(box.DoModal(), ui::IDOK);
        EXPECT_EQ(box.m_strValue, "科员");
        // Exactly one message: the refused OK gave it, and the corrected OK added none.
        ASSERT_EQ(messages.Shown().size(), 1u);
        EXPECT_EQ(messages.Last().text, c.message);
        EXPECT_EQ(messages.Last().Icon(), ui::MB_ICONWARNING);
        // Without this the count of one would fail on the next pass.
        messages.Clear();
    }
}

TEST_F(SmallDialogs, KeyHelpShowsBoldHeadingsAndThePicture) {
    seam.QueueScript([](ui::Dialog& d) {
        auto& help = static_cast<CDlgKeyHelp&>(d);
        EXPECT_EQ(help.m_lblPlain.Log().Weight(), 700);
        EXPECT_EQ(help.m_lblCombo.GetText(), "2.组合框或大文框");
        auto* picture = d.GetDlgItemAs<QLabel>(1160);
        EXPECT_FALSE(picture->pixmap().isNull());
        SaveScreen(d, "key_help");
        static_cast<QAbstractButton*>(d.GetDlgItem(ui::IDCANCEL))->click();
    });
    CDlgKeyHelp help;
    EXPECT_EQ(help.DoModal(), ui::IDCANCEL);
}

TEST_F(SmallDialogs, FoldBarStaysSevenWideWithItsButtonCentred) {
    // Declared before the bar so that it is destroyed after it; a Qt parent deletes the children
    // it still has, which must not happen to one on the stack.
    QWidget frame;
    frame.resize(300, 400);
    CFoldBar bar;
    ASSERT_TRUE(bar.Create(&frame));
    bar.InitButton();
    int unfolded = 0;
    bar.SetUnfoldHandler([&] { ++unfolded; });
    frame.show();
    bar.show();
    bar.setGeometry(0, 0, 40, 400);
    EXPECT_EQ(bar.width(), 7);
    // The button is 80 high, so its top is half the bar's height less 40: 200 - 40 = 160 here, and
    // 150 - 40 = 110 after the resize to 300.
    EXPECT_EQ(bar.m_btnUnfold.geometry(), QRect(0, 200 - 40, 7, 80));
    bar.resize(7, 300);
    EXPECT_EQ(bar.m_btnUnfold.y(), 110);
    bar.m_btnUnfold.click();
    EXPECT_EQ(unfolded, 1);
    const QImage img = Render(bar);
    const gdi::Bitmap strip = gdi::LoadBitmap(271);
    // Row 10 lies above the button, which starts at 110, so this samples the bar's own background.
    EXPECT_EQ(PixelAt(img, 3, 10), strip.GetPixel(3, 0));
    SaveScreen(bar, "fold_bar");
}

TEST_F(SmallDialogs, TreeBarMakesItsPanelOnceAndFillsItself) {
    int made = 0;
    QWidget frame;
    frame.resize(300, 400);
    CTreeBar bar([&](QWidget*) {
        ++made;
        return std::make_unique<QTreeWidget>();
    });
    ASSERT_TRUE(bar.Create(&frame));
    frame.show();
    bar.show();
    bar.resize(200, 380);
    // Hiding, showing and resizing again gives the bar every chance to call the factory a second
    // time.
    bar.hide();
    bar.show();
    bar.resize(210, 390);
    EXPECT_EQ(made, 1);
    ASSERT_NE(bar.Panel(), nullptr);
    EXPECT_EQ(bar.Panel()->geometry(), QRect(0, 0, 210, 390));
    bar.DestroyWindow();
    EXPECT_EQ(bar.Panel(), nullptr);
}

} // namespace
