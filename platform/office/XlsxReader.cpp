#include "platform/office/XlsxReader.h"

#include "platform/text/Gbk.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>

namespace office {
namespace {

constexpr const char* kDamaged = "文件不是.xlsx工作簿，或已损坏";
constexpr const char* kBlockTooLarge = "工作表的单元格范围过大";
constexpr const char* kTextTooLong = "单元格文字超过1 MB";

constexpr std::size_t kChunk = 64 * 1024;
// No part of a workbook nests its elements this deep; the parser's own stack stays small.
constexpr int kMaxDepth = 64;
// Bytes of a part through which no element, text or comment came: one token that long is no workbook's,
// and the parser would hold it whole and scan it again with every block.
constexpr std::uint64_t kMaxSilentBytes = 4ull * 1024ull * 1024ull;

// What holding costs, in bytes of memory: a cell's slot in its row, a row's slot in the sheet (its vector
// may hold twice what it uses), a flaw's entry, a sheet's entry in the list.
constexpr std::uint64_t kCellCost = sizeof(std::string);
constexpr std::uint64_t kRowCost = 2 * sizeof(Row);
constexpr std::uint64_t kFlawCost = 64;
constexpr std::uint64_t kEntryCost = sizeof(SheetEntry) + 64;

// The heap a text holds beyond its own slot.
std::uint64_t TextCost(const std::string& text) {
    return text.capacity() > 15 ? text.capacity() + 1 : 0;
}

std::string BudgetCause(std::uint64_t budget) {
    return "工作簿的内容超过" + std::to_string(budget / (1024 * 1024)) + " MB";
}

class Budget {
public:
    explicit Budget(std::uint64_t limit) : m_limit(limit) {}
    [[nodiscard]] bool Take(std::uint64_t bytes) {
        if (bytes > m_limit - m_used) {
            return false;
        }
        m_used += bytes;
        return true;
    }
    void Give(std::uint64_t bytes) { m_used -= std::min(bytes, m_used); }
    std::uint64_t Limit() const { return m_limit; }

private:
    std::uint64_t m_limit;
    std::uint64_t m_used = 0;
};

std::string_view LocalName(std::string_view name) {
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The value of the attribute of the local name, "" when missing.
std::string_view Attribute(const XML_Char** attributes, std::string_view local) {
    for (const XML_Char** a = attributes; a != nullptr && *a != nullptr; a += 2) {
        if (LocalName(a[0]) == local) {
            return a[1];
        }
    }
    return {};
}

bool ParseInt(std::string_view text, long long& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool ParseDouble(std::string_view text, double& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// "B12" -> row 12, column 2; false for anything else or beyond the columns. Rows beyond the format's
// limit come back as one past it.
bool ParseCellReference(std::string_view ref, int& row, int& column) {
    std::size_t i = 0;
    long long c = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') {
        c = c * 26 + (ref[i] - 'A' + 1);
        if (c > kMaxSheetColumns) {
            return false;
        }
        ++i;
    }
    long long r = 0;
    if (i == 0 || !ParseInt(ref.substr(i), r) || r < 1) {
        return false;
    }
    row = static_cast<int>(std::min<long long>(r, kMaxSheetRows + 1LL));
    column = static_cast<int>(c);
    return true;
}

// A part name relative to the folder of the part that names it, "/" rooted names taken from the top.
std::string ResolvePart(const std::string& base, std::string_view target) {
    if (!target.empty() && target[0] == '/') {
        return std::string(target.substr(1));
    }
    const std::string path = base.substr(0, base.rfind('/') + 1) + std::string(target);
    // Fold "x/../" so that "worksheets/../sheet.xml" names the right part.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string piece = path.substr(start, end - start);
        if (piece == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& p : parts) {
        out += (out.empty() ? "" : "/") + p;
    }
    return out;
}

// One part read as a stream of elements. The subclass sees local names; it ends the reading early with
// Finish (the rest is not needed) or Refuse.
class XmlStream {
public:
    virtual ~XmlStream() = default;

    virtual void OnStart(std::string_view name, const XML_Char** attributes) = 0;
    virtual void OnEnd(std::string_view name) = 0;
    virtual void OnText(std::string_view) {}

    void Finish() { Stop(); }
    void Refuse(std::string error, std::string cause) {
        if (!m_refused) {
            m_refused = true;
            m_error = std::move(error);
            m_cause = std::move(cause);
        }
        Stop();
    }
    bool Refused() const { return m_refused; }
    const std::string& Error() const { return m_error; }
    const std::string& Cause() const { return m_cause; }

    enum class Outcome { Read, Missing, Failed };
    // Streams the part through the parser; on Failed, Error and Cause say why.
    Outcome Parse(zip_t* zip, const std::string& part);

private:
    static void XMLCALL Start(void* self, const XML_Char* name, const XML_Char** attributes) {
        auto* s = static_cast<XmlStream*>(self);
        if (s->m_stopped) {
            return;
        }
        s->m_heard = true;
        if (++s->m_depth > kMaxDepth) {
            s->Refuse("elements nested too deep", kDamaged);
            return;
        }
        s->OnStart(LocalName(name), attributes);
    }
    static void XMLCALL End(void* self, const XML_Char* name) {
        auto* s = static_cast<XmlStream*>(self);
        if (s->m_stopped) {
            return;
        }
        s->m_heard = true;
        --s->m_depth;
        s->OnEnd(LocalName(name));
    }
    static void XMLCALL Text(void* self, const XML_Char* text, int length) {
        auto* s = static_cast<XmlStream*>(self);
        if (!s->m_stopped) {
            s->m_heard = true;
            s->OnText(std::string_view(text, static_cast<std::size_t>(length)));
        }
    }
    static void XMLCALL Other(void* self, const XML_Char*, const XML_Char*) {
        static_cast<XmlStream*>(self)->m_heard = true;
    }
    static void XMLCALL Comment(void* self, const XML_Char*) { static_cast<XmlStream*>(self)->m_heard = true; }
    // A workbook's parts declare no document type: entities are where small files grow large.
    static void XMLCALL Doctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<XmlStream*>(self)->Refuse("document type declared", kDamaged);
    }

    void Stop() {
        if (!m_stopped) {
            m_stopped = true;
            XML_StopParser(m_parser, XML_FALSE);
        }
    }

    XML_Parser m_parser = nullptr;
    bool m_stopped = false;
    bool m_refused = false;
    bool m_heard = false; // an event came from the block being parsed
    int m_depth = 0;
    std::string m_error;
    std::string m_cause;
};

XmlStream::Outcome XmlStream::Parse(zip_t* zip, const std::string& part) {
    const zip_int64_t index = zip_name_locate(zip, part.c_str(), ZIP_FL_NOCASE);
    if (index < 0) {
        return Outcome::Missing;
    }
    zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr) {
        Refuse("part unreadable: " + part, kDamaged);
        return Outcome::Failed;
    }
    m_parser = XML_ParserCreate(nullptr);
    if (m_parser == nullptr) {
        zip_fclose(file);
        Refuse("no parser", kDamaged);
        return Outcome::Failed;
    }
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, Start, End);
    XML_SetCharacterDataHandler(m_parser, Text);
    XML_SetProcessingInstructionHandler(m_parser, Other);
    XML_SetCommentHandler(m_parser, Comment);
    XML_SetStartDoctypeDeclHandler(m_parser, Doctype);
    std::uint64_t silent = 0; // bytes fed since the last block that made an event
    for (;;) {
        void* buffer = XML_GetBuffer(m_parser, static_cast<int>(kChunk));
        if (buffer == nullptr) {
            Refuse("parser out of memory: " + part, kDamaged);
            break;
        }
        const zip_int64_t got = zip_fread(file, buffer, kChunk);
        if (got < 0) {
            Refuse("part damaged: " + part, kDamaged);
            break;
        }
        const bool last = got == 0;
        m_heard = false;
        if (XML_ParseBuffer(m_parser, static_cast<int>(got), last ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) {
            if (!m_stopped) {
                Refuse(part + " is no XML: " + XML_ErrorString(XML_GetErrorCode(m_parser)), kDamaged);
            }
            break;
        }
        if (m_stopped || last) {
            break;
        }
        silent = m_heard ? 0 : silent + static_cast<std::uint64_t>(got);
        if (silent > kMaxSilentBytes) {
            Refuse("a token too long in " + part, kDamaged);
            break;
        }
    }
    XML_ParserFree(m_parser);
    m_parser = nullptr;
    zip_fclose(file);
    return m_refused ? Outcome::Failed : Outcome::Read;
}

// The text of a string item (a shared string, an inline string): its "t", or the "t" of every run;
// phonetic runs are left out.
class StringItem {
public:
    void Reset() {
        m_text.clear();
        m_inText = false;
        m_phonetic = 0;
    }
    void OnStart(std::string_view name) {
        if (name == "rPh") {
            ++m_phonetic;
        } else if (name == "t" && m_phonetic == 0) {
            m_inText = true;
        }
    }
    void OnEnd(std::string_view name) {
        if (name == "rPh") {
            --m_phonetic;
        } else if (name == "t") {
            m_inText = false;
        }
    }
    // False when the text grew beyond what a string may hold.
    bool OnText(std::string_view text) {
        if (m_inText) {
            if (text.size() > kMaxTextBytes - m_text.size()) {
                return false;
            }
            m_text.append(text);
        }
        return true;
    }
    std::string Take() const { return DecodeEscapes(m_text); }

private:
    std::string m_text;
    bool m_inText = false;
    int m_phonetic = 0;
};

struct SharedStrings {
    std::string blob;                // every item's text, one after the other
    std::vector<std::uint32_t> ends; // where each item ends in the blob
    std::uint64_t charged = 0;

