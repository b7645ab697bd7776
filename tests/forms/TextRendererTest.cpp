#include "forms/text/CTaggedTextRenderer.h"
#include "forms/text/DrawFittedText.h"
#include "forms/text/DrawTaggedText.h"

#include "GuiApp.h"

#include "platform/gdi/Dc.h"

#include <gtest/gtest.h>

#include <QImage>

#include <thread>

namespace {

using forms::CTaggedTextRenderer;

TEST(TaggedTextParsing, PiecesBecomeRunsOverTheTagFreeText) {
    struct Case {
        std::string input, text;
        std::vector<std::pair<int, int>> runs;
    };
    const Case cases[] = {
        {"A<font color='#ff0000'>B</font>C", "ABC", {{1, 1}}},
        {"<b>粗</b>", "<b>粗</b>", {}}, // a bare name without attributes stays as typed
        {"<font color='#00ff00'>一二</font>三<font bold='1'>四</font>", "一二三四", {{0, 1}, {3, 3}}},
        {"<font color='#ff0000'>a<font size='20'>b</font>c</font>", "<font color='#ff0000'>abc</font>", {{23, 23}}},
        {"x<font color='#ff0000'></font>y", "xy", {}}, // empty content stores no run
        {"<font color='#ff0000'>a</span>", "<font color='#ff0000'>a</span>", {}},
        {"line\\nbreak", "line\nbreak", {}},
        {"< a > b </ >", "< a > b </ >", {}},
        {"trailing <font", "trailing <font", {}},
    };
    for (const auto& c : cases) {
        CTaggedTextRenderer renderer;
        renderer.SetText(c.input);
        EXPECT_EQ(renderer.Text(), c.text) << c.input;
        ASSERT_EQ(renderer.Runs().size(), c.runs.size()) << c.input;
        for (std::size_t i = 0; i < c.runs.size(); ++i) {
            EXPECT_EQ(renderer.Runs()[i].first, c.runs[i].first) << c.input;
            EXPECT_EQ(renderer.Runs()[i].last, c.runs[i].second) << c.input;
        }
    }
}

TEST(TaggedTextParsing, AttributeLookupsWithDefaults) {
    CTaggedTextRenderer renderer;
    renderer.SetText("<font color='ff6600' bkcolor='#ffff00' size='20' bold='1' face='黑体'>甲</font>"
                     "<font color='red' size='' other='x' bold='2'>乙</font>丙");
    EXPECT_EQ(renderer.ColorAt(0), gdi::RGB(0xF6, 0x60, 0x00)); // the first character is skipped
    EXPECT_EQ(renderer.BkColorAt(0), gdi::RGB(0xFF, 0xFF, 0x00));
    EXPECT_EQ(renderer.SizeAt(0), 20);
    EXPECT_EQ(renderer.BoldAt(0), 1);
    EXPECT_EQ(renderer.FaceAt(0), "黑体");
    EXPECT_EQ(renderer.ColorAt(1), gdi::RGB(0xED, 0, 0));
    EXPECT_EQ(renderer.SizeAt(1), 12); // present but empty counts as absent
    EXPECT_EQ(renderer.BoldAt(1), 2);
    EXPECT_EQ(renderer.BkColorAt(2), 0xFFFFFFu);
    EXPECT_EQ(renderer.BoldAt(2), 0);
}

struct Canvas {
    QImage image{300, 120, QImage::Format_RGB32};
    Canvas() {
        formstest::EnsureGuiApp();
        image.fill(Qt::white);
    }
    // Columns [x0, x1) that hold a pixel of the colour class.
    int Count(const std::function<bool(QRgb)>& is, const gdi::Rect& r) const {
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                count += is(image.pixel(x, y)) ? 1 : 0;
            }
        }
        return count;
    }
};

bool IsRed(QRgb p) {
    return qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100;
}
bool IsDark(QRgb p) {
    return qGray(p) < 110;
}

TEST(TaggedTextDrawing, TaggedCharacterTakesItsColourOnOneLine) {
    Canvas canvas;
    gdi::Dc dc(&canvas.image);
    dc.SelectObject(gdi::Font("宋体", 20));
    int right = forms::DrawTaggedText(dc, 0, 0, 300, 40, "A<font color='#ff0000'>B</font>C", 0, 0);
    EXPECT_GT(right, 20);
    EXPECT_LT(right, 80);
    const int third = right / 3;
    EXPECT_EQ(canvas.Count(IsRed, {0, 0, third - 2, 40}), 0);
    EXPECT_GT(canvas.Count(IsRed, {third, 0, 2 * third, 40}), 10);
    EXPECT_EQ(canvas.Count(IsRed, {2 * third + 3, 0, 300, 40}), 0);
    EXPECT_GT(canvas.Count(IsDark, {2 * third, 0, right, 40}), 5);
    EXPECT_EQ(canvas.Count(IsDark, {0, 41, 300, 120}), 0);
}

