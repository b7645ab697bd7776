#pragma once

#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

#include <string>
#include <vector>

// The scanner choice: the devices SANE finds now; OK makes the selected one the scanning device.
class CDlgSelectScanner : public CSkinDialog {
public:
    explicit CDlgSelectScanner(QWidget* parent = nullptr);

    CSkinButton m_btnOK;
    CSkinButton m_btnClose;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::vector<std::string> m_arrNames;
};