    std::size_t Count() const { return ends.size(); }
    std::string_view At(std::size_t i) const {
        const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(blob).substr(begin, ends[i] - begin);
    }
};

class SharedStringStream : public XmlStream {
public:
    SharedStringStream(SharedStrings& strings, Budget& budget) : m_strings(strings), m_budget(budget) {}

    void OnStart(std::string_view name, const XML_Char**) override {
        if (name == "si") {
            m_inItem = true;
            m_item.Reset();
        } else if (m_inItem) {
            m_item.OnStart(name);
        }
    }
    void OnEnd(std::string_view name) override {
        if (name != "si") {
            if (m_inItem) {
                m_item.OnEnd(name);
            }
            return;
        }
        m_inItem = false;
        const std::string text = m_item.Take();
        std::string& blob = m_strings.blob;
        // The blob's capacity and the ends' are what the strings hold; each growth is taken from the budget.
        const std::size_t needed = blob.size() + text.size();
        if (needed > blob.capacity()) {
            blob.reserve(std::max(needed, blob.capacity() * 2));
        }
        if (m_strings.ends.size() == m_strings.ends.capacity()) {
            m_strings.ends.reserve(std::max<std::size_t>(16, m_strings.ends.capacity() * 2));
        }
        const std::uint64_t holding = blob.capacity() + m_strings.ends.capacity() * sizeof(std::uint32_t);
        if (holding > m_strings.charged) {
            if (!m_budget.Take(holding - m_strings.charged)) {
                Refuse("shared strings over the budget", BudgetCause(m_budget.Limit()));
                return;
            }
            m_strings.charged = holding;
        }
        blob += text;
        m_strings.ends.push_back(static_cast<std::uint32_t>(blob.size()));
    }
    void OnText(std::string_view text) override {
        if (m_inItem && !m_item.OnText(text)) {
            Refuse("shared string too long", kTextTooLong);
        }
    }

private:
    SharedStrings& m_strings;
    Budget& m_budget;
    StringItem m_item;
    bool m_inItem = false;
};

// How a cell format shows a number.
struct CellStyle {
    FormatKind kind = FormatKind::General;
    bool seconds = false; // a time with its seconds
    bool elapsed = false; // "[h]" hours past 24
    std::string code;     // for FormatKind::Number
};

class StyleStream : public XmlStream {
public:
    explicit StyleStream(Budget& budget) : m_budget(budget) {}

    std::map<long long, std::string> codes; // numFmtId -> formatCode
    std::vector<long long> cellFormats;     // numFmtId of each cell format
    std::uint64_t charged = 0;

    void OnStart(std::string_view name, const XML_Char** attributes) override {
        // Only the number formats and the cell formats themselves; differential formats hold "numFmt" too.
        if (name == "numFmts" || name == "cellXfs") {
            m_in = name == "numFmts" ? "numFmts" : "cellXfs";
            m_depth = 0;
            return;
        }
        ++m_depth;
        if (m_depth != 1) {
            return;
        }
        long long id = 0;
        if (m_in == "numFmts" && name == "numFmt" && ParseInt(Attribute(attributes, "numFmtId"), id)) {
            const std::string_view code = Attribute(attributes, "formatCode");
            if (!Charge(code.size() + 64)) {
                return;
            }
            codes[id] = std::string(code);
        } else if (m_in == "cellXfs" && name == "xf") {
            if (!Charge(sizeof(long long) + sizeof(CellStyle))) {
                return;
            }
            if (!ParseInt(Attribute(attributes, "numFmtId"), id)) {
                id = 0; // none: General
            }
            cellFormats.push_back(id);
        }
    }
    void OnEnd(std::string_view name) override {
        if (!m_in.empty() && name == m_in && m_depth == 0) {
            m_in = {};
        } else if (m_depth > 0) {
            --m_depth;
        }
    }

private:
    bool Charge(std::uint64_t bytes) {
        if (!m_budget.Take(bytes)) {
            Refuse("styles over the budget", BudgetCause(m_budget.Limit()));
            return false;
        }
        charged += bytes;
        return true;
    }

