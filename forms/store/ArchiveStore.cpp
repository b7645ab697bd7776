#include "forms/store/ArchiveStore.h"

#include "common/db/CDataAccess.h"
#include "platform/sys/FileBytes.h"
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

Values FileValues(const ArchiveRecord& record, const AttachmentFile& file) {
    return {{"RID", record.rid},   {"WID", record.wid},    {"PID", file.parentId},
            {"ID", file.fileId},   {"WJM", file.fileName}, {"BZ", file.remark},
            {"LRR", file.creator}, {"WJDX", file.size},    {"RQ", file.date}};
}

SharedBytes ReadShared(const std::string& path) {
    std::optional<std::string> bytes = sys::ReadFileBytes(path, kMaxArchiveFileBytes);
    if (!bytes || bytes->empty()) {
        return nullptr;
    }
    auto shared = std::make_shared<std::vector<std::uint8_t>>(bytes->begin(), bytes->end());
    bytes.reset();
    return shared;
}

} // namespace

StoreOutcome StoreArchiveRow(CDataAccess& db, const ArchiveRecord& record, const std::string& path,
                             const RecordExtras& extras, ui::WorkMonitor* monitor) {
    RecordRows rows;
    rows.record = {RecordValues(record), ReadShared(path)};
    if (!rows.record.pBlob) {
        return {StoreFailure::FileUnreadable, kFileUnreadable};
    }
    for (const AttachmentFile& file : extras.files) {
        SharedBytes picture = ReadShared(file.localPath);
        if (!picture) {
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

} // namespace forms
