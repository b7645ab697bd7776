/*
 * Reads the line-based text format of the template data into definitions and checks that the cells
 * of each layer cover its grid exactly once. Parser takes a text line by line and attaches what it
 * reads to the last template, page and layer, so the order of the lines decides what belongs to
 * what. Scanner eats one line from the front, and the readers built on it return false or an empty
 * optional when the expected form is not there. Check works on finished definitions, not on text,
 * and uses the line numbers stored while parsing to say where a rule is broken. Both stop at the
 * first error.
 */
#include "forms/templates/TemplateDataParser.h"

#include <charconv>
#include <optional>
#include <set>

namespace forms {

namespace {

// Spelled as UTF-8 bytes, so matching does not depend on the encoding the compiler assumes for
// this source; the data must be UTF-8 as well.
constexpr std::string_view kMiddleDot = "\xC2\xB7";  // ·
constexpr std::string_view kTimes = "\xC3\x97";      // ×
constexpr std::string_view kEnDash = "\xE2\x80\x93"; // –

constexpr std::uint32_t kFormatCentred = 5;
constexpr std::uint32_t kFormatLeft = 4;
constexpr std::uint32_t kFormatRight = 6;

// The carriage return counts as space, so data with Windows line ends reads the same. The newline
// is missing because Run has already split the text there.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// A cursor over one line of data; every reader reports what it expected when it fails.
class Scanner {
public:
    // Only a view is kept: the text scanned must outlive the scanner and the views it hands out.
    explicit Scanner(std::string_view text) : m_text(text) {}

