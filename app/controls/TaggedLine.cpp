/*
 * Measures, shortens and draws one line of text with font tags. LayOut has the tagged-text
 * renderer lay the line out and collects the sizes; Measure and Elide build on that, Elide cuts
 * with Prefix, and Draw elides first, then measures and draws the shortened line. Widths depend on
 * the font current in the caller's context, so that font must be selected before the calls.
 */
#include "app/controls/TaggedLine.h"

#include "forms/text/CTaggedTextRenderer.h"
#include "platform/gdi/MemoryDc.h"

#include <algorithm>
#include <vector>

namespace taggedline {

namespace {

constexpr const char* kEllipsis = "…";
constexpr int kUnbounded = 1 << 20;

bool StartsWith(std::string_view text, std::size_t at, std::string_view piece) {
    return text.substr(at, piece.size()) == piece;
}

// The end of the character that starts at the byte (UTF-8).
std::size_t CharacterEnd(std::string_view text, std::size_t at) {
    // Continuation bytes start with the bits 10, so the three bytes of "…" are taken as one
    // character.
    std::size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        ++end;
    }
    return end;
}

// The renderer laid out without a limit, on a scratch context with the same plain font.
struct Layout {
    forms::CTaggedTextRenderer renderer;
    std::vector<int> widths; // of every character, in order
    Size size;
};

// The lines are read after a Draw, which goes to a 1 by 1 scratch context and so leaves the
// caller's surface untouched. Sizes are added up, so the layout must come in fresh.
void LayOut(gdi::Dc& dc, std::string_view markup, Layout& layout) {
    gdi::MemoryDc scratch(1, 1);
    scratch.SelectObject(dc.GetCurrentFont());
    layout.renderer.SetText(markup);
    layout.renderer.Draw(scratch, gdi::Rect(0, 0, kUnbounded, kUnbounded), 0, 0);
    for (const auto& line : layout.renderer.Lines()) {
        layout.size.width = std::max(layout.size.width, line.width);
        layout.size.height += line.height;
        for (const auto& ch : line.chars) {
            layout.widths.push_back(ch.width);
        }
    }
}

} // namespace

Size Measure(gdi::Dc& dc, std::string_view markup) {
    if (markup.empty()) {
        return {0, dc.GetTextExtent(".").cy};
    }
    Layout layout;
    LayOut(dc, markup, layout);
    return layout.size;
}

// Tags are copied without being counted, and copying goes on until the next character past the
// count, so a closing tag right behind the last one is kept. With a count of 1, a plain a followed
// by a tagged b gives just a: the opening tag is copied, then erased again.
std::string Prefix(std::string_view markup, int characters) {
    std::string out;
    std::size_t openTagAt = std::string::npos; // where the piece now open starts in out
    bool openHasText = false;
    int taken = 0;
    std::size_t i = 0;
    while (i < markup.size()) {
        if (markup[i] == '<' && (StartsWith(markup, i, "<font") || StartsWith(markup, i, "</font"))) {
            const std::size_t close = markup.find('>', i);
            // A tag start without its closing bracket falls through and is counted as ordinary
            // characters.
            if (close != std::string_view::npos) {
                const bool closing = markup[i + 1] == '/';
                if (!closing) {
                    openTagAt = out.size();
                    openHasText = false;
                } else {
                    openTagAt = std::string::npos;
                }
                out.append(markup.substr(i, close + 1 - i));
                i = close + 1;
                continue;
            }
        }
        if (taken == characters) {
            break;
        }
        const std::size_t end = CharacterEnd(markup, i);
        out.append(markup.substr(i, end - i));
        openHasText = openTagAt != std::string::npos;
        ++taken;
        i = end;
    }
    if (openTagAt != std::string::npos) {
        if (openHasText) {
            out += "</font>";
        } else {
            out.erase(openTagAt); // a piece that would show nothing
        }
    }
    return out;
}

std::string Elide(gdi::Dc& dc, std::string_view markup, int width) {
    Layout layout;
    LayOut(dc, markup, layout);
    if (layout.size.width <= width) {
        return std::string(markup);
    }
    const int room = width - dc.GetTextExtent(kEllipsis).cx;
    int used = 0;
    int fitting = 0;
    // With 88 pixels of room and characters 30 wide, 60 fits and 90 does not, so two are kept.
    for (int w : layout.widths) {
        if (used + w > room) {
            break;
        }
        used += w;
        ++fitting;
    }
    if (fitting == 0) {
        return {};
    }
    // The ellipsis comes after the closing tag, so it belongs to the plain text, whose font it was
    // measured in.
    return Prefix(markup, fitting) + kEllipsis;
}

int Draw(gdi::Dc& dc, int x, int y, int right, std::string_view markup) {
    const std::string shown = Elide(dc, markup, right - x);
    // When nothing fits, the shown text is empty and Measure answers the height of plain text, so
    // the line still takes up room.
    const Size size = Measure(dc, shown);
    if (!shown.empty()) {
        // The renderer keeps a pixel of margin on every side of its rectangle.
        forms::CTaggedTextRenderer renderer;
        renderer.SetText(shown);
        renderer.Draw(dc, gdi::Rect(x - 1, y - 1, right + 1, y + size.height + 1), 0, 0);
    }
    return size.height;
}

} // namespace taggedline