    Budget& m_budget;
    std::string_view m_in; // "numFmts", "cellXfs" or nothing
    int m_depth = 0;       // below the element m_in names
};

CellStyle StyleOfFormat(long long id, const std::map<long long, std::string>& codes) {
    const auto found = codes.find(id);
    const int numFmtId = static_cast<int>(std::clamp<long long>(id, -1, 100000));
    std::string code = found != codes.end() ? found->second : BuiltInFormatCode(numFmtId);
    CellStyle style;
    style.kind = ClassifyNumberFormat(numFmtId, code);
    if (style.kind == FormatKind::Time) {
        // Seconds and elapsed hours outside quotes decide how the time is written.
        bool quoted = false;
        for (std::size_t i = 0; i < code.size(); ++i) {
            const char ch = code[i];
            if (ch == '"') {
                quoted = !quoted;
            } else if (!quoted && (ch == 's' || ch == 'S')) {
                style.seconds = true;
            } else if (!quoted && ch == '[' && i + 1 < code.size() && (code[i + 1] == 'h' || code[i + 1] == 'H')) {
                style.elapsed = true;
            }
        }
    } else if (style.kind == FormatKind::Number) {
        style.code = std::move(code);
    }
    return style;
}

class WorkbookStream : public XmlStream {
public:
    explicit WorkbookStream(Budget& budget) : m_budget(budget) {}

    bool date1904 = false;
    struct Listed {
        std::string name;
        bool visible = true;
        std::string relationship;
    };
    std::vector<Listed> sheets;

    void OnStart(std::string_view name, const XML_Char** attributes) override {
        if (name == "workbookPr") {
            const std::string_view flag = Attribute(attributes, "date1904");
            date1904 = flag == "1" || flag == "true";
        } else if (name == "sheet") {
            const std::string_view sheetName = Attribute(attributes, "name");
            const std::string_view relationship = Attribute(attributes, "id");
            if (!m_budget.Take(kEntryCost + sheetName.size() + relationship.size())) {
                Refuse("sheet list over the budget", BudgetCause(m_budget.Limit()));
                return;
            }
            const std::string_view state = Attribute(attributes, "state");
            sheets.push_back(
                {std::string(sheetName), state != "hidden" && state != "veryHidden", std::string(relationship)});
        }
    }
    void OnEnd(std::string_view) override {}

private:
    Budget& m_budget;
};

class RelationshipStream : public XmlStream {
public:
    RelationshipStream(Budget& budget, std::string base) : m_budget(budget), m_base(std::move(base)) {}

    std::map<std::string, std::string> targets; // relationship id -> part
    std::string sharedStrings;
    std::string styles;
    std::uint64_t charged = 0;

    void OnStart(std::string_view name, const XML_Char** attributes) override {
        if (name != "Relationship" || Attribute(attributes, "TargetMode") == "External") {
            return;
        }
        const std::string_view type = Attribute(attributes, "Type");
        std::string part = ResolvePart(m_base, Attribute(attributes, "Target"));
        const std::string_view id = Attribute(attributes, "Id");
        const std::uint64_t cost = 2 * part.size() + id.size() + 128;
        if (!m_budget.Take(cost)) {
            Refuse("relationships over the budget", BudgetCause(m_budget.Limit()));
            return;
        }
        charged += cost;
        if (type.ends_with("/sharedStrings")) {
            sharedStrings = part;
        } else if (type.ends_with("/styles")) {
            styles = part;
        }
        targets[std::string(id)] = std::move(part);
    }
    void OnEnd(std::string_view) override {}

private:
    Budget& m_budget;
    std::string m_base;
};

// The cells of one sheet, row by row into the sheet. Each row is gathered whole and handed to the sheet
// at its end, so that it holds exactly its cells.
class SheetStream : public XmlStream {
public:
    SheetStream(const SharedStrings& shared, const std::vector<CellStyle>& styles, bool date1904, Budget& budget,
                int maxRows, int lastRow)
        : m_shared(shared), m_styles(styles), m_date1904(date1904), m_budget(budget), m_maxRows(maxRows),
          m_lastRow(lastRow) {}

    Sheet sheet;
    std::uint64_t charged = 0;

    void OnStart(std::string_view name, const XML_Char** attributes) override {
        if (!m_inData) {
            m_inData = name == "sheetData";
            return;
        }
        if (m_inInline) {
            m_inline.OnStart(name);
        } else if (name == "row") {
            StartRow(attributes);
        } else if (name == "c") {
            StartCell(attributes);
        } else if (m_inCell && name == "v") {
            m_inValue = true;
            m_hasValue = true;
            m_value.clear();
        } else if (m_inCell && name == "f") {
            m_hasFormula = true;
        } else if (m_inCell && name == "is") {
            m_inInline = true;
            m_hasInline = true;
            m_inline.Reset();
        }
    }

    void OnEnd(std::string_view name) override {
        if (!m_inData) {
            return;
        }
        if (m_inInline) {
            if (name == "is") {
                m_inInline = false;
            } else {
                m_inline.OnEnd(name);
            }
        } else if (name == "v") {
            m_inValue = false;
        } else if (name == "c" && m_inCell) {
            EndCell();
        } else if (name == "row") {
            FlushRow();
        } else if (name == "sheetData") {
            FlushRow();
            Finish(); // what follows the cells (merged ranges, page set-up) is not read
        }
    }

    void OnText(std::string_view text) override {
        if (m_inInline) {
            if (!m_inline.OnText(text)) {
                Refuse("inline string too long", kTextTooLong);
            }
        } else if (m_inValue) {
            if (text.size() > kMaxTextBytes - m_value.size()) {
                Refuse("cell value too long", kTextTooLong);
                return;
            }
            m_value.append(text);
        }
    }

private:
    bool Charge(std::uint64_t bytes) {
        if (!m_budget.Take(bytes)) {
            Refuse("cells over the budget", BudgetCause(m_budget.Limit()));
            return false;
        }
        charged += bytes;
        return true;
    }

    void StartRow(const XML_Char** attributes) {
        FlushRow();
        long long r = m_nextRow;
        const std::string_view attribute = Attribute(attributes, "r");
        if (!attribute.empty() && (!ParseInt(attribute, r) || r < 1)) {
            Refuse("bad row number", kDamaged);
            return;
        }
        m_row = static_cast<int>(std::min<long long>(r, kMaxSheetRows + 1LL));
        if (m_lastRow > 0 && m_row > m_lastRow) {
            Finish();
            return;
        }
        m_rowOpen = true;
        m_nextColumn = 1;
        m_cells.clear();
    }

