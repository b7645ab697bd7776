/*
 * Turns a font description into the QFont that draws it and keeps the two side by side. The public
 * constructors end in the LogFont one, where MakeQFont resolves the face through FontMap and then
 * applies size, weight and style. FromQFont runs the other way, deriving the record from a Qt
 * font.
 */
#include "platform/gdi/Font.h"

#include "platform/gdi/Constants.h"
#include "platform/gdi/FontMap.h"

#include <QFontMetricsF>
#include <cmath>
#include <cstdlib>

namespace gdi {
namespace {

constexpr int kDefaultHeight = 12;

QFont MakeQFont(const LogFont& log) {
    QFont font(FontMap::Resolve(log.FaceName()));
    int height = log.Height();
    if (height == 0) {
        height = -kDefaultHeight;
    }
    if (height < 0) {
        font.setPixelSize(std::max(1, -height));
    } else {
        // A positive height is the whole cell (ascent plus descent); scale the em size to fit it.
        QFont probe = font;
        // Measures at 100 pixels to get the cell-to-em ratio: if the cell is 125 there, a height
        // of 20 gives an em of 20 * 100 / 125 = 16.
        probe.setPixelSize(100);
        const double cell = QFontMetricsF(probe).height();
        const int em = cell > 0 ? static_cast<int>(std::lround(height * 100.0 / cell)) : height;
        font.setPixelSize(std::max(1, em));
    }
    const int weight = log.Weight() <= 0 ? FW_NORMAL : std::clamp(log.Weight(), 1, 1000);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(log.Italic());
    font.setUnderline(log.Underline());
    font.setStrikeOut(log.StrikeOut());
    if (log.Width() > 0) {
        // A width asks for condensed or widened characters; the stretch keeps the proportion.
        QFontMetricsF fm(font);
        // Measured after size, weight and italic are set, because the stretch is a percentage of
        // this average: width 9 over an average of 6 gives 150.
        const double average = fm.averageCharWidth();
        if (average > 0) {
            font.setStretch(std::clamp(static_cast<int>(std::lround(log.Width() * 100.0 / average)), 1, 4000));
        }
    }
    if (log.Quality() == NONANTIALIASED_QUALITY) {
        font.setStyleStrategy(QFont::NoAntialias);
    }
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

} // namespace

Font::Font() : Font(LogFont("宋体", -kDefaultHeight)) {}

Font::Font(const LogFont& log) : m_log(log), m_font(MakeQFont(log)) {}

Font::Font(std::string_view faceUtf8, int height, int weight) : Font(LogFont(faceUtf8, height, weight)) {}

Font Font::FromQFont(const QFont& qfont) {
    const int pixels =
        qfont.pixelSize() > 0 ? qfont.pixelSize() : static_cast<int>(std::lround(qfont.pointSizeF() * 96.0 / 72.0));
    Font font;
    font.m_log = LogFont(qfont.family().toStdString(), -pixels, qfont.weight());
    font.m_log.SetItalic(qfont.italic());
    font.m_log.SetUnderline(qfont.underline());
    font.m_log.SetStrikeOut(qfont.strikeOut());
    font.m_font = qfont;
    font.m_font.setPixelSize(std::max(1, pixels));
    return font;
}

Font Font::Stock(int) {
    return Font();
}

} // namespace gdi
