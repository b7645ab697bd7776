// The runner's window stands over the window it waits for, so that the window manager keeps it above
// even a maximized archive window.
#include "app/dialogs/CDlgProgress.h"
#include "app/dialogs/CDlgWait.h"
#include "app/work/LongWork.h"

#include "tests/app/AppTestSupport.h"

#include <QDialog>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

QWindow* TransientParentOf(QWidget* window) {
    return window != nullptr && window->windowHandle() != nullptr ? window->windowHandle()->transientParent() : nullptr;
}

TEST(WaitWindowPlace, TheRunnersWindowIsAboveTheWindowItWaitsFor) {
    EnsureApp();
    for (const LongWork::Window kind : {LongWork::Window::Wait, LongWork::Window::Progress}) {
        for (const bool modal : {false, true}) {
            SCOPED_TRACE(std::string(kind == LongWork::Window::Wait ? "wait" : "progress") +
                         (modal ? ", modal archive window" : ", archive window"));
            QDialog archive;
            archive.setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
            archive.showMaximized();
            QApplication::setActiveWindow(&archive);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&archive));

            LongWork work("正在保存，请稍候...", kind);
            QWindow* above = nullptr;
            work.InSlices([&](ui::WorkMonitor&) {
                QWidget* shown = kind == LongWork::Window::Wait ? static_cast<QWidget*>(work.WaitWindow())
                                                                : static_cast<QWidget*>(work.ProgressWindow());
                above = TransientParentOf(shown);
            });
            EXPECT_EQ(above, archive.windowHandle());
            archive.hide();
        }
    }
}

// A question closed just before the work began, and the window manager has not yet given the focus back: no
// window is active. The runner's window still stands over the window last active, not over no window, which a
// click on the main window put behind it while the work held the program.
TEST(WaitWindowPlace, WithNoWindowActiveTheRunnersWindowIsAboveTheOneLastActive) {
    EnsureApp();
    LongWork::FollowActiveWindows();
    QDialog main;
    main.show();
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    {
        QDialog question(&main);
        question.show();
        QApplication::setActiveWindow(&question);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&question));
        question.hide();
    }
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);

    LongWork work("正在删除，请稍候...", LongWork::Window::Wait);
    QWindow* above = nullptr;
    work.InSlices([&](ui::WorkMonitor&) { above = TransientParentOf(work.WaitWindow()); });
    EXPECT_EQ(above, main.windowHandle());
    main.hide();
}

} // namespace