    void StartCell(const XML_Char** attributes) {
        if (!m_rowOpen) {
            return; // a cell outside any row is no cell of the sheet
        }
        m_inCell = true;
        m_cellRow = m_row;
        m_cellColumn = m_nextColumn;
        std::string_view ref;
        std::string_view type;
        std::string_view style;
        for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
            const std::string_view local = LocalName(a[0]);
            if (local == "r") {
                ref = a[1];
            } else if (local == "t") {
                type = a[1];
            } else if (local == "s") {
                style = a[1];
            }
        }
        if (!ref.empty() && !ParseCellReference(ref, m_cellRow, m_cellColumn)) {
            Refuse("bad cell reference", kDamaged);
            return;
        }
        if (m_cellColumn > kMaxSheetColumns) {
            Refuse("too many columns", kBlockTooLarge);
            return;
        }
        m_type = type;
        long long index = 0;
        m_style = ParseInt(style, index) && index >= 0 && static_cast<std::size_t>(index) < m_styles.size()
                      ? &m_styles[static_cast<std::size_t>(index)]
                      : nullptr;
        m_hasValue = false;
        m_hasFormula = false;
        m_hasInline = false;
        m_value.clear();
    }

    void EndCell() {
        m_inCell = false;
        m_nextColumn = m_cellColumn + 1;
        CellFlaw flaw = CellFlaw::None;
        std::string text = CellText(flaw);
        if (text.empty() && flaw == CellFlaw::None) {
            return;
        }
        if (m_cellRow > m_maxRows) {
            Refuse("too many rows", "工作表超过" + std::to_string(m_maxRows) + "行");
            return;
        }
        if (m_lastRow > 0 && m_cellRow > m_lastRow) {
            return;
        }
        if (!Charge(TextCost(text) + (flaw != CellFlaw::None ? kFlawCost : 0))) {
            return;
        }
        if (m_cellRow == m_row) {
            if (static_cast<std::size_t>(m_cellColumn) > m_cells.size()) {
                if (!Charge((m_cellColumn - m_cells.size()) * kCellCost)) {
                    return;
                }
                m_cells.resize(static_cast<std::size_t>(m_cellColumn));
            }
            m_cells[static_cast<std::size_t>(m_cellColumn - 1)] = std::move(text);
            if (flaw != CellFlaw::None) {
                m_rowFlaws.emplace_back(m_cellColumn, flaw);
            }
            return;
        }
        // A cell whose reference names another row than its own goes to that row at once.
        if (!HoldRows(m_cellRow)) {
            return;
        }
        const std::size_t before = sheet.RowWidth(m_cellRow);
        if (static_cast<std::size_t>(m_cellColumn) > before &&
            !Charge((static_cast<std::size_t>(m_cellColumn) - before) * kCellCost)) {
            return;
        }
        sheet.SetCell(m_cellRow, m_cellColumn, std::move(text));
        sheet.SetFlaw(m_cellRow, m_cellColumn, flaw);
    }

    // The sheet's rows held up to the row.
    bool HoldRows(int row) {
        if (row > m_rowsHeld) {
            if (!Charge(static_cast<std::uint64_t>(row - m_rowsHeld) * kRowCost)) {
                return false;
            }
            m_rowsHeld = row;
        }
        return true;
    }

    void FlushRow() {
        if (!m_rowOpen) {
            return;
        }
        m_rowOpen = false;
        m_nextRow = std::min(m_row, kMaxSheetRows) + 1;
        if (m_cells.empty()) {
            return;
        }
        if (!HoldRows(m_row)) {
            return;
        }
        // A row met a second time is merged into the one held: the slots both have were charged twice.
        const std::uint64_t twice = std::min(sheet.RowWidth(m_row), m_cells.size()) * kCellCost;
        m_budget.Give(twice);
        charged -= twice;
        // The gathering row keeps its room for the next; the sheet's row holds exactly its cells.
        Row row;
        row.reserve(m_cells.size());
        std::move(m_cells.begin(), m_cells.end(), std::back_inserter(row));
        m_cells.clear();
        sheet.SetRow(m_row, std::move(row));
        for (const auto& [column, flaw] : m_rowFlaws) {
            sheet.SetFlaw(m_row, column, flaw);
        }
        m_rowFlaws.clear();
    }

    std::string CellText(CellFlaw& flaw) {
        if (m_hasInline) {
            return m_inline.Take();
        }
        const std::string_view type = m_type;
        // A formula of which the file keeps no result: the programs that calculate would show it.
        if (m_hasFormula && (!m_hasValue || (m_value.empty() && type != "str" && type != "s"))) {
            flaw = CellFlaw::NoResult;
            return {};
        }
        if (!m_hasValue) {
            return {};
        }
        if (type == "s") {
            long long index = 0;
            if (ParseInt(m_value, index) && index >= 0 && static_cast<std::size_t>(index) < m_shared.Count()) {
                return std::string(m_shared.At(static_cast<std::size_t>(index)));
            }
            return {};
        }
        if (type == "str") {
            return DecodeEscapes(m_value);
        }
        if (type == "e") {
            flaw = CellFlaw::Error;
            return m_value;
        }
        if (type == "b") {
            flaw = CellFlaw::Boolean;
            return m_value == "1" ? "TRUE" : m_value == "0" ? "FALSE" : m_value;
        }
        if (type == "d") {
            return m_value.substr(0, m_value.find('T')); // an ISO date: its day
        }
        double number = 0;
        if (m_value.empty() || !ParseDouble(m_value, number)) {
            return m_value;
        }
        if (m_style != nullptr) {
            switch (m_style->kind) {
            case FormatKind::Date:
                if (std::string date = SerialDateText(number, m_date1904); !date.empty()) {
                    return date;
                }
                break;
            case FormatKind::Time:
                if (std::string time = SerialTimeText(number, m_style->seconds, m_style->elapsed); !time.empty()) {
                    return time;
                }
                break;
            case FormatKind::Number:
                if (std::optional<std::string> shown = FormatNumber(number, m_style->code)) {
                    return std::move(*shown);
                }
                break;
            case FormatKind::General:
                break;
            }
        }
        return NumberText(number);
    }

    const SharedStrings& m_shared;
    const std::vector<CellStyle>& m_styles;
    const bool m_date1904;
    Budget& m_budget;
    const int m_maxRows;
    const int m_lastRow; // 0: every row

    bool m_inData = false;
    bool m_rowOpen = false;
    int m_row = 0;
    int m_nextRow = 1;
    int m_rowsHeld = 0;
    Row m_cells;
    std::vector<std::pair<int, CellFlaw>> m_rowFlaws;

    bool m_inCell = false;
    int m_cellRow = 0;
    int m_cellColumn = 0;
    int m_nextColumn = 1;
    std::string m_type;
    const CellStyle* m_style = nullptr;
    bool m_hasValue = false;
    bool m_hasFormula = false;
    bool m_hasInline = false;
    bool m_inValue = false;
    bool m_inInline = false;
    std::string m_value;
    StringItem m_inline;
};

struct ZipCloser {
    void operator()(zip_t* z) const {
        if (z != nullptr) {
            zip_discard(z);
        }
    }
};

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

XlsxReadResult Failure(const XmlStream& stream) {
    return {false, stream.Error(), stream.Cause().empty() ? std::string(kDamaged) : stream.Cause()};
}

} // namespace

