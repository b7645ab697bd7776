/*
 * Turns AD01 rows into OrgNode records. Each loader opens a recordset, lets RecordColumns map
 * column names to positions, and reads the rows through that map, so the statement decides which
 * fields are filled and in what order the records come. The list loaders return nullopt when the
 * statement cannot be opened, which is distinct from an empty list; LoadOne returns null both for
 * that and for a missing row.
 */
#include "org/tree/OrgNodeLoader.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "platform/ado/Recordset.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <iterator>

namespace {

// The text fields of a record and the columns they are read from.
struct TextColumn {
    const char* name;
    std::string OrgNode::*field;
};
// The position in this table is also the index into RecordColumns::m_text, so a new column needs
// one more -1 in that array's initializer.
constexpr TextColumn kTextColumns[] = {
    {"ID", &OrgNode::ID},     {"MC", &OrgNode::MC},         {"PID", &OrgNode::PID},   {"BZ", &OrgNode::BZ},
    {"DW", &OrgNode::DW},     {"ZW", &OrgNode::ZW},         {"ZWRQ", &OrgNode::ZWRQ}, {"JG", &OrgNode::JG},
    {"ZZ", &OrgNode::ZZ},     {"DABH", &OrgNode::DABH},     {"XB", &OrgNode::XB},     {"ZT", &OrgNode::ZT},
    {"XL", &OrgNode::XL},     {"ZZMM", &OrgNode::ZZMM},     {"MZ", &OrgNode::MZ},     {"ZJ", &OrgNode::ZJ},
    {"CSRQ", &OrgNode::CSRQ}, {"CJGZSJ", &OrgNode::CJGZSJ}, {"SFZ", &OrgNode::SFZ},   {"LXDH", &OrgNode::LXDH},
    {"SJ", &OrgNode::SJ},     {"YHM", &OrgNode::YHM},       {"YHMM", &OrgNode::YHMM},
};

constexpr std::size_t kId = 0;
constexpr std::size_t kMc = 1;
constexpr std::size_t kPid = 2;
constexpr std::size_t kZj = 15;
// ReadOutline picks its columns by these fixed indexes; reordering the table without adjusting
// them stops the build here instead of filling the wrong fields.
static_assert(kTextColumns[kId].field == &OrgNode::ID && kTextColumns[kMc].field == &OrgNode::MC &&
              kTextColumns[kPid].field == &OrgNode::PID && kTextColumns[kZj].field == &OrgNode::ZJ);

// Where the columns of a record stand in the recordset, found once for all its rows (-1: not there).
class RecordColumns {
public:
    // Walks the fields of the opened recordset and notes the position of each known column. Names
    // are compared without regard to case, unknown columns are ignored, and if a name occurs twice
    // the first one counts.
    explicit RecordColumns(const ado::RecordsetPtr& rs) {
        const long count = rs->GetFieldCount();
        for (long i = 0; i < count; ++i) {
            const std::string name = rs->GetField(i).GetName();
            for (std::size_t k = 0; k < std::size(kTextColumns); ++k) {
                if (m_text[k] < 0 && EqualsNoCase(name, kTextColumns[k].name)) {
                    m_text[k] = i;
                }
            }
            if (m_lx < 0 && EqualsNoCase(name, "LX")) {
                m_lx = i;
            }
            if (m_xh < 0 && EqualsNoCase(name, "XH")) {
                m_xh = i;
            }
        }
    }

    // Fills a whole record from the current row without moving the recordset. The age comes last
    // because it is worked out from CSRQ, which the loop has just read.
    std::unique_ptr<OrgNode> Read(const ado::RecordsetPtr& rs, int currentYear) const {
        auto node = std::make_unique<OrgNode>();
        for (std::size_t k = 0; k < std::size(kTextColumns); ++k) {
            (*node).*kTextColumns[k].field = Cell(rs, m_text[k]);
        }
        node->LX = CFuncString::StringToInt(Cell(rs, m_lx));
        node->XH = CFuncString::StringToInt(Cell(rs, m_xh));
        node->age = OrgNode::AgeFromBirthDate(node->CSRQ, currentYear);
        return node;
    }

