/*
 * Turns each relationship that stays inside the package into an entry from its id to a part name.
 * The target is joined to the folder of the base and folded, its cost is taken from the budget,
 * and only then are the shared strings, the styles and the map filled, so a refused entry changes
 * none of them.
 */
#include "platform/office/RelationshipStream.h"

#include <algorithm>
#include <vector>

namespace office {
namespace {

// A part name relative to the folder of the part that names it, "/" rooted names taken from the top.
std::string ResolvePart(const std::string& base, std::string_view target) {
    if (!target.empty() && target[0] == '/') {
        return std::string(target.substr(1));
    }
    // A base without a slash gives npos, and npos + 1 is 0, so its folder is empty.
    // "xl/workbook.xml" with "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml".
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

} // namespace

void RelationshipStream::OnStart(std::string_view name, const XML_Char** attributes) {
    if (name != "Relationship" || Attribute(attributes, "TargetMode") == "External") {
        return;
    }
    const std::string_view type = Attribute(attributes, "Type");
    std::string part = ResolvePart(m_base, Attribute(attributes, "Target"));
    const std::string_view id = Attribute(attributes, "Id");
    // The part counts twice because it may be held in the map and again as the shared strings or
    // the styles.
    const std::uint64_t cost = 2 * part.size() + id.size() + 128;
    if (!m_budget.Take(cost)) {
        Refuse("relationships over the budget", m_budget.Cause());
        return;
    }
    charged += cost;
    if (type.ends_with("/sharedStrings")) {
        sharedStrings = part;
    } else if (type.ends_with("/styles")) {
        styles = part;
    }
    // Moved last, after the copies above. A repeated id replaces the earlier entry.
    targets[std::string(id)] = std::move(part);
}

} // namespace office
