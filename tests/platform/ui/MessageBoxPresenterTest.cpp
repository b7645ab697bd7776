/*
 * Puts real message boxes up through the installed presenter and checks both what they show and
 * which answer comes back. MessageBox does not return while its box is open, so a test first
 * queues its check with OnNextBox or InspectNextBox and calls MessageBox afterwards. The queued
 * check runs inside the box's own event loop, looks at the box and then clicks or types to close
 * it, which lets the call return. Findings leave the check through references to the test's local
 * variables. The last two tests need no box: one calls the wrapping function directly, the other
 * covers the presenter with a collector and a seam.
 */
#include "platform/ui/MessageBoxPresenter.h"

#include "WidgetApp.h"
#include "tests/ScreenTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace ui;

namespace {

// A copy of what the box showed, taken while it is up and compared after it has closed. Buttons
// are appended, so each box needs a fresh Seen; defaultButton stays empty when the box has none.
struct Seen {
    QString title;
    QString text;
    QStringList buttons;
    QString defaultButton;
};

// Runs the check on the box that is up, then presses the named button (or a key).
void OnNextBox(const std::function<void(MessageWindow&)>& check, const QString& press, int key = 0) {
    // The zero delay only queues the check: it fires when MessageBox starts handling events, by
    // which time this function has returned. The captures are therefore copies, not references.
    QTimer::singleShot(0, [check, press, key] {
        auto* box = dynamic_cast<MessageWindow*>(QApplication::activeModalWidget());
        // A fatal assertion leaves only this lambda, not the test that queued it.
        ASSERT_NE(box, nullptr);
        check(*box);
        // A key takes precedence over the button name, so callers that send a key pass an empty
        // name.
        if (key != 0) {
            QTest::keyClick(box, static_cast<Qt::Key>(key));
            return;
        }
        for (QPushButton* b : box->Buttons()) {
            // The label must match in full, mnemonic included, as in "否(&N)". With no match
            // nothing is clicked and the box stays open.
            if (b->text() == press) {
                b->click();
            }
        }
    });
}

// The reference to seen is used later, during the next MessageBox call, so the object must live
// until that call has returned.
void InspectNextBox(Seen& seen, const QString& press, int key = 0) {
    OnNextBox(
        [&seen](MessageWindow& box) {
            seen.title = box.windowTitle();
            seen.text = box.Text();
            for (QPushButton* b : box.Buttons()) {
                seen.buttons << b->text();
            }
            if (box.DefaultButton() != nullptr) {
                seen.defaultButton = box.DefaultButton()->text();
            }
        },
        press, key);
}

class Presenter : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureWidgetApp();
        InstallMessageBoxPresenter();
    }
    // The presenter is shared by the whole program, so it is taken off again before another test
    // runs.
    void TearDown() override { SetPresenter(nullptr); }
};