struct XlsxReader::Impl {
    std::unique_ptr<zip_t, ZipCloser> zip;
    Budget budget{kWorkbookBudget};
    std::vector<SheetEntry> sheets;
    SharedStrings shared;
    std::vector<CellStyle> styles;
    bool date1904 = false;
    std::uint64_t lastRead = 0; // what the sheet read last holds
    bool open = false;

    XlsxReadResult Open(zip_source_t* source);
    XlsxReadResult Read(std::size_t position, Sheet& sheet, int maxRows, int lastRow);
};

XlsxReadResult XlsxReader::Impl::Open(zip_source_t* source) {
    zip_error_t error;
    zip_error_init(&error);
    zip.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!zip) {
        zip_source_free(source);
        return {false, "not a zip package", kDamaged};
    }
    const std::string workbookPart = "xl/workbook.xml";
    WorkbookStream workbook(budget);
    switch (workbook.Parse(zip.get(), workbookPart)) {
    case XmlStream::Outcome::Missing:
        return {false, "no workbook part", kDamaged};
    case XmlStream::Outcome::Failed:
        return Failure(workbook);
    case XmlStream::Outcome::Read:
        break;
    }
    date1904 = workbook.date1904;

    RelationshipStream relationships(budget, workbookPart);
    if (relationships.Parse(zip.get(), "xl/_rels/workbook.xml.rels") == XmlStream::Outcome::Failed) {
        return Failure(relationships);
    }
    for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
        WorkbookStream::Listed& listed = workbook.sheets[i];
        const auto target = relationships.targets.find(listed.relationship);
        std::string part = target != relationships.targets.end()
                               ? target->second
                               : "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
        if (!budget.Take(part.size())) {
            return {false, "sheet list over the budget", BudgetCause(budget.Limit())};
        }
        sheets.push_back({std::move(listed.name), listed.visible, std::move(part)});
    }
    if (sheets.empty()) {
        return {false, "no worksheet", kDamaged};
    }
    // The list stays held; what built it goes.
    budget.Give(relationships.charged);

    SharedStringStream strings(shared, budget);
    const std::string sharedPart =
        relationships.sharedStrings.empty() ? "xl/sharedStrings.xml" : relationships.sharedStrings;
    if (strings.Parse(zip.get(), sharedPart) == XmlStream::Outcome::Failed) {
        return Failure(strings);
    }
    StyleStream styleStream(budget);
    const std::string stylesPart = relationships.styles.empty() ? "xl/styles.xml" : relationships.styles;
    if (styleStream.Parse(zip.get(), stylesPart) == XmlStream::Outcome::Failed) {
        return Failure(styleStream);
    }
    styles.reserve(styleStream.cellFormats.size());
    for (const long long id : styleStream.cellFormats) {
        styles.push_back(StyleOfFormat(id, styleStream.codes));
    }
    open = true;
    return {true, {}, {}};
}

XlsxReadResult XlsxReader::Impl::Read(std::size_t position, Sheet& sheet, int maxRows, int lastRow) {
    if (!open || position >= sheets.size()) {
        return {false, "no such sheet", kDamaged};
    }
    // The sheet read before and not kept is no longer held.
    budget.Give(lastRead);
    lastRead = 0;
    SheetStream stream(shared, styles, date1904, budget, std::min(maxRows, kMaxSheetRows), lastRow);
    const XmlStream::Outcome outcome = stream.Parse(zip.get(), sheets[position].part);
    if (outcome != XmlStream::Outcome::Read) {
        budget.Give(stream.charged);
        return outcome == XmlStream::Outcome::Missing
                   ? XlsxReadResult{false, "sheet part missing: " + sheets[position].part, kDamaged}
                   : Failure(stream);
    }
    // What the callers build from a sheet is the block its cells span.
    if (lastRow == 0 && !Sheet::BlockFits(stream.sheet.UsedRange())) {
        budget.Give(stream.charged);
        return {false, "used block too large", kBlockTooLarge};
    }
    lastRead = stream.charged;
    stream.sheet.SetName(sheets[position].name);
    sheet = std::move(stream.sheet);
    return {true, {}, {}};
}

XlsxReader::XlsxReader() : m(std::make_unique<Impl>()) {}

XlsxReader::~XlsxReader() = default;

void XlsxReader::SetBudget(std::uint64_t bytes) {
    m->budget = Budget(std::min(bytes, kWorkbookBudget));
}

XlsxReadResult XlsxReader::Open(const std::string& path) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, &error);
    zip_error_fini(&error);
    if (source == nullptr) {
        return {false, "cannot open file", "文件无法打开"};
    }
    return m->Open(source);
}

XlsxReadResult XlsxReader::OpenBytes(const std::vector<std::uint8_t>& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_error_fini(&error);
    if (source == nullptr) {
        return {false, "cannot read bytes", kDamaged};
    }
    return m->Open(source);
}

const std::vector<SheetEntry>& XlsxReader::Sheets() const {
    return m->sheets;
}

std::optional<std::size_t> XlsxReader::FindSheet(const std::string& name) const {
    for (std::size_t i = 0; i < m->sheets.size(); ++i) {
        if (SameNameIgnoringCase(m->sheets[i].name, name)) {
            return i;
        }
    }
    return std::nullopt;
}

XlsxReadResult XlsxReader::ReadSheet(std::size_t position, Sheet& sheet, int maxRows) {
    return m->Read(position, sheet, maxRows, 0);
}

XlsxReadResult XlsxReader::ReadTopRows(std::size_t position, Sheet& sheet, int lastRow) {
    return m->Read(position, sheet, kMaxSheetRows, std::max(lastRow, 1));
}

void XlsxReader::KeepLastRead() {
    m->lastRead = 0;
}

namespace {

XlsxReadResult ReadEverySheet(XlsxReader& reader, XlsxReadResult opened, Workbook& workbook) {
    if (!opened.ok) {
        return opened;
    }
    std::vector<Sheet> sheets;
    for (std::size_t i = 0; i < reader.Sheets().size(); ++i) {
        Sheet sheet;
        XlsxReadResult read = reader.ReadSheet(i, sheet);
        if (!read.ok) {
            return read;
        }
        reader.KeepLastRead();
        sheets.push_back(std::move(sheet));
    }
    // The caller's workbook is replaced only once everything was read.
    workbook.ReplaceWith(Workbook::FromSheets(std::move(sheets)));
    return {true, {}, {}};
}

} // namespace

XlsxReadResult ReadXlsxFile(const std::string& path, Workbook& workbook) {
    XlsxReader reader;
    XlsxReadResult opened = reader.Open(path);
    return ReadEverySheet(reader, std::move(opened), workbook);
}

