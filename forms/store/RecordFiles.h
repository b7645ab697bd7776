#pragma once

#include "forms/document/FormDocument.h"
#include "forms/store/ArchiveStore.h"
#include "forms/store/WarningLinkage.h"

// The files a form record takes into the store from its pages, and the pages told once it is stored.
namespace forms {

// Adds the pages' pending pictures (stored as the creator's) and the attachment cells' new files and deletes to
// the record's extras.
void CollectRecordFiles(const FormDocument::PageList& pages, const std::string& creator, RecordExtras& extras);

// After the record is stored: nothing of the pages is pending any more.
void MarkRecordFilesStored(FormDocument::PageList& pages);

// Stores the record of the pages with its document: the files the pages hold pending and the warning marks its
// kind sets on the person's other records go in with its row, and once it is stored nothing of the pages is
// pending. level: the record's warning level, raised by the rules (zt is written from it); repaint: whether the
// rules set a level the archive window shows at once.
StoreOutcome StoreFormRecord(CDataAccess& db, ArchiveRecord& record, const RecordDocument& document,
                             FormDocument::PageList& pages, const WarningRules& rules, int& level, bool& repaint,
                             ui::WorkMonitor* monitor = nullptr);

} // namespace forms
