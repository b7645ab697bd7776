#pragma once

#include "common/widgets/CSkinButton.h"
#include "setup/wizard/CWizardPage.h"

#include <string>

// Page 2: the installation folder, browsed or typed, and the options. The server option cannot be
// chosen: its box stays hidden.
class CDlgInstallPath : public CWizardPage {
public:
    // The folder of the last installation (empty: the proposal) and the option chosen last.
    CDlgInstallPath(std::string lastFolder, std::string proposedFolder, bool outlineWJ, QWidget* parent = nullptr);
    ~CDlgInstallPath() override;

    // Moves the members into the controls, or with save the controls into the members.
    void UpdateData(bool save);

    std::string m_strFilePath;
    bool m_bOutlineWJ = false;
    bool m_bVELMServer = false;

    CSkinButton m_btnBrowse;

protected:
    bool OnInitDialog() override;

private:
    void OnBrowse();
};
