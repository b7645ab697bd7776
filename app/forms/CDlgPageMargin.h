/*
 * Declares the margin dialog, which takes its values over on OK only.
 */
#pragma once

#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

class CVELMApp;

// "打印设置...": the page margins in millimetres, kept by the application and in the settings.
class CDlgPageMargin : public CSkinDialog {
public:
    // The largest margin accepted. The warning in OnOK spells out the range as text, so the two
    // must change together.
    static constexpr int kMaxMargin = 100;

    explicit CDlgPageMargin(QWidget* parent = nullptr);
    CDlgPageMargin(CVELMApp& app, QWidget* parent);
    ~CDlgPageMargin() override;

    // Set by OnOK as each field passes; before that they are 0, not the margins in use.
    int m_nTop = 0;
    int m_nRight = 0;
    int m_nLeft = 0;
    int m_nBottom = 0;
    CSkinButton m_btnOK;
    CSkinButton m_btnClose;
    CSkinButton m_btnDefaults;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void ShowMargins(int top, int right, int left, int bottom);
    void OnDefaults();

    CVELMApp& m_app;
};
