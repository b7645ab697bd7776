/*
 * Turns a text with style pieces into tag-free text plus attribute runs, wraps it into lines of
 * measured characters and paints them. SetText has to come first, since it fills the text and the
 * runs. Draw then takes the default colour, size and face from the device context, has LayOut
 * build the lines for one or more sizes, and walks the result. Runs, accessors and layout share
 * one character index, counted from 0 over the tag-free text with its line breaks. Fonts and
 * measured advances are kept per thread, so later texts can reuse them.
 */
#include "forms/text/CTaggedTextRenderer.h"

#include "forms/text/TextChars.h"
#include "common/text/CFuncString.h"
#include "forms/util/Numbers.h"

#include <QFontMetrics>

#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>
#include <unordered_map>

namespace forms {

namespace {

// Draw takes this value as no fill, so a piece whose bkcolor is #FFFFFF gets no background
// rectangle either.
constexpr ColorRef kNoBackground = 0xFFFFFF;

bool IsBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

// Counts the bytes that do not continue a UTF-8 sequence. The count has to match the entries of
// SplitCharacters: SetText numbers the runs with this one, LayOut walks the other.
int CountChars(std::string_view utf8) {
    int count = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

// The last occurrence of the character in [from, to), or from when there is none there.
std::size_t LastIn(std::string_view text, char c, std::size_t from, std::size_t to) {
    for (std::size_t i = to; i > from; --i) {
        if (text[i - 1] == c) {
            return i - 1;
        }
    }
    return from;
}

// Reads name='value' pairs from left to right; a later pair of the same name replaces the earlier
// one. Reading ends at the first pair that lacks the equals sign or a quote, and the pairs before
// it are kept.
std::map<std::string, std::string, std::less<>> ParseAttributes(std::string_view attributes) {
    std::map<std::string, std::string, std::less<>> result;
    std::size_t pos = 0;
    while (pos < attributes.size()) {
        std::size_t equals = attributes.find('=', pos);
        if (equals == std::string_view::npos) {
            break;
        }
        std::size_t open = attributes.find('\'', equals + 1);
        std::size_t close = open == std::string_view::npos ? open : attributes.find('\'', open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        result[std::string(Trim(attributes.substr(pos, equals - pos)))] =
            std::string(attributes.substr(open + 1, close - open - 1));
        pos = close + 1;
    }
    return result;
}

int HexPair(std::string_view value, std::size_t at) {
    int result = 0;
    for (std::size_t i = at; i < at + 2 && i < value.size(); ++i) {
        char c = value[i];
        int digit = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
        if (digit < 0) {
            break;
        }
        result = result * 16 + digit;
    }
    return result;
}

// Fonts of the characters, made once per face, size and weight while one text is laid out and drawn.
class FontCache {
public:
    // The reference holds only until a later call finds the cache full and empties it; adding a
    // font does not move the others in a std::map.
    const gdi::Font& Get(const std::string& face, int size, bool bold) {
        constexpr std::size_t kMostFonts = 256;
        if (m_fonts.size() >= kMostFonts) {
            m_fonts.clear();
        }
        auto key = std::make_tuple(face, std::clamp(size, 1, 2000), bold);
        auto it = m_fonts.find(key);
        if (it == m_fonts.end()) {
            it = m_fonts.emplace(key, gdi::Font(face, std::get<1>(key), bold ? kWeightBold : 0)).first;
        }
        return it->second;
    }

private:
    std::map<std::tuple<std::string, int, bool>, gdi::Font> m_fonts;
};

FontCache& Fonts() {
    thread_local FontCache cache;
    return cache;
}

} // namespace

// The pairs start at characters 1, 3 and 5, so #FF8000 gives 255, 128 and 0. A pair beyond the end
// of a short value counts as 0.
ColorRef CTaggedTextRenderer::ParseColour(std::string_view value) {
    return gdi::RGB(HexPair(value, 1), HexPair(value, 3), HexPair(value, 5));
}

// Replaces each piece by its content, left to right. For "ab", a piece around "cd" and then "e", a
// is 2, the run covers 2 to 3, the text becomes "abcde" and the search goes on at 4.
void CTaggedTextRenderer::SetText(std::string_view input) {
    std::string text = WithLineBreaks(input);
    m_runs.clear();
    std::size_t pos = 0;
    while (true) {
        // The five marks of a piece in order: start and end of the opening tag, then start, slash
        // and end of the closing tag. If one is missing, the rest stays plain text.
        std::size_t a = text.find('<', pos);
        std::size_t b = a == std::string::npos ? a : text.find('>', a + 1);
        std::size_t c = b == std::string::npos ? b : text.find('<', b + 1);
        std::size_t d = c == std::string::npos ? c : text.find('/', c + 1);
        std::size_t e = d == std::string::npos ? d : text.find('>', d + 1);
        if (e == std::string::npos) {
            break;
        }
        // Working back from e, each mark moves to its last occurrence before the mark just
        // settled. This narrows the span to the innermost piece ending at e and leaves out stray
        // brackets before it, so the order matters.
        d = LastIn(text, '/', d, e);
        c = LastIn(text, '<', c, d);
        b = LastIn(text, '>', b, c);
        a = LastIn(text, '<', a, b);
        pos = e + 1;
        std::string_view view(text);
        if (!IsBlank(view.substr(c + 1, d - c - 1))) {
            continue;
        }
        std::string_view closing = Trim(view.substr(d + 1, e - d - 1));
        std::string_view opening = view.substr(a + 1, b - a - 1);
        // The closing name must occur in the opening tag with something after it; a piece without
        // attributes stays in the text as it is.
        std::size_t at = closing.empty() ? std::string_view::npos : opening.find(closing);
        if (at == std::string_view::npos || at + closing.size() >= opening.size()) {
            continue;
        }
        std::string content(view.substr(b + 1, c - b - 1));
        Run run;
        run.attributes = ParseAttributes(opening.substr(at + closing.size()));
        // Pieces before a are already replaced and later changes happen only behind it, so this
        // count is a final index.
        run.first = CountChars(view.substr(0, a));
        run.last = run.first + CountChars(content) - 1;
        text.replace(a, e - a + 1, content);
        // Empty content would give a last index below the first, so the tags go but no run is
        // kept.
        if (!content.empty()) {
            m_runs.push_back(std::move(run));
        }
        pos = a + content.size();
    }
    m_text = std::move(text);
}

// Runs do not overlap, as each search starts behind the previous content, so the first hit
// decides. An empty value counts as absent, and the accessors then use their defaults.
const std::string* CTaggedTextRenderer::Attribute(int index, std::string_view name) const {
    for (const auto& run : m_runs) {
        if (index >= run.first && index <= run.last) {
            auto it = run.attributes.find(name);
            return it == run.attributes.end() || it->second.empty() ? nullptr : &it->second;
        }
    }
    return nullptr;
}

ColorRef CTaggedTextRenderer::ColorAt(int index) const {
    const std::string* value = Attribute(index, "color");
    return value ? ParseColour(*value) : m_currentColour;
}

ColorRef CTaggedTextRenderer::BkColorAt(int index) const {
    const std::string* value = Attribute(index, "bkcolor");
    return value ? ParseColour(*value) : kNoBackground;
}

int CTaggedTextRenderer::SizeAt(int index) const {
    const std::string* value = Attribute(index, "size");
    return value ? CFuncString::StringToInt(*value) : m_defaultSize;
}

int CTaggedTextRenderer::BoldAt(int index) const {
    const std::string* value = Attribute(index, "bold");
    return value ? CFuncString::StringToInt(*value) : 0;
}

std::string CTaggedTextRenderer::FaceAt(int index) const {
    const std::string* value = Attribute(index, "face");
    return value ? *value : m_defaultFace;
}

// What layout knows of each font: its metrics, its height and the advances of the characters met
// so far. The measured count runs over all fonts and is checked against the limit in
// MeasuresOfThisThread.
struct CTaggedTextRenderer::Measures {
    struct Font {
        std::optional<QFontMetrics> metrics;
        int height = 0;
        std::unordered_map<std::string, int> advances;
    };
    std::map<std::tuple<std::string, int, bool>, Font> fonts;
    std::size_t measured = 0;

    Font& Of(const CharRecord& record) {
        Font& font = fonts[{record.face, record.size, record.bold}];
        if (!font.metrics) {
            font.metrics.emplace(Fonts().Get(record.face, record.size, record.bold).QtFont());
            font.height = font.metrics->height();
        }
        return font;
    }
};

std::shared_ptr<CTaggedTextRenderer::Measures> CTaggedTextRenderer::MeasuresOfThisThread() {
    // Begun again past these, as the fonts are: the sizes a long text is tried at and the characters of many
    // documents would otherwise gather for the thread's life.
    constexpr std::size_t kMostFonts = 256;
    constexpr std::size_t kMostMeasured = 20000;
    thread_local std::shared_ptr<Measures> measures;
    // Only a renderer asking for its measures gets the new object; one that already holds the old
    // object keeps it alive through its shared pointer.
    if (!measures || measures->fonts.size() >= kMostFonts || measures->measured >= kMostMeasured) {
        measures = std::make_shared<Measures>();
    }
    return measures;
}

// Wraps the text greedily at the width and replaces m_lines. Each size is lowered by the
// reduction, but not below 1. The measures are fetched once per renderer, so repeated layouts
// share them.
void CTaggedTextRenderer::LayOut(gdi::Dc&, int width, int reduction, double factor, int emptyLineHeight) {
    m_lines.clear();
    ++m_cost.layouts;
    if (!m_measures) {
        m_measures = MeasuresOfThisThread();
    }
    LineRecord line;
    // Ends the current line. Its height is that of its tallest character times the factor, so 20
    // at 1.5 gives 30; a line without characters uses emptyLineHeight.
    auto close = [&]() {
        int highest = 0;
        for (const auto& ch : line.chars) {
            highest = std::max(highest, ch.height);
        }
        line.height = TruncToInt((line.chars.empty() ? emptyLineHeight : highest) * factor);
        m_lines.push_back(std::move(line));
        line = LineRecord();
    };
    Measures::Font* font = nullptr;
    int fontSize = 0;
    bool fontBold = false;
    std::string fontFace;
    int index = 0;
    for (const auto& ch : SplitCharacters(m_text)) {
        if (ch == "\n") {
            close();
            // The runs count line breaks too; without this step the styles after a break would
            // shift by one character.
            ++index;
            continue;
        }
        CharRecord record;
        record.bold = BoldAt(index) == 1;
        record.colour = ColorAt(index);
        record.background = BkColorAt(index);
        record.size = std::max(1, SizeAt(index) - reduction);
        record.face = FaceAt(index);
        record.ch = ch;
        // Neighbours mostly share their font.
        if (font == nullptr || record.size != fontSize || record.bold != fontBold || record.face != fontFace) {
            font = &m_measures->Of(record);
            fontSize = record.size;
            fontBold = record.bold;
            fontFace = record.face;
        }
        auto [advance, added] = font->advances.try_emplace(ch, 0);
        if (added) {
            ++m_cost.measured;
            ++m_measures->measured;
            advance->second = font->metrics->horizontalAdvance(QString::fromStdString(ch));
        }
        record.width = advance->second;
        record.height = font->height;
        // The first character of a line is taken even when it is wider than the width, so no empty
        // line is made for it.
        if (!line.chars.empty() && line.width + record.width > width) {
            close();
        }
        line.width += record.width;
        line.chars.push_back(std::move(record));
        ++index;
    }
    close();
}

int CTaggedTextRenderer::Draw(gdi::Dc& dc, const gdi::Rect& outer, unsigned align, double extraSpacing) {
    m_cost = Cost();
    if (m_text.empty()) {
        return 0;
    }
    const gdi::Rect rect(outer.left + 1, outer.top + 1, outer.right - 1, outer.bottom - 1);
    const double factor = 1 + extraSpacing;
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(rect);

    const gdi::Font original = dc.GetCurrentFont();
    const ColorRef originalColour = dc.GetTextColor();
    // The accessors fall back on these members, so they are set before SizeAt and LayOut are used
    // below.
    m_currentColour = originalColour;
    const gdi::LogFont& log = original.Log();
    m_defaultSize = log.Height() > 0 ? log.Height() : dc.GetTextMetrics().tmHeight;
    m_defaultBold = log.Weight() == kWeightBold ? 1 : 0;
    m_defaultFace = log.FaceName();
    const int emptyLineHeight = dc.GetTextExtent(".").cy;

    int smallest = std::numeric_limits<int>::max();
    const int characters = static_cast<int>(SplitCharacters(m_text).size());
    for (int i = 0; i < characters; ++i) {
        smallest = std::min(smallest, SizeAt(i));
    }
    bool middle = (align & gdi::DT_VCENTER) != 0;
    int reduction = 0;
    LayOut(dc, rect.Width(), reduction, factor, emptyLineHeight);
    auto total = [this]() {
        std::int64_t sum = 0;
        for (const auto& line : m_lines) {
            sum += line.height;
        }
        return sum;
    };
    if (total() > rect.Height() && smallest > 1) {
        // Smaller by two points at a time until it fits or the smallest size is at one point: the step that fits
        // first is found by halving, since each size laid out costs its font and its characters' advances.
        middle = true;
        // With a smallest size of 12 the steps run from 1 to 6. If 4 is the first to fit, 3 fails,
        // 5 fits, 4 fits, and the reduction is 8. The halving relies on a smaller size not giving
        // a taller text.
        int low = 1;
        int high = smallest / 2; // the last step, taken when none fits
        int laidOut = 0;
        while (low < high) {
            const int step = (low + high) / 2;
            LayOut(dc, rect.Width(), 2 * step, factor, emptyLineHeight);
            laidOut = step;
            if (total() <= rect.Height()) {
                high = step;
            } else {
                low = step + 1;
            }
        }
        reduction = 2 * low;
        // m_lines holds the size tried last, which may be a step that failed just below the one
        // found. With a smallest size of 2 or 3 the loop tries none at all, so the layout is made
        // here.
        if (laidOut != low) {
            LayOut(dc, rect.Width(), reduction, factor, emptyLineHeight);
        }
    }

    const std::int64_t height = total();
    std::int64_t y = rect.top;
    if (middle) {
        // For a text still too tall the difference is negative, so it starts above the rectangle
        // and overhangs both edges about equally.
        y = rect.top + (rect.Height() - height) / 2;
    } else if (align & gdi::DT_BOTTOM) {
        y = rect.bottom - height;
    }
    dc.SetBkMode(gdi::TRANSPARENT);
    int rightmost = 0;
    // Kept across lines so that font and colour are selected only on a change. It points into
    // m_lines, which must stay unchanged during the loop.
    const CharRecord* previous = nullptr;
    for (const auto& line : m_lines) {
        int x = rect.left;
        if (align & gdi::DT_CENTER) {
            x = rect.left + (rect.Width() - line.width) / 2;
        } else if (align & gdi::DT_RIGHT) {
            x = rect.right - line.width;
        }
        // A text too long for its cell even at the smallest size: the lines the clip drops are not drawn (with a
        // line's room on either side for glyphs that reach beyond their line).
        if (y + 2 * line.height < rect.top || y - line.height > rect.bottom) {
            rightmost = std::max(rightmost, x + line.width);
            y += line.height;
            continue;
        }
        for (const auto& ch : line.chars) {
            if (!previous || previous->face != ch.face || previous->size != ch.size || previous->bold != ch.bold) {
                dc.SelectObject(Fonts().Get(ch.face, ch.size, ch.bold));
            }
            if (!previous || previous->colour != ch.colour) {
                dc.SetTextColor(ch.colour);
            }
            previous = &ch;
            int top = static_cast<int>(y) + line.height - ch.height;
            if (ch.background != kNoBackground) {
                dc.FillSolidRect(gdi::Rect(x, top, x + ch.width, top + ch.height), ch.background);
            }
            dc.TextOut(x, top, ch.ch);
            ++m_cost.drawn;
            x += ch.width;
            rightmost = std::max(rightmost, x);
        }
        y += line.height;
    }
    dc.SelectObject(original);
    dc.SetTextColor(originalColour);
    dc.RestoreDC(saved);
    return rightmost;
}

} // namespace forms
