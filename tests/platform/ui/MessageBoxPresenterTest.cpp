#include "platform/ui/MessageBoxPresenter.h"

#include "WidgetApp.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ui;

namespace {

struct Seen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
};

// Reads the box that is up and presses the named button (or a key).
void InspectNextBox(Seen& seen, const QString& press, int key = 0) {
    QTimer::singleShot(0, [&seen, press, key] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton* b : box->buttons()) {
            seen.buttons << b->text();
        }
        if (box->defaultButton() != nullptr) {
            seen.defaultButton = box->defaultButton()->text();
        }
        if (key != 0) {
            QTest::keyClick(box, static_cast<Qt::Key>(key));
            return;
        }
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == press) {
                b->click();
            }
        }
    });
}

class Presenter : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureWidgetApp();
        InstallMessageBoxPresenter();
    }
    void TearDown() override { SetPresenter(nullptr); }
};

TEST_F(Presenter, ShowsTextTitleIconButtonsAndDefault) {
    Seen seen;
    InspectNextBox(seen, QStringLiteral("否(&N)"));
    const int answer = MessageBox("确认要删除吗？", "提示", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(seen.title.toStdString(), "提示");
    EXPECT_EQ(seen.text.toStdString(), "确认要删除吗？");
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons.size(), 2);
    EXPECT_EQ(seen.defaultButton.toStdString(), "否(&N)");
}

TEST_F(Presenter, EscapeAnswersCancelAndOkOnlyBoxesAnswerOk) {
    Seen seen;
    InspectNextBox(seen, {}, Qt::Key_Escape);
    EXPECT_EQ(MessageBox("保存修改？", "提示", MB_YESNOCANCEL | MB_ICONWARNING), IDCANCEL);
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    Seen ok;
    InspectNextBox(ok, {}, Qt::Key_Escape);
    EXPECT_EQ(MessageBox("资源加载失败！", "提示", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(ok.buttons, QStringList{QStringLiteral("确定")});
    EXPECT_EQ(ok.icon, QMessageBox::Critical);
}

TEST_F(Presenter, SeamAndCollectorKeepTheBoxFromShowing) {
    {
        MessageCollector batch;
        EXPECT_EQ(MessageBox("第一条", "提示", MB_OK), IDOK);
        EXPECT_EQ(MessageBox("第二条", "提示", MB_YESNO | MB_DEFBUTTON2), IDNO);
        EXPECT_EQ(batch.JoinedTexts(), "第一条\n第二条");
    }
    MessageBoxSeam seam;
    seam.QueueAnswer(IDRETRY);
    EXPECT_EQ(MessageBox("连接失败", "提示", MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
