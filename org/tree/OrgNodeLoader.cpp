#include "org/tree/OrgNodeLoader.h"

#include "common/db/CDataAccess.h"
#include "common/text/CFuncString.h"
#include "platform/ado/Recordset.h"

#include <ctime>

namespace {

std::string Text(const ado::RecordsetPtr& rs, std::string_view column) {
    return CFuncString::VariantToString(rs->GetCollect(column));
}

} // namespace

std::vector<std::unique_ptr<OrgNode>> OrgNodeLoader::Load(CDataAccess& db, int currentYear) {
    std::vector<std::unique_ptr<OrgNode>> nodes;
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset(kSelectAll, rs)) {
        return nodes;
    }
    const long rows = rs->GetRecordCount();
    if (rows > 0) {
        nodes.reserve(static_cast<std::size_t>(rows));
    }
    for (; !rs->IsEOF(); rs->MoveNext()) {
        nodes.push_back(FromRow(rs, currentYear));
    }
    return nodes;
}

std::optional<std::vector<std::unique_ptr<OrgNode>>> OrgNodeLoader::LoadOutline(CDataAccess& db, const std::string& sql,
                                                                                bool withRank) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset(sql, rs)) {
        return std::nullopt;
    }
    std::vector<std::unique_ptr<OrgNode>> nodes;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        auto node = std::make_unique<OrgNode>();
        node->ID = Text(rs, "ID");
        node->MC = Text(rs, "MC");
        node->PID = Text(rs, "PID");
        node->LX = CFuncString::StringToInt(Text(rs, "LX"));
        if (withRank) {
            node->ZJ = Text(rs, "ZJ");
        }
        nodes.push_back(std::move(node));
    }
    rs->Close();
    return nodes;
}

std::unique_ptr<OrgNode> OrgNodeLoader::FromRow(const ado::RecordsetPtr& rs, int currentYear) {
    auto node = std::make_unique<OrgNode>();
    node->ID = Text(rs, "ID");
    node->MC = Text(rs, "MC");
    node->PID = Text(rs, "PID");
    node->LX = CFuncString::StringToInt(Text(rs, "LX"));
    node->BZ = Text(rs, "BZ");
    node->DW = Text(rs, "DW");
    node->ZW = Text(rs, "ZW");
    node->ZWRQ = Text(rs, "ZWRQ");
    node->JG = Text(rs, "JG");
    node->ZZ = Text(rs, "ZZ");
    node->DABH = Text(rs, "DABH");
    node->XB = Text(rs, "XB");
    node->ZT = Text(rs, "ZT");
    node->XL = Text(rs, "XL");
    node->ZZMM = Text(rs, "ZZMM");
    node->MZ = Text(rs, "MZ");
    node->ZJ = Text(rs, "ZJ");
    node->CSRQ = Text(rs, "CSRQ");
    node->CJGZSJ = Text(rs, "CJGZSJ");
    node->SFZ = Text(rs, "SFZ");
    node->LXDH = Text(rs, "LXDH");
    node->SJ = Text(rs, "SJ");
    node->YHM = Text(rs, "YHM");
    node->YHMM = Text(rs, "YHMM");
    node->XH = CFuncString::StringToInt(Text(rs, "XH"));
    node->age = OrgNode::AgeFromBirthDate(node->CSRQ, currentYear);
    return node;
}

int OrgNodeLoader::CurrentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}