    // Reads only the fields an outline needs; the others keep their defaults, so such a record
    // must not be taken for a full one.
    std::unique_ptr<OrgNode> ReadOutline(const ado::RecordsetPtr& rs, bool withRank) const {
        auto node = std::make_unique<OrgNode>();
        node->ID = Cell(rs, m_text[kId]);
        node->MC = Cell(rs, m_text[kMc]);
        node->PID = Cell(rs, m_text[kPid]);
        node->LX = CFuncString::StringToInt(Cell(rs, m_lx));
        if (withRank) {
            node->ZJ = Cell(rs, m_text[kZj]);
        }
        // A statement may sort by XH without selecting it, as LoadRankedOutline does;
        // kUnknownOrder then keeps the missing number apart from a stored 0.
        node->XH = m_xh < 0 ? OrgNodeLoader::kUnknownOrder : CFuncString::StringToInt(Cell(rs, m_xh));
        return node;
    }

private:
    static bool EqualsNoCase(const std::string& a, std::string_view b) {
        // The sizes are compared first, as std::equal reads as many characters from b as a has.
        // The casts to unsigned char are needed because tolower is undefined for negative values.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    }
    static std::string Cell(const ado::RecordsetPtr& rs, long index) {
        // A column the statement did not select reads as an empty text instead of asking the
        // recordset for position -1.
        return index < 0 ? std::string() : CFuncString::VariantToString(rs->GetCollect(index));
    }

    // Every element is written out because elements left out of the initializer would become 0,
    // which is a valid column position.
    long m_text[std::size(kTextColumns)] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                            -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    long m_lx = -1;
    long m_xh = -1;
};

} // namespace

std::optional<std::vector<std::unique_ptr<OrgNode>>> OrgNodeLoader::Load(CDataAccess& db, int currentYear) {
    std::vector<std::unique_ptr<OrgNode>> nodes;
    // The rows are taken as they are read: the tree's records, not a copy of the table beside them.
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordsetForward(kSelectAll, rs)) {
        return std::nullopt;
    }
    // Built once before the loop, so the search by name is not repeated for each row.
    const RecordColumns columns(rs);
    for (; !rs->IsEOF(); rs->MoveNext()) {
        nodes.push_back(columns.Read(rs, currentYear));
    }
    return nodes;
}

std::optional<std::vector<std::unique_ptr<OrgNode>>> OrgNodeLoader::LoadOutline(CDataAccess& db, const std::string& sql,
                                                                                bool withRank) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordsetForward(sql, rs)) {
        return std::nullopt;
    }
    const RecordColumns columns(rs);
    std::vector<std::unique_ptr<OrgNode>> nodes;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        nodes.push_back(columns.ReadOutline(rs, withRank));
    }
    rs->Close();
    return nodes;
}

std::optional<std::vector<std::unique_ptr<OrgNode>>> OrgNodeLoader::LoadRankedOutline(CDataAccess& db) {
    return LoadOutline(db, "select ID,MC,PID,LX,ZJ from AD01 order by PID,XH,MC", true);
}

std::optional<std::vector<std::unique_ptr<OrgNode>>> OrgNodeLoader::LoadUnitOutline(CDataAccess& db) {
    return LoadOutline(db, "select ID,MC,PID,LX from AD01 where lx=0 order by PID,XH,MC");
}

std::optional<std::vector<std::unique_ptr<OrgNode>>> OrgNodeLoader::LoadNumberedOutline(CDataAccess& db) {
    return LoadOutline(db, "select ID,MC,PID,LX,XH from AD01 order by PID,XH,MC");
}

std::unique_ptr<OrgNode> OrgNodeLoader::LoadOne(CDataAccess& db, const std::string& id, int currentYear) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    // The id goes into the statement as a quoted text, so it is escaped first. The end of the
    // recordset is tested only after a successful open.
    if (!db.OpenRecordset("select *  from AD01 where id='" + SqlEscapeText(id) + "'", rs) || rs->IsEOF()) {
        rs->Close();
        return nullptr;
    }
    std::unique_ptr<OrgNode> node = FromRow(rs, currentYear);
    rs->Close();
    return node;
}

std::unique_ptr<OrgNode> OrgNodeLoader::FromRow(const ado::RecordsetPtr& rs, int currentYear) {
    // Maps the columns anew on each call, which suits a single row; a loop over many rows should
    // keep one RecordColumns, as Load does.
    return RecordColumns(rs).Read(rs, currentYear);
}

int OrgNodeLoader::CurrentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900, so 124 stands for 2024.
    return local.tm_year + 1900;
}
