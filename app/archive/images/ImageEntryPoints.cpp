/*
 * Opens the image windows for the rest of the program: each function fills in a dialog or a
 * request, runs it modally and returns the answer, and ImageCellDialogs forwards clicks on cells
 * to the same functions.
 */
#include "app/archive/images/ImageEntryPoints.h"

#include "app/archive/images/CDlgImagePreview.h"
#include "app/archive/images/CDlgJpegOptions.h"
#include "app/archive/images/CDlgMakeImages.h"
#include "app/dialogs/CDlgProgress.h"
#include "app/work/LongWork.h"
#include "common/image/ImageServices.h"
#include "platform/ui/FileDialog.h"

#include <QCoreApplication>

namespace {

constexpr const char* kPhotoFilter =
    "JPG文件 (*.jpg)|*.jpg|"
    "图象文件 (*.bmp;*.dib;*.jpg;*.jpe;*.jpeg;*.png;*.tif;*.tiff;*.gif;*.ico;*.pcx;*.tga)|"
    "*.bmp;*.dib;*.jpg;*.jpe;*.jpeg;*.png;*.tif;*.tiff;*.gif;*.ico;*.pcx;*.tga|";

// The program's progress window for the image class.
class ProgressWindow : public image::ProgressWindow {
public:
    void Open(const std::string& text) override {
        m_dialog.m_strMessage = text;
        m_dialog.Open();
    }
    void SetPos(int percent) override {
        m_dialog.SetPos(percent);
        // Lets the window repaint while the operation holds the thread. User input is held back,
        // so a click or key cannot start something else in the middle.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void Close() override { m_dialog.Close(); }

private:
    CDlgProgress m_dialog;
};

} // namespace

void OpenImagePreview(forms::ArchiveSession& session, const std::string& fileId, const std::string& pendingFile,
                      QWidget* parent) {
    // The dialog lives on the stack for the modal run, and its file id and pending path are set
    // before DoModal.
    CDlgImagePreview preview(session, parent);
    preview.m_strFileId = fileId;
    preview.m_strPendingFile = pendingFile;
    preview.DoModal();
}

int RunMakeImagesDialog(forms::PageExportSource& source, QWidget* parent) {
    CDlgMakeImages dialog(source, parent);
    return dialog.DoModal();
}

// A cancelled dialog and an empty path both give nullopt, so callers have one case to test.
std::optional<std::string> ChoosePhotoFile(QWidget* parent) {
    ui::FileDialogRequest request;
    request.title = "请选择一个照片文件";
    request.filter = kPhotoFilter;
    auto choice = ui::RunFileDialog(request, parent);
    if (!choice || choice->path.empty()) {
        return std::nullopt;
    }
    return choice->path;
}

ui::WorkRunner& ImageCellDialogs::Runner() {
    return LongWork::Runner();
}

std::optional<std::string> ImageCellDialogs::ChoosePhotoFile() {
    // The leading :: is required: the member of the same name hides the free function.
    return ::ChoosePhotoFile(nullptr);
}

void ImageCellDialogs::OpenImagePreview(const std::string& fileId, const std::string& pendingFile) {
    ::OpenImagePreview(m_session, fileId, pendingFile, nullptr);
}

// The first entry is a factory, so each call of it makes a separate progress window owned by the
// caller.
image::ImageServices ImageWindows() {
    return {[] { return std::make_unique<ProgressWindow>(); }, &PromptJpegOptionsDialog};
}
