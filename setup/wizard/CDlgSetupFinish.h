#pragma once

#include "setup/wizard/CWizardPage.h"

// Page 3: the installation is done; how to log in for the first time.
class CDlgSetupFinish : public CWizardPage {
public:
    explicit CDlgSetupFinish(QWidget* parent = nullptr);
    ~CDlgSetupFinish() override;

protected:
    bool OnInitDialog() override;
    void OnPaint(gdi::Dc& dc) override;
};
