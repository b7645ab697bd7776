#pragma once

#include "common/widgets/CGridListCtrl.h"
#include "setup/wizard/CWizardPage.h"

#include <string>

// The edition list of the installer: a right click does nothing here.
class CEditionList : public CGridListCtrl {
public:
    using CGridListCtrl::CGridListCtrl;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// Page 1: the editions, one row each (index, name, version); the last chosen edition selected.
class CDlgEdition : public CWizardPage {
public:
    explicit CDlgEdition(int selectedIndex, QWidget* parent = nullptr);
    ~CDlgEdition() override;

    // Column 1 of the selected row as a number (0 without a selection); column 2 without "定制开发版".
    int GetSelectedEdition() const;
    std::string GetSelectedEditionName() const;

    CEditionList m_list;

protected:
    bool OnInitDialog() override;
    void OnPaint(gdi::Dc& dc) override;

private:
    int m_iSelect;
};