XlsxReadResult ReadXlsxBytes(const std::vector<std::uint8_t>& bytes, Workbook& workbook) {
    XlsxReader reader;
    XlsxReadResult opened = reader.OpenBytes(bytes);
    return ReadEverySheet(reader, std::move(opened), workbook);
}

namespace {

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    if (ch >= 'A' && ch <= 'F') {
        return ch - 'A' + 10;
    }
    if (ch >= 'a' && ch <= 'f') {
        return ch - 'a' + 10;
    }
    return -1;
}

// The code unit of an escape "_xHHHH_" at the position, or -1.
int EscapeAt(const std::string& text, std::size_t i) {
    if (i + 7 > text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_') {
        return -1;
    }
    int unit = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        const int digit = HexDigit(text[k]);
        if (digit < 0) {
            return -1;
        }
        unit = unit * 16 + digit;
    }
    return unit;
}

// The bytes of the UTF-8 character that starts at the position.
std::size_t CharacterLength(const std::string& text, std::size_t i) {
    std::size_t length = 1;
    while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) {
        ++length;
    }
    return length;
}

// A number's decimal digits: those before the point without leading zeros ("" for none), and exactly the
// places asked for after it.
struct Decimal {
    std::string integer;
    std::string fraction;
};

// |value| to the 15 significant digits a spreadsheet keeps, then to the places, halves rounded away from
// zero as the spreadsheet rounds the digits it shows.
Decimal DecimalDigits(double value, std::size_t places) {
    Decimal d;
    value = std::fabs(value);
    if (value == 0) {
        d.fraction.assign(places, '0');
        return d;
    }
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = text.find('e');
    std::string digits;
    for (const char ch : text.substr(0, e)) {
        if (ch != '.') {
            digits += ch;
        }
    }
    std::string_view exponentText = text.substr(e + 1);
    const bool negativeExponent = !exponentText.empty() && exponentText[0] == '-';
    if (!exponentText.empty() && (exponentText[0] == '-' || exponentText[0] == '+')) {
        exponentText.remove_prefix(1);
    }
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    const int before = (negativeExponent ? -exponent : exponent) + 1; // digits before the point
    if (before <= 0) {
        d.fraction = std::string(static_cast<std::size_t>(-before), '0') + digits;
    } else if (static_cast<std::size_t>(before) >= digits.size()) {
        d.integer = digits + std::string(static_cast<std::size_t>(before) - digits.size(), '0');
    } else {
        d.integer = digits.substr(0, static_cast<std::size_t>(before));
        d.fraction = digits.substr(static_cast<std::size_t>(before));
    }
    if (d.fraction.size() > places) {
        bool carry = d.fraction[places] >= '5';
        d.fraction.resize(places);
        for (std::size_t i = d.fraction.size(); i > 0 && carry; --i) {
            char& digit = d.fraction[i - 1];
            carry = digit == '9';
            digit = carry ? '0' : static_cast<char>(digit + 1);
        }
        for (std::size_t i = d.integer.size(); i > 0 && carry; --i) {
            char& digit = d.integer[i - 1];
            carry = digit == '9';
            digit = carry ? '0' : static_cast<char>(digit + 1);
        }
        if (carry) {
            d.integer.insert(d.integer.begin(), '1');
        }
    } else {
        d.fraction.append(places - d.fraction.size(), '0');
    }
    d.integer.erase(0, std::min(d.integer.find_first_not_of('0'), d.integer.size()));
    return d;
}

// The sections of a format code, split at ";" outside quotes, escapes and brackets.
std::vector<std::string> FormatSections(const std::string& code) {
    std::vector<std::string> sections(1);
    bool quoted = false;
    bool bracket = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char ch = code[i];
        if (ch == ';' && !quoted && !bracket) {
            sections.emplace_back();
            continue;
        }
        sections.back() += ch;
        if (ch == '"') {
            quoted = !quoted;
        } else if (!quoted && ch == '[') {
            bracket = true;
        } else if (!quoted && ch == ']') {
            bracket = false;
        } else if (!quoted && !bracket && (ch == '\\' || ch == '_' || ch == '*') && i + 1 < code.size()) {
            sections.back() += code[++i];
        }
    }
    return sections;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

std::string NumberText(double value) {
    if (!std::isfinite(value)) {
        return {};
    }
    if (value == 0) {
        return "0";
    }
    char buffer[512];
    // Fifteen significant digits are what the spreadsheet keeps of a typed number and what it shows.
    auto [roundedEnd, roundedEc] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    if (roundedEc != std::errc()) {
        return {};
    }
    if (std::fabs(value) >= 1e15) {
        // "1.10101199001011e+17" -> "1.10101199001011E+17", "1.00000000000000e+20" -> "1E+20".
        std::string text(buffer, roundedEnd);
        const std::size_t e = text.find('e');
        std::string mantissa = text.substr(0, e);
        mantissa.erase(mantissa.find_last_not_of('0') + 1);
        if (mantissa.back() == '.') {
            mantissa.pop_back();
        }
        std::string exponent = text.substr(e + 1);
        if (exponent.size() == 2) {
            exponent.insert(1, "0"); // two digits at least, as the spreadsheet writes them
        }
        return mantissa + "E" + exponent;
    }
    if (std::from_chars(buffer, roundedEnd, value).ec != std::errc()) {
        return {};
    }
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc()) {
        return {};
    }
    return std::string(buffer, end);
}

bool IsLostDigitsNumber(const std::string& text) {
    const std::size_t e = text.find("E+");
    if (e == std::string::npos || e == 0 || e + 2 >= text.size()) {
        return false;
    }
    double value = 0;
    return ParseDouble(text, value) && std::fabs(value) >= 1e15;
}

std::string DecodeEscapes(const std::string& text) {
    if (text.find("_x") == std::string::npos) {
        return text;
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        int unit = EscapeAt(text, i);
        if (unit < 0) {
            out += text[i++];
            continue;
        }
        std::uint32_t cp = static_cast<std::uint32_t>(unit);
        std::size_t used = 7;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A character beyond the first plane comes as the two halves of its UTF-16 form.
            const int low = EscapeAt(text, i + 7);
            if (low < 0xDC00 || low > 0xDFFF) {
                out += text[i++]; // a lone half is no character: the text stays as it stands
                continue;
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + static_cast<std::uint32_t>(low - 0xDC00);
            used = 14;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            out += text[i++];
            continue;
        }
        text::AppendUtf8(out, static_cast<char32_t>(cp));
        i += used;
    }
    return out;
}

