#pragma once

#include "app/controls/CBtnList.h"
#include "common/widgets/CGridListCtrl.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

#include <string>

class CVELMApp;
extern CVELMApp theApp;

// The form names of the file-based archive kinds (scanned JPG, Word, Excel, PDF), one kind at a time:
// new, rename, delete and order. These are the names the new-archive dialogs offer.
class CDlgArchiveFormat : public CSkinDialog {
public:
    explicit CDlgArchiveFormat(QWidget* parent = nullptr, CVELMApp& app = theApp);
    ~CDlgArchiveFormat() override;

    CBtnList m_btnKinds;
    CGridListCtrl m_listNames;
    CSkinButton m_btnNew;
    CSkinButton m_btnRename;
    CSkinButton m_btnDelete;
    CSkinButton m_btnUp;
    CSkinButton m_btnDown;
    CSkinButton m_btnClose;
    int m_nKindRow = 0;
    int m_nKind = 1;

    void OnKindClick(int row);
    void LoadList();
    void OnNew();
    void OnRename();
    void OnDelete();
    void OnMove(bool up);

protected:
    bool OnInitDialog() override;

private:
    int SelectedRow();

    CVELMApp& m_app;
};
