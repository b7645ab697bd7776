/*
 * Checks how MessageBox finds its answer without a window. A living seam or collector takes the
 * message, the innermost seam first; otherwise the installed presenter is called. Seams register
 * by being constructed and step back when their scope ends.
 */
#include "platform/ui/core/MessageBox.h"

#include <gtest/gtest.h>

namespace {

using namespace ui;

TEST(MessageBoxSeam, RecordsWhatWasShownAndAnswersInOrder) {
    MessageBoxSeam seam;
    seam.QueueAnswer(IDNO);
    EXPECT_EQ(MessageBox("确定删除吗？", "请确认", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2), IDNO);
    // The one queued answer is used up, so this call falls back to its default button, OK.
    EXPECT_EQ(MessageBox("保存成功！"), IDOK);
    ASSERT_EQ(seam.Shown().size(), 2u);
    EXPECT_EQ(seam.Shown()[0].title, "请确认");
    EXPECT_EQ(seam.Shown()[0].Icon(), MB_ICONQUESTION);
    EXPECT_EQ(seam.Shown()[0].Buttons(), MB_YESNO);
    EXPECT_EQ(seam.Shown()[0].DefaultButton(), IDNO);
    // The second call named no title and got the standard one.
    EXPECT_EQ(seam.Last().title, "提示");
}

TEST(MessageBoxSeam, WithoutQueuedAnswerTheDefaultButtonAnswers) {
    MessageBoxSeam seam;
    EXPECT_EQ(MessageBox("x", "t", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBox("x", "t", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBox("x", "t", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
}

TEST(MessageBoxSeam, InnermostSeamWinsAndOuterResumes) {
    MessageBoxSeam outer;
    {
        MessageBoxSeam inner;
        MessageBox("inner");
        EXPECT_EQ(inner.Shown().size(), 1u);
    }
    MessageBox("outer");
    ASSERT_EQ(outer.Shown().size(), 1u);
    EXPECT_EQ(outer.Shown()[0].text, "outer");
}

TEST(MessageCollector, GathersTextsForOneSummary) {
    MessageCollector collector;
    MessageBox("第一条");
    MessageBox("第二条");
    EXPECT_EQ(collector.JoinedTexts(), "第一条\n第二条");
}

TEST(MessageBoxPresenter, InstalledPresenterShowsWhenNoSeam) {
    std::string seen;
    SetPresenter([&](const ShownMessage& m) {
        seen = m.text;
        return IDRETRY;
    });
    EXPECT_EQ(MessageBox("重试？", "提示", MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(seen, "重试？");
    // The presenter holds a reference to the local variable seen, so it must be removed before the
    // test returns.
    SetPresenter(nullptr);
}

} // namespace
