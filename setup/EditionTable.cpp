/*
 * Holds the fixed set of editions and maps an edition number to an archive resource. A name's
 * place in the first array becomes its index, and the same index looks up the second array, so
 * both must keep the same length and order.
 */
#include "setup/EditionTable.h"

#include <array>
#include <functional>

namespace setup {
namespace {

// Inserting a name anywhere but at the end renumbers the editions after it and pairs them with
// other archives.
constexpr const char* kNames[] = {
    "领导干部廉政档案管理系统（标准版）",
    "青原市纪委监委定制开发版",
    "澜州市纪委定制开发版",
    "北岭区纪委监委定制开发版",
    "云溪县纪委定制开发版",
    "松江湾新区纪工委定制开发版",
    "石门市国资委纪委定制开发版",
    "东林县纪委监委定制开发版",
    "临川市直机关纪工委定制开发版",
    "白河市纪委定制开发版",
    "嘉禾市纪委监委定制开发版",
    "南屏区纪委定制开发版",
    "金沙县纪委监委定制开发版",
    "长汀市纪委定制开发版",
    "西陵区纪委监委定制开发版",
    "望海县纪委定制开发版",
    "铜山市教育系统纪工委定制开发版",
    "平阳县纪委监委定制开发版",
    "北滨市卫生系统纪委定制开发版",
    "丰宁县纪委定制开发版",
    "柳城市纪委监委定制开发版",
    "安宁区纪委定制开发版",
    "清远湖管委会纪工委定制开发版",
    "桃源县纪委监委定制开发版",
    "玉泉市交通系统纪委定制开发版",
};

// Edition index -> archive resource, as the table of the editions' archives gives it.
constexpr std::array<int, 25> kArchiveOfEdition = {188, 189, 190, 191, 192, 193, 194, 195, 187, 180, 181, 182, 199,
                                                   200, 201, 203, 204, 205, 206, 208, 209, 188, 212, 213, 215};
constexpr int kCarriedArchive = 188;

} // namespace

const std::vector<Edition>& EditionTable() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<Edition> table = [] {
        std::vector<Edition> rows;
        int index = 0;
        for (const char* name : kNames) {
            rows.push_back({name, index++});
        }
        return rows;
    }();
    return table;
}

std::string ShortEditionName(const std::string& name) {
    std::string shortName = name;
    const std::string suffix = kCustomSuffix;
    // Searches again after each removal until none is left; this ends because the text shrinks
    // each time, which needs a suffix that is not empty.
    for (std::string::size_type at; (at = shortName.find(suffix)) != std::string::npos;) {
        shortName.erase(at, suffix.size());
    }
    return shortName;
}

int EditionArchiveResource(int edition, const std::function<bool(int)>& carried) {
    // Numbers -1 and 25 lie outside the table and give 188. Edition 8 lists 187, which is returned
    // only if carried. The fallback 188 is returned even when carried denies it, so the caller
    // still has to handle its absence.
    const int listed = edition >= 0 && edition < static_cast<int>(kArchiveOfEdition.size())
                           ? kArchiveOfEdition[static_cast<std::size_t>(edition)]
                           : kCarriedArchive;
    return carried(listed) ? listed : kCarriedArchive;
}

} // namespace setup
