/*
 * Reads and writes the record of one table cell and links the cell to what lies outside the
 * document: its photo, its attachment rows in ad03, the owner's person fields and the form view.
 * Store and Load walk the same record in the same order. After its record, Load binds the text to
 * the person or to a source record and then fills the attachment list. After its record, Store
 * passes the text back to the person and raises warnings. Attachments take a longer path: Store
 * gives new rows their ids, CollectPendingAttachments turns them into files and a delete
 * statement, and AttachmentsStored then settles the list.
 */
#include "forms/model/CObjLayerCellItem.h"

#include "forms/io/FormArchive.h"
#include "forms/hooks/FormServices.h"
#include "forms/model/CObjLayer.h"
#include "forms/model/CellBindings.h"
#include "forms/model/ChoiceLists.h"
#include "common/text/Identifiers.h"
#include "common/text/CFuncString.h"
#include "forms/util/Numbers.h"
#include "common/db/SqlText.h"

#include <algorithm>
#include <array>

namespace forms {

namespace {

// The largest photo a document of before the upright-photo stamp keeps after its conversion.
constexpr std::int32_t kOldPhotoWidth = 169;
constexpr std::int32_t kOldPhotoHeight = 177;

constexpr std::array<std::string_view, 7> kStatisticsCaptions = {
    "获奖情况",         "信访反映情况",     "廉政谈话情况",   "组织处理情况",
    "党纪政纪处分情况", "受到司法处理情况", "“三卡”预警情况",
};
// Must stay equal to the last entry of kStatisticsCaptions: Refresh looks the text up there before
// it compares it with this one.
constexpr std::string_view kCardsCaption = "“三卡”预警情况";
constexpr std::string_view kCardsTableName = "三卡预警情况";

} // namespace

// The layer owns its cells through m_cells, so the parent is kept as a plain back pointer.
CObjLayerCellItem::CObjLayerCellItem(CObjLayer* parent) : m_parent(parent) {
    m_textFormat = gdi::DT_CENTER | gdi::DT_VCENTER;
}

// The parent is not set here. CollectBlockRows adds nothing while it is null, so it has to be set
// before the cell's block is used.
CObjLayerCellItem::CObjLayerCellItem(ForReading tag) : CObjBase(tag) {
    m_textFormat = gdi::DT_CENTER | gdi::DT_VCENTER;
}

CObjLayerCellItem::~CObjLayerCellItem() = default;

std::string CObjLayerCellItem::GetClassName() const {
    return "CObjLayerCellItem";
}

// The layer around the cell's own layer; null when the cell has no layer or sits in a topmost one.
CObjLayer* CObjLayerCellItem::GetOuterLayer() const {
    return m_parent ? m_parent->m_parent : nullptr;
}

// The header entry counts as a row. A list with a header alone still gets two rows of height, and
// a header with three files gets four.
std::int32_t CObjLayerCellItem::AttachmentGridHeight() const {
    return m_attachments.size() <= 1 ? 2 * kAttachmentRowHeight
                                     : kAttachmentRowHeight * static_cast<std::int32_t>(m_attachments.size());
}

// --- record ---

void CObjLayerCellItem::Serialize(FormArchive& ar) {
    if (ar.IsStoring()) {
        Store(ar);
    } else {
        Load(ar);
    }
}

// Load reads these fields in exactly this order. A field added here needs its counterpart there,
// with a stamp check so that older documents still load.
void CObjLayerCellItem::Store(FormArchive& ar) {
    auto& session = ar.Services().Session();
    // Captions are part of the form and not of what was filled in, so they stay out of the full
    // text.
    if (!m_text.empty() && m_kind != kCaption) {
        session.AppendFullText(m_text);
    }
    if (m_kind == kAttachmentList) {
        // Entry 0 is the header row that TakeAttachments puts in, so the walks over real
        // attachments start at 1.
        for (std::size_t i = 1; i < m_attachments.size(); ++i) {
            session.AppendFullText(m_attachments[i].fileName);
            session.AppendFullText(m_attachments[i].remark);
        }
    }
    ar.WriteInt32(m_row);
    ar.WriteInt32(m_column);
    ar.WriteInt32(m_rowSpan);
    ar.WriteInt32(m_columnSpan);
    ar.WriteInt32(m_kind);
    ar.WriteString(m_group);
    // A photo object without a picture is stored as 0, and Load then expects no photo block.
    const bool hasPhoto = m_photo && !m_photo->IsEmpty();
    ar.WriteInt32(hasPhoto ? 1 : 0);
    if (hasPhoto) {
        // The block as read: an unchanged photo is written back byte for byte.
        m_photo->Serialize(ar);
    }
    if (m_kind == kAttachmentList || m_kind == kSingleFile) {
        NameNewAttachments();
    }
    ar.WriteStringArray(m_choices);
    SerializeBase(ar);
    ar.WriteInt32(m_edgeMask);
    // Neither of these two calls writes to the archive; the cell's record is complete at this
    // point.
    WriteBackToPerson(session);
    ApplyWarningLinkage(ar.Services());
}

void CObjLayerCellItem::Load(FormArchive& ar) {
    m_row = ar.ReadInt32();
    m_column = ar.ReadInt32();
    m_rowSpan = ar.ReadInt32();
    m_columnSpan = ar.ReadInt32();
    m_kind = ar.ReadInt32();
    m_group = ar.ReadString();
    if (ar.ReadInt32() != 0) {
        auto photo = std::make_unique<CHImg>();
        photo->Serialize(ar);
        // After a failed photo read the following fields cannot be trusted to line up, so the cell
        // is left without binding or attachments.
        if (ar.Failed()) {
            return;
        }
        // A stored block whose header does not fit it is no photo.
        if (!photo->IsEmpty()) {
            m_photo = std::move(photo);
        }
        // Older photos are turned and fitted now; what that costs counts against the document's budget.
        if (m_photo && ar.Stamp() < kStampPhotoUpright &&
            ar.SpendPicturePixels(std::int64_t{m_photo->GetDisplayWidth()} * m_photo->GetDisplayHeight())) {
            // Older documents kept photos upside down and larger than the photo cell.
            if (DibHandle turned = m_photo->RotateQuarter(180); !turned.IsNull()) {
                // When the turn yields no picture, the photo stays as it was read.
                m_photo = CHImg::CHImgCopy(std::move(turned));
            }
            // Measured after the turn, because m_photo may have been replaced.
            const std::int32_t width = m_photo->GetDisplayWidth();
            const std::int32_t height = m_photo->GetDisplayHeight();
            if (width > kOldPhotoWidth && height > kOldPhotoHeight) {
                // Both sides exceed their limits here, so the factor is below 1 and the photo can
                // only shrink. The larger ratio wins: 338 by 531 gives 0.5 and 0.33, so 0.5 is
                // used and the width comes down to 169 while the height stays above 177.
                double factor = std::max(static_cast<double>(kOldPhotoWidth) / width,
                                         static_cast<double>(kOldPhotoHeight) / height);
                if (DibHandle zoomed = m_photo->Zoom(factor, nullptr); !zoomed.IsNull()) {
                    m_photo = CHImg::CHImgCopy(std::move(zoomed));
                }
            }
        }
    }
    m_choices = ar.ReadStringArray();
    SerializeBase(ar);
    // Records with an earlier stamp end before the mask, so reading it would run into the data
    // that follows; the member keeps its initial value.
    if (ar.Stamp() >= kStampEdgeMask) {
        m_edgeMask = ar.ReadInt32();
    }
    // Leaves before half-read values can reach the view, the person binding or a query.
    if (ar.Failed()) {
        return;
    }
    const FormServices& services = ar.Services();
    // While a source record is read, its values are put aside in the view under the cell id.
    // BindOnLoad fetches them by the same id when a fresh template is loaded. The photo is
    // registered through the cell itself, as it has no text to remember.
    if (services.Session().IsSourceReading()) {
        if (m_kind != kCaption && !m_text.empty() && !m_id.empty()) {
            services.View().RememberCellValue(m_id, m_text);
        } else if (m_id == kPhotoCellId) {
            services.View().AddIdValue(this, m_id);
        }
    }
    // Needs the id and the text from the record and may replace both the text and m_secondId. It
    // must come before the attachments, which are looked up by m_secondId.
    BindOnLoad(services);
    if (m_kind == kAttachmentList || m_kind == kSingleFile) {
        if (services.Session().DefersAttachments()) {
            TakeAttachments({});
            // Set after TakeAttachments, which clears the flag. Until rows are handed over, the
            // list shows just its header.
            m_attachmentsAwaited = true;
        } else {
            ReloadAttachments(services.Session());
        }
    }
}

// --- attachments in AD03 ---

void CObjLayerCellItem::NameNewAttachments() {
    for (std::size_t i = 1; i < m_attachments.size(); ++i) {
        AttachmentRow& row = m_attachments[i];
        // A row that already has an id keeps it, so storing the document again does not turn the
        // same file into a second one.
        if (!row.pendingFile.empty() && row.fileId.empty()) {
            row.fileId = NewGuidString();
        }
    }
}

// Requires NameNewAttachments to have run, since a chosen file without an id is not collected. It
// changes nothing in the cell; the pending marks stay until AttachmentsStored clears them, so a
// failed save can be collected again.
void CObjLayerCellItem::CollectPendingAttachments(std::vector<AttachmentFile>& files,
                                                  std::vector<std::string>& statements) const {
    if (m_kind != kAttachmentList && m_kind != kSingleFile) {
        return;
    }
    std::string idList;
    for (std::size_t i = 1; i < m_attachments.size(); ++i) {
        const AttachmentRow& row = m_attachments[i];
        if (!row.pendingFile.empty() && !row.fileId.empty()) {
            files.push_back({m_secondId, row.fileId, row.fileName, row.remark, row.creator, row.size, row.date,
                             row.pendingFile, nullptr});
        }
        if (!idList.empty()) {
            idList += ",";
        }
        // Rows already stored are listed along with the new ones, because the delete statement
        // removes whatever the list does not name. With a stored row A and a new row B the files
        // hold B, and the statement spares A and B.
        idList += "'" + SqlEscapeText(row.fileId) + "'";
    }
    if (!m_attachmentsDeleted) {
        return;
    }
    std::string statement = "delete from ad03 where pid='" + SqlEscapeText(m_secondId) + "'";
    // With no rows left the condition is dropped, and all rows of this cell are deleted.
    if (!idList.empty()) {
        statement += " and id not in (" + idList + ")";
    }
    statements.push_back(std::move(statement));
}

void CObjLayerCellItem::AttachmentsStored() {
    if (m_kind != kAttachmentList && m_kind != kSingleFile) {
        return;
    }
    // The list now shows what AD03 holds for the cell: a row chosen without a file is not there.
    std::vector<AttachmentRow> kept;
    for (std::size_t i = 0; i < m_attachments.size(); ++i) {
        AttachmentRow& row = m_attachments[i];
        // A row with a chosen file but no id yet is kept, together with its pending file, for the
        // next store.
        if (i > 0 && row.fileId.empty() && row.pendingFile.empty()) {
            continue;
        }
        if (!row.fileId.empty()) {
            row.pendingFile.clear();
        }
        kept.push_back(std::move(row));
    }
    m_attachments = std::move(kept);
    m_attachmentsDeleted = 0;
    if (m_selectedAttachment >= static_cast<std::int32_t>(m_attachments.size())) {
        m_selectedAttachment = -1;
    }
}

void CObjLayerCellItem::ReloadAttachments(ArchiveSession& session) {
    std::vector<AttachmentRow> read;
    // The order of the selected columns fixes the field indexes used below; change both together.
    auto rows =
        session.QueryRows("select WJM,BZ,LRR,WJDX,RQ,ID from ad03 where pid='" + SqlEscapeText(m_secondId) + "'");
    // A query without a result is treated like one without rows, which leaves just the header.
    for (const auto& fields : rows ? *rows : std::vector<std::vector<std::string>>()) {
        if (fields.size() < 6) {
            continue;
        }
        AttachmentRow row;
        row.fileName = fields[0];
        row.remark = fields[1];
        row.creator = fields[2];
        row.size = fields[3];
        row.date = fields[4];
        row.fileId = fields[5];
        read.push_back(std::move(row));
    }
    TakeAttachments(std::move(read));
}

// Replaces the whole list, including rows whose files were chosen but not yet stored.
void CObjLayerCellItem::TakeAttachments(std::vector<AttachmentRow> rows) {
    m_attachmentsAwaited = false;
    m_attachments.clear();
    m_attachments.push_back(AttachmentRow::Header());
    for (AttachmentRow& row : rows) {
        m_attachments.push_back(std::move(row));
    }
    if (m_selectedAttachment >= static_cast<std::int32_t>(m_attachments.size())) {
        m_selectedAttachment = -1;
    }
}

// --- person binding and carried values ---

void CObjLayerCellItem::BindOnLoad(const FormServices& services) {
    // A fresh template takes values from the person first and from the source record second. A
    // stored document takes them from the person alone, and just for the main volume.
    auto& session = services.Session();
    const CellBinding* binding = FindCellBinding(m_id);
    auto personValue = [&session](const CellBinding& b) {
        // This cell joins two person columns with a space, so it does not go through its
        // loadColumn.
        if (b.cellId == kUnitAndPostCellId) {
            return session.OwnerField("DW") + " " + session.OwnerField("ZW");
        }
        return session.OwnerField(b.loadColumn);
    };
    if (session.IsFreshTemplate()) {
        // Attachments hang on m_secondId, so a new document needs its own id or it would share
        // them with the template. This happens even when there is no owner.
        m_secondId = NewGuidString();
        if (!session.HasOwner()) {
            return;
        }
        if (binding && !binding->loadColumn.empty()) {
            m_text = personValue(*binding);
        }
        // False while the source itself is being read, since its values are then still being
        // gathered.
        bool sourcePending = !session.IsSourceReading() && !session.SourceRecordId().empty();
        if (m_id == kPhotoCellId) {
            if (sourcePending) {
                services.View().ApplyCellValue(this, m_id);
            }
        } else if (sourcePending && !m_id.empty() && m_kind != kCaption && m_text.empty()) {
            // Reached just for an empty text, so a value from the person takes precedence over the
            // one carried from the source.
            m_text = services.View().TakeCellValue(m_id);
        }
        return;
    }
    if (session.TemplateId() == kMainVolumeTemplateId && session.HasOwner() && binding &&
        !binding->loadColumn.empty()) {
        // An empty person field leaves the stored text alone. The joined cell needs both parts:
        // with DW filled and ZW empty it keeps what was stored.
        bool present = binding->cellId == kUnitAndPostCellId
                           ? !session.OwnerField("DW").empty() && !session.OwnerField("ZW").empty()
                           : !session.OwnerField(binding->loadColumn).empty();
        if (present) {
            m_text = personValue(*binding);
        }
    }
}

void CObjLayerCellItem::WriteBackToPerson(ArchiveSession& session) {
    if (!session.IsEditMode() || session.TemplateId() != kMainVolumeTemplateId || !session.HasOwner()) {
        return;
    }
    const CellBinding* binding = FindCellBinding(m_id);
    // The text is passed on even when empty, so clearing a bound cell clears the person field too.
    if (binding && !binding->writeBackColumn.empty()) {
        session.SetOwnerField(binding->writeBackColumn, m_text);
    }
}

// --- choice lists, row copies, table blocks ---

void CObjLayerCellItem::FillChoiceLists(const std::string& group) {
    // An empty group leaves the present group and choices as they are.
    if (group.empty()) {
        return;
    }
    m_group = group;
    m_choices = ChoiceListOf(group);
}

// Builds the cell but does not place it; the caller has to add it to the layer and its grid. The
// id, group, choices, photo and edge mask are not carried over.
std::unique_ptr<CObjLayerCellItem> CObjLayerCellItem::CloneForNextRow() const {
    auto copy = std::make_unique<CObjLayerCellItem>(m_parent);
    copy->m_column = m_column;
    copy->m_row = m_row + 1;
    copy->m_rowSpan = m_rowSpan;
    copy->m_columnSpan = m_columnSpan;
    copy->m_kind = m_kind;
    copy->m_textFormat = m_textFormat;
    // Captions repeat in the new row, while entered text does not, so the row starts blank.
    if (m_kind == kCaption) {
        copy->m_text = m_text;
    }
    return copy;
}

// A position below the block's first row that holds no cell of its own (a cell spans into it from
// elsewhere) gives an empty text and the walk goes on one column further.
void CObjLayerCellItem::CollectBlockRows(std::vector<std::vector<std::string>>& result) const {
    if (!m_parent) {
        return;
    }
    const CObjLayer& layer = *m_parent;
    // A first pass over the block's first row. A gap before the last column means the block is not
    // a full table, and it returns before anything is added to the result.
    for (std::int32_t column = m_column + 1; column <= layer.m_columns;) {
        const auto* cell = layer.CellAt(m_row, column);
        if (!cell) {
            return;
        }
        // A stored span of 0 or less still moves one column on; without this the loop would not
        // end.
        column += std::max(1, cell->m_columnSpan);
    }
    // Limited to the layer's rows in 64 bits before the cast, so an oversized row span cannot
    // overflow.
    std::int32_t lastRow = static_cast<std::int32_t>(std::min<std::int64_t>(LastRow(), layer.m_rows));
    for (std::int32_t row = m_row; row <= lastRow; ++row) {
        std::vector<std::string> texts;
        std::vector<std::string> widths;
        std::vector<std::string> formats;
        for (std::int32_t column = m_column + 1; column <= layer.m_columns;) {
            const auto* cell = layer.CellAt(row, column);
            if (!cell) {
                texts.emplace_back();
                ++column;
                continue;
            }
            texts.push_back(cell->m_text);
            if (row == m_row) {
                widths.push_back(std::to_string(layer.ColumnWidth(column)));
                formats.push_back(std::to_string(static_cast<std::int32_t>(cell->m_textFormat)));
            }
            column += std::max(1, cell->m_columnSpan);
        }
        // The result begins with the widths and the formats, followed by the rows with text. A
        // three-row block whose middle row is blank gives four entries: widths, formats, first
        // row, third row. Callers count on these two leading entries.
        if (row == m_row) {
            result.push_back(std::move(widths));
            result.push_back(std::move(formats));
        }
        if (std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return !t.empty(); })) {
            result.push_back(std::move(texts));
        }
    }
}