    void SkipSpaces() {
        while (!m_text.empty() && IsSpace(m_text.front())) {
            m_text.remove_prefix(1);
        }
    }
    // Not const, because it eats the spaces in front. A caller that goes on with Rest after a
    // false answer therefore starts at a visible character.
    bool AtEnd() {
        SkipSpaces();
        return m_text.empty();
    }
    // Compares the start of the remaining text and consumes it only on a match; a failed try eats
    // nothing but spaces, so alternatives can be tried one after another. No word boundary is
    // asked for, which is why keywords that need one are passed with a trailing space.
    bool Take(std::string_view word) {
        SkipSpaces();
        if (m_text.substr(0, word.size()) != word) {
            return false;
        }
        m_text.remove_prefix(word.size());
        return true;
    }
    bool PeekIs(char c) {
        SkipSpaces();
        return !m_text.empty() && m_text.front() == c;
    }
    // A minus counts as the start of a number, so a span such as "-1x2" is read as a number here
    // and refused later by the range test in CheckLayer.
    bool PeekDigit() {
        SkipSpaces();
        return !m_text.empty() && ((m_text.front() >= '0' && m_text.front() <= '9') || m_text.front() == '-');
    }
    // Reads as far as the digits go and leaves the rest: "3x2" gives 3 with "x2" remaining. A
    // value too large for 32 bits counts as no number, and a failed read leaves the cursor where
    // it was.
    std::optional<std::int32_t> Number() {
        SkipSpaces();
        std::int32_t value = 0;
        auto [end, ec] = std::from_chars(m_text.data(), m_text.data() + m_text.size(), value);
        if (ec != std::errc() || end == m_text.data()) {
            return std::nullopt;
        }
        m_text.remove_prefix(static_cast<std::size_t>(end - m_text.data()));
        return value;
    }
    // A text between double quotes with the escapes \n, \" and \\.
    std::optional<std::string> Quoted() {
        SkipSpaces();
        if (m_text.empty() || m_text.front() != '"') {
            return std::nullopt;
        }
        std::string out;
        // Starts at 1 to pass the opening quote. The cursor moves only when the closing quote is
        // found, so after a failure it still stands at the opening one.
        for (std::size_t i = 1; i < m_text.size(); ++i) {
            char c = m_text[i];
            if (c == '"') {
                m_text.remove_prefix(i + 1);
                return out;
            }
            if (c == '\\') {
                // A backslash as the last character has nothing to escape, and the text cannot be
                // closed any more.
                if (++i == m_text.size()) {
                    return std::nullopt;
                }
                switch (m_text[i]) {
                case 'n':
                    out += '\n';
                    break;
                case '"':
                case '\\':
                    out += m_text[i];
                    break;
                default:
                    return std::nullopt;
                }
                continue;
            }
            out += c;
        }
        return std::nullopt;
    }
    // Text between backticks, taken as it stands: unlike in Quoted, a backslash has no special
    // meaning here.
    std::optional<std::string> Backticked() {
        SkipSpaces();
        if (m_text.empty() || m_text.front() != '`') {
            return std::nullopt;
        }
        auto end = m_text.find('`', 1);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        std::string out(m_text.substr(1, end - 1));
        m_text.remove_prefix(end + 1);
        return out;
    }
    // Text up to the next space.
    std::string_view Word() {
        SkipSpaces();
        // At the end of the line the word comes out empty, which callers test to notice a missing
        // name or id.
        std::size_t n = 0;
        while (n < m_text.size() && !IsSpace(m_text[n])) {
            ++n;
        }
        auto word = m_text.substr(0, n);
        m_text.remove_prefix(n);
        return word;
    }
    // Spaces in front are not skipped here, so callers either ask AtEnd first or trim the result.
    std::string_view Rest() const { return m_text; }

private:
    std::string_view m_text;
};

// Splits at the separator where it stands outside double quotes and backticks.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, std::string_view separator) {
    // The parts are views into the text and are not trimmed. There is one more part than there are
    // separators, so an empty text gives one empty part and a trailing separator an empty last
    // one.
    std::vector<std::string_view> parts;
    bool inQuote = false;
    bool inTick = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inQuote) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // quoted stretch. A quote that is never closed swallows the later separators, and the
            // reader of that part then reports it.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inQuote = false;
            }
        } else if (inTick) {
            inTick = c != '`';
        } else if (c == '"') {
            inQuote = true;
        } else if (c == '`') {
            inTick = true;
        } else if (text.substr(i, separator.size()) == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + separator.size();
            // The loop's own increment follows, hence the minus one: a two-byte middle dot found
            // at 5 sets start to 7 and i to 6, and the next round looks at 7.
            i = start - 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

// name=value pairs; a value is a quoted text or runs to the next space.
bool ReadAttributes(Scanner& scan, std::vector<std::pair<std::string, std::string>>& attributes, std::string& why) {
    while (!scan.AtEnd()) {
        std::string_view rest = scan.Rest();
        auto eq = rest.find('=');
        auto space = rest.find(' ');
        // A space before the equals sign means that a bare word stands where a name should be, as
        // in "wide grid=2x3".
        if (eq == std::string_view::npos || (space != std::string_view::npos && space < eq)) {
            why = "name=value expected at \"" + std::string(rest.substr(0, 20)) + "\"";
            return false;
        }
        std::string name(rest.substr(0, eq));
        // The text comes from the cursor itself, so this Take cannot fail; it moves past the name
        // and the equals sign.
        scan.Take(rest.substr(0, eq + 1));
        // Spaces after the equals sign are skipped for both forms of value, so an empty value has
        // to be written as "".
        if (scan.PeekIs('"')) {
            auto value = scan.Quoted();
            if (!value) {
                why = "unterminated text of " + name;
                return false;
            }
            // A name given twice is stored twice. The line readers go through the pairs in order,
            // so the later value replaces the earlier one, except for widths, which are added to
            // the list.
            attributes.emplace_back(name, *value);
        } else {
            attributes.emplace_back(name, std::string(scan.Word()));
        }
    }
    return true;
}

// Unlike Scanner::Number this wants the whole text to be the number, and it skips no spaces: "30"
// gives 30, while "30%", " 30" and an empty text give nothing.
std::optional<std::int32_t> ToInt(std::string_view text) {
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// "RxC" or "R × C".
bool ReadSpan(Scanner& scan, std::int32_t& rows, std::int32_t& columns) {
    // Spaces around the sign are allowed, as both Number and Take skip them. The results are
    // assigned only when both numbers were read, so a failure leaves the caller's values alone.
    auto r = scan.Number();
    if (!r || !(scan.Take(kTimes) || scan.Take("x"))) {
        return false;
    }
    auto c = scan.Number();
    if (!c) {
        return false;
    }
    rows = *r;
    columns = *c;
    return true;
}

// Holds the state of reading one source: the line number, and the id prefix of the layer being
// filled. The current template, page and layer are not stored but are the last elements of the
// output, so each line type first needs its parent to exist.
class Parser {
public:
    Parser(std::string_view source, std::vector<TemplateDefinition>& out) : m_source(source), m_out(out) {}

    bool Run(std::string_view text, std::string& error) {
        std::size_t start = 0;
        // The test is <= so that the text after the last newline is read too, even when empty.
        // With "a\nb" start goes 0, 2, 4, and 4 is past the size of 3, which ends the loop.
        while (start <= text.size()) {
            auto end = text.find('\n', start);
            if (end == std::string_view::npos) {
                end = text.size();
            }
            // Counted before the line is read, for empty and comment lines too, so that errors
            // name the 1-based line of the data file.
            ++m_line;
            std::string why;
            if (!Line(Trim(text.substr(start, end - start)), why)) {
                error = m_source + ":" + std::to_string(m_line) + ": " + why;
                return false;
            }
            start = end + 1;
        }
        return true;
    }

private:
    bool Line(std::string_view line, std::string& why) {
        if (line.empty() || line.front() == '#') {
            return true;
        }
        Scanner scan(line);
        // Row lines branch off before the tests for template, page and layer below, so RowLine
        // makes its own.
        if (line.front() == '|') {
            return RowLine(line, why);
        }
        // The line is trimmed, so "template" without a name does not match the word with its
        // trailing space and falls through to the errors further down.
        if (scan.Take("template ")) {
            TemplateDefinition definition;
            definition.operation = std::string(scan.Word());
            definition.source = m_source;
            if (definition.operation.empty() || !scan.AtEnd()) {
                why = "template: one operation name expected";
                return false;
            }
            m_out.push_back(std::move(definition));
            return true;
        }
        // The output also holds the templates of sources read earlier. Without the comparison a
        // key or page line at the top of a source would join the last template of the one before.
        if (m_out.empty() || m_out.back().source != m_source) {
            why = "data before the first template line";
            return false;
        }
        TemplateDefinition& definition = m_out.back();
        if (scan.Take("key ")) {
            TemplateKey key;
            // All three parts are read first and judged together. In key 10 "Audit" a1 the order
            // is 10, the title Audit and the template id a1; an empty title is refused because it
            // would be found in every name.
            auto order = scan.Number();
            auto title = scan.Quoted();
            key.templateId = std::string(scan.Word());
            if (!order || !title || title->empty() || key.templateId.empty() || !scan.AtEnd()) {
                why = "key: order, title in quotes and template id expected";
                return false;
            }
            key.order = *order;
            key.title = *title;
            definition.keys.push_back(std::move(key));
            return true;
        }
        // No trailing space is asked for here, because a page line without settings is allowed and
        // trimming leaves just the word.
        if (scan.Take("page")) {
            return PageLine(scan, definition, why);
        }
        if (definition.pages.empty()) {
            why = "a page line must come first";
            return false;
        }
        TemplatePageDefinition& page = definition.pages.back();
        if (scan.Take("variant ")) {
            return VariantLine(scan, page, why);
        }
        if (scan.Take("layer ")) {
            return LayerLine(scan, page, why);
        }
        if (page.layers.empty()) {
            why = "a layer line must come first";
            return false;
        }
        // Cell lists are recognised by their first character alone, either the bracket of a cell
        // or the digit of a leading number.
        if (line.front() == '(' || (line.front() >= '0' && line.front() <= '9')) {
            return CellListLine(line, why);
        }
        why = "unknown line";
        return false;
    }

    bool PageLine(Scanner& scan, TemplateDefinition& definition, std::string& why) {
        TemplatePageDefinition page;
        // Kept so that Check, which no longer sees the text, can still point to the line; layers
        // and cells store theirs for the same reason.
        page.line = m_line;
        std::vector<std::pair<std::string, std::string>> attributes;
        if (!ReadAttributes(scan, attributes, why)) {
            return false;
        }
        for (auto& [name, value] : attributes) {
            if (name == "title") {
                page.title = value;
            } else if (name == "id") {
                page.id = value;
            } else if (name == "rootid") {
                page.rootLayerId = value;
            } else if (name == "footnote") {
                page.footnote = value;
            } else if (name == "table" || name == "fontsize") {
                auto number = ToInt(value);
                if (!number) {
                    why = "page: " + name + " is not a number";
                    return false;
                }
                (name == "table" ? page.tableNumber : page.fontSize) = *number;
            } else {
                why = "page: unknown setting " + name;
                return false;
            }
        }
        // The page is added only after its settings have all been read, and from then on it is the
        // one that variant and layer lines belong to.
        definition.pages.push_back(std::move(page));
        return true;
    }

    bool VariantLine(Scanner& scan, TemplatePageDefinition& page, std::string& why) {
        TemplatePageVariant variant;
        std::vector<std::pair<std::string, std::string>> attributes;
        if (!ReadAttributes(scan, attributes, why)) {
            return false;
        }
        // A separate flag, since 0 or a negative number is accepted as an edition and no value is
        // left to stand for "not given".
        bool hasEdition = false;
        for (auto& [name, value] : attributes) {
            if (name == "title") {
                variant.title = value;
            } else if (name == "edition" || name == "fontsize") {
                auto number = ToInt(value);
                if (!number) {
                    why = "variant: " + name + " is not a number";
                    return false;
                }
                if (name == "edition") {
                    variant.edition = *number;
                    hasEdition = true;
                } else {
                    variant.fontSize = *number;
                }
            } else {
                why = "variant: unknown setting " + name;
                return false;
            }
        }
        if (!hasEdition) {
            why = "variant: edition expected";
            return false;
        }
        page.variants.push_back(std::move(variant));
        return true;
    }

    bool LayerLine(Scanner& scan, TemplatePageDefinition& page, std::string& why) {
        TemplateLayerDefinition layer;
        layer.line = m_line;
        std::vector<std::pair<std::string, std::string>> attributes;
        if (!ReadAttributes(scan, attributes, why)) {
            return false;
        }
        // The prefix belongs to one layer. Without clearing it, a layer that gives none would
        // build its cell ids with the prefix of the layer before.
        m_prefix.clear();
        for (auto& [name, value] : attributes) {
            if (name == "weight" || name == "height") {
                auto number = ToInt(value);
                // Zero is refused because CheckLayer and the builder take a value above zero to
                // mean that this way of sizing was chosen.
                if (!number || *number <= 0) {
                    why = "layer: " + name + " must be a positive number";
                    return false;
                }
                (name == "weight" ? layer.weight : layer.fixedHeight) = *number;
            } else if (name == "grid") {
                // An unquoted value ends at the first space, so "3 × 4" needs quotes while 3x4
                // does not. The AtEnd test refuses leftovers such as 3x4x5.
                Scanner grid(value);
                if (!ReadSpan(grid, layer.rows, layer.columns) || !grid.AtEnd()) {
                    why = "layer: grid must be rows x columns";
                    return false;
                }
            } else if (name == "widths") {
                for (auto part : SplitOutsideQuotes(value, ",")) {
                    // ToInt accepts no spaces, so widths are written 20,30,50 without gaps; the
                    // count and the sum are tested later by CheckLayer.
                    auto width = ToInt(part);
                    if (!width || *width <= 0) {
                        why = "layer: widths must be positive numbers";
                        return false;
                    }
                    layer.widths.push_back(static_cast<std::uint32_t>(*width));
                }
            } else if (name == "id") {
                layer.id = value;
            } else if (name == "prefix") {
                m_prefix = value;
            } else if (name == "edge" && value == "0") {
                layer.noCellFrames = true;
            } else {
                why = "layer: unknown setting " + name + "=" + value;
                return false;
            }
        }
        page.layers.push_back(std::move(layer));
        return true;
    }

    // Valid only once a template, a page and a layer exist, since back() on an empty list is
    // undefined. RowLine tests this itself, and CellListLine is called after the tests in Line.
    TemplateLayerDefinition& CurrentLayer() { return m_out.back().pages.back().layers.back(); }

    // "| rows | column content · column content ... |": the cells of each row of the range, in order.
    bool RowLine(std::string_view line, std::string& why) {
        if (m_out.empty() || m_out.back().pages.empty() || m_out.back().pages.back().layers.empty()) {
            why = "a row line outside a layer";
            return false;
        }
        // Only the second bar and the final one divide the line, so a bar inside a caption does no
        // harm. When the second bar is also the last character, there is no cell part.
        auto second = line.find('|', 1);
        if (line.size() < 3 || line.back() != '|' || second == std::string_view::npos || second == line.size() - 1) {
            why = "row line must read | rows | cells |";
            return false;
        }
        std::string rows(Trim(line.substr(1, second - 1)));
        // The length leaves out the closing bar: in "|2|1 [1]|", nine characters with the second
        // bar at 2, it is 9 - 2 - 2 = 5 and gives "1 [1]".
        std::string_view cells = Trim(line.substr(second + 1, line.size() - second - 2));
        std::int32_t first = 0;
        std::int32_t last = 0;
        // The en dash is looked for first and takes three bytes, the plain hyphen one; the length
        // is needed to find where the second number starts. Without either, the range is the
        // single row.
        auto dash = rows.find(kEnDash);
        std::size_t dashLength = kEnDash.size();
        if (dash == std::string::npos) {
            dash = rows.find('-');
            dashLength = 1;
        }
        auto a = ToInt(dash == std::string::npos ? std::string_view(rows) : std::string_view(rows).substr(0, dash));
        auto b = dash == std::string::npos ? a : ToInt(std::string_view(rows).substr(dash + dashLength));
        // A row below 1 and a backward range such as 5-3 are refused here, while the upper limit
        // is left to CheckLayer, which knows the grid.
        if (!a || !b || *a < 1 || *b < *a) {
            why = "row line: row or row range expected, not \"" + rows + "\"";
            return false;
        }
        first = *a;
        last = *b;
        // The cells are parsed once and added only when the whole line has been read, so a range
        // does not parse its text again for each row.
        std::vector<TemplateCellDefinition> parsed;
        for (auto part : SplitOutsideQuotes(cells, kMiddleDot)) {
            Scanner scan(part);
            auto column = scan.Number();
            if (!column) {
                why = "cell: column expected at \"" + std::string(Trim(part)) + "\"";
                return false;
            }
            TemplateCellDefinition cell;
            cell.column = *column;
            if (!CellContent(scan, cell, why)) {
                return false;
            }
            parsed.push_back(std::move(cell));
        }
        for (std::int32_t row = first; row <= last; ++row) {
            // A copy for each row of the range: rows 2-4 with two cells give six, ordered (2,1),
            // (2,2), (3,1) and so on when the columns are 1 and 2. Everything but the row is the
            // same, including an id and the source line.
            for (auto cell : parsed) {
                cell.row = row;
                CurrentLayer().cells.push_back(std::move(cell));
            }
        }
        return true;
    }

    // "[N. ](r, c) content; (r, c) content ...": cells one by one in creation order.
    bool CellListLine(std::string_view line, std::string& why) {
        Scanner numbering(line);
        // A leading number such as "3." is read and dropped; it is not compared with the position
        // of the line.
        if (numbering.PeekDigit()) {
            if (!numbering.Number() || !numbering.Take(".")) {
                why = "cell list: \"N.\" or \"(\" expected";
                return false;
            }
            line = numbering.Rest();
        }
        for (auto part : SplitOutsideQuotes(line, ";")) {
            Scanner scan(part);
            TemplateCellDefinition cell;
            // Each step runs only when the one before succeeded, so a missing bracket, row or
            // comma ends as a missing column. Testing the column is therefore enough to make
            // reading the row valid below.
            auto row = (scan.Take("(") ? scan.Number() : std::nullopt);
            auto column = (row && scan.Take(",") ? scan.Number() : std::nullopt);
            if (!column || !scan.Take(")")) {
                why = "cell list: (row, column) expected at \"" + std::string(Trim(part)) + "\"";
                return false;
            }
            cell.row = *row;
            cell.column = *column;
            if (!CellContent(scan, cell, why)) {
                return false;
            }
            CurrentLayer().cells.push_back(std::move(cell));
        }
        return true;
    }

    // A caption in quotes or "empty caption", or [kind] / [kind "group"] with an optional id; then the
    // span, the alignment and the edge mask.
    bool CellContent(Scanner& scan, TemplateCellDefinition& cell, std::string& why) {
        cell.line = m_line;
        if (scan.PeekIs('"')) {
            auto caption = scan.Quoted();
            if (!caption) {
                why = "cell: unterminated caption";
                return false;
            }
            cell.kind = 0;
            cell.caption = *caption;
        } else if (scan.Take("empty caption")) {
            cell.kind = 0;
        } else if (scan.Take("[")) {
            auto kind = scan.Number();
            if (!kind) {
                why = "cell: kind expected after [";
                return false;
            }
            // Any number is taken over here; CheckLayer decides which kinds exist and which of
            // them may carry a group or an id.
            cell.kind = *kind;
            if (scan.PeekIs('"')) {
                auto group = scan.Quoted();
                if (!group) {
                    why = "cell: unterminated choice group";
                    return false;
                }
                cell.group = *group;
            }
            if (!scan.Take("]")) {
                why = "cell: ] expected";
                return false;
            }
            if (scan.PeekIs('`')) {
                // The backticks hold only the end of an id: with the layer prefix "A-", the text
                // `03` gives "A-03". An id in double quotes is used whole, without the prefix.
                auto last = scan.Backticked();
                if (!last || m_prefix.empty()) {
                    why = "cell: a last id group needs the layer's prefix";
                    return false;
                }
                cell.id = m_prefix + *last;
            } else if (scan.PeekIs('"')) {
                auto id = scan.Quoted();
                if (!id) {
                    why = "cell: unterminated id";
                    return false;
                }
                cell.id = *id;
            }
        } else {
            why = "cell: caption or [kind] expected at \"" + std::string(Trim(scan.Rest())) + "\"";
            return false;
        }
        // Span, alignment and edge mask may come in any order, with or without commas between
        // them, as in "1x3, right". A setting that is repeated replaces the earlier one.
        while (!scan.AtEnd()) {
            if (scan.Take(",")) {
                continue;
            }
            if (scan.PeekDigit()) {
                if (!ReadSpan(scan, cell.rowSpan, cell.columnSpan)) {
                    why = "cell: span must be rows x columns";
                    return false;
                }
            } else if (scan.Take("left")) {
                cell.textFormat = kFormatLeft;
            } else if (scan.Take("right")) {
                cell.textFormat = kFormatRight;
            } else if (scan.Take("edge mask")) {
                auto mask = scan.Number();
                if (!mask) {
                    why = "cell: edge mask needs a number";
                    return false;
                }
                cell.edgeMask = *mask;
            } else {
                // Also reached by a second caption or a misspelt word, so leftover text is
                // reported instead of being ignored.
                why = "cell: unexpected \"" + std::string(Trim(scan.Rest())) + "\"";
                return false;
            }
        }
        return true;
    }

    std::string m_source;
    std::vector<TemplateDefinition>& m_out;
    std::string m_prefix;
    int m_line = 0;
};

// Gives the same "source:line: " start that Run puts before its errors, so messages from both
// stages look alike.
std::string Where(const TemplateDefinition& definition, int line) {
    return definition.source + ":" + std::to_string(line) + ": ";
}

// The order of the tests matters: the grid must be in range before the position table is sized,
// and a cell must lie inside the grid before it marks its positions.
bool CheckLayer(const TemplateDefinition& definition, const TemplateLayerDefinition& layer, std::string& error) {
    // Both comparisons are equal when the layer has both sizes or neither, which are the two cases
    // refused.
    if ((layer.weight > 0) == (layer.fixedHeight > 0)) {
        error = Where(definition, layer.line) + "a layer has either a weight or a fixed height";
        return false;
    }
    if (layer.rows < 1 || layer.columns < 1 || layer.rows * layer.columns > 10000) {
        error = Where(definition, layer.line) + "grid out of range";
        return false;
    }
    // Widths may be left out altogether. If given for a grid of three columns, 20,30,50 passes,
    // while 20,30,40 is refused with a sum of 90.
    if (!layer.widths.empty()) {
        std::uint32_t sum = 0;
        for (auto width : layer.widths) {
            sum += width;
        }
        if (layer.widths.size() != static_cast<std::size_t>(layer.columns) || sum != 100) {
            error = Where(definition, layer.line) + "widths must give every column and add up to 100, they add up to " +
                    std::to_string(sum);
            return false;
        }
    }
    if (layer.cells.empty()) {
        error = Where(definition, layer.line) + "a layer without cells";
        return false;
    }
    // One mark for each grid position, row by row: in a grid of four columns, position (2, 3) is
    // at (2 - 1) * 4 + 2 = 6.
    std::vector<int> taken(static_cast<std::size_t>(layer.rows * layer.columns), 0);
    for (const auto& cell : layer.cells) {
        const std::string at = Where(definition, cell.line) + "cell (" + std::to_string(cell.row) + ", " +
                               std::to_string(cell.column) + ")";
        // Row plus span minus one is the last row covered: row 3 with a span of 2 ends at 4, which
        // fits four rows but not three. Columns work the same way.
        if (cell.row < 1 || cell.column < 1 || cell.rowSpan < 1 || cell.columnSpan < 1 ||
            cell.row + cell.rowSpan - 1 > layer.rows || cell.column + cell.columnSpan - 1 > layer.columns) {
            error = at + " reaches past its grid";
            return false;
        }
        static const std::set<std::int32_t> kKinds = {0, 1, 2, 5, 6, 7};
        if (!kKinds.contains(cell.kind)) {
            error = at + " has an unknown kind";
            return false;
        }
        // The parser lets some of these through, for instance [0 "x"], a caption kind with a
        // choice group, or [0] followed by an id, so the combinations are refused here.
        if ((cell.kind != 0 && !cell.caption.empty()) || (cell.kind != 5 && !cell.group.empty()) ||
            (cell.kind == 0 && !cell.id.empty())) {
            error = at + ": only captions carry a text, only choices a group, only inputs an id";
            return false;
        }
        for (std::int32_t r = cell.row; r < cell.row + cell.rowSpan; ++r) {
            for (std::int32_t c = cell.column; c < cell.column + cell.columnSpan; ++c) {
                int& slot = taken[static_cast<std::size_t>((r - 1) * layer.columns + (c - 1))];
                if (slot) {
                    error = at + " overlaps grid position (" + std::to_string(r) + ", " + std::to_string(c) + ")";
                    return false;
                }
                slot = 1;
            }
        }
    }
    // With overlaps already refused, this leaves every position covered by exactly one cell. A gap
    // has no cell to point to, so the error names the line of the layer.
    for (std::int32_t r = 1; r <= layer.rows; ++r) {
        for (std::int32_t c = 1; c <= layer.columns; ++c) {
            if (!taken[static_cast<std::size_t>((r - 1) * layer.columns + (c - 1))]) {
                error = Where(definition, layer.line) + "grid position (" + std::to_string(r) + ", " +
                        std::to_string(c) + ") has no cell";
                return false;
            }
        }
    }
    return true;
}

} // namespace

// A fresh Parser for each source restarts the line count. On failure the templates read so far
// stay in the list, so a caller that wants all or nothing passes a list of its own, as
// CTemplateLibrary::Load does.
bool TemplateDataParser::Parse(std::string_view text, std::string_view source,
                               std::vector<TemplateDefinition>& templates, std::string& error) {
    return Parser(source, templates).Run(text, error);
}

bool TemplateDataParser::Check(const TemplateDefinition& definition, std::string& error) {
    // A template without a key could not be found by title, and one without a page would build
    // nothing and still count as a success.
    if (definition.keys.empty() || definition.pages.empty()) {
        error = definition.source + ": template " + definition.operation + " needs a key and a page";
        return false;
    }
    for (const auto& page : definition.pages) {
        if (page.layers.empty()) {
            error = Where(definition, page.line) + "a page without layers";
            return false;
        }
        for (const auto& layer : page.layers) {
            if (!CheckLayer(definition, layer, error)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace forms
