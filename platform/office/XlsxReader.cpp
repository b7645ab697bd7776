#include "platform/office/XlsxReader.h"

#include "platform/text/Gbk.h"

#include <pugixml.hpp>
#include <zip.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

namespace office {
namespace {

constexpr const char* kDamaged = "文件不是.xlsx工作簿，或已损坏";
constexpr const char* kTooManyRows = "工作表超过65536行";
constexpr const char* kBlockTooLarge = "工作表的单元格范围过大";

struct ZipCloser {
    void operator()(zip_t* z) const {
        if (z != nullptr) {
            zip_discard(z);
        }
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct Package {
    ZipPtr zip;
    std::string error;

    // The size of a part, 0 when missing.
    std::uint64_t Size(const std::string& name) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(zip.get(), name.c_str(), 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
            return 0;
        }
        return st.size;
    }

    // The bytes of a part; nullopt when missing (error stays empty) or unreadable (error set).
    std::optional<std::string> Part(const std::string& name) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(zip.get(), name.c_str(), 0, &st) != 0) {
            return std::nullopt;
        }
        if ((st.valid & ZIP_STAT_SIZE) == 0 || st.size > kMaxPartBytes) {
            error = "part too large: " + name;
            return std::nullopt;
        }
        zip_file_t* file = zip_fopen_index(zip.get(), st.index, 0);
        if (file == nullptr) {
            error = "part unreadable: " + name;
            return std::nullopt;
        }
        std::string bytes(static_cast<std::size_t>(st.size), '\0');
        const zip_int64_t got = bytes.empty() ? 0 : zip_fread(file, bytes.data(), bytes.size());
        zip_fclose(file);
        if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) {
            error = "part truncated: " + name;
            return std::nullopt;
        }
        return bytes;
    }
};

// A part name relative to the folder of the part that names it, "/" rooted names taken from the top.
std::string ResolvePart(const std::string& base, const std::string& target) {
    if (!target.empty() && target[0] == '/') {
        return target.substr(1);
    }
    std::string path = base.substr(0, base.rfind('/') + 1) + target;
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

bool ParseXml(const std::string& bytes, pugi::xml_document& doc) {
    return doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
}

// The local name of an element, without its prefix.
std::string_view LocalName(const pugi::xml_node& node) {
    std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node Child(const pugi::xml_node& node, std::string_view local) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && LocalName(c) == local) {
            return c;
        }
    }
    return {};
}

const char* Attribute(const pugi::xml_node& node, std::string_view local) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        std::string_view name = a.name();
        const std::size_t colon = name.find(':');
        if ((colon == std::string_view::npos ? name : name.substr(colon + 1)) == local) {
            return a.value();
        }
    }
    return "";
}

// The text of a string item: its "t", or the "t" of every run; phonetic runs are left out.
std::string StringItemText(const pugi::xml_node& item) {
    std::string text;
    for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling()) {
        if (LocalName(c) == "t") {
            text += c.text().get();
        } else if (LocalName(c) == "r") {
            text += Child(c, "t").text().get();
        }
    }
    return DecodeEscapes(text);
}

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

