/*
 * Reads a workbook's number formats and cell formats, and works out from them how each cell style
 * shows its numbers. While parsing, it only collects format codes by id and one format id per cell
 * format, each charged to the budget first. CellStyles joins the two afterwards, so it must be
 * called once the part is read, and the order of the two sections does not matter.
 */
#include "platform/office/StyleStream.h"

#include <algorithm>

namespace office {
namespace {

CellStyle StyleOfFormat(long long id, const std::map<long long, std::string>& codes) {
    // A code the workbook defines wins over the built-in one. The lookup uses the full id; only
    // the int passed on is clamped.
    const auto found = codes.find(id);
    const int numFmtId = static_cast<int>(std::clamp<long long>(id, -1, 100000));
    std::string code = found != codes.end() ? found->second : BuiltInFormatCode(numFmtId);
    CellStyle style;
    style.kind = ClassifyNumberFormat(numFmtId, code);
    if (style.kind == FormatKind::Time) {
        // Seconds and elapsed hours outside quotes decide how the time is written.
        bool quoted = false;
        // "[h]:mm:ss" sets both flags, "h:mm" neither; an "s" within quotes is literal text and
        // does not count.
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

} // namespace

void StyleStream::OnStart(std::string_view name, const XML_Char** attributes) {
    // Only the number formats and the cell formats themselves; differential formats hold "numFmt" too.
    if (name == "numFmts" || name == "cellXfs") {
        m_in = name == "numFmts" ? "numFmts" : "cellXfs";
        m_depth = 0;
        return;
    }
    ++m_depth;
    // Only direct children of the open section count; anything nested deeper is passed over.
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
            // The entry is still added, because cells name their style by position: leaving one
            // out would shift all those after it.
            id = 0; // none: General
        }
        cellFormats.push_back(id);
    }
}

void StyleStream::OnEnd(std::string_view name) {
    // The section closes only at depth 0, where its own end tag stands.
    if (!m_in.empty() && name == m_in && m_depth == 0) {
        m_in = {};
    } else if (m_depth > 0) {
        --m_depth;
    }
}

bool StyleStream::Charge(std::uint64_t bytes) {
    if (!m_budget.Take(bytes)) {
        Refuse("styles over the budget", m_budget.Cause());
        return false;
    }
    charged += bytes;
    return true;
}

std::vector<CellStyle> StyleStream::CellStyles() const {
    std::vector<CellStyle> styles;
    styles.reserve(cellFormats.size());
    for (const long long id : cellFormats) {
        styles.push_back(StyleOfFormat(id, codes));
    }
    return styles;
}

} // namespace office
