/*
 * Gathers a whole record in memory, the document and all attachments included, and only then hands
 * it to CDataAccess::WriteRecord in a single call. Any unreadable or empty file ends the work
 * before that call, so the database is not touched. Bytes are shared rather than copied, whether
 * the caller supplied them or they were read from disk here.
 */
#include "forms/store/ArchiveStore.h"

#include "common/checksum/CCrc32.h"
#include "common/db/CDataAccess.h"
#include "platform/sys/files/FileBytes.h"
#include "platform/ui/core/WorkMonitor.h"

#include <memory>
#include <optional>

namespace forms {

namespace {

constexpr const char* kFileUnreadable = "文件打开失败";

using Values = std::vector<std::pair<std::string, std::string>>;
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

Values RecordValues(const ArchiveRecord& record) {
    Values values;
    for (const auto& [column, value] : record.Columns()) {
        values.emplace_back(std::string(column), *value);
    }
    return values;
}

// RID and WID come from the record, not the file, which ties each attachment row to the row stored
// with it. The content travels separately as the blob.
Values FileValues(const ArchiveRecord& record, const AttachmentFile& file) {
    return {{"RID", record.rid},   {"WID", record.wid},    {"PID", file.parentId},
            {"ID", file.fileId},   {"WJM", file.fileName}, {"BZ", file.remark},
            {"LRR", file.creator}, {"WJDX", file.size},    {"RQ", file.date}};
}

// Null stands for a file that gave no bytes as well as for an empty one; callers treat both as
// unreadable.
SharedBytes ReadShared(const std::string& path) {
    std::optional<std::vector<std::uint8_t>> bytes =
        sys::ReadFileBytesAs<std::vector<std::uint8_t>>(path, kMaxArchiveFileBytes);
    if (!bytes || bytes->empty()) {
        return nullptr;
    }
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
}

} // namespace

StoreOutcome StoreArchiveRow(CDataAccess& db, const ArchiveRecord& record, const RecordDocument& document,
                             const RecordExtras& extras, ui::WorkMonitor* monitor) {
    RecordRows rows;
    // Bytes in memory win over the path, which is read only when the pointer is null.
    SharedBytes bytes = document.bytes ? document.bytes : ReadShared(document.path);
    if (!bytes || bytes->empty()) {
        return {StoreFailure::FileUnreadable, kFileUnreadable};
    }
    rows.record = {RecordValues(record), bytes};
    // Whatever wcrc the caller set is replaced in the copied values; the record itself stays
    // unchanged. The name must match the lower-case spelling in ArchiveRecord::Columns, or the
    // caller's text would be stored.
    for (auto& [column, value] : rows.record.arrValues) {
        if (column == "wcrc") {
            value = GetCrc32String(bytes->data(), bytes->size());
        }
    }
    // If the third of five files fails, the two already read are simply released.
    for (const AttachmentFile& file : extras.files) {
        SharedBytes picture = file.bytes ? file.bytes : ReadShared(file.localPath);
        if (!picture || picture->empty()) {
            return {StoreFailure::FileUnreadable, std::string(kFileUnreadable) + "：" + file.localPath};
        }
        rows.arrFiles.push_back({FileValues(record, file), std::move(picture)});
        if (monitor != nullptr) {
            monitor->Tick();
        }
    }
    rows.arrStatements = extras.statements;
    if (!db.WriteRecord(rows, monitor)) {
        return {StoreFailure::Database, db.m_strError};
    }
    return {};
}

// The null bytes make the other overload read the document from the path.
StoreOutcome StoreArchiveRow(CDataAccess& db, const ArchiveRecord& record, const std::string& path,
                             const RecordExtras& extras, ui::WorkMonitor* monitor) {
    return StoreArchiveRow(db, record, RecordDocument{nullptr, path}, extras, monitor);
}

} // namespace forms