bool ParseInt(std::string_view text, long long& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool ParseDouble(std::string_view text, double& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// "B12" -> row 12, column 2; false for anything else or out of the limits.
bool ParseCellReference(std::string_view ref, int& row, int& column) {
    std::size_t i = 0;
    long long c = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') {
        c = c * 26 + (ref[i] - 'A' + 1);
        if (c > kMaxReadColumns) {
            return false;
        }
        ++i;
    }
    long long r = 0;
    if (i == 0 || !ParseInt(ref.substr(i), r) || r < 1) {
        return false;
    }
    row = static_cast<int>(std::min<long long>(r, kMaxReadRows + 1LL));
    column = static_cast<int>(c);
    return true;
}

struct Styles {
    std::vector<bool> dateStyle; // by cell format index
};

Styles ReadStyles(Package& pkg, const std::string& partName) {
    Styles styles;
    const std::optional<std::string> bytes = pkg.Part(partName);
    pugi::xml_document doc;
    if (!bytes || !ParseXml(*bytes, doc)) {
        return styles;
    }
    const pugi::xml_node root = doc.document_element();
    std::map<long long, std::string> codes;
    for (pugi::xml_node f = Child(Child(root, "numFmts"), "numFmt"); f; f = f.next_sibling()) {
        long long id = 0;
        if (LocalName(f) == "numFmt" && ParseInt(Attribute(f, "numFmtId"), id)) {
            codes[id] = Attribute(f, "formatCode");
        }
    }
    for (pugi::xml_node xf = Child(Child(root, "cellXfs"), "xf"); xf; xf = xf.next_sibling()) {
        if (LocalName(xf) != "xf") {
            continue;
        }
        long long id = 0;
        ParseInt(Attribute(xf, "numFmtId"), id);
        const auto code = codes.find(id);
        styles.dateStyle.push_back(
            IsDateFormat(static_cast<int>(id), code != codes.end() ? code->second : std::string()));
    }
    return styles;
}

std::vector<std::string> ReadSharedStrings(Package& pkg, const std::string& partName) {
    std::vector<std::string> strings;
    const std::optional<std::string> bytes = pkg.Part(partName);
    pugi::xml_document doc;
    if (!bytes || !ParseXml(*bytes, doc)) {
        return strings;
    }
    for (pugi::xml_node si = doc.document_element().first_child(); si; si = si.next_sibling()) {
        if (LocalName(si) == "si") {
            strings.push_back(StringItemText(si));
        }
    }
    return strings;
}

// The text of a cell. A shared string is copied only once its size fits in what is left of the text the
// workbook may expand to; the copy is the cell's own text from then on.
std::string CellText(const pugi::xml_node& c, const std::vector<std::string>& shared, const Styles& styles,
                     bool date1904, std::uint64_t& textLeft, bool& overBudget) {
    const std::string_view type = Attribute(c, "t");
    if (type == "inlineStr") {
        return StringItemText(Child(c, "is"));
    }
    const std::string value = Child(c, "v").text().get();
    if (type == "s") {
        long long index = 0;
        if (ParseInt(value, index) && index >= 0 && static_cast<std::size_t>(index) < shared.size()) {
            const std::string& text = shared[static_cast<std::size_t>(index)];
            if (text.size() > textLeft) {
                overBudget = true;
                return {};
            }
            return text;
        }
        return {};
    }
    if (type == "str" || type == "e") {
        return value;
    }
    if (type == "b") {
        return value == "1" ? "TRUE" : value == "0" ? "FALSE" : value;
    }
    double number = 0;
    if (value.empty() || !ParseDouble(value, number)) {
        return value;
    }
    long long style = 0;
    if (ParseInt(Attribute(c, "s"), style) && style >= 0 && static_cast<std::size_t>(style) < styles.dateStyle.size() &&
        styles.dateStyle[static_cast<std::size_t>(style)]) {
        const std::string date = SerialDateText(number, date1904);
        if (!date.empty()) {
            return date;
        }
    }
    return NumberText(number);
}

bool ReadSheet(Package& pkg, const std::string& partName, const std::vector<std::string>& shared, const Styles& styles,
               bool date1904, std::uint64_t& textLeft, Sheet& sheet, XlsxReadResult& result) {
    std::string& error = result.error;
    // Cells are held row by row up to each row's last cell: a few far-out cells must not make the
    // holding huge.
    std::size_t slots = 0;
    const std::optional<std::string> bytes = pkg.Part(partName);
    if (!bytes) {
        error = pkg.error.empty() ? "sheet part missing: " + partName : pkg.error;
        return false;
    }
    pugi::xml_document doc;
    if (!ParseXml(*bytes, doc)) {
        error = "sheet part is no XML: " + partName;
        return false;
    }
    const pugi::xml_node data = Child(doc.document_element(), "sheetData");
    int nextRow = 1;
    for (pugi::xml_node row = data.first_child(); row; row = row.next_sibling()) {
        if (LocalName(row) != "row") {
            continue;
        }
        long long r = nextRow;
        const char* rowAttr = Attribute(row, "r");
        if (*rowAttr != '\0' && (!ParseInt(rowAttr, r) || r < 1)) {
            error = "bad row number";
            return false;
        }
        int nextColumn = 1;
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (LocalName(c) != "c") {
                continue;
            }
            int cr = static_cast<int>(std::min<long long>(r, kMaxReadRows + 1LL));
            int cc = nextColumn;
            const char* ref = Attribute(c, "r");
            if (*ref != '\0' && !ParseCellReference(ref, cr, cc)) {
                error = "bad cell reference";
                return false;
            }
            if (cc > kMaxReadColumns) {
                error = "too many columns";
                result.cause = kBlockTooLarge;
                return false;
            }
            bool overBudget = false;
            std::string text = CellText(c, shared, styles, date1904, textLeft, overBudget);
            if (overBudget || text.size() > textLeft) {
                error = "cell texts over the limit";
                result.cause = "单元格文字合计超过64 MB";
                return false;
            }
            textLeft -= text.size();
            if (!text.empty()) {
                if (cr > kMaxReadRows) {
                    error = "too many rows";
                    result.cause = kTooManyRows;
                    return false;
                }
                const std::size_t before = sheet.RowWidth(cr);
                if (static_cast<std::size_t>(cc) > before) {
                    slots += static_cast<std::size_t>(cc) - before;
                    if (slots > kMaxReadCellSlots) {
                        error = "too many cells";
                        result.cause = kBlockTooLarge;
                        return false;
                    }
                }
                sheet.SetCell(cr, cc, std::move(text));
            }
            nextColumn = cc + 1;
        }
        nextRow = static_cast<int>(std::min<long long>(r, kMaxReadRows)) + 1;
    }
    // What the callers build from a sheet is the block its cells span.
    if (!Sheet::BlockFits(sheet.UsedRange())) {
        error = "used block too large";
        result.cause = kBlockTooLarge;
        return false;
    }
    return true;
}

