#include "admin/ReportFile.h"

#include "admin/DataFile.h"
#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"

namespace admin {
namespace {

std::string TextOf(const ado::RecordsetPtr& rs, std::string_view column) {
    return CFuncString::VariantToString(rs->GetCollect(column));
}

} // namespace

bool ReadReportFileNodes(const std::string& path, std::vector<std::unique_ptr<OrgNode>>& nodes, std::string& message) {
    nodes.clear();
    DataFileReader reader;
    if (!reader.Open(path, false)) {
        message = reader.GetError() == kNewerFile ? kNewerFile : kReportFileUnreadable;
        return false;
    }
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!reader.Database().OpenRecordset("select ID,MC,PID,LX from AD01  order by PID,XH,MC", rs)) {
        message = kReportFileUnreadable;
        return false;
    }
    if (rs->IsEOF()) {
        message = kReportFileEmpty;
        return false;
    }
    for (; !rs->IsEOF(); rs->MoveNext()) {
        auto node = std::make_unique<OrgNode>();
        node->ID = TextOf(rs, "ID");
        node->MC = TextOf(rs, "MC");
        node->PID = TextOf(rs, "PID");
        node->LX = CFuncString::StringToInt(TextOf(rs, "LX"));
        nodes.push_back(std::move(node));
    }
    rs->Close();
    return true;
}

std::optional<int> CountFileIds(const std::string& path, const std::vector<std::string>& ids) {
    DataFileReader reader;
    if (!reader.Open(path, false)) {
        return std::nullopt;
    }
    if (ids.empty()) {
        return 0;
    }
    return CFuncString::StringToInt(
        reader.Database().QueryValue("select count(*) from ad01 where id in (" + SqlQuotedList(ids) + ")"));
}

const OrgNode* FindFileRoot(const std::vector<std::unique_ptr<OrgNode>>& nodes) {
    for (const auto& node : nodes) {
        if (node->PID.empty()) {
            return node.get();
        }
    }
    return nullptr;
}

std::optional<std::string> EarlierReceivingUnit(CDataAccess& db, const std::string& rootId) {
    if (db.QueryValue("select count(*) from ad01 where id=" + SqlQuoteText(rootId)) != "1") {
        return std::nullopt;
    }
    return db.QueryValue("select pid from ad01 where id=" + SqlQuoteText(rootId));
}

} // namespace admin