TEST(TaggedTextDrawing, WhiteBackgroundIsNotPaintedButOthersAre) {
    Canvas canvas;
    gdi::Dc dc(&canvas.image);
    dc.SelectObject(gdi::Font("宋体", 20));
    forms::DrawTaggedText(dc, 0, 0, 300, 40, "<font bkcolor='#ffffff'>白</font><font bkcolor='#ffff00'>黄</font>", 0,
                          0);
    auto yellow = [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 50; };
    EXPECT_EQ(canvas.Count(yellow, {0, 0, 20, 40}), 0);
    EXPECT_GT(canvas.Count(yellow, {20, 0, 60, 40}), 50);
}

// The text of a long archive in a small cell is laid out again at smaller sizes until it fits. What that costs
// is bounded by the sizes tried and the characters shown, never by the characters' places in the text: each
// character is measured once for each size, the sizes are halved, and only the lines the cell shows are drawn.
TEST(TaggedTextDrawing, ALongTextInASmallCellCostsItsSizesNotItsLength) {
    formstest::EnsureGuiApp();
    const std::string words = "廉政档案会议记录述职述廉报告领导干部个人有关事项民主生活会谈心谈话函询诫勉";
    std::string text = "<font color='#ff0000'>述职述廉报告</font>\\n";
    while (text.size() < 60 * 1024) {
        text += words + "，" + words.substr(0, 12) + "。";
    }
    QImage image(300, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    gdi::Dc dc(&image);
    constexpr int kSize = 24;
    dc.SelectObject(gdi::Font("宋体", kSize));
    CTaggedTextRenderer renderer;
    renderer.SetText(text);
    renderer.Draw(dc, {0, 0, 300, 80}, 0, 0);
    ASSERT_FALSE(renderer.Lines().empty());
    const int size = renderer.Lines().front().chars.front().size;
    EXPECT_LT(size, kSize) << "the text shrank to fit";

    const CTaggedTextRenderer::Cost cost = renderer.LastCost();
    // The full size, the halvings of the twelve steps of two points down to one point, and the size kept.
    EXPECT_LE(cost.layouts, 6);
    constexpr int kDistinct = 40; // the characters of the text, each once, with room to spare
    EXPECT_LE(cost.measured, kDistinct * cost.layouts);
    int shown = 0; // characters of the lines that reach into the cell, and a line on either side
    for (const auto& line : renderer.Lines()) {
        shown = std::max<int>(shown, static_cast<int>(line.chars.size()));
    }
    const int linesInCell = 80 / std::max(1, renderer.Lines().front().height) + 4;
    EXPECT_LE(cost.drawn, shown * linesInCell);
}

TEST(TaggedTextDrawing, TooTallTextShrinksAndIsCentredWhateverTheAlignment) {
    formstest::EnsureGuiApp();
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    gdi::Dc dc(&image);
    dc.SelectObject(gdi::Font("宋体", 20));
    CTaggedTextRenderer renderer;
    renderer.SetText("第一行\\n第二行\\n第三行\\n第四行\\n第五行\\n第六行\\n第七行\\n第八行");
    renderer.Draw(dc, {0, 0, 200, 60}, 0, 0);
    int total = 0;
    for (const auto& line : renderer.Lines()) {
        total += line.height;
        for (const auto& ch : line.chars) {
            EXPECT_LT(ch.size, 20);
        }
    }
    EXPECT_LE(total, 58);
    // Centred: as much room above the first dark row as below the last.
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    ASSERT_GE(first, 0);
    EXPECT_NEAR(first, image.height() - 1 - last, 8);
}

int Ink(const QImage& image, int top, int bottom) {
    int count = 0;
    for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qGray(image.pixel(x, y)) < 200 ? 1 : 0;
        }
    }
    return count;
}

int LineHeight() {
    formstest::EnsureGuiApp();
    return QFontMetrics(gdi::Font("宋体", 16).QtFont()).height();
}

