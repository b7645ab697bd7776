/*
 * Reads a record's row and then its first page's picture in one call, stopping after the row when
 * there is nothing further to read.
 */
#include "app/forms/RecordToOpen.h"

#include "archive/store/BlobStore.h"
#include "common/db/CDataAccess.h"

RecordToOpen ReadRecordToOpen(CDataAccess& lent, const std::string& wid,
                              const std::shared_ptr<forms::StoredPictures>& pictures) {
    RecordToOpen record;
    record.queried = forms::ReadStoredRecord(lent, wid, record.stored);
    // Copied now, because the picture read below can use the same connection.
    record.error = lent.m_strError;
    if (!record.queried || !record.stored || !pictures) {
        return record;
    }
    record.first = forms::ReadFirstPagePicture(
        record.stored->document,
        [&lent, &pictures](const std::string& fileId, std::string& reason) -> forms::PictureBytes {
            if (lent.IsRemote()) {
                return pictures->Read(fileId, reason);
            }
            forms::PictureBytes bytes = archive::ReadImageBytes(lent, fileId);
            // An empty picture counts as a failed read: null goes back, with the connection's
            // error as the reason.
            if (!bytes || bytes->empty()) {
                reason = lent.m_strError;
                return nullptr;
            }
            return bytes;
        });
    return record;
}
