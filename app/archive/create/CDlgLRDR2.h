#pragma once

#include "app/archive/create/CImgScan.h"
#include "app/controls/CCellDate.h"
#include "app/controls/CCheckListCtrl.h"
#include "app/controls/CStripedListBox.h"
#include "app/dialogs/CSkinDialog.h"
#include "archive/newarchive/FormList.h"
#include "common/widgets/CSkinButton.h"

#include <string>
#include <vector>

class CVELMApp;
class WindowServices;

// A new scanned archive for the selected person: a form name of kind 1, page pictures from a JPEG
// folder or scanned page after page, ordered and ticked; "打开..." opens the new archive in the archive
// window, "直接保存" stores it at once and moves on to the next form, then to the next person.
class CDlgLRDR2 : public CSkinDialog {
public:
    static constexpr const char* kFolderSetting = "CDlgLRDR2_strFilePath";

    CDlgLRDR2(QWidget* parent, CVELMApp& app, WindowServices& windows);
    ~CDlgLRDR2() override;

    CStripedListBox m_listForms;
    CCellDate m_date;
    CCheckListCtrl m_listPages;
    CImgScan m_scan;
    CSkinButton m_btnUp;
    CSkinButton m_btnDown;
    CSkinButton m_btnOK;
    CSkinButton m_btnClose;
    CSkinButton m_btnBrowse;
    CSkinButton m_btnDirectSave;
    CSkinButton m_btnStartScan;
    CSkinButton m_btnSelectScanner;
    std::string m_strRemark;
    std::string m_strFolder;

    void OnBrowse();
    void OnStartScan();
    void OnDirectSave();
    // The ticked page pictures in the list's order, as OK or the direct save last took them: the archive
    // window that opens after OK makes the record of them.
    const std::vector<std::string>& Pages() const { return m_arrPages; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void FillForms();
    void SetPersonCaption();
    // The checks and the queue that OK and the direct save share; false when the dialog stays.
    bool QueuePages();

    CVELMApp& m_app;
    WindowServices& m_windows;
    // The form rows the list shows, in its order.
    std::vector<newarchive::FormListRow> m_arrForms;
    bool m_bFormsUnread = false; // the list of forms could not be read
    std::vector<std::string> m_arrPages;
};
