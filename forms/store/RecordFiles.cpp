#include "forms/store/RecordFiles.h"

#include "forms/model/CObjLayerCellItem.h"
#include "forms/model/CObjPageItem.h"
#include "platform/ui/core/WorkMonitor.h"

namespace forms {

void CollectRecordFiles(const FormDocument::PageList& pages, const std::string& creator, RecordExtras& extras) {
    for (const auto& page : pages) {
        if (std::optional<AttachmentFile> picture = page->PendingImage(creator)) {
            extras.files.push_back(std::move(*picture));
        }
        page->m_rootLayer.ForEachCell(
            [&extras](CObjLayerCellItem& cell) { cell.CollectPendingAttachments(extras.files, extras.statements); });
    }
}

void MarkRecordFilesStored(FormDocument::PageList& pages) {
    for (auto& page : pages) {
        page->m_pendingImage.reset();
        page->m_pendingImageName.clear();
        page->m_rootLayer.ForEachCell([](CObjLayerCellItem& cell) { cell.AttachmentsStored(); });
    }
}

StoreOutcome StoreFormRecord(CDataAccess& db, ArchiveRecord& record, const RecordDocument& document,
                             FormDocument::PageList& pages, const WarningRules& rules, int& level, bool& repaint,
                             ui::WorkMonitor* monitor) {
    RecordExtras extras;
    CollectRecordFiles(pages, record.lrr, extras);
    repaint = ApplyStoreWarnings(db, rules, record, level, extras.statements);
    record.zt = std::to_string(level);
    if (monitor != nullptr) {
        monitor->Tick();
    }
    StoreOutcome outcome = StoreArchiveRow(db, record, document, extras, monitor);
    if (outcome.Stored()) {
        MarkRecordFilesStored(pages);
    }
    return outcome;
}

} // namespace forms
