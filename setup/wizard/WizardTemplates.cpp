/*
 * Describes the layout of the wizard, its three pages and the About box, and adds them to the
 * shared store of dialog templates under the ids the dialog classes use. Hidden pictures serve as
 * placeholders: the dialogs read their rectangles to place pages or to paint. A control's id must
 * match the one its dialog looks up, while controls that no code addresses carry 0.
 */
#include "setup/wizard/WizardTemplates.h"

#include "forms/schema/EmptyDatabase.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/core/MessageBox.h"

#include <mutex>

namespace {

using ui::ControlKind;
using ui::DialogTemplate;

// Takes the account name and password from the schema constants, so the text shown after the
// installation follows them when they change.
std::string FinishText() {
    return std::string("首次登录请使用用户名“") + schema::kAdminUser + "”，初始密码“" + schema::kAdminInitialPassword +
           "”。\n登录后请立即修改密码。\n\n从桌面或应用程序菜单中的“VELM”启动本系统。\n\n需要卸载时，运行安装文件夹中的"
           " "
           "Uninstall；数据文件夹 data 将保留。";
}

} // namespace

void RegisterSetupTemplates() {
    // Several dialog constructors call this, so whichever comes first registers everything and
    // later calls do nothing. call_once also makes a second thread wait until the first has
    // finished.
    static std::once_flag once;
    std::call_once(once, [] {
        // The page area runs from y 40 to 200, the line lies at 204 and the buttons begin at 212.
        // The strip is painted just above the line, so the gap between 200 and 204 has to stay.
        // Back starts hidden because the wizard opens on page 1.
        DialogTemplate wizard =
            DialogTemplate::Make(IDD_SETUP_DIALOG, 333, 232, ui::kPopup | ui::kCentred,
                                 {
                                     {ControlKind::Picture, IDC_PAGE_AREA, "", 0, 40, 333, 160, ui::kHidden},
                                     {ControlKind::Picture, IDC_PROGRESS_LINE, "", 0, 204, 333, 1, ui::kHidden},
                                     {ControlKind::Static, 0, "制作单位：澄明信息技术有限公司", 7, 214, 130, 9},
                                     {ControlKind::Static, IDC_MAKER_LINK, "www.example.com/velm", 7, 224, 110, 8},
                                     {ControlKind::Button, IDC_BACK, "上一步", 160, 212, 52, 15, ui::kHidden},
                                     {ControlKind::DefButton, IDC_NEXT, "下一步", 216, 212, 52, 15},
                                     {ControlKind::Button, IDC_EXIT, "退出", 274, 212, 52, 15},
                                 });
        ui::DialogTemplates::Add(std::move(wizard));

        // A page is 333 by 160, the size of IDC_PAGE_AREA; the wizard fits each page to that area,
        // so a change of one size needs the other.
        ui::DialogTemplates::Add(DialogTemplate::Make(
            IDD_DLG_EDITION, 333, 160, ui::kChild,
            {
                {ControlKind::ListView, IDC_EDITION_LIST, "", 10, 6, 313, 130},
                {ControlKind::Static, 0, "请选择版本类型：正式用户选择用户所属行政区域的定制开发版", 10, 143, 313, 10},
            }));

        ui::DialogTemplates::Add(DialogTemplate::Make(
            IDD_DLG_INSTALL_PATH, 333, 160, ui::kChild,
            {
                {ControlKind::Static, IDC_PATH_TITLE, "选择安装位置", 14, 10, 200, 12},
                {ControlKind::Static, 0, "目标文件夹", 14, 32, 200, 9},
                {ControlKind::Edit, IDC_FILE_PATH, "", 14, 44, 246, 13},
                {ControlKind::Button, IDC_BROWSE, "浏览...", 266, 43, 54, 15},
                {ControlKind::CheckBox, IDC_OUTLINE_WJ, "支持打开离线廉政电子档案(.vdq)", 14, 70, 300, 11},
                {ControlKind::CheckBox, IDC_VELM_SERVER, "安装网络版服务器端软件", 14, 84, 300, 11, ui::kHidden},
                {ControlKind::Static, 0,
                 "    钩选“支持打开离线廉政电子档案”会修改注册表,修改.vdq文件关联,可能会被杀毒软件或防火墙警告,"
                 "点“允许此程序所有操作”。",
                 14, 104, 306, 30},
            }));

        // The picture control stays hidden because the page paints the bitmap itself at that spot.
        ui::DialogTemplates::Add(
            DialogTemplate::Make(IDD_DLG_SETUP_FINISH, 333, 160, ui::kChild,
                                 {
                                     {ControlKind::Picture, IDC_FINISH_PICTURE, "", 14, 10, 100, 120, ui::kHidden},
                                     {ControlKind::Static, IDC_FINISH_TITLE, "VELM 已成功安装！", 124, 14, 200, 14},
                                     {ControlKind::Static, IDC_FINISH_TEXT, FinishText(), 124, 36, 200, 100},
                                 }));

        DialogTemplate about =
            DialogTemplate::Make(IDD_SETUP_ABOUTBOX, 220, 76, ui::kCaption | ui::kCentred,
                                 {
                                     {ControlKind::Picture, 0, "", 10, 10, 22, 22},
                                     {ControlKind::Static, 0, "VELM 安装程序 版本 4.7.1.0", 44, 12, 170, 9},
                                     {ControlKind::Static, 0, "领导干部廉政档案管理系统", 44, 26, 170, 9},
                                     {ControlKind::DefButton, ui::IDOK, "确定", 160, 54, 50, 14},
                                 });
        // Make is given no caption, so it is set on the template before the template is moved into
        // the store.
        about.caption = "关于 Setup";
        ui::DialogTemplates::Add(std::move(about));
    });
}
