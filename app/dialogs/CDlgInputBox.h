#pragma once

#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

#include <string>

// The one-line input box: the caller sets the prompt and may preset the value, runs it modally and
// reads the value after OK. Enter confirms it, as "确定" would.
class CDlgInputBox : public CSkinDialog {
public:
    explicit CDlgInputBox(QWidget* parent = nullptr);
    ~CDlgInputBox() override;

    std::string m_strPrompt;
    std::string m_strValue;
    CSkinButton m_btnOK;
    CSkinButton m_btnCancel;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool PreTranslateMessage(QKeyEvent* event) override;
};
