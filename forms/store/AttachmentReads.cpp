/*
 * Gives a document's attachment cells their stored rows in three steps joined only by the cells'
 * second ids. The ids are first gathered from the pages, then the ad03 rows are read by id into a
 * map, and at last each waiting cell looks its own id up in that map. The middle step touches no
 * page and the outer two touch no database, so the steps may run on different threads as long as
 * they keep this order.
 */
#include "forms/store/AttachmentReads.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "forms/model/CObjLayerCellItem.h"
#include "forms/model/CObjPageItem.h"

#include <set>

namespace forms {

namespace {

// Cells asked for in one statement: a statement stays short for every kind of database.
constexpr std::size_t kCellsAStatement = 200;

std::string TextOf(const ado::RecordsetPtr& rs, std::string_view column) {
    return CFuncString::VariantToString(rs->GetCollect(column));
}

} // namespace

std::vector<std::string> CellsAwaitingAttachments(const FormDocument::PageList& pages) {
    std::set<std::string> seen;
    std::vector<std::string> cells;
    for (const auto& page : pages) {
        page->m_rootLayer.ForEachCell([&](CObjLayerCellItem& cell) {
            // The insert comes last in the condition, so only ids really asked for are marked as
            // seen. An id shared by two cells is listed once, at its first place.
            if (cell.AwaitsAttachments() && !cell.m_secondId.empty() && seen.insert(cell.m_secondId).second) {
                cells.push_back(cell.m_secondId);
            }
        });
    }
    return cells;
}

bool ReadAttachmentRows(CDataAccess& db, const std::vector<std::string>& cells, AttachmentRowsByCell& rows) {
    // 450 cells make three statements of 200, 200 and 50 ids. With no cells the loop never runs,
    // so no statement with an empty list is sent and the answer is true.
    for (std::size_t first = 0; first < cells.size(); first += kCellsAStatement) {
        std::string list;
        for (std::size_t i = first; i < cells.size() && i < first + kCellsAStatement; ++i) {
            list += (list.empty() ? "'" : ",'") + SqlEscapeText(cells[i]) + "'";
        }
        ado::RecordsetPtr rs = ado::Recordset::Create();
        if (!db.OpenRecordset("select PID,WJM,BZ,LRR,WJDX,RQ,ID from ad03 where pid in (" + list + ")", rs)) {
            // Rows of the batches read before the failure stay in the map, so the caller must not
            // take it as complete.
            return false;
        }
        for (; !rs->IsEOF(); rs->MoveNext()) {
            AttachmentRow row;
            row.fileName = TextOf(rs, "WJM");
            row.remark = TextOf(rs, "BZ");
            row.creator = TextOf(rs, "LRR");
            row.size = TextOf(rs, "WJDX");
            row.date = TextOf(rs, "RQ");
            row.fileId = TextOf(rs, "ID");
            // The key is the PID as the database returns it, and the later lookup compares it
            // exactly with the cell's second id.
            rows[TextOf(rs, "PID")].push_back(std::move(row));
        }
        rs->Close();
    }
    return true;
}

void HandAttachmentRows(FormDocument::PageList& pages, AttachmentRowsByCell rows) {
    for (auto& page : pages) {
        page->m_rootLayer.ForEachCell([&rows](CObjLayerCellItem& cell) {
            if (cell.AwaitsAttachments()) {
                const auto found = rows.find(cell.m_secondId);
                // The rows are copied, not moved, because two cells with the same second id both
                // need them. A cell without an id also takes an empty list.
                cell.TakeAttachments(found == rows.end() ? std::vector<AttachmentRow>() : found->second);
            }
        });
    }
}

} // namespace forms
