#pragma once

#include "app/archive/create/CImgScan.h"
#include "app/archive/create/FileTypeBoxes.h"
#include "app/controls/CCellDate.h"
#include "app/controls/CCheckListCtrl.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

#include <string>
#include <vector>

class CVELMApp;
class WindowServices;

// A disciplinary record (受处分情况) of the selected person, new or corrected. A new record is an
// archive of its own template whose document is JPEG pages (from a folder or the scanner) or one Word,
// Excel or PDF file; OK hands it to the archive window. A correction changes only the texts and the
// date of the stored record. The caller fills the record's WID and texts before a correction.
class CDlgCFQK : public CSkinDialog {
public:
    static constexpr const char* kFolderSetting = "CDlgCFQK_strFilePath";

    // Without a WID the dialog makes a new record (template 274), with one it corrects it (299).
    CDlgCFQK(const std::string& wid, QWidget* parent, CVELMApp& app, WindowServices& windows);
    ~CDlgCFQK() override;

    std::string m_strWid;
    std::string m_strDate;
    std::string m_strSanction;
    std::string m_strReason;
    std::string m_strAuthority;
    std::string m_strNumber;
    std::string m_strFilePath;

    CCellDate m_date;
    CCheckListCtrl m_listPages;
    CImgScan m_scan;
    CSkinButton m_btnBrowse;
    CSkinButton m_btnStartScan;
    CSkinButton m_btnSelectScanner;
    CSkinButton m_btnSave;
    CSkinButton m_btnClose;
    FileTypeBoxes m_boxes;

    void OnSave();
    void OnBrowse();
    void OnStartScan();
    void OnSanctionChoice();
    int FileType() const { return m_boxes.m_nType; }
    void SetFileType(int type);
    // A new record's ticked page pictures in the list's order, as the save took them (none for a Word, Excel or
    // PDF record): the archive window that opens after OK makes the record of them.
    const std::vector<std::string>& Pages() const { return m_arrPages; }
    // A new Word, Excel or PDF record's document, as the save took it (none for a scanned record).
    const std::string& DocumentFile() const { return m_strDocument; }

protected:
    bool OnInitDialog() override;
    void OnDrawExtra(gdi::Dc& dc) override;
    bool PreTranslateMessage(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void PullTexts();
    void PushTexts();

    CVELMApp& m_app;
    WindowServices& m_windows;
    std::vector<std::string> m_arrPages;
    std::string m_strDocument;
};
