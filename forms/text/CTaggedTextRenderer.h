#pragma once

#include "forms/text/CTextStyle.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

// Draws a text with inline style pieces "<name attributes>content</name>" (colour, background colour,
// size, face, bold), wrapping it character by character inside a rectangle and shrinking it until it fits.
class CTaggedTextRenderer : public CTextStyle {
public:
    struct CharRecord {
        bool bold = false;
        ColorRef colour = 0;
        ColorRef background = 0xFFFFFF;
        int size = 0;
        std::string face;
        std::string ch;
        int width = 0;
        int height = 0;
    };
    struct LineRecord {
        std::vector<CharRecord> chars;
        int width = 0;
        int height = 0;
    };
    struct Run {
        std::map<std::string, std::string, std::less<>> attributes;
        int first = 0; // character indexes of the tag-free text, inclusive
        int last = 0;
    };

    void SetText(std::string_view text);
    // Returns the largest right edge drawn (0 for an empty text).
    int Draw(gdi::Dc& dc, const gdi::Rect& rect, unsigned align, double extraSpacing);

    ColorRef ColorAt(int index) const;
    ColorRef BkColorAt(int index) const;
    int SizeAt(int index) const;
    int BoldAt(int index) const;
    std::string FaceAt(int index) const;

    const std::string& Text() const { return m_text; }
    const std::vector<Run>& Runs() const { return m_runs; }
    const std::vector<LineRecord>& Lines() const { return m_lines; }

    // What the last Draw cost: the layouts made (one per size tried), the characters measured and drawn. A long
    // text in a small cell costs layouts for a halving of the sizes, a measuring for each character met at each
    // size, and drawings only for the characters of the lines the cell shows.
    struct Cost {
        int layouts = 0;
        int measured = 0;
        int drawn = 0;
    };
    const Cost& LastCost() const { return m_cost; }

    // "#rrggbb": the characters after the first, two by two, as far as they are hexadecimal digits.
    static ColorRef ParseColour(std::string_view value);

private:
    struct Measures;

    // Those of the renderers of this thread: a list or a header lays out each of its lines with a renderer of its
    // own at every paint, in the same few fonts and characters.
    static std::shared_ptr<Measures> MeasuresOfThisThread();
    const std::string* Attribute(int index, std::string_view name) const;
    void LayOut(gdi::Dc& dc, int width, int reduction, double factor, int emptyLineHeight);

    std::vector<LineRecord> m_lines;
    ColorRef m_currentColour = 0;
    int m_defaultSize = 12;
    int m_defaultBold = 0;
    std::string m_defaultFace;
    std::vector<Run> m_runs;
    std::string m_text;
    // The fonts met and the advances of their characters, kept across the layouts of the renderer (a long text in a
    // small cell is laid out again at each smaller size) and the renderers of the thread: shaping a character costs
    // far more than looking its advance up.
    std::shared_ptr<Measures> m_measures;
    Cost m_cost;
};

} // namespace forms
