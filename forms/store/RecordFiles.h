#pragma once

#include "forms/document/FormDocument.h"
#include "forms/store/ArchiveStore.h"

// The files a form record takes into the store from its pages, and the pages told once it is stored (the doors
// of RecordStore.h use them).
namespace forms {

// Adds the pages' pending pictures (stored by user) and the attachment cells' new files and deletes to the
// record's extras.
void CollectRecordFiles(const FormDocument::PageList& pages, const std::string& user, RecordExtras& extras);

// After the record is stored: nothing of the pages is pending any more.
void MarkRecordFilesStored(FormDocument::PageList& pages);

} // namespace forms
