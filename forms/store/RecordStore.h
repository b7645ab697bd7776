#pragma once

#include "forms/document/FormDocument.h"
#include "forms/store/ArchiveStore.h"
#include "forms/store/WarningLinkage.h"

#include <string>
#include <vector>

class CDataAccess;
class DatabaseRunner;
struct JpegOptions;
namespace ui {
class WorkMonitor;
}

// The doors of the one archive store. Every road that makes an archive record stores it through one of them,
// and each applies the warning linkage of the record's kind (WarningLinkage.h) before the row goes in whole with
// what goes in with it (StoreArchiveRow, ArchiveStore.h):
//
//   StoreFormRecord     the form view's record: the pages' pending pictures and attachments are collected on the
//                       calling thread, the warning marks and the row are stored through the runner (on a worker,
//                       the database lent to it), and once stored nothing of the pages is pending.
//   StoreScannedRecord  a new scanned record from its page files: the pages are made, written to a document and
//                       stored with their pictures; safe on a worker, nothing of a view is asked.
//   StoreImportedRecord a document file the batch import takes: the file's bytes as the record's document.
//
// Each sets the record's warning level (zt) and yjid/fs from the rules, and answers what was refused and why.
// StoreArchiveRow is the floor under the doors: it writes the row and the extras it is given as they are and
// applies no warning, for the tools and tests that lay rows down.
namespace forms {

// The form view's record with the document of its pages. level: the record's warning level, raised by the rules;
// repaint: whether the rules set a level the archive window shows at once. withRecord: the caller's statements
// that belong to the record's transaction (a main volume's person row). waitText: what the wait window says.
StoreOutcome StoreFormRecord(DatabaseRunner& runner, const std::string& waitText, CDataAccess& db,
                             ArchiveRecord& record, const RecordDocument& document, FormDocument::PageList& pages,
                             const WarningRules& rules, int& level, bool& repaint,
                             std::vector<std::string> withRecord = {});

// A new scanned record from its page files, in order (record's wcrc and zt are set here). A page that cannot be
// made stores nothing (FileUnreadable, the page named). No page is held once it returns. Safe on a worker thread
// with the database lent to it.
StoreOutcome StoreScannedRecord(CDataAccess& db, ArchiveRecord& record, const std::vector<std::string>& files,
                                const JpegOptions& options, const WarningRules& rules, int& level,
                                ui::WorkMonitor* monitor = nullptr);

// A document file as an archive record (the batch import). The level starts from the record's zt. Safe on a
// worker thread with the database lent to it.
StoreOutcome StoreImportedRecord(CDataAccess& db, ArchiveRecord& record, const std::string& path,
                                 const WarningRules& rules, ui::WorkMonitor* monitor = nullptr);

} // namespace forms
