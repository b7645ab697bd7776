#include "app/dialogs/CDlgInputBox.h"

#include "app/dialogs/StorableInput.h"
#include "app/dialogs/AppTemplates.h"

#include <string_view>

namespace {
constexpr int kValue = 1040;
constexpr int kPrompt = 1142;
} // namespace

CDlgInputBox::CDlgInputBox(QWidget* parent) : CSkinDialog(IDD_DLG_INPUTBOX, parent) {
    RegisterAppTemplates();
    m_strCaption = "输入";
}

CDlgInputBox::~CDlgInputBox() = default;

bool CDlgInputBox::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SetDlgItemText(kValue, m_strValue);
    SetDlgItemText(kPrompt, m_strPrompt);
    SubclassDlgItem(ui::IDOK, &m_btnOK);
    SubclassDlgItem(ui::IDCANCEL, &m_btnCancel);
    if (QWidget* edit = GetDlgItem(kValue)) {
        edit->setFocus();
    }
    return true;
}

bool CDlgInputBox::PreTranslateMessage(QKeyEvent* event) {
    // One line to type: Enter has no next field to move to, so it presses the default button "确定"
    // (skinned dialogs otherwise hand Enter to the focused control).
    return ui::Dialog::PreTranslateMessage(event);
}

void CDlgInputBox::OnOK() {
    // What is typed here becomes a rank, a form name, a label of a form: all of it is kept. The prompt
    // ("请输入职级：") names the field.
    std::string field = m_strPrompt;
    for (std::string_view tail : {"：", ":", " "}) {
        while (field.size() >= tail.size() && field.compare(field.size() - tail.size(), tail.size(), tail) == 0) {
            field.erase(field.size() - tail.size());
        }
    }
    constexpr std::string_view kAsk = "请输入";
    if (field.compare(0, kAsk.size(), kAsk) == 0 && field.size() > kAsk.size()) {
        field.erase(0, kAsk.size());
    }
    if (!CheckStorableInput(*this, {{kValue, field.empty() ? "输入内容" : field.c_str()}})) {
        return;
    }
    m_strValue = GetDlgItemText(kValue);
    CSkinDialog::OnOK();
}
