// Layout of a cell on its layer's grid and what a mouse click on it does in the form view.
#include "forms/draw/DrawHelpers.h"
#include "forms/io/WorkingFolder.h"
#include "forms/hooks/FormServices.h"
#include "forms/model/CObjLayer.h"
#include "forms/model/CObjLayerCellItem.h"
#include "common/file/CFuncFile.h"
#include "common/text/CFuncString.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/WorkRunner.h"

#include "common/image/ImageFileType.h"

#include <algorithm>
#include <cstdio>

namespace forms {

namespace {

// The edition whose other-circumstances cell has no signature band.
constexpr int kEditionWithoutSignature = 12;

constexpr const char* kReadingPhoto = "正在打开文件，请耐心等待...";

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The photo in the file at the largest size of its shape that the cell holds, as the JPEG written from it
// gives it back; nothing, with the reason, when it cannot be read. Touches nothing but the file and the working folder.
std::unique_ptr<CHImg> FitPhoto(const std::string& path, int width, int height, JpegOptions options,
                                std::string& reason) {
    // Runs on a worker, so its input comes in as plain values and the outcome leaves only through
    // the return value and reason.
    CHImg chosen(path, GetImageFileType(path), nullptr);
    reason = chosen.GetLastError();
    if (chosen.IsEmpty()) {
        return nullptr;
    }
    std::unique_ptr<CHImg> photo;
    // Kept in its shape: the cell shows it centred.
    const gdi::Rect shape =
        FittedKeepingShape(gdi::Rect(0, 0, width, height), chosen.GetDisplayWidth(), chosen.GetDisplayHeight());
    DibHandle fitted = chosen.CreateCompatibleBitmap(shape.Width(), shape.Height());
    const std::string jpeg = NewWorkingFilePath(".jpg");
    // The checks before SaveJpeg must stay in this order, since it needs both a bitmap and a path
    // to write to. When one of the three fails, the reason is taken from the chosen picture.
    if (!fitted.IsNull() && !jpeg.empty() && chosen.SaveJpeg(fitted, jpeg, options, false, nullptr)) {
        auto read = std::make_unique<CHImg>(jpeg, image::kTypeJpeg, nullptr);
        reason = read->GetLastError();
        if (!read->IsEmpty()) {
            photo = std::move(read);
        }
    } else {
        reason = chosen.GetLastError();
    }
    // Reached after success and failure alike, so the working file does not stay behind. The path
    // is empty only when no working name could be had.
    if (!jpeg.empty()) {
        std::remove(jpeg.c_str());
    }
    return photo;
}

} // namespace

void CObjLayerCellItem::Layout(const FormServices& services) {
    m_font.SetHeight(services.View().Zoom() >= 1.0 ? 14 : 12);
    // A cell without a parent has no grid to ask and keeps the rect it was given.
    if (m_parent) {
        m_rect = m_parent->m_grid.CellRect(m_row, m_column, m_rowSpan, m_columnSpan);
    }
    m_bands.clear();
    Rect inner = Shrunk(m_rect, 1);
    const std::int32_t l = inner.left;
    const std::int32_t t = inner.top;
    const std::int32_t r = inner.right;
    const std::int32_t b = inner.bottom;
    if (m_id == kOtherCircumstancesId) {
        // Caption at the top and signature at the bottom take a tenth of the inner height each:
        // with 500 pixels, 50 and 50, which leaves 400 for the text between them.
        std::int32_t h = (b - t) / 10;
        m_bands.push_back({l, t, r, t + h});
        if (services.Session().Edition() == kEditionWithoutSignature) {
            // The signature band is kept with no height instead of being left out. Drawing asks
            // for two bands and ends the text at the top of the second, so here the text runs down
            // to the bottom of the cell.
            m_bands.push_back({l, b, r, b});
        } else {
            m_bands.push_back({l, b - h, r, b});
        }
    } else if (m_id == kOpinionCellId1 || m_id == kOpinionCellId2) {
        // The stamp area is the lower two fifths: with an inner height of 500 it starts 300 below
        // the top. The product is taken in 64 bits so that a large height cannot overflow before
        // the division.
        m_bands.push_back({l, t + static_cast<std::int32_t>(static_cast<std::int64_t>(b - t) * 3 / 5), r, b});
    }
}

// In the two selecting modes this is a pure hit test without side effects. Only edit mode goes on
// to act on the click, and there a null result can also mean that the click was dealt with, not
// just that it missed.
CObjBase* CObjLayerCellItem::HitTest(const FormServices& services, unsigned, int x, int y) {
    ItemView& v = services.View();
    int mode = v.ClickMode();
    if (mode == ItemView::kClickCells || mode == ItemView::kClickLabels) {
        return RectContains(m_rect, x, y) ? this : nullptr;
    }
    if (mode != ItemView::kClickEdit) {
        return nullptr;
    }
    // Done before the containment test, so a click beside the cell clears its marked row too. A
    // click on a row sets the mark again in HitAttachmentList.
    if (m_selectedAttachment >= 0) {
        v.QueueRepaint(m_rect);
        m_selectedAttachment = -1;
    }
    if (!RectContains(m_rect, x, y)) {
        return nullptr;
    }
    bool editing = services.Session().IsEditMode();
    // Outside edit mode a photo cell falls through to the end and is returned like an ordinary
    // one.
    if (m_kind == kPhoto && editing) {
        ChoosePhoto(services);
        return this;
    }
    if (m_kind == kAttachmentList) {
        return HitAttachmentList(services, x, y);
    }
    if (m_kind == kSingleFile) {
        return HitSingleFile(services, x, y);
    }
    return this;
}

void CObjLayerCellItem::ChoosePhoto(const FormServices& services) {
    auto path = services.Dialogs().ChoosePhotoFile();
    if (!path) {
        return;
    }
    auto& session = services.Session();
    session.SetArchiveModified();
    m_photo.reset();
    // At least one pixel each way, because FitPhoto makes a bitmap of a size derived from these.
    const int width = std::max(1, m_rect.Width());
    const int height = std::max(1, m_rect.Height());
    const JpegOptions options = session.JpegWriteOptions();
    // The worker fills these locals by reference; the cell takes the photo only after Run has
    // returned, so nothing draws a half-made one.
    std::unique_ptr<CHImg> fittedPhoto;
    std::string reason;
    // A camera's photo takes a while to read and fit: on a worker, while the window waits.
    services.Dialogs().Runner().Run(
        kReadingPhoto, true, [&](ui::WorkMonitor&) { fittedPhoto = FitPhoto(*path, width, height, options, reason); });
    m_photo = std::move(fittedPhoto);
    if (!m_photo) {
        ui::MessageBox(reason.empty() ? "照片格式有问题，加载失败！" : "照片格式有问题，加载失败！\n" + reason, "提示",
                       ui::MB_OK | ui::MB_ICONWARNING);
    }
    services.View().InvalidateWindow();
}

void CObjLayerCellItem::AppendFileRow(const std::string& creator, const std::string& path, const std::string& remark,
                                      const std::string& date) {
    // No file id is set here. An empty id together with pendingFile marks a row whose file has
    // still to be stored, and deleting a row relies on that difference.
    AttachmentRow row;
    row.fileName = CFuncFile::GetFileTitleFromPath(path, true);
    row.remark = remark;
    row.creator = creator;
    row.size = CFuncFile::FormatFileSize(static_cast<std::int64_t>(CFuncFile::GetFileSizeByPath(path)));
    row.date = date;
    row.pendingFile = path;
    m_attachments.push_back(std::move(row));
}

// Works with the rects that DrawAttachmentGrid left in the rows, so it answers for the grid as
// last drawn. Returns null when a button or row took the click, and the cell itself for a click
// elsewhere, such as on the text above the grid.
CObjBase* CObjLayerCellItem::HitAttachmentList(const FormServices& services, int x, int y) {
    auto& session = services.Session();
    ItemView& view = services.View();
    for (std::size_t i = 0; i < m_attachments.size(); ++i) {
        const AttachmentRow& row = m_attachments[i];
        // Tested before the row, whose rect covers the button as well. Row 0 is the header and its
        // button adds a file; the button of a later row deletes that row.
        if (RectContains(row.buttonRect, x, y)) {
            if (i == 0) {
                if (auto upload = services.Dialogs().UploadAttachment()) {
                    AppendFileRow(session.UserName(), upload->path, upload->remark, upload->date);
                    session.SetArchiveModified();
                }
            } else {
                std::string question = "确认要删除\"" + row.fileName + "\"吗？";
                if (ui::MessageBox(question, "提示", ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) ==
                    ui::IDYES) {
                    // Only a stored row needs a delete statement later. One that was never stored
                    // just leaves the list.
                    if (!row.fileId.empty()) {
                        m_attachmentsDeleted = 1;
                        session.SetArchiveModified();
                    }
                    // From here on row refers to an erased element, and adding a file may move the
                    // rows too. That is why the function returns below without using row or going
                    // on with the loop.
                    m_attachments.erase(m_attachments.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }
            // The number of rows decides how much height is left for the text, so the editor is
            // placed after the layout. The repaint then gives the rows their new rects for the
            // next click.
            Layout(services);
            view.PlaceCellEditor();
            view.QueueRepaint(m_rect);
            return nullptr;
        }
        if (i > 0 && RectContains(row.rowRect, x, y)) {
            // Set before the viewer opens, so that a repaint meanwhile already shows the row as
            // selected.
            m_selectedAttachment = static_cast<std::int32_t>(i);
            OpenAttachment(services.Dialogs(), row);
            view.TakeFocus();
            return nullptr;
        }
    }
    return this;
}

// The list holds the header at index 0 and at most one file at index 1. The button changes the
// file in edit mode; a click elsewhere, or any click in view mode, opens the file if there is one.
CObjBase* CObjLayerCellItem::HitSingleFile(const FormServices& services, int x, int y) {
    auto& session = services.Session();
    bool inButton = x >= m_rect.right - kFileButtonWidth && RectContains(m_rect, x, y);
    if (session.IsEditMode() && inButton) {
        // Handed to the dialog, which decides whether it runs. It holds references to locals of
        // this call and must not be kept after AddAttachment returns.
        const auto removeOldFiles = [this, &session] {
            while (m_attachments.size() > 1) {
                m_attachments.pop_back();
            }
            m_attachmentsDeleted = 1;
            m_text.clear();
            session.SetArchiveModified();
        };
        if (auto choice = services.Dialogs().AddAttachment(removeOldFiles)) {
            m_text = choice->documentNumber;
            // Without a path only the document number changes and the present file stays.
            if (!choice->path.empty()) {
                while (m_attachments.size() > 1) {
                    m_attachments.pop_back();
                    m_attachmentsDeleted = 1;
                }
                // The header has to come first, or the new file would land at index 0 and the test
                // for two rows below would not find it: an empty list becomes header, then file.
                if (m_attachments.empty()) {
                    m_attachments.push_back(AttachmentRow::Header());
                }
                AppendFileRow(session.UserName(), choice->path, "", CFuncString::GetCurrentTimeString(false));
            }
            session.SetArchiveModified();
        }
    } else if (m_attachments.size() == 2) {
        OpenAttachment(services.Dialogs(), m_attachments[1]);
    }
    return this;
}

// Opens the viewer that the file name calls for; Office files only when Excel and Word are there.
void CObjLayerCellItem::OpenAttachment(CellDialogs& dialogs, const AttachmentRow& row) {
    if (Contains(row.fileName, ".jpg") || Contains(row.fileName, ".JPG")) {
        // Both sources go to the viewer, since a stored file is known by its id and one still
        // waiting by its path on disk.
        dialogs.OpenImagePreview(row.fileId, row.pendingFile);
        return;
    }
    if (Contains(row.fileName, ".pdf") || Contains(row.fileName, ".PDF")) {
        dialogs.OpenPdfViewer(row.fileId, row.pendingFile);
        return;
    }
    std::string excel = dialogs.CheckExcelInstalled();
    if (!excel.empty()) {
        ui::MessageBox(excel, "提示", ui::MB_OK | ui::MB_ICONWARNING);
    }
    std::string word = dialogs.CheckWordInstalled();
    if (!word.empty()) {
        ui::MessageBox(word, "提示", ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    dialogs.OpenOfficeViewer(row.fileId, row.pendingFile);
}

} // namespace forms
