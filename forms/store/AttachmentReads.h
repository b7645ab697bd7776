#pragma once

#include "forms/document/FormDocument.h"
#include "forms/model/AttachmentRow.h"

#include <map>
#include <string>
#include <vector>

class CDataAccess;

// The attachment rows of a document's table cells, read for the whole document at once: the document is read
// where its pages live, the rows on a worker of the database, and the cells take them afterwards.
namespace forms {

using AttachmentRowsByCell = std::map<std::string, std::vector<AttachmentRow>>;

// The cells (their second ids, PID in AD03) of the pages that wait for their attachment rows.
std::vector<std::string> CellsAwaitingAttachments(const FormDocument::PageList& pages);

// The stored attachment rows of the cells, by cell; false when a query fails (the database keeps why).
bool ReadAttachmentRows(CDataAccess& db, const std::vector<std::string>& cells, AttachmentRowsByCell& rows);

// Each waiting cell takes its rows (none where none were read).
void HandAttachmentRows(FormDocument::PageList& pages, AttachmentRowsByCell rows);

} // namespace forms
