#pragma once

#include "app/controls/CLabelCtrl.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

// The keyboard help: how Enter and the arrow keys move the input focus in forms.
class CDlgKeyHelp : public CSkinDialog {
public:
    explicit CDlgKeyHelp(QWidget* parent = nullptr);
    ~CDlgKeyHelp() override;

    CSkinButton m_btnClose2;
    CLabelCtrl m_lblPlain;
    CLabelCtrl m_lblCombo;

protected:
    bool OnInitDialog() override;
};
