/*
 * Checks the frames of CHoverComboBox and CFlatComboBox by sending mouse, leave and key events and
 * comparing pixels with the expected colours. The hover combo stays hot across its own frame and
 * its inner edit, which receive events separately. The flat combo finds its frame state from a
 * pointer test and a timer tick, and TestFlatCombo puts both under the test's control. Pictures
 * are grabbed after the state is set, because a grab shows only the state of that moment.
 */
#include "ControlsTestSupport.h"
#include "app/controls/CFlatComboBox.h"
#include "app/controls/CHoverComboBox.h"
#include "platform/gdi/SysColour.h"
#include "platform/ui/ControlId.h"

#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

using ComboBoxes = WidgetFixture;

// Delivers the event at once, so the state can be checked on the next line without running the
// event loop.
void SendLeave(QWidget* widget) {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
}

TEST_F(ComboBoxes, HoverComboSizesItsFieldAndList) {
    MessageHost host;
    CHoverComboBox combo;
    // The rectangle is 24 high, from 10 to 34, and the combo keeps that height although it is a
    // drop-down. The selection field of 18 leaves 6 for what surrounds it.
    ASSERT_TRUE(combo.Create(CBS_DROPDOWN, {10, 10, 160, 34}, &host, 1169));
    EXPECT_EQ(ui::ControlId(&combo), 1169);
    EXPECT_EQ(combo.height(), 24);
    EXPECT_EQ(combo.GetSelectionFieldHeight(), 18);
    // With an item height of 18 this asks for at least 7 * 18 + 7 + 1 = 134.
    EXPECT_GE(combo.GetDroppedHeight(), 7 * combo.GetItemHeight() + 7 + 1) << "room for seven items";
    EXPECT_EQ(combo.maxVisibleItems(), 7);
    ASSERT_NE(combo.GetEdit(), nullptr);
    EXPECT_EQ(combo.lineEdit(), combo.GetEdit());
}

TEST_F(ComboBoxes, HoverComboStaysHotFromFrameIntoEdit) {
    MessageHost host;
    host.resize(200, 60);
    CHoverComboBox combo;
    combo.Create(CBS_DROPDOWN, {10, 10, 160, 34}, &host, 1169);
    combo.addItems({QStringLiteral("100%"), QStringLiteral("75%")});
    host.show();
    const int right = combo.width() - 1;
    const int bottom = combo.height() - 1;
    EXPECT_EQ(PixelAt(Grab(combo), right, 12), combo.m_crFrame) << "the frame at rest";
    EXPECT_EQ(PixelAt(Grab(combo), 40, bottom), combo.m_crFrame) << "the bottom line lies inside the combo";
    // Sent to the combo itself near its right edge, so the hot state starts from the frame and not
    // from the edit.
    QTest::mouseMove(&combo, QPoint(right - 3, 12));
    EXPECT_TRUE(combo.IsHot());
    EXPECT_EQ(PixelAt(Grab(combo), right, 12), gdi::GetSysColor(gdi::COLOR_HIGHLIGHT));
    EXPECT_EQ(PixelAt(Grab(combo), 40, bottom), gdi::GetSysColor(gdi::COLOR_HIGHLIGHT));
    // One line further in the window colour returns, so the highlight is one pixel thick at the
    // bottom.
    EXPECT_EQ(PixelAt(Grab(combo), 40, bottom - 1), gdi::GetSysColor(gdi::COLOR_WINDOW)) << "the field inside it";
    QTest::mouseMove(combo.GetEdit(), QPoint(5, 5));
    EXPECT_TRUE(combo.IsHot()) << "moving into the edit keeps it hot";
    SaveScreen(host, "hover_combo");
    // The pointer was last in the edit, so the leave event arrives there and not at the combo,
    // which still has to cool down.
    SendLeave(combo.GetEdit());
    EXPECT_FALSE(combo.IsHot()) << "leaving the edit clears it";
    EXPECT_EQ(PixelAt(Grab(combo), right, 12), combo.m_crFrame);
}