XlsxReadResult ReadPackage(Package& pkg, Workbook& out) {
    XlsxReadResult result;
    const std::string workbookPart = "xl/workbook.xml";
    std::optional<std::string> bytes = pkg.Part(workbookPart);
    pugi::xml_document workbookDoc;
    if (!bytes || !ParseXml(*bytes, workbookDoc)) {
        result.error = pkg.error.empty() ? "no workbook part" : pkg.error;
        return result;
    }
    const pugi::xml_node wb = workbookDoc.document_element();
    const std::string_view flag = Attribute(Child(wb, "workbookPr"), "date1904");
    const bool date1904 = flag == "1" || flag == "true";

    std::map<std::string, std::string> targets; // relationship id -> part
    std::string sharedPart = "xl/sharedStrings.xml";
    std::string stylesPart = "xl/styles.xml";
    bytes = pkg.Part("xl/_rels/workbook.xml.rels");
    pugi::xml_document rels;
    if (bytes && ParseXml(*bytes, rels)) {
        for (pugi::xml_node r = rels.document_element().first_child(); r; r = r.next_sibling()) {
            const std::string type = Attribute(r, "Type");
            const std::string part = ResolvePart(workbookPart, Attribute(r, "Target"));
            targets[Attribute(r, "Id")] = part;
            if (type.ends_with("/sharedStrings")) {
                sharedPart = part;
            } else if (type.ends_with("/styles")) {
                stylesPart = part;
            }
        }
    } else if (!pkg.error.empty()) {
        result.error = pkg.error;
        return result;
    }
    const std::vector<std::string> shared = ReadSharedStrings(pkg, sharedPart);
    const Styles styles = ReadStyles(pkg, stylesPart);
    if (!pkg.error.empty()) {
        result.error = pkg.error;
        return result;
    }

    // The sheets and their parts, measured before any is read: one part may be listed many times.
    std::vector<std::pair<std::string, std::string>> listed; // name, part
    std::uint64_t sheetBytes = 0;
    for (pugi::xml_node s = Child(Child(wb, "sheets"), "sheet"); s; s = s.next_sibling()) {
        if (LocalName(s) != "sheet") {
            continue;
        }
        if (listed.size() == kMaxReadSheets) {
            result.error = "too many sheets";
            result.cause = "工作表超过" + std::to_string(kMaxReadSheets) + "个";
            return result;
        }
        const auto target = targets.find(Attribute(s, "id"));
        std::string part = target != targets.end() ? target->second
                                                   : "xl/worksheets/sheet" + std::to_string(listed.size() + 1) + ".xml";
        sheetBytes += pkg.Size(part);
        if (sheetBytes > kMaxSheetPartBytes) {
            result.error = "sheet parts over the limit";
            result.cause = "工作表数据合计超过128 MB";
            return result;
        }
        listed.emplace_back(Attribute(s, "name"), std::move(part));
    }
    std::vector<Sheet> sheets;
    std::uint64_t textLeft = kMaxWorkbookText;
    for (const auto& [name, part] : listed) {
        Sheet sheet(name);
        if (!ReadSheet(pkg, part, shared, styles, date1904, textLeft, sheet, result)) {
            return result;
        }
        sheets.push_back(std::move(sheet));
    }
    if (sheets.empty()) {
        result.error = "no worksheet";
        return result;
    }
    // The caller's workbook is replaced only once everything was read.
    out.ReplaceWith(Workbook::FromSheets(std::move(sheets)));
    result.ok = true;
    return result;
}