QImage Fitted(const std::string& text, int width, int height, unsigned format, double spacing, bool ellipsis) {
    formstest::EnsureGuiApp();
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    gdi::Dc dc(&image);
    dc.SelectObject(gdi::Font("宋体", 16));
    forms::DrawFittedText(dc, text, 0, 0, width, height, format, spacing, ellipsis);
    return image;
}

TEST(FittedText, BottomAlignmentPutsTheLastLineLowest) {
    const int lh = LineHeight();
    QImage image = Fitted("上行\\n下行", 200, 100, gdi::DT_BOTTOM, 0, false);
    EXPECT_GT(Ink(image, 99 - lh, 99), 20);
    EXPECT_GT(Ink(image, 99 - 2 * lh, 99 - lh), 20);
    EXPECT_EQ(Ink(image, 0, 99 - 2 * lh - 1), 0);
}

TEST(FittedText, EmptyLineKeepsItsPlace) {
    const int lh = LineHeight();
    QImage image = Fitted("a\n\nb", 200, 100, 0, 0, false);
    EXPECT_GT(Ink(image, 1, 1 + lh), 5);
    EXPECT_EQ(Ink(image, 1 + lh, 1 + 2 * lh), 0);
    EXPECT_GT(Ink(image, 1 + 2 * lh, 1 + 3 * lh), 5);
}

TEST(FittedText, LongLineWithEllipsisEndsTheSecondLineInDots) {
    const int lh = LineHeight();
    QImage image = Fitted(std::string(200, 'x'), 100, 2 * lh + 4, 0, 0, true);
    int first = Ink(image, 1, 1 + lh);
    int second = Ink(image, 1 + lh, 1 + 2 * lh);
    EXPECT_GT(first, 20);
    EXPECT_GT(second, 10);
    EXPECT_LT(second, first); // three dots take less ink than three x
    EXPECT_EQ(Ink(image, 1 + 2 * lh, image.height()), 0);
}

TEST(FittedText, TextShrinksUntilItFitsAndNarrowRectanglesEnd) {
    QImage small = Fitted("一\\n二\\n三\\n四", 100, 40, 0, 0, false);
    EXPECT_GT(Ink(small, 0, 10), 0);
    EXPECT_GT(Ink(small, 28, 39), 0);
    EXPECT_EQ(Ink(small, 39, 40), 0);
    // Narrower than one character: each character stands alone and drawing ends.
    Fitted("宽字符文本", 3, 40, 0, 0, true);
    Fitted("宽字符文本", 0, 0, gdi::DT_VCENTER, 0, false);
}

TEST(FittedText, VerticalTextStandsOneCharacterUnderTheOther) {
    const int lh = LineHeight();
    QImage image = Fitted("竖排", 60, 200, forms::kFormatVertical, 0, false);
    EXPECT_GT(Ink(image, 1, 1 + lh), 10);
    EXPECT_GT(Ink(image, 1 + lh, 1 + 2 * lh), 10);
    EXPECT_EQ(Ink(image, 1 + 2 * lh + 1, 200), 0);
    QImage spread = Fitted("一二三四五六七八九十", 60, 100, forms::kFormatVertical | gdi::DT_VCENTER, 0, false);
    EXPECT_GT(Ink(spread, 0, 12), 0);
    EXPECT_GT(Ink(spread, 88, 100), 0);
}

} // namespace

// A list lays out each line with a renderer of its own at every paint: the characters one renderer measured are
// not measured again by the next on the same thread, and measure the same; another thread measures its own.
TEST(TaggedTextDrawing, RenderersOfAThreadMeasureACharacterOnce) {
    formstest::EnsureGuiApp();
    // A size no other test draws at: nothing of it is measured yet.
    const gdi::Font font("宋体", 27);
    const std::string text = "王五 共有 <font color='#ff0000' bold='1'>3</font> 份档案";
    auto draw = [&font, &text] {
        QImage image(400, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        gdi::Dc dc(&image);
        dc.SelectObject(font);
        CTaggedTextRenderer renderer;
        renderer.SetText(text);
        renderer.Draw(dc, {0, 0, 400, 60}, 0, 0);
        return std::make_pair(renderer.LastCost().measured, renderer.Lines().front().width);
    };
    const auto [first, width] = draw();
    EXPECT_GT(first, 0);
    const auto [again, widthAgain] = draw();
    EXPECT_EQ(again, 0);
    EXPECT_EQ(widthAgain, width);
    int elsewhere = 0;
    std::thread([&] { elsewhere = draw().first; }).join();
    EXPECT_EQ(elsewhere, first);
}
