#pragma once

#include "common/widgets/CSkinButton.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CStaticLink.h"

class CVELMApp;
extern CVELMApp theApp;

inline constexpr int IDD_ABOUTBOX = 100;

// The About box: the banner, the program's picture, its name and version, and links to the project's
// README; the caption names the mode the program runs in.
class CDlgAbout : public CSkinDialog {
public:
    explicit CDlgAbout(QWidget* parent = nullptr, CVELMApp& app = theApp);
    ~CDlgAbout() override;

    CSkinButton m_btnOK;
    CStaticLink m_linkProject;
    CStaticLink m_linkSetup;
    CStaticLink m_linkLimits;

protected:
    bool OnInitDialog() override;
    void OnDrawExtra(gdi::Dc& dc) override;

private:
    CVELMApp& m_app;
};