// A failure the reader gave no cause for is a damaged file, or one whose part is too large.
XlsxReadResult WithCause(XlsxReadResult result) {
    if (!result.ok && result.cause.empty()) {
        result.cause = result.error.starts_with("part too large") ? "文件中的部件超过64 MB" : kDamaged;
    }
    return result;
}

XlsxReadResult OpenAndRead(zip_source_t* source, Workbook& workbook) {
    XlsxReadResult result;
    zip_error_t error;
    zip_error_init(&error);
    Package pkg;
    pkg.zip.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!pkg.zip) {
        zip_source_free(source);
        result.error = "not a zip package";
        return result;
    }
    return ReadPackage(pkg, workbook);
}

} // namespace

XlsxReadResult ReadXlsxFile(const std::string& path, Workbook& workbook) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, &error);
    zip_error_fini(&error);
    if (source == nullptr) {
        return WithCause({false, "cannot open file", "文件无法打开"});
    }
    return WithCause(OpenAndRead(source, workbook));
}

XlsxReadResult ReadXlsxBytes(const std::vector<std::uint8_t>& bytes, Workbook& workbook) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_error_fini(&error);
    if (source == nullptr) {
        return WithCause({false, "cannot read bytes", {}});
    }
    return WithCause(OpenAndRead(source, workbook));
}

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
    if (!std::isfinite(serial) || serial < 0) {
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

bool IsDateFormat(int numFmtId, const std::string& formatCode) {
    if ((numFmtId >= 14 && numFmtId <= 17) || numFmtId == 22 || (numFmtId >= 27 && numFmtId <= 36) ||
        (numFmtId >= 50 && numFmtId <= 58)) {
        return true;
    }
    if (numFmtId < 164 || formatCode.empty()) {
        return false;
    }
    bool quoted = false;
    bool bracket = false;
    for (std::size_t i = 0; i < formatCode.size(); ++i) {
        const char ch = formatCode[i];
        if (ch == '"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (ch == '\\' || ch == '_' || ch == '*') {
            ++i;
        } else if (ch == '[') {
            bracket = true;
        } else if (ch == ']') {
            bracket = false;
        } else if (!bracket && (ch == 'y' || ch == 'Y' || ch == 'd' || ch == 'D' || ch == 'm' || ch == 'M')) {
            return true;
        } else if (ch == ';') {
            break; // only the first section decides
        }
    }
    return false;
}

} // namespace office
