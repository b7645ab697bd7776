#pragma once

#include "common/widgets/CSkinButton.h"
#include "platform/ui/Dialog.h"

#include <string>

class CDataAccess;
class CVELMApp;
extern CVELMApp theApp;

// The base of the two attachment viewers: a window over the whole work area with the close buttons 1170
// and 1172 and the viewer below a band of 37 pixels. The file is the given local path (a file not stored
// yet, shown without reading the database), or the attachment's stored bytes copied, read-only, into
// the program's working folder under the extension of its stored name; that copy goes when the window
// closes. The reading and the opening run under the program's runner of long work. Nothing is stored back: the viewers
// are for reading.
class CDlgAttachmentViewer : public ui::Dialog {
public:
    static constexpr int kBand = 37;
    static constexpr const char* kReadFailed = "读取附件失败！";

    CDlgAttachmentViewer(int templateId, QWidget* parent, CVELMApp& app);
    ~CDlgAttachmentViewer() override;

    std::string m_strFileId;
    std::string m_strFilePath;
    CSkinButton m_btnClose;
    CSkinButton m_btnSmallClose;

    // The file shown (the local path or the temporary copy); empty when nothing could be read.
    const std::string& ShownFile() const { return m_strShownFile; }
    // The temporary copy, empty when none was made.
    const std::string& TemporaryCopy() const { return m_strTemporary; }

protected:
    bool OnInitDialog() override;
    void OnSize(int type, int cx, int cy) override;
    void OnDestroy() override;

    // The viewer widget, made as a child of the dialog, and the opening of the file in it; the name is the
    // attachment's (its stored name, or the file name of a file not stored yet), which its messages give.
    virtual QWidget* CreateViewer() = 0;
    virtual bool OpenFile(const std::string& path, const std::string& name) = 0;
    virtual void ReleaseViewer() = 0;

    CVELMApp& m_app;

private:
    // Writes the attachment's bytes to a private working file (on the worker the database is lent to); on failure
    // the cause, and the working file when that was what failed, are kept for the box.
    [[nodiscard]] bool FetchAttachment(CDataAccess& db);

    std::string m_strShownFile;
    std::string m_strShownName;
    std::string m_strTemporary;
    std::string m_strFailureCause;
    std::string m_strFailureFile;
    QWidget* m_pViewer = nullptr;
};
