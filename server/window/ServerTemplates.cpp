/*
 * Registers the layouts of the service's three dialogs under their IDs. Each dialog's constructor
 * calls RegisterServerTemplates, so whichever is made first does the work and the others find it
 * done. The control IDs given here are the ones the dialog classes look up, fill and connect, so
 * the two sides must change together.
 */
#include "server/window/ServerTemplates.h"

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/core/MessageBox.h"

#include <mutex>

namespace {

using ui::ControlKind;
using ui::DialogTemplate;

// Takes the template by value and returns the changed copy, so a caption can be added within the
// expression that makes the template.
DialogTemplate Captioned(DialogTemplate t, const char* caption) {
    t.caption = caption;
    return t;
}

} // namespace

void RegisterServerTemplates() {
    static std::once_flag once;
    // A second thread that arrives during the registration waits for it to finish, so the
    // templates are there whenever this function returns.
    std::call_once(once, [] {
        // Controls with ID 0 are fixed labels and frames that no code addresses. The numbers are
        // left, top, width and height: the frame ends at 7 + 201 = 208, as does the exit button at
        // 148 + 60, which leaves the left margin of 7 on the right of the 215 too.
        ui::DialogTemplates::Add(Captioned(
            DialogTemplate::Make(IDD_SERVER_MAIN, 215, 108, ui::kCaption | ui::kCentred,
                                 {
                                     {ControlKind::GroupBox, 0, "监听设置", 7, 6, 201, 56},
                                     {ControlKind::Static, 0, "IP地址", 16, 22, 30, 9, ui::kVCentre},
                                     {ControlKind::Edit, IDC_LISTEN_IP, "", 50, 20, 98, 13, ui::kBorder},
                                     {ControlKind::Button, IDC_REFRESH_IP, "刷新", 154, 20, 46, 13},
                                     {ControlKind::Static, 0, "端口", 16, 41, 30, 9, ui::kVCentre},
                                     {ControlKind::Edit, IDC_LISTEN_PORT, "", 50, 39, 50, 13, ui::kBorder},
                                     {ControlKind::Static, IDC_SERVICE_STATUS, "", 9, 68, 199, 10, ui::kVCentre},
                                     {ControlKind::Button, IDC_START_SERVICE, "启动服务", 7, 87, 60, 15},
                                     {ControlKind::Button, IDC_CONNECTION_SETTINGS, "连接配置...", 77, 87, 60, 15},
                                     {ControlKind::Button, IDC_EXIT_SERVICE, "退出服务", 148, 87, 60, 15},
                                 }),
            "数据服务V3.0"));
        // The four edit fields and the test button carry the IDs that CDlgServerDbSettings passes
        // to DbSettingsFields. Rows are 22 apart (16, 38, 60, 82), with each label 2 lower than
        // its field.
        ui::DialogTemplates::Add(Captioned(
            DialogTemplate::Make(
                IDD_SERVER_DB_SETTINGS, 200, 157, ui::kCaption | ui::kCentred,
                {
                    {ControlKind::Static, 0, "服务器IP", 16, 18, 40, 9, ui::kVCentre},
                    {ControlKind::Edit, IDC_SERVER_NAME, "", 60, 16, 124, 13, ui::kBorder},
                    {ControlKind::Static, 0, "数据库", 16, 40, 40, 9, ui::kVCentre},
                    {ControlKind::Edit, IDC_SERVER_DB_NAME, "", 60, 38, 124, 13, ui::kBorder},
                    {ControlKind::Static, 0, "用户名", 16, 62, 40, 9, ui::kVCentre},
                    {ControlKind::Edit, IDC_SERVER_USER, "", 60, 60, 124, 13, ui::kBorder},
                    {ControlKind::Static, 0, "密  码", 16, 84, 40, 9, ui::kVCentre},
                    {ControlKind::Edit, IDC_SERVER_PASSWORD, "", 60, 82, 124, 13, ui::kBorder | ui::kPassword},
                    {ControlKind::Button, IDC_SERVER_TEST, "测试连接...", 10, 132, 58, 15},
                    {ControlKind::DefButton, ui::IDOK, "确定", 80, 132, 52, 15},
                    {ControlKind::Button, ui::IDCANCEL, "关闭", 138, 132, 52, 15},
                }),
            "数据库配置"));
        // The picture has no content here; CDlgServerAbout sets it when the dialog is initialised,
        // while the text beside it is fixed.
        ui::DialogTemplates::Add(Captioned(
            DialogTemplate::Make(IDD_SERVER_ABOUT, 170, 62, ui::kCaption | ui::kCentred,
                                 {
                                     {ControlKind::Picture, IDC_ABOUT_ICON, "", 12, 12, 24, 24},
                                     {ControlKind::Static, IDC_ABOUT_TEXT, "VELMServer 2.0 版", 46, 18, 110, 10},
                                     {ControlKind::DefButton, ui::IDOK, "确定", 112, 40, 50, 14},
                                 }),
            "关于 VELMServer"));
    });
}