TEST_F(Presenter, ShowsTextTitleButtonsAndDefault) {
    Seen seen;
    InspectNextBox(seen, QStringLiteral("否(&N)"));
    // MB_DEFBUTTON2 makes the second button of the yes/no pair the default, which is why "否(&N)"
    // is expected below.
    const int answer = MessageBox("确认要删除吗？", "提示", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(seen.title.toStdString(), "提示");
    EXPECT_EQ(seen.text.toStdString(), "确认要删除吗？");
    EXPECT_EQ(seen.buttons.size(), 2);
    EXPECT_EQ(seen.defaultButton.toStdString(), "否(&N)");
}

// Escape picks the mildest answer the box offers: cancel where there is a cancel button, no in a
// yes/no box, and OK where that is the only button.
TEST_F(Presenter, EscapeAnswersCancelOrNoAndOkOnlyBoxesAnswerOk) {
    Seen seen;
    InspectNextBox(seen, {}, Qt::Key_Escape);
    EXPECT_EQ(MessageBox("保存修改？", "提示", MB_YESNOCANCEL | MB_ICONWARNING), IDCANCEL);
    Seen ok;
    InspectNextBox(ok, {}, Qt::Key_Escape);
    EXPECT_EQ(MessageBox("资源加载失败！", "提示", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(ok.buttons, QStringList{QStringLiteral("确定")});
    Seen no;
    InspectNextBox(no, {}, Qt::Key_Escape);
    EXPECT_EQ(MessageBox("确认是否删除 ？", "请确认", MB_YESNO | MB_ICONQUESTION), IDNO);
}

TEST_F(Presenter, TheWholeTextIsCopied) {
    OnNextBox(
        [](MessageWindow& box) {
            // The copy is checked while the box is still up. The clipboard must hold the text as
            // it was passed, with its \r\n, not the lines as wrapped for display.
            QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
            EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "删除失败！\r\n错误原因:磁盘已满");
        },
        QStringLiteral("确定"));
    MessageBox("删除失败！\r\n错误原因:磁盘已满", "提示", MB_OK | MB_ICONERROR);
}

// A sentence a little wider than a plain box stays on one line; a long one is wrapped into lines of even
// width, never leaving a character or two on a line of their own.
TEST_F(Presenter, TextIsWrappedIntoEvenLines) {
    const std::string question = "确认是否对数据进行还原，该操作会把目前库里最新的数据全部清空，是否继续？";
    std::string longer;
    for (int i = 0; i < 5; ++i) {
        longer += question;
    }
    // Three lengths: one sentence, five of them in a row, and the same five after a short first
    // paragraph.
    for (const std::string& text : {question, longer, "导入上报数据失败！\r\n" + longer}) {
        QStringList lines;
        OnNextBox([&lines](MessageWindow& box) { lines = box.Lines(); }, QStringLiteral("是(&Y)"));
        MessageBox(text, "请确认", MB_YESNO | MB_ICONQUESTION);
        // Stops here on an empty list, because lines.back() below needs at least one line.
        ASSERT_FALSE(lines.isEmpty()) << text;
        if (text == question) {
            EXPECT_EQ(lines.size(), 1);
        }
        const QFontMetrics metrics(QApplication::font());
        int widest = 0;
        for (const QString& line : lines) {
            widest = std::max(widest, metrics.horizontalAdvance(line));
        }
        // The last line must reach half the widest one: if the widest takes 600 px, the last needs
        // at least 300. A single line is its own widest and passes.
        EXPECT_GE(metrics.horizontalAdvance(lines.back()), widest / 2)
            << text << ": the last line holds " << lines.back().toStdString();
    }
}

// Every line of the text is shown to its end, inside the box and inside the screen: one long line, many lines,
// a long run without spaces (a path, an English message), a mixed text. Each box is kept as a screenshot.
TEST_F(Presenter, EveryLineIsShownWholeInsideTheBoxAndTheScreen) {
    std::string wide; // about 1,000 px of Chinese text in one line
    for (int i = 0; i < 5; ++i) {
        wide += "档案已保存，但未能提取文档文字（文档转换失败）：全文检索找不到它，";
    }
    wide += "再次保存可重试";
    std::string many = "导入完成，以下人员的信息未能统计：";
    for (int i = 1; i <= 80; ++i) {
        // With the heading this makes 81 paragraphs, to test a text that is long downwards rather
        // than sideways.
        many += "\r\n第" + std::to_string(i) + "行：职级“副科”不在统计的职级中，按职级统计不计入";
    }
    const std::string path = "/home/clerk/Documents/" + std::string(180, 'x') + "/{51528E03-4F1B-4C6B-9A3E}.doc";
    std::string english;
    for (int i = 0; i < 30; ++i) {
        english += "Error:source_file_could_not_be_loaded_";
    }
    const struct {
        const char* name;
        std::string text;
    } rows[] = {
        {"one_wide_line", "'01.经济责任审计报告' " + wide},
        {"many_lines", many},
        {"no_spaces", "文件打开失败：" + path},
        {"english_without_spaces", "删除失败！\r\n错误原因:" + english},
        {"mixed", "'01.年度述职述廉报告' 档案保存失败！\r\n文档无法写入：" + path + "\r\n" + wide},
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto& row : rows) {
        // Set by the check itself, so that a row whose check never ran fails instead of passing
        // unnoticed.
        bool checked = false;
        OnNextBox(
            [&](MessageWindow& box) {
                checked = true;
                SaveImage(box.grab().toImage(), std::string("messages/") + row.name);
                const QRect frame(box.pos(), box.size());
                EXPECT_TRUE(screen.contains(frame)) << row.name;
                // Nothing is lost on the way: the lines give the text back.
                QString joined = box.Lines().join(QLatin1Char('\n'));
                QString plain = QString::fromStdString(row.text);
                plain.remove(QLatin1Char('\r'));
                QString unbroken = joined;
                // Breaks are removed from both sides, since wrapping adds some of its own; what is
                // left must agree character for character. remove() changes the string in place,
                // hence the copies.
                EXPECT_EQ(unbroken.remove(QLatin1Char('\n')), QString(plain).remove(QLatin1Char('\n'))) << row.name;
                // Every line fits the label, the label's width fits the area, and the area lies in the box.
                const QLabel* label = box.TextLabel();
                const QFontMetrics metrics(label->font());
                for (const QString& line : box.Lines()) {
                    EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width())
                        << row.name << ": " << line.toStdString();
                }
                const QScrollArea* area = box.TextArea();
                EXPECT_LE(label->width(), area->viewport()->width()) << row.name;
                // Positions are mapped to the box's coordinates first, because a widget's own
                // geometry is relative to its parent.
                const QRect areaInBox(area->mapTo(&box, QPoint(0, 0)), area->size());
                EXPECT_TRUE(box.rect().contains(areaInBox)) << row.name;
                // The text is whole in its area, or scrolls to every line of it.
                const int hidden = label->height() - area->viewport()->height();
                // hidden is the height that does not fit: a label of 900 px in a viewport of 600
                // px needs a scroll range of at least 300. It is zero or negative when everything
                // fits, and then no bar may show.
                EXPECT_GE(area->verticalScrollBar()->maximum(), std::max(0, hidden)) << row.name;
                if (hidden <= 0) {
                    EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << row.name;
                }
                // The buttons lie in the box.
                for (QPushButton* b : box.Buttons()) {
                    EXPECT_TRUE(box.rect().contains(QRect(b->mapTo(&box, QPoint(0, 0)), b->size()))) << row.name;
                }
            },
            QStringLiteral("确定"));
        MessageBox(row.text, "提示", MB_OK | MB_ICONWARNING);
        EXPECT_TRUE(checked) << row.name;
    }
}

TEST_F(Presenter, WrappedLinesGiveTheTextBack) {
    const QFont font = QApplication::font();
    const QString text =
        QStringLiteral("错误原因:a very long english message with spaces\r\nSQL:delete from AD02 where "
                       "wid='W1'\r\n\r\n最后一行");
    const QStringList lines = WrapMessageLines(text, font, 120);
    for (const QString& line : lines) {
        // A space left at a break takes no visible room, so it is trimmed before measuring.
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(line.trimmed()), 120) << line.toStdString();
    }
    // The text has four paragraphs, one of them empty, so more than four lines proves that
    // something was wrapped.
    EXPECT_GT(lines.size(), 4);
    EXPECT_TRUE(lines.contains(QString())) << "the empty paragraph stays";
}

TEST_F(Presenter, SeamAndCollectorKeepTheBoxFromShowing) {
    {
        // The presenter is installed, yet the collector takes both messages and gives the default
        // button's answer. It goes out of scope before the seam is created.
        MessageCollector batch;
        EXPECT_EQ(MessageBox("第一条", "提示", MB_OK), IDOK);
        EXPECT_EQ(MessageBox("第二条", "提示", MB_YESNO | MB_DEFBUTTON2), IDNO);
        EXPECT_EQ(batch.JoinedTexts(), "第一条\n第二条");
    }
    MessageBoxSeam seam;
    seam.QueueAnswer(IDRETRY);
    EXPECT_EQ(MessageBox("连接失败", "提示", MB_RETRYCANCEL), IDRETRY);
    // The queued answer came back without a box being put up.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
