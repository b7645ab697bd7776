#pragma once

#include "app/archive/images/CZSKImagePreviewView.h"
#include "common/widgets/CSkinButton.h"
#include "platform/ui/Dialog.h"

#include <string>

namespace forms {
class ArchiveSession;
}

namespace ui {
class WorkMonitor;
}

// The full-screen preview of a picture attachment: a borderless window over the desktop's work area with
// a close button at each top corner and the preview below. A stored attachment is read from its AD03 row
// into a private working file, named with the extension of its file name when the picture loader knows it
// (else ".jpg"), which is deleted on closing; a file not yet stored is shown from where it lies and no
// database is read. The reading runs under the program's runner of long work.
class CDlgImagePreview : public ui::Dialog {
public:
    static constexpr int IDC_CLOSE_CORNER = 1172;
    static constexpr int kBandTop = 34;
    static constexpr int kBandBottom = 37;

    // Stored pictures are read through the session.
    explicit CDlgImagePreview(forms::ArchiveSession& session, QWidget* parent = nullptr);
    ~CDlgImagePreview() override;

    // The attachment: its AD03 id, and the local file of one not yet stored (which wins when set).
    std::string m_strFileId;
    std::string m_strPendingFile;

    CZSKImagePreviewView& Preview() { return m_preview; }
    // The file the picture is read from, or empty when there is none.
    const std::string& PicturePath() const { return m_strPicturePath; }
    // The extension of the working file for a picture stored under the name: the name's own when the
    // picture loader knows it, else ".jpg".
    static std::string PictureExtension(const std::string& storedName);

protected:
    bool OnInitDialog() override;
    void OnSize(int type, int cx, int cy) override;
    void OnPaint(gdi::Dc& dc) override;
    void OnDestroy() override;

private:
    forms::ArchiveSession& m_session;
    // The stored picture in a working file; empty (after the message) when it cannot be had.
    std::string FetchStoredPicture(ui::WorkMonitor& monitor);

    CSkinButton m_btnClose;
    CSkinButton m_btnCloseCorner;
    CZSKImagePreviewView m_preview;
    std::string m_strPicturePath;
    std::string m_strWorkingFile;
};
