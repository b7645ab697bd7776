#pragma once

#include "common/image/ImageServices.h"
#include "forms/hooks/ArchiveSession.h"
#include "forms/hooks/CellDialogs.h"
#include "forms/hooks/PageExportSource.h"

#include <optional>
#include <string>

class QWidget;

// Where the rest of the program opens the image windows.

// The full-screen preview of one picture attachment: its AD03 id, and the local path of a file that is
// not stored yet (which is shown then, without reading the database).
void OpenImagePreview(forms::ArchiveSession& session, const std::string& fileId, const std::string& pendingFile,
                      QWidget* parent = nullptr);

// The page-image dialog on the open form, as the archive window's button 1034 runs it; its answer.
int RunMakeImagesDialog(forms::PageExportSource& source, QWidget* parent = nullptr);

// The photo file of a photo cell: JPEG first, any picture format the image class reads on request.
std::optional<std::string> ChoosePhotoFile(QWidget* parent = nullptr);

// The image windows behind the clicks on cells: the photo chooser and the picture preview. The archive
// subsystem's dialogs derive from it for the rest.
class ImageCellDialogs : public forms::CellDialogs {
public:
    // The preview reads stored pictures through the session.
    explicit ImageCellDialogs(forms::ArchiveSession& session) : m_session(session) {}
    ui::WorkRunner& Runner() override;
    std::optional<std::string> ChoosePhotoFile() override;
    void OpenImagePreview(const std::string& fileId, const std::string& pendingFile) override;

protected:
    forms::ArchiveSession& m_session;
};

// The image class's windows, for the operations that show them: the progress window of long operations
// and the JPEG options dialog.
image::ImageServices ImageWindows();
