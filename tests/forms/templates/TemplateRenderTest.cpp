#include "TemplateTestSupport.h"

#include "../GuiApp.h"
#include "forms/hooks/FormServices.h"
#include "platform/gdi/Dc.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

namespace {

using namespace templatetest;

constexpr int kBorder = 10;
// A pixel counts as changed when its grey differs by more than this from the reference.
constexpr int kGreyTolerance = 48;
// A page passes while at most this share of its reference pixels changed: enough for small differences
// of glyph smoothing, far below what one moved table line changes.
constexpr double kChangedShare = 0.001;

// A page drawn as printed on white paper at zoom 1, with a grey border around the sheet.
QImage Render(CObjPageItem& page, int number) {
    QImage image(CObjPageItem::kSheetWidth + 2 * kBorder, CObjPageItem::kSheetHeight + 2 * kBorder,
                 QImage::Format_RGB32);
    image.fill(QColor(160, 160, 160));
    page.m_rect = {kBorder, kBorder, kBorder + CObjPageItem::kSheetWidth, kBorder + CObjPageItem::kSheetHeight};
    page.m_displayNumber = number;
    const forms::FormServices services; // an off-screen view at zoom 1, no archive
    page.Layout(services);
    gdi::Dc dc(&image);
    page.Draw(services, dc);
    return image;
}

// The stored reference: half size, 8-bit grey, small enough to keep in the repository.
QImage Reference(const QImage& page) {
    return page.scaled(page.width() / 2, page.height() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_Grayscale8);
}

int ChangedPixels(const QImage& expected, const QImage& actual, QImage& diff) {
    diff = QImage(expected.size(), QImage::Format_RGB32);
    diff.fill(Qt::white);
    int changed = 0;
    for (int y = 0; y < expected.height(); ++y) {
        const uchar* a = expected.constScanLine(y);
        const uchar* b = actual.constScanLine(y);
        for (int x = 0; x < expected.width(); ++x) {
            if (std::abs(int(a[x]) - int(b[x])) > kGreyTolerance) {
                ++changed;
                diff.setPixel(x, y, qRgb(255, 0, 0));
            } else if (a[x] < 128) {
                diff.setPixel(x, y, qRgb(200, 200, 200));
            }
        }
    }
    return changed;
}

int Allowed(const QImage& reference) {
    return static_cast<int>(kChangedShare * reference.width() * reference.height());
}

QImage StoredReference(const std::string& name) {
    return QImage(QString::fromStdString(FixturePath(name + ".png"))).convertToFormat(QImage::Format_Grayscale8);
}

// Every page of every built-in template drawn to build/screens/templates and compared with its stored
// reference, so that layout changes show.
TEST(TemplateRender, EveryPageLooksLikeItsReference) {
    formstest::EnsureGuiApp();
    const forms::FormServices services(nullptr, nullptr);
    QDir().mkpath(QString::fromStdString(ScreenPath("")));
    for (const auto& t : FixtureTemplates()) {
        auto pages = Build(t.title, t.edition);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const std::string name = std::string(t.name) + "-" + std::to_string(i + 1);
            SCOPED_TRACE(name);
            const QImage image = Render(*pages[i], static_cast<int>(i + 1));
            ASSERT_TRUE(image.save(QString::fromStdString(ScreenPath(name + ".png"))));
            const QImage actual = Reference(image);
            const QString fixture = QString::fromStdString(FixturePath(name + ".png"));
            if (UpdatingFixtures()) {
                ASSERT_TRUE(actual.save(fixture, "PNG", 9));
                continue;
            }
            const QImage expected = StoredReference(name);
            ASSERT_FALSE(expected.isNull()) << "no reference page " << fixture.toStdString();
            ASSERT_EQ(expected.size(), actual.size());
            QImage diff;
            const int changed = ChangedPixels(expected, actual, diff);
            const int allowed = Allowed(expected);
            if (changed > allowed) {
                diff.save(QString::fromStdString(ScreenPath(name + ".diff.png")));
                ADD_FAILURE() << changed << " pixels differ from the reference (at most " << allowed << "); red in "
                              << ScreenPath(name + ".diff.png");
            }
        }
    }
}

// The tolerance still sees a small layout change: two columns of the first table two percent wider and
// narrower.
TEST(TemplateRender, ASmallLayoutChangeExceedsTheTolerance) {
    if (UpdatingFixtures()) {
        GTEST_SKIP() << "references are being rewritten";
    }
    formstest::EnsureGuiApp();
    const forms::FormServices services(nullptr, nullptr);
    auto pages = Build("领导干部廉政档案正卷");
    CObjLayer& first = *pages[0]->m_rootLayer.m_childLayers[0];
    first.m_columnWidths[0] += 2;
    first.m_columnWidths[1] -= 2;
    first.m_grid.Build(first.m_rows, first.m_columns, first.m_columnWidths, first.m_rowHeights);
    const QImage expected = StoredReference("main-volume-1");
    ASSERT_FALSE(expected.isNull());
    QImage diff;
    EXPECT_GT(ChangedPixels(expected, Reference(Render(*pages[0], 1)), diff), Allowed(expected));
}

} // namespace
