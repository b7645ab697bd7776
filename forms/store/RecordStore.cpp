#include "forms/store/RecordStore.h"

#include "common/db/DatabaseRunner.h"
#include "common/text/CFuncString.h"
#include "forms/store/RecordFiles.h"
#include "forms/store/ScannedRecord.h"
#include "platform/ui/core/WorkMonitor.h"

namespace forms {

namespace {

// The warning marks and the row with its extras: the part of a store that runs on the database.
StoreOutcome StoreWithWarnings(CDataAccess& db, ArchiveRecord& record, const RecordDocument& document,
                               RecordExtras extras, const WarningRules& rules, int& level, bool& repaint,
                               ui::WorkMonitor* monitor) {
    repaint = ApplyStoreWarnings(db, rules, record, level, extras.statements);
    record.zt = std::to_string(level);
    if (monitor != nullptr) {
        monitor->Tick();
    }
    return StoreArchiveRow(db, record, document, extras, monitor);
}

} // namespace

StoreOutcome StoreFormRecord(DatabaseRunner& runner, const std::string& waitText, CDataAccess& db,
                             ArchiveRecord& record, const RecordDocument& document, FormDocument::PageList& pages,
                             const WarningRules& rules, int& level, bool& repaint,
                             std::vector<std::string> withRecord) {
    // The pages belong to the calling thread; the store reads files and ends in the database's commit, which
    // waits for the disk, so it goes through the runner.
    RecordExtras extras;
    CollectRecordFiles(pages, record.lrr, extras);
    extras.statements.insert(extras.statements.end(), std::make_move_iterator(withRecord.begin()),
                             std::make_move_iterator(withRecord.end()));
    StoreOutcome outcome;
    runner.OnDatabase(waitText, db, [&](ui::WorkMonitor& monitor, CDataAccess& lent) {
        outcome = StoreWithWarnings(lent, record, document, std::move(extras), rules, level, repaint, &monitor);
    });
    if (outcome.Stored()) {
        MarkRecordFilesStored(pages);
    }
    return outcome;
}

StoreOutcome StoreScannedRecord(CDataAccess& db, ArchiveRecord& record, const std::vector<std::string>& files,
                                const JpegOptions& options, const WarningRules& rules, int& level,
                                ui::WorkMonitor* monitor) {
    FormDocument::PageList pages;
    std::string error;
    if (!BuildScannedPages(files, options, pages, error, monitor)) {
        return {StoreFailure::FileUnreadable, error};
    }
    const auto bytes = WriteDocumentBytes({}, pages, error); // on a worker: no view or session is told
    if (!bytes) {
        return {StoreFailure::FileUnreadable, error};
    }
    RecordExtras extras;
    CollectRecordFiles(pages, record.lrr, extras);
    bool repaint = false; // a record no window shows yet
    return StoreWithWarnings(db, record, RecordDocument{bytes, {}}, std::move(extras), rules, level, repaint, monitor);
}

StoreOutcome StoreImportedRecord(CDataAccess& db, ArchiveRecord& record, const std::string& path,
                                 const WarningRules& rules, ui::WorkMonitor* monitor) {
    int level = CFuncString::StringToInt(record.zt);
    bool repaint = false; // a record no window shows yet
    return StoreWithWarnings(db, record, RecordDocument{nullptr, path}, {}, rules, level, repaint, monitor);
}

} // namespace forms
