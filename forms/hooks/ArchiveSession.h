#pragma once

#include "common/image/JpegOptions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the drawn items use of the application, the current-archive context and the archive store while
// they are laid out, drawn, stored and read. The application fills it in; this base answers as a program
// with no open archive, no person and no database, so the pure document reader and writer have no side
// effects beyond their own model.
namespace forms {

// One attachment file to store as an AD03 row.
struct AttachmentFile {
    std::string parentId; // PID: the second id of the item the file belongs to
    std::string fileId;   // ID
    std::string fileName; // WJM
    std::string remark;   // BZ
    std::string creator;  // LRR
    std::string size;     // WJDX
    std::string date;     // RQ
    std::string localPath;
    // The file's bytes when they are held in memory instead (a page picture made for the record).
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
};

struct PageMargins {
    int left = 20;
    int top = 13;
    int right = 13;
    int bottom = 13;
};

class ArchiveSession {
public:
    virtual ~ArchiveSession() = default;

    // --- application ---
    virtual bool IsEditMode() const { return false; }
    virtual void SetArchiveModified() {}
    virtual std::string UserName() const { return {}; }
    // The word of the last full-text search, marked in drawn cells.
    virtual std::string HighlightText() const { return {}; }
    // The edition number (AppType).
    virtual int Edition() const { return 0; }
    virtual PageMargins Margins() const { return {}; }
    // The options every JPEG made of the form's pictures is written with (page pictures, photos, exports).
    virtual JpegOptions JpegWriteOptions() const { return {}; }
    // The document stamp that the application keeps for the document being read or written.
    virtual void SetDocumentStamp(std::int32_t stamp) { (void)stamp; }
    // A statistics block handed over by a cell that is refreshed: the statistics refresh's session keeps it, a
    // window's reading of the form has no use for it.
    virtual void AddStatTable(const std::string& name, const std::vector<std::vector<std::string>>& rows) {
        (void)name;
        (void)rows;
    }

    // --- current-archive context ---
    virtual bool HasOwner() const { return false; }
    // A field of the owner person's AD01 record by column name (MC, XB, DW, ZW, ...).
    virtual std::string OwnerField(std::string_view column) const {
        (void)column;
        return {};
    }
    virtual void SetOwnerField(std::string_view column, const std::string& value) {
        (void)column;
        (void)value;
    }
    virtual bool IsSourceReading() const { return false; }
    virtual std::string SourceRecordId() const { return {}; }
    virtual bool IsFreshTemplate() const { return false; }
    virtual std::string TemplateId() const { return {}; }
    // Appends to the record's full text (NR).
    virtual void AppendFullText(const std::string& text) { (void)text; }
    // Sets YJID and FS to "0": the warning becomes a manual one.
    virtual void ClearWarningKind() {}
    virtual std::string FillingDate() const { return {}; }
    virtual std::string Remark() const { return {}; }

    // --- archive store ---
    // The bytes of AD03.SJ of the file id, or nothing when there is no row or no data.
    virtual std::optional<std::string> ReadImageBlob(const std::string& fileId) {
        (void)fileId;
        return std::nullopt;
    }
    // Whether the table cells of a document being read leave their attachment rows to be read afterwards for the
    // whole document at once (ReadAttachmentRows), away from the thread that reads the document.
    virtual bool DefersAttachments() const { return false; }
    // The rows of a query as texts of their fields in order, or nothing when it cannot be opened.
    virtual std::optional<std::vector<std::vector<std::string>>> QueryRows(const std::string& sql) {
        (void)sql;
        return std::nullopt;
    }
};

} // namespace forms
