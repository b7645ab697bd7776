/*
 * Draws plain text into a rectangle one unit smaller on each side. The text is first cleaned and
 * split into characters; vertical text then goes straight to DrawVertical, which keeps the font
 * size. Other text is wrapped by MakeLines, rewrapped with ever smaller fonts until its lines fit,
 * and drawn from the top, middle or bottom. Wrapping measures with the font selected in the device
 * context, so each font change needs a new MakeLines call.
 */
#include "forms/text/DrawFittedText.h"

#include "forms/draw/ItemRecords.h"
#include "forms/text/TextChars.h"
#include "forms/util/Numbers.h"

#include <string>
#include <vector>

namespace forms {

namespace {

using Lines = std::vector<std::vector<std::string>>;

// Greedy lines of the characters that fit the width. A line takes at least one character, so a
// rectangle narrower than a character still ends (each such character stands on a line of its own).
Lines MakeLines(gdi::Dc& dc, const std::vector<std::string>& chars, int width) {
    // Starting with one empty line keeps lines.back() valid and gives an empty text one line.
    Lines lines(1);
    int used = 0;
    for (const auto& ch : chars) {
        if (ch == "\n") {
            lines.emplace_back();
            used = 0;
            continue;
        }
        int w = dc.GetTextExtent(ch).cx;
        if (!lines.back().empty() && used + w > width) {
            lines.emplace_back();
            used = 0;
        }
        lines.back().push_back(ch);
        used += w;
    }
    return lines;
}

std::string Join(const std::vector<std::string>& chars, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count && i < chars.size(); ++i) {
        out += chars[i];
    }
    return out;
}

// Sets the characters below each other, each in a box as wide as the rectangle; line breaks are
// dropped.
void DrawVertical(gdi::Dc& dc, const std::vector<std::string>& chars, const gdi::Rect& rect, unsigned format,
                  double factor) {
    std::vector<std::string> visible;
    for (const auto& ch : chars) {
        if (ch != "\n") {
            visible.push_back(ch);
        }
    }
    if (visible.empty()) {
        return;
    }
    const unsigned boxFormat = gdi::DT_VCENTER | gdi::DT_SINGLELINE | (format & (gdi::DT_CENTER | gdi::DT_RIGHT));
    const int height = dc.GetTextMetrics().tmHeight;
    const auto count = static_cast<int>(visible.size());
    auto draw = [&](int i, int top, int bottom) {
        dc.DrawText(visible[static_cast<std::size_t>(i)], gdi::Rect(rect.left, top, rect.right, bottom), boxFormat);
    };
    if (format & gdi::DT_VCENTER) {
        int centre = rect.top + rect.Height() / 2;
        int start = centre - TruncToInt(count * 0.5 * height * factor);
        // The column is taller than the rectangle, so the height is shared out evenly: 8
        // characters in 160 get 20 each. Multiplying the unrounded slot by the index keeps
        // rounding errors from adding up.
        if (start < rect.top) {
            double slot = static_cast<double>(rect.Height()) / count;
            for (int i = 0; i < count; ++i) {
                draw(i, rect.top + TruncToInt(i * slot), rect.top + TruncToInt((i + 1) * slot));
            }
        } else {
            for (int i = 0; i < count; ++i) {
                int top = start + TruncToInt(i * height * factor);
                draw(i, top, top + height);
            }
        }
    } else if (format & gdi::DT_BOTTOM) {
        // Builds upwards from the last character, so when room runs out it is the first characters
        // that are left out.
        int bottom = rect.bottom;
        for (int i = count - 1; i >= 0 && bottom - height >= rect.top; --i) {
            draw(i, bottom - height, bottom);
            bottom -= TruncToInt(height * factor);
        }
    } else {
        for (int i = 0; i < count; ++i) {
            int top = rect.top + TruncToInt(i * height * factor);
            if (top + height > rect.bottom) {
                break;
            }
            draw(i, top, top + height);
        }
    }
}

} // namespace

void DrawFittedText(gdi::Dc& dc, std::string_view text, int left, int top, int right, int bottom, unsigned format,
                    double extraSpacing, bool ellipsis) {
    const gdi::Rect rect(left + 1, top + 1, right - 1, bottom - 1);
    const double factor = 1 + extraSpacing;
    const std::vector<std::string> chars = SplitCharacters(WithLineBreaks(text));
    const gdi::Font original = dc.GetCurrentFont();

    // Returns before a font has been selected, so there is nothing to put back.
    if (format & kFormatVertical) {
        DrawVertical(dc, chars, rect, format, factor);
        return;
    }

    Lines lines = MakeLines(dc, chars, rect.Width());
    int lineHeight = dc.GetTextMetrics().tmHeight;
    gdi::LogFont log = original.Log();
    int fontHeight = log.Height() > 0 ? log.Height() : lineHeight;
    // Narrower characters may need fewer lines, so the text is wrapped again at each height. The
    // test counts bare line heights without the extra spacing; the drawing below deals with lines
    // that spacing pushes out.
    while (static_cast<std::int64_t>(lines.size()) * lineHeight > rect.Height() && fontHeight > 1) {
        --fontHeight;
        log.SetHeight(fontHeight);
        dc.SelectObject(gdi::Font(log));
        lines = MakeLines(dc, chars, rect.Width());
        lineHeight = dc.GetTextMetrics().tmHeight;
    }

    const bool fits = static_cast<std::int64_t>(lines.size()) * lineHeight <= rect.Height();
    // A single line too tall even at the smallest font is centred both ways, whatever alignment
    // was asked for.
    if (lines.size() == 1 && !fits) {
        dc.DrawText(Join(lines[0], lines[0].size()), rect, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
        dc.SelectObject(original);
        return;
    }

    const unsigned lineFormat = gdi::DT_SINGLELINE | (format & (gdi::DT_CENTER | gdi::DT_RIGHT));
    // At least 1, so that lines still advance when a negative spacing brings the factor to 0 or
    // below.
    const int step = std::max(1, TruncToInt(lineHeight * factor));
    const auto count = static_cast<int>(lines.size());
    auto drawLine = [&](const std::string& line, int y) {
        dc.DrawText(line, gdi::Rect(rect.left, y, rect.right, y + lineHeight), lineFormat);
    };
    if (format & gdi::DT_VCENTER) {
        int y = rect.top + (rect.Height() - count * step) / 2;
        for (const auto& line : lines) {
            if (y >= rect.top && y + lineHeight <= rect.bottom) {
                drawLine(Join(line, line.size()), y);
            }
            y += step;
        }
    } else if (format & gdi::DT_BOTTOM) {
        int y = rect.bottom - lineHeight;
        for (int i = count - 1; i >= 0 && y >= rect.top; --i) {
            drawLine(Join(lines[static_cast<std::size_t>(i)], lines[static_cast<std::size_t>(i)].size()), y);
            y -= step;
        }
    } else {
        int y = rect.top;
        for (int i = 0; i < count && y < rect.bottom; ++i) {
            const auto& line = lines[static_cast<std::size_t>(i)];
            bool more = i + 1 < count;
            // The next line would not fit whole, so this one is the last and gives up three
            // characters for the dots: of 10 characters 7 stay, of 3 or fewer none.
            if (ellipsis && more && y + step + lineHeight > rect.bottom) {
                std::size_t keep = line.size() > 3 ? line.size() - 3 : 0;
                drawLine(Join(line, keep) + "...", y);
                break;
            }
            drawLine(Join(line, line.size()), y);
            y += step;
        }
    }
    dc.SelectObject(original);
}

} // namespace forms