std::string SerialDateText(double serial, bool date1904) {
    if (!std::isfinite(serial) || serial < 0 || serial > 1e7) {
        return {};
    }
    long long days = static_cast<long long>(std::floor(serial));
    // Day numbers count from 1899-12-31 (day 1 is 1900-01-01) and day 60 is the 29 February 1900 the
    // spreadsheet programs pretend exists; from day 61 on they count one too many.
    long long fromCivilEpoch = 0; // days since 1970-01-01
    if (date1904) {
        fromCivilEpoch = days - 24107; // 1904-01-01 is day 0
    } else {
        if (days == 0) {
            return {};
        }
        if (days >= 61) {
            --days;
        }
        fromCivilEpoch = days - 25568; // 1900-01-01 is day 1
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    const long long z = fromCivilEpoch + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2 ? 1 : 0;
    if (y < 1900 || y > 9999) {
        return {};
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", y, m, d);
    return text;
}

std::string SerialTimeText(double serial, bool seconds, bool elapsed) {
    if (!std::isfinite(serial) || serial < 0 || serial > 1e7) {
        return {};
    }
    // The time of a day does not depend on where the days are counted from: both date systems read alike.
    long long total = std::llround(serial * 86400.0);
    if (!elapsed) {
        total %= 86400;
    }
    char text[64];
    if (seconds) {
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    } else {
        std::snprintf(text, sizeof text, "%02lld:%02lld", total / 3600, total / 60 % 60);
    }
    return text;
}

std::string BuiltInFormatCode(int numFmtId) {
    // The codes that the spreadsheet programs write as ids alone; the East Asian ones in their Chinese form.
    static const std::map<int, std::string> codes = {
        {1, "0"},
        {2, "0.00"},
        {3, "#,##0"},
        {4, "#,##0.00"},
        {9, "0%"},
        {10, "0.00%"},
        {11, "0.00E+00"},
        {12, "# ?/?"},
        {13, "# ?\?/??"},
        {14, "yyyy/m/d"},
        {15, "d-mmm-yy"},
        {16, "d-mmm"},
        {17, "mmm-yy"},
        {18, "h:mm AM/PM"},
        {19, "h:mm:ss AM/PM"},
        {20, "h:mm"},
        {21, "h:mm:ss"},
        {22, "yyyy/m/d h:mm"},
        {27, "yyyy\"年\"m\"月\""},
        {28, "m\"月\"d\"日\""},
        {29, "m\"月\"d\"日\""},
        {30, "m-d-yy"},
        {31, "yyyy\"年\"m\"月\"d\"日\""},
        {32, "h\"时\"mm\"分\""},
        {33, "h\"时\"mm\"分\"ss\"秒\""},
        {34, "上午/下午h\"时\"mm\"分\""},
        {35, "上午/下午h\"时\"mm\"分\"ss\"秒\""},
        {36, "yyyy\"年\"m\"月\""},
        {37, "#,##0 ;(#,##0)"},
        {38, "#,##0 ;[Red](#,##0)"},
        {39, "#,##0.00;(#,##0.00)"},
        {40, "#,##0.00;[Red](#,##0.00)"},
        {45, "mm:ss"},
        {46, "[h]:mm:ss"},
        {47, "mmss.0"},
        {48, "##0.0E+0"},
        {49, "@"},
        {50, "yyyy\"年\"m\"月\""},
        {51, "m\"月\"d\"日\""},
        {52, "yyyy\"年\"m\"月\""},
        {53, "m\"月\"d\"日\""},
        {54, "m\"月\"d\"日\""},
        {55, "上午/下午h\"时\"mm\"分\""},
        {56, "上午/下午h\"时\"mm\"分\"ss\"秒\""},
        {57, "yyyy\"年\"m\"月\""},
        {58, "m\"月\"d\"日\""},
    };
    const auto found = codes.find(numFmtId);
    return found == codes.end() ? std::string() : found->second;
}

FormatKind ClassifyNumberFormat(int numFmtId, const std::string& formatCode) {
    const std::string code = formatCode.empty() ? BuiltInFormatCode(numFmtId) : formatCode;
    const std::string section = FormatSections(code).front(); // the first section decides
    std::vector<char> runs; // the date and time letters in order, one per run: y, m, d, h, s
    bool elapsed = false;
    bool halfDay = false;
    bool digits = false;
    bool text = false;
    for (std::size_t i = 0; i < section.size(); ++i) {
        const char ch = section[i];
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const std::string_view rest = std::string_view(section).substr(i);
        if (ch == '"') {
            const std::size_t close = section.find('"', i + 1);
            i = close == std::string::npos ? section.size() : close;
        } else if (ch == '\\' || ch == '_' || ch == '*') {
            ++i;
        } else if (ch == '[') {
            const std::size_t close = std::min(section.find(']', i), section.size());
            const std::string_view inside = std::string_view(section).substr(i + 1, close - i - 1);
            if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) {
                elapsed = true;
                const char unit = static_cast<char>(std::tolower(static_cast<unsigned char>(inside[0])));
                runs.push_back(unit == 'm' ? 'n' : unit); // elapsed minutes are never months
            }
            i = close;
        } else if (StartsWithIgnoringCase(rest, "general")) {
            i += 6;
        } else if (StartsWithIgnoringCase(rest, "am/pm")) {
            halfDay = true;
            i += 4;
        } else if (StartsWithIgnoringCase(rest, "a/p")) {
            halfDay = true;
            i += 2;
        } else if (rest.starts_with("上午/下午")) {
            halfDay = true;
            i += std::string_view("上午/下午").size() - 1;
        } else if (lower == 'e' && i + 1 < section.size() && (section[i + 1] == '+' || section[i + 1] == '-')) {
            ++i; // an exponent
        } else if (lower == 'y' || lower == 'm' || lower == 'd' || lower == 'h' || lower == 's') {
            if (runs.empty() || runs.back() != lower) {
                runs.push_back(lower);
            }
        } else if (ch == '0' || ch == '#' || ch == '?') {
            digits = true;
        } else if (ch == '@') {
            text = true;
        }
    }
    bool date = false;
    bool time = elapsed || halfDay;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        if (runs[k] == 'm') {
            // Minutes follow hours or come before seconds; other m's are months.
            const bool minutes = (k > 0 && runs[k - 1] == 'h') || (k + 1 < runs.size() && runs[k + 1] == 's');
            (minutes ? time : date) = true;
        } else if (runs[k] == 'y' || runs[k] == 'd') {
            date = true;
        } else {
            time = true;
        }
    }
    if (date) {
        return FormatKind::Date;
    }
    if (time) {
        return FormatKind::Time;
    }
    return digits && !text ? FormatKind::Number : FormatKind::General;
}

