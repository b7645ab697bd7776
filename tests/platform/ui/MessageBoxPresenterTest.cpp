#include "platform/ui/MessageBoxPresenter.h"

#include "WidgetApp.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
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

// The widths of the lines the box shows its text in, paragraph by paragraph.
std::vector<int> ShownLineWidths(const QMessageBox& box) {
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    std::vector<int> widths;
    if (label == nullptr) {
        return widths;
    }
    for (const QString& paragraph : box.text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, label->font());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(label->contentsRect().width());
            widths.push_back(static_cast<int>(line.naturalTextWidth()));
        }
        layout.endLayout();
    }
    return widths;
}

// A sentence a little wider than a plain box stays on one line; a long one is wrapped into lines of even
// width, never leaving a character or two on a line of their own.
TEST_F(Presenter, TextIsWrappedIntoEvenLines) {
    const std::string question = "确认是否对数据进行还原，该操作会把目前库里最新的数据全部清空，是否继续？";
    std::string longer;
    for (int i = 0; i < 5; ++i) {
        longer += question;
    }
    for (const std::string& text : {question, longer, "导入上报数据失败！\r\n" + longer}) {
        std::vector<int> widths;
        QTimer::singleShot(0, [&widths] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            widths = ShownLineWidths(*box);
            box->buttons().front()->click();
        });
        MessageBox(text, "请确认", MB_YESNO | MB_ICONQUESTION);
        ASSERT_FALSE(widths.empty()) << text;
        if (text == question) {
            EXPECT_EQ(widths.size(), 1u);
        }
        const int widest = *std::max_element(widths.begin(), widths.end());
        EXPECT_GE(widths.back(), widest / 2) << text << ": the last line holds " << widths.back();
    }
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
