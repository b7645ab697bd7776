/*
 * Collects the names and ids of stray records once, in the constructor, and builds both the
 * question and the deletions from those copies. The nodes are not needed afterwards, but each
 * pointer passed in must be non-null.
 */
#include "org/tree/GarbageRows.h"

#include "common/db/CDataAccess.h"
#include "common/db/FailureText.h"
#include "common/db/SqlText.h"

GarbageRows::GarbageRows(const std::vector<std::unique_ptr<OrgNode>>& garbage)
    : m_count(static_cast<int>(garbage.size())) {
    for (const auto& node : garbage) {
        if (!m_names.empty()) {
            m_names += ",";
        }
        m_names += node->MC;
        m_ids.push_back(node->ID);
    }
}

std::string GarbageRows::Question() const {
    return "系统检测到有 " + std::to_string(m_count) + " 条垃圾数据，是否删除垃圾数据？\r\n列表：" + m_names;
}

bool GarbageRows::Delete(CDataAccess& db, ui::WorkMonitor& monitor) const {
    return db.ExecuteBatch(DeleteStatements(), monitor);
}

std::vector<std::string> GarbageRows::DeleteStatements() const {
    const std::string ids = SqlQuotedList(m_ids);
    // One id list serves all three tables: ad01 is matched by its own id, ad02 and ad03 by rid,
    // the id of the record they belong to.
    return {"delete from ad01 where id in (" + ids + ")", "delete from ad02 where rid in (" + ids + ")",
            "delete from ad03 where rid in (" + ids + ")"};
}

std::string GarbageRows::FailureText(const std::string& databaseError) {
    return "删除垃圾数据失败！\r\n" + CauseWithoutStatement(databaseError);
}
