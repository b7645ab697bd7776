#pragma once

#include "forms/hooks/ArchiveSession.h"

class CVELMApp;
struct OrgNode;

namespace shell {

// What the drawn items of electronic forms use of the application: its flags and settings, the
// current-archive context with its owner person, the statistics list and the active database. The
// application installs it while it runs.
class ArchiveSession : public forms::ArchiveSession {
public:
    explicit ArchiveSession(CVELMApp& app) : m_app(app) {}

    bool IsEditMode() const override;
    void SetArchiveModified() override;
    std::string UserName() const override;
    std::string HighlightText() const override;
    int Edition() const override;
    forms::PageMargins Margins() const override;
    JpegOptions JpegWriteOptions() const override;
    void SetDocumentStamp(std::int32_t stamp) override;

    bool HasOwner() const override;
    std::string OwnerField(std::string_view column) const override;
    void SetOwnerField(std::string_view column, const std::string& value) override;
    bool IsSourceReading() const override;
    std::string SourceRecordId() const override;
    bool IsFreshTemplate() const override;
    std::string TemplateId() const override;
    void AppendFullText(const std::string& text) override;
    void ClearWarningKind() override;
    std::string FillingDate() const override;
    std::string Remark() const override;

    bool DefersAttachments() const override { return m_bDefersAttachments; }
    // Set by the archive window while it reads a stored document: it reads the cells' attachment rows itself.
    void DeferAttachments(bool defer) { m_bDefersAttachments = defer; }
    std::optional<std::string> ReadImageBlob(const std::string& fileId) override;
    std::optional<std::vector<std::vector<std::string>>> QueryRows(const std::string& sql) override;

    // The person field of an AD01 column name (MC, XB, DW, ...), or null for an unknown name.
    static std::string* PersonField(OrgNode& node, std::string_view column);

private:
    CVELMApp& m_app;
    bool m_bDefersAttachments = false;
};

} // namespace shell