std::optional<std::string> FormatNumber(double value, const std::string& formatCode) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) {
        return std::nullopt;
    }
    const std::vector<std::string> sections = FormatSections(formatCode);
    std::string section = sections[0];
    bool minus = false;
    if (value < 0 && sections.size() >= 2) {
        section = sections[1]; // the negative section writes its own sign, if any
    } else if (value == 0 && sections.size() >= 3) {
        section = sections[2];
    } else {
        minus = value < 0;
    }
    value = std::fabs(value);

    struct Token {
        char kind; // '0', '#', '?' a digit; '.' the point; ',' a comma; 'l' a literal; 'x' placed by another
        std::string text;
    };
    std::vector<Token> tokens;
    int percent = 0;
    bool point = false;
    for (std::size_t i = 0; i < section.size(); ++i) {
        const char ch = section[i];
        if (ch == '"') {
            const std::size_t close = std::min(section.find('"', i + 1), section.size());
            tokens.push_back({'l', section.substr(i + 1, close - i - 1)});
            i = close;
        } else if (ch == '\\' && i + 1 < section.size()) {
            const std::size_t length = CharacterLength(section, i + 1);
            tokens.push_back({'l', section.substr(i + 1, length)});
            i += length;
        } else if (ch == '_' && i + 1 < section.size()) {
            tokens.push_back({'l', " "}); // the width of the next character
            i += CharacterLength(section, i + 1);
        } else if (ch == '*' && i + 1 < section.size()) {
            i += CharacterLength(section, i + 1); // a fill to the cell's width
        } else if (ch == '[') {
            const std::size_t close = std::min(section.find(']', i), section.size());
            const std::string inside = section.substr(i + 1, close - i - 1);
            if (!inside.empty() && (inside[0] == '<' || inside[0] == '>' || inside[0] == '=')) {
                return std::nullopt; // a condition
            }
            if (!inside.empty() && inside[0] == '$') {
                tokens.push_back({'l', inside.substr(1, inside.find('-') - 1)}); // a currency sign
            }
            i = close; // colours and locales show nothing
        } else if (ch == '0' || ch == '#' || ch == '?') {
            tokens.push_back({ch, {}});
        } else if (ch == '.' && !point) {
            point = true;
            tokens.push_back({'.', {}});
        } else if (ch == ',') {
            tokens.push_back({',', {}});
        } else if (ch == '%') {
            ++percent;
            tokens.push_back({'l', "%"});
        } else if (ch == 'E' || ch == 'e' || ch == '/' || ch == '@' || ch == 'G' || ch == 'g') {
            return std::nullopt; // exponents, fractions, text and General are not placed here
        } else {
            tokens.push_back({'l', std::string(1, ch)});
        }
    }
    auto isDigit = [&tokens](std::size_t k) {
        return k < tokens.size() && (tokens[k].kind == '0' || tokens[k].kind == '#' || tokens[k].kind == '?');
    };
    const std::size_t pointAt = static_cast<std::size_t>(
        std::find_if(tokens.begin(), tokens.end(), [](const Token& t) { return t.kind == '.'; }) - tokens.begin());
    std::size_t firstInteger = tokens.size();
    std::size_t lastInteger = tokens.size();
    std::size_t places = 0;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (isDigit(k) && k < pointAt) {
            firstInteger = std::min(firstInteger, k);
            lastInteger = k;
        } else if (isDigit(k)) {
            ++places;
        }
    }
    if (firstInteger == tokens.size() && places == 0) {
        std::string literal; // a section of text alone, such as the zero section's "-" or "零"
        for (const Token& t : tokens) {
            literal += t.kind == 'l' ? t.text : t.kind == ',' ? "," : ".";
        }
        return literal;
    }
    // A comma between digits of the whole part groups them by thousands; commas after the last digit
    // divide by a thousand each; others are shown.
    bool grouping = false;
    int thousands = 0;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].kind != ',') {
            continue;
        }
        std::size_t before = k;
        while (before > 0 && (tokens[before - 1].kind == ',' || tokens[before - 1].kind == 'x')) {
            --before;
        }
        std::size_t after = k;
        while (after < tokens.size() && tokens[after].kind == ',') {
            ++after;
        }
        const bool digitBefore = before > 0 && isDigit(before - 1);
        bool digitLater = false;
        for (std::size_t j = after; j < tokens.size() && !digitLater; ++j) {
            digitLater = isDigit(j);
        }
        if (digitBefore && isDigit(after) && k < pointAt) {
            grouping = true;
            tokens[k].kind = 'x';
        } else if (digitBefore && (!digitLater || (after < tokens.size() && tokens[after].kind == '.'))) {
            ++thousands;
            tokens[k].kind = 'x';
        } else {
            tokens[k] = {'l', ","};
        }
    }
    const double scaled = value * std::pow(100.0, percent) / std::pow(1000.0, thousands);
    const Decimal d = DecimalDigits(scaled, places);

    std::vector<std::string> shown(tokens.size());
    if (firstInteger < tokens.size()) {
        if (grouping) {
            std::size_t zeros = 0;
            for (std::size_t k = firstInteger; k <= lastInteger; ++k) {
                zeros += tokens[k].kind == '0' ? 1 : 0;
            }
            std::string digits = d.integer;
            if (digits.size() < zeros) {
                digits.insert(0, zeros - digits.size(), '0');
            }
            std::string grouped;
            for (std::size_t i = 0; i < digits.size(); ++i) {
                if (i > 0 && (digits.size() - i) % 3 == 0) {
                    grouped += ',';
                }
                grouped += digits[i];
            }
            shown[firstInteger] = grouped;
            for (std::size_t k = firstInteger + 1; k <= lastInteger; ++k) {
                tokens[k].kind = 'x';
            }
        } else {
            // Digits fill the placeholders from the right; the first placeholder takes all that are left.
            std::size_t left = d.integer.size();
            for (std::size_t k = lastInteger + 1; k-- > firstInteger;) {
                if (!isDigit(k)) {
                    continue;
                }
                if (left > 0) {
                    shown[k] = d.integer[--left];
                } else {
                    shown[k] = tokens[k].kind == '0' ? "0" : tokens[k].kind == '?' ? " " : "";
                }
                if (k == firstInteger && left > 0) {
                    shown[k].insert(0, d.integer.substr(0, left));
                    left = 0;
                }
            }
        }
    }
    std::size_t place = 0;
    std::vector<std::size_t> fractionAt;
    for (std::size_t k = pointAt + 1; k < tokens.size(); ++k) {
        if (isDigit(k)) {
            shown[k] = d.fraction[place++];
            fractionAt.push_back(k);
        }
    }
    // Trailing zeros of optional places are not shown ("#"), or shown as spaces ("?").
    for (std::size_t i = fractionAt.size(); i > 0; --i) {
        const std::size_t k = fractionAt[i - 1];
        if (shown[k] != "0" || tokens[k].kind == '0') {
            break;
        }
        shown[k] = tokens[k].kind == '?' ? " " : "";
    }
    std::string out = minus ? "-" : "";
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        switch (tokens[k].kind) {
        case 'l':
            out += tokens[k].text;
            break;
        case '.':
            out += '.';
            break;
        case 'x': // a comma or digit placed by another token
            break;
        default:
            out += shown[k];
            break;
        }
    }
    return out;
}

} // namespace office