TEST_F(ComboBoxes, HoverComboOnADockedBarHandlesEnterAndEscape) {
    QMainWindow frame;
    auto* view = new QLabel(QStringLiteral("view"), &frame);
    // A QLabel takes no focus by default; without this policy Esc would have nowhere to return it
    // to.
    view->setFocusPolicy(Qt::StrongFocus);
    frame.setCentralWidget(view);
    // Never shown and no parent of the combo: it only stores the commands that the toolbar's
    // handler passes on.
    auto* bar = new MessageHost;
    auto* toolbar = frame.addToolBar(QStringLiteral("zoom"));
    auto* combo = new CHoverComboBox;
    // Created without a parent; addWidget then puts it under the toolbar, which is the parent that
    // Enter must reach.
    combo->Create(CBS_DROPDOWN, {0, 0, 80, 22}, nullptr, 1201);
    toolbar->addWidget(combo);
    ASSERT_EQ(combo->parentWidget(), toolbar);
    ui::OnMessage(toolbar, ui::WM_COMMAND, [bar](ui::WPARAM id, ui::LPARAM) {
        bar->received.push_back({ui::WM_COMMAND, id, 0, {}});
        return ui::LRESULT(0);
    });
    frame.show();
    EXPECT_TRUE(CHoverComboBox::IsParentControlBar(combo));
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    combo->setFocus();
    // Enter goes to the inner edit and has to come out as a WM_COMMAND at the toolbar with the
    // combo's id.
    QTest::keyClick(combo->GetEdit(), Qt::Key_Return);
    ASSERT_EQ(bar->received.size(), 1u);
    EXPECT_EQ(bar->received[0].wParam, 1201u);
    QTest::keyClick(combo->GetEdit(), Qt::Key_Escape);
    EXPECT_TRUE(view->hasFocus()) << "Esc gives the focus back to the view";
    // The handler holds this pointer, so it may go only after the last command has been sent.
    delete bar;

    QWidget plain;
    CHoverComboBox loose(&plain);
    EXPECT_FALSE(CHoverComboBox::IsParentControlBar(&loose));
}

// The mouse test answers what the test says, so hover does not depend on the real pointer.
class TestFlatCombo : public CFlatComboBox {
public:
    using CFlatComboBox::CFlatComboBox;
    bool over = false;
    // Runs one timer step on demand, so no test has to wait for the clock.
    void Tick() { OnTimerTick(); }

protected:
    bool PointInRect() const override { return over; }
};

TEST_F(ComboBoxes, FlatComboRaisesWhileHoveredAndSinksWhilePressed) {
    QWidget host;
    host.resize(160, 60);
    TestFlatCombo combo(&host);
    combo.setGeometry(10, 10, 100, 22);
    combo.addItems({QStringLiteral("100%"), QStringLiteral("75%"), QStringLiteral("50%")});
    host.show();
    EXPECT_EQ(combo.GetFrameState(), CFlatComboBox::kNormal);
    const QPoint corner(0, 0);
    EXPECT_EQ(PixelAt(Grab(combo), corner.x(), corner.y()), combo.m_clrBtnFace) << "flat at rest";

    // Set before the move, since the combo asks PointInRect whether it is hovered.
    combo.over = true;
    QTest::mouseMove(&combo, QPoint(50, 10));
    EXPECT_TRUE(combo.IsTimerRunning());
    EXPECT_EQ(combo.GetFrameState(), CFlatComboBox::kRaised);
    EXPECT_EQ(PixelAt(Grab(combo), 0, 0), combo.m_clrBtnShadow) << "raised frame";
    SaveScreen(host, "flat_combo");

    // The flag alone changes nothing yet; the tick turns it into the pressed frame and stops the
    // timer.
    combo.m_bLBtnDown = true;
    combo.Tick();
    EXPECT_EQ(combo.GetFrameState(), CFlatComboBox::kPressed) << "the raised frame sinks while pressed";
    EXPECT_FALSE(combo.IsTimerRunning());
    QTest::mouseRelease(&combo, Qt::LeftButton, {}, QPoint(90, 10));
    EXPECT_NE(combo.GetFrameState(), CFlatComboBox::kPressed);

    // The pointer has gone: the next tick puts the frame back to normal and ends the timer.
    combo.over = false;
    combo.m_bPainted = true;
    combo.Tick();
    EXPECT_EQ(combo.GetFrameState(), CFlatComboBox::kNormal);
    EXPECT_FALSE(combo.IsTimerRunning()) << "the timer stops once the mouse has gone";
}

TEST_F(ComboBoxes, DisabledFlatComboShowsNoButtonFrame) {
    QWidget host;
    host.resize(160, 60);
    TestFlatCombo combo(&host);
    combo.setGeometry(10, 10, 100, 22);
    // The pointer counts as over the combo in both pictures, so being enabled is the only
    // difference between them.
    combo.over = true;
    host.show();
    const QImage enabled = Grab(combo);
    combo.setEnabled(false);
    const QImage disabled = Grab(combo);
    // The raised button frame's highlight edge inside the drop area.
    const int x = combo.width() - combo.m_cxButton;
    // The column is the first of the button, width less m_cxButton. Enabled it shows the highlight
    // edge; disabled it has the plain face colour even under the pointer.
    EXPECT_EQ(PixelAt(enabled, x, 5), combo.m_clrBtnHilite);
    EXPECT_EQ(PixelAt(disabled, x, 5), combo.m_clrBtnFace);
}

} // namespace
