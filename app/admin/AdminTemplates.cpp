/*
 * Describes the database settings and server settings dialogs as tables of controls and adds them
 * to the shared template registry under their ids. The dialogs have to address their controls by
 * the ids used in these tables, so an id changed here must change there too. Calls after the first
 * successful one add nothing.
 */
#include "app/admin/AdminTemplates.h"

#include "app/dialogs/CSkinDialog.h"
#include "platform/ui/DialogTemplate.h"

#include <mutex>

namespace {

using ui::ControlKind;
using ui::DialogTemplate;

} // namespace

void RegisterAdminTemplates() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The numbers of a row are left, top, width and height. A label 9 high at 38 and a field
        // 13 high at 36 share the middle 42.5, so moving one means moving the other; the next pair
        // lies 20 lower. The database name is read-only and can be seen but not typed over.
        ui::DialogTemplates::Add(DialogTemplate::Make(
            IDD_DLG_DB_SETTINGS, 206, 152, ui::kPopup | ui::kCentred,
            {
                {ControlKind::Static, 0, "服务器IP", 16, 38, 40, 9, ui::kVCentre},
                {ControlKind::Edit, IDC_DB_SERVER, "", 60, 36, 128, 13, ui::kBorder},
                {ControlKind::Static, 0, "数据库", 16, 58, 40, 9, ui::kVCentre},
                {ControlKind::Edit, IDC_DB_NAME, "", 60, 56, 128, 13, ui::kBorder | ui::kReadOnly},
                {ControlKind::Static, 0, "用户名", 16, 78, 40, 9, ui::kVCentre},
                {ControlKind::Edit, IDC_DB_USER, "", 60, 76, 128, 13, ui::kBorder},
                {ControlKind::Static, 0, "密  码", 16, 98, 40, 9, ui::kVCentre},
                {ControlKind::Edit, IDC_DB_PASSWORD, "", 60, 96, 128, 13, ui::kBorder | ui::kPassword},
                {ControlKind::Button, IDC_DB_TEST, "测试连接...", 12, 130, 58, 14},
                {ControlKind::DefButton, ui::IDOK, "确定", 98, 130, 46, 14},
                {ControlKind::Button, ui::IDCANCEL, "关闭", 150, 130, 46, 14},
                {ControlKind::Button, IDC_SKIN_CLOSE, "", 188, 4, 12, 12, ui::kNoTabStop},
            }));
        // The note starts empty and hidden, so a dialog that wants it seen must both fill and show
        // it. It spans 80 to 104, which leaves 4 above the buttons at 108; a taller note needs the
        // buttons and the dialog's height moved as well.
        ui::DialogTemplates::Add(
            DialogTemplate::Make(IDD_DLG_SERVER_CONFIG, 206, 130, ui::kPopup | ui::kCentred,
                                 {
                                     {ControlKind::Static, 0, "服务器IP", 16, 40, 40, 9, ui::kVCentre},
                                     {ControlKind::Edit, IDC_SERVICE_IP, "", 60, 38, 128, 13, ui::kBorder},
                                     {ControlKind::Static, 0, "端口", 16, 62, 40, 9, ui::kVCentre},
                                     {ControlKind::Edit, IDC_SERVICE_PORT, "", 60, 60, 60, 13, ui::kBorder},
                                     {ControlKind::Static, IDC_SERVICE_NOTE, "", 16, 80, 180, 24, ui::kHidden},
                                     {ControlKind::DefButton, ui::IDOK, "确定", 98, 108, 46, 14},
                                     {ControlKind::Button, ui::IDCANCEL, "关闭", 150, 108, 46, 14},
                                     {ControlKind::Button, IDC_SKIN_CLOSE, "", 188, 4, 12, 12, ui::kNoTabStop},
                                 }));
    });
}
