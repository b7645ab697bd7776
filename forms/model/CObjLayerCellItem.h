#pragma once

#include "forms/hooks/ArchiveSession.h"
#include "forms/model/AttachmentRow.h"
#include "forms/model/CObjBase.h"
#include "common/image/CHImg.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

class CObjLayer;
class CellDialogs;

// One field of an electronic form: a box on its layer's grid with a caption or a value, and possibly a
// choice list, a photo and attached files.
class CObjLayerCellItem : public CObjBase {
public:
    enum Kind : std::int32_t {
        kCaption = 0,
        kLineText = 1,
        kMultiLineText = 2,
        kTextNoEditor = 3,
        kDefaultText = 4,
        kChoice = 5,
        kPhoto = 6,
        kAttachmentList = 7,
        kSingleFile = 8,
    };

    static constexpr std::string_view kPhotoCellId = "JBQK0000-0000-0000-0000-00000000CSZP";
    static constexpr std::string_view kOtherCircumstancesId = "QTQK000-0000-0000-0000-0000000000QTQK";
    static constexpr std::string_view kOpinionCellId1 = "TJJWYJ0-0000-0000-0000-000000000TJJWYJ";
    static constexpr std::string_view kOpinionCellId2 = "TJDWYJ0-0000-0000-0000-000000000TJDWYJ";
    static constexpr std::string_view kMainVolumeTemplateId = "TMP01000-0000-0000-0000-000000LZDAZJ";
    static constexpr std::int32_t kStampPhotoUpright = 20130420;
    static constexpr std::int32_t kStampEdgeMask = 20130913;
    // Attachment rows are this high at the bottom of kind 7 cells; at least two rows are reserved.
    static constexpr std::int32_t kAttachmentRowHeight = 30;
    // The button of a kind 8 cell: its rightmost pixels.
    static constexpr std::int32_t kFileButtonWidth = 21;

    explicit CObjLayerCellItem(CObjLayer* parent = nullptr);
    explicit CObjLayerCellItem(ForReading);
    ~CObjLayerCellItem() override;

    void Serialize(FormArchive& ar) override;
    void Refresh(const FormServices& services) override;
    CObjBase* FindById(std::string_view id) override;
    void Draw(const FormServices& services, gdi::Dc& dc) override;
    void Layout(const FormServices& services) override;
    std::string GetClassName() const override;
    void ReleaseResources() override;
    CObjBase* HitTest(const FormServices& services, unsigned flags, int x, int y) override;
    void CopyTo(CObjBase& target) const override;
    // The layer above the cell's own layer.
    virtual CObjLayer* GetOuterLayer() const;

    void FillChoiceLists(const std::string& group);
    std::unique_ptr<CObjLayerCellItem> CloneForNextRow() const;
    // The rows of the table block to the right of this caption: widths, formats, then each non-empty row.
    void CollectBlockRows(std::vector<std::vector<std::string>>& result) const;
    void ApplyWarningLinkage(const FormServices& services);
    void DrawSpecialParts(const FormServices& services, gdi::Dc& dc);

    bool IsInput() const { return m_kind != kCaption; }
    std::int32_t LastRow() const { return m_row + m_rowSpan - 1; }
    std::int32_t LastColumn() const { return m_column + m_columnSpan - 1; }
    // The height the attachment grid takes at the bottom of a kind 7 cell.
    std::int32_t AttachmentGridHeight() const;
    // What the attachment list still has to write to AD03 with the record whose document holds the cell:
    // the files of rows not stored yet (writing the cell gives them their ids) and, when stored files were
    // removed, the statement that deletes the rows no longer listed. They go in with the record or not at
    // all, so they stay pending until the record's store succeeds and calls AttachmentsStored.
    void CollectPendingAttachments(std::vector<AttachmentFile>& files, std::vector<std::string>& statements) const;
    void AttachmentsStored();
    // Whether the cell lists attachments and waits for its rows, read for the whole document at once.
    bool AwaitsAttachments() const { return m_attachmentsAwaited; }
    // The cell's stored attachment rows (the header not among them), read for it.
    void TakeAttachments(std::vector<AttachmentRow> rows);

    std::vector<std::string> m_choices;
    std::vector<AttachmentRow> m_attachments;
    std::int32_t m_selectedAttachment = -1;
    std::int32_t m_attachmentsDeleted = 0;
    bool m_attachmentsAwaited = false;
    std::int32_t m_edgeMask = 0;
    std::string m_group;
    std::int32_t m_kind = kDefaultText;
    std::vector<Rect> m_bands;
    std::int32_t m_row = 0;
    std::int32_t m_column = 0;
    std::int32_t m_rowSpan = 1;
    std::int32_t m_columnSpan = 1;
    std::unique_ptr<CHImg> m_photo;
    CObjLayer* m_parent = nullptr;

private:
    void Store(FormArchive& ar);
    void Load(FormArchive& ar);
    void NameNewAttachments();
    void ReloadAttachments(ArchiveSession& session);
    void BindOnLoad(const FormServices& services);
    void WriteBackToPerson(ArchiveSession& session);
    CObjBase* HitAttachmentList(const FormServices& services, int x, int y);
    CObjBase* HitSingleFile(const FormServices& services, int x, int y);
    void ChoosePhoto(const FormServices& services);
    void OpenAttachment(CellDialogs& dialogs, const AttachmentRow& row);
    void DrawAttachmentGrid(ArchiveSession& session, gdi::Dc& dc);
    void AppendFileRow(const std::string& creator, const std::string& path, const std::string& remark,
                       const std::string& date);
};

} // namespace forms
