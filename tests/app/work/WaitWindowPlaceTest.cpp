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

} // namespace
