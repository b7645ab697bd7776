#pragma once

#include "platform/ui/Dialog.h"

// The installer's About box: the program's icon, its version and an OK button.
class CSetupAboutDlg : public ui::Dialog {
public:
    explicit CSetupAboutDlg(QWidget* parent = nullptr);
    ~CSetupAboutDlg() override;

protected:
    void OnPaint(gdi::Dc& dc) override;
};
