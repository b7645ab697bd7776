/*
 * Describes the login window and the two password dialogs as data, each a size, a style and a list
 * of controls, and adds them to the shared template store under their dialog ids. One call must
 * come before a dialog is created from these ids; later calls change nothing.
 */
#include "app/login/LoginTemplates.h"

#include "app/dialogs/CSkinDialog.h"
#include "platform/ui/DialogTemplate.h"

#include <mutex>

namespace {

using ui::ControlKind;
using ui::DialogTemplate;

} // namespace

void RegisterLoginTemplates() {
    // The flag is shared by all callers: a thread that arrives during the first call waits for it
    // to end, so the templates are present once this function returns.
    static std::once_flag once;
    std::call_once(once, [] {
        // The login window: no caption, no border; the boxes are moved onto the picture at start.
        ui::DialogTemplates::Add(
            DialogTemplate::Make(IDD_DLG_LOGIN, 494, 248, ui::kPopup,
                                 {
                                     {ControlKind::Edit, IDC_LOGIN_PASSWORD, "", 110, 138, 92, 10, ui::kPassword},
                                     {ControlKind::Edit, IDC_LOGIN_USER, "", 110, 124, 92, 10},
                                     {ControlKind::Button, IDC_SKIN_CLOSE, "", 478, 4, 12, 12, ui::kNoTabStop},
                                 }));
        // Control ids need to differ only inside one template: IDC_SKIN_CLOSE stands in all three,
        // and the login and offline password fields are both 1010.
        ui::DialogTemplates::Add(DialogTemplate::Make(
            IDD_DLG_ADMIN_PWD, 222, 122, ui::kPopup | ui::kCentred,
            {
                {ControlKind::Static, 0, "请输入管理员密码", 13, 44, 193, 9},
                {ControlKind::Edit, IDC_ADMIN_PASSWORD, "", 13, 58, 194, 14, ui::kPassword | ui::kBorder},
                {ControlKind::Button, ui::IDOK, "确定", 117, 102, 46, 14},
                {ControlKind::Button, ui::IDCANCEL, "关闭", 169, 102, 46, 14},
                {ControlKind::Button, IDC_SKIN_CLOSE, "", 204, 4, 12, 12, ui::kNoTabStop},
            }));
        ui::DialogTemplates::Add(DialogTemplate::Make(
            IDD_DLG_OFFLINE_PWD, 301, 181, ui::kPopup | ui::kCentred,
            {
                {ControlKind::Static, 0, "请输入密码：", 20, 100, 120, 9},
                {ControlKind::Edit, IDC_OFFLINE_PASSWORD, "", 20, 113, 261, 14, ui::kPassword | ui::kBorder},
                {ControlKind::DefButton, ui::IDOK, "确定", 182, 161, 46, 14},
                {ControlKind::Button, ui::IDCANCEL, "关闭", 235, 161, 46, 14},
                {ControlKind::Button, IDC_SKIN_CLOSE, "", 283, 4, 12, 12, ui::kNoTabStop},
            }));
    });
}