// Acts on cells whose text is exactly one of the statistics captions and hands the block to their
// right to the session as a table under that name.
void CObjLayerCellItem::Refresh(const FormServices& services) {
    if (std::find(kStatisticsCaptions.begin(), kStatisticsCaptions.end(), m_text) == kStatisticsCaptions.end()) {
        return;
    }
    std::vector<std::vector<std::string>> rows;
    CollectBlockRows(rows);
    // The new name goes into the cell's own text as well as to the session.
    if (m_text == kCardsCaption) {
        m_text = kCardsTableName;
    }
    services.Session().AddStatTable(m_text, rows);
}

// --- warning linkage of two editions ---

void CObjLayerCellItem::ApplyWarningLinkage(const FormServices& services) {
    auto& session = services.Session();
    auto& view = services.View();
    const int edition = session.Edition();
    if (edition == 18) {
        if (m_text != kCardsCaption) {
            return;
        }
        std::vector<std::vector<std::string>> rows;
        CollectBlockRows(rows);
        // Entries 0 to 2 are the widths, the formats and the first text row, so there is nothing
        // to examine before entry 3.
        if (rows.size() <= 3) {
            return;
        }
        static constexpr std::array<std::string_view, 3> kCards = {"提醒卡", "警示卡", "纠错卡"};
        int level = 0;
        for (std::size_t i = 3; i < rows.size(); ++i) {
            if (rows[i].size() < 2) {
                continue;
            }
            for (int card = 0; card < 3; ++card) {
                // The level is the card's place in kCards plus one, and the highest found is kept:
                // rows with 提醒卡 and 纠错卡 give level 3, in whichever order they come.
                if (rows[i][1] == kCards[static_cast<std::size_t>(card)] && level < card + 1) {
                    level = card + 1;
                }
            }
        }
        if (level > 0) {
            session.ClearWarningKind();
            view.SetWarningText(std::string(kCards[static_cast<std::size_t>(level - 1)]));
            view.SetWarningLevel(level);
        }
        return;
    }
    if (edition != 22) {
        return;
    }
    // Each branch proposes a text and a level; the check at the end decides whether the view takes
    // them.
    std::string text;
    int level = 0;
    if (m_id == "YJ10000-0000-0000-0000-000000000LZFGKS" && m_text == "不合格") {
        text = "廉政法规开卷考试不合格";
        level = 1;
    } else if (m_id == "YJ30000-0000-0000-0000-00000000000ZZCL" && !m_text.empty()) {
        text = "受到组织处理";
        level = 3;
    } else if (m_id == "YJ30000-0000-0000-0000-00000000000JLCF" && !m_text.empty()) {
        text = "受到纪律处分处理";
        level = 3;
    } else if (m_id == "YJ30000-0000-0000-0000-00000000000QTFS" && !m_text.empty()) {
        text = "受到其他方式处理";
        level = 3;
    } else if (m_text == "自身廉洁自律方面") {
        std::vector<std::vector<std::string>> rows;
        CollectBlockRows(rows);
        // Exactly one text row may follow the first one. Its first cell is skipped, and the next
        // four are read as counts.
        if (rows.size() == 4 && rows[3].size() >= 5) {
            std::int64_t values[4];
            std::int64_t sum = 0;
            for (int i = 0; i < 4; ++i) {
                values[i] = CFuncString::StringToInt(rows[3][static_cast<std::size_t>(i + 1)]);
                sum += values[i];
            }
            // Guards the division when the counts are blank or zero.
            if (sum > 0) {
                // The third count's share, rounded down. Counts of 70, 10, 15 and 5 give 15% and a
                // warning; 150, 10, 29 and 6 give 14.87, cut to 14, and none.
                std::int64_t percent = values[2] * 100 / sum;
                if (auto* computed = view.FindCellById("CALC000-0000-0000-0000-00000000000BLJL")) {
                    computed->m_text = std::to_string(percent) + "%";
                }
                if (percent > 14) {
                    text = "年度考核测评不廉洁票占有效票" + std::to_string(percent) + "%";
                    level = 1;
                }
            }
        }
    }
    // Cells report one after another as they are stored, so a warning replaces just a lower one.
    // At equal levels the first text stays.
    if (level > 0 && view.WarningLevel() < level) {
        session.ClearWarningKind();
        view.SetWarningText(text);
        view.SetWarningLevel(level);
    }
}

// --- search, release, copy ---

CObjBase* CObjLayerCellItem::FindById(std::string_view id) {
    return m_id == id ? this : nullptr;
}

// Drops the photo from the cell itself, so a Store after this would write the record without one.
void CObjLayerCellItem::ReleaseResources() {
    m_photo.reset();
}

// Photo, choices and attachments are not copied by this method. A target that is not a cell gets
// the base part alone.
void CObjLayerCellItem::CopyTo(CObjBase& target) const {
    CObjBase::CopyTo(target);
    auto* cell = dynamic_cast<CObjLayerCellItem*>(&target);
    if (!cell) {
        return;
    }
    cell->m_row = m_row;
    cell->m_column = m_column;
    cell->m_rowSpan = m_rowSpan;
    cell->m_columnSpan = m_columnSpan;
    cell->m_kind = m_kind;
    cell->m_group = m_group;
    cell->m_edgeMask = m_edgeMask;
}

} // namespace forms
