/*
 * Moves the pages' unsaved pictures and attachment changes into a record's extras, and clears them
 * from the pages afterwards. The two functions stand on either side of the store: clearing drops
 * the pending picture and its name, so it must wait until the store has succeeded.
 */
#include "forms/store/RecordFiles.h"

#include "forms/model/CObjLayerCellItem.h"
#include "forms/model/CObjPageItem.h"

namespace forms {

void CollectRecordFiles(const FormDocument::PageList& pages, const std::string& user, RecordExtras& extras) {
    for (const auto& page : pages) {
        if (std::optional<AttachmentFile> picture = page->PendingImage(user)) {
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

} // namespace forms
