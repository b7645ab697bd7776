/*
 * Lays out the ten data and administration dialogs as tables of controls and hands them to
 * ui::DialogTemplates, each under its own IDD number. Two small builders supply what repeats:
 * Close makes the corner button that each table ends with, and DataFileDialog makes the layout
 * that backup and restore share. RegisterDataDialogTemplates is the one entry point and has to run
 * before a dialog is built from one of these ids. The tables fix position, text and starting
 * state; controls that start disabled or hidden stay so until a dialog's own code changes them.
 */
#include "app/admin/DataDialogTemplates.h"

#include "app/dialogs/CSkinDialog.h"
#include "platform/ui/DialogTemplate.h"

#include <mutex>

namespace {

using ui::ControlKind;
using ui::ControlTemplate;
using ui::DialogTemplate;

// The style given to all the templates here, so a flag added to it changes all ten dialogs at
// once.
constexpr unsigned kSkinned = ui::kPopup | ui::kCentred;

// Takes the dialog's width because the button is placed from the right edge: x is cx - 18 and the
// button is 12 wide, which leaves a margin of 6. For a width of 286 it covers 268 to 280. The
// argument must be the same width that is passed to Make, or the button drifts from the corner.
ControlTemplate Close(int cx) {
    return {ControlKind::Button, IDC_SKIN_CLOSE, "", cx - 18, 4, 12, 12, ui::kNoTabStop};
}

// Backup and restore: the path, its browse button, the progress bar and the action.
DialogTemplate DataFileDialog(int id, const char* action) {
    // Only the id and the text of the action button differ between the two dialogs, so a change of
    // layout here reaches both. The path is read-only and is meant to be filled through the browse
    // button, and the action starts disabled, so the dialog has to enable it once there is
    // something to run. The path row, the progress bar and the button row end at the same x: 230 +
    // 44, 14 + 260 and 228 + 46 all give 274.
    return DialogTemplate::Make(id, 286, 112, kSkinned,
                                {
                                    {ControlKind::Static, 0, "备份文件保存路径:", 14, 34, 120, 9},
                                    {ControlKind::Edit, IDC_FILE_PATH, "", 14, 46, 212, 13, ui::kReadOnly},
                                    {ControlKind::Button, IDC_BROWSE, "浏览...", 230, 45, 44, 14},
                                    {ControlKind::Progress, IDC_PROGRESS, "", 14, 66, 260, 11},
                                    {ControlKind::Button, IDC_RUN, action, 174, 92, 50, 14, ui::kDisabled},
                                    {ControlKind::Button, ui::IDCANCEL, "关闭", 228, 92, 46, 14},
                                    Close(286),
                                });
}

} // namespace

// A new dialog needs its IDD constant in the header and an Add call inside the lambda; an Add
// placed after call_once would run again at each call.
void RegisterDataDialogTemplates() {
    static std::once_flag once;
    // Callers on other threads wait here until the first one has finished, so no caller returns
    // with only some of the templates added. If an Add throws, the flag stays unset and the next
    // call starts again from the first template.
    std::call_once(once, [] {
        ui::DialogTemplates::Add(DataFileDialog(IDD_DLG_BACKUP, "数据备份"));
        ui::DialogTemplates::Add(DataFileDialog(IDD_DLG_RESTORE, "数据还原"));

        // The row under the two modes narrows the choice of units and persons. Its search field
        // starts disabled while its three buttons do not, so the dialog has to set their state to
        // match the mode. Neither mode is selected by the template. The hidden static
        // IDC_TREE_PLACE shows nothing itself and marks the rectangle for the tree, 272 by 146
        // from y 68 to 214, just above the path label at 222. Moving the rows around it means
        // changing this rectangle too.
        ui::DialogTemplates::Add(
            DialogTemplate::Make(IDD_DLG_REPORT_EXPORT, 300, 300, kSkinned,
                                 {
                                     {ControlKind::Static, 0, "选择方式:", 14, 34, 40, 9},
                                     {ControlKind::Radio, IDC_MODE_ALL, "方式一：全部上报", 56, 33, 82, 10},
                                     {ControlKind::Radio, IDC_MODE_CHOSEN, "方式二：选择上报", 142, 33, 82, 10},
                                     {ControlKind::Static, 0, "单位/人员", 14, 51, 40, 9},
                                     {ControlKind::Edit, IDC_SEARCH, "", 56, 49, 104, 13, ui::kDisabled},
                                     {ControlKind::Button, IDC_SELECT_ABOVE_DEPUTY, "选中副科以上", 164, 48, 56, 14},
                                     {ControlKind::Button, IDC_CHECK_ALL, "全选", 224, 48, 28, 14},
                                     {ControlKind::Button, IDC_CLEAR_ALL, "全不选", 256, 48, 30, 14},
                                     {ControlKind::Static, IDC_TREE_PLACE, "", 14, 68, 272, 146, ui::kHidden},
                                     {ControlKind::Static, 0, "选择上报文件保存路径:", 14, 222, 100, 9},
                                     {ControlKind::Edit, IDC_FILE_PATH, "", 14, 234, 224, 13, ui::kReadOnly},
                                     {ControlKind::Button, IDC_BROWSE, "浏览...", 242, 233, 44, 14},
                                     {ControlKind::Progress, IDC_PROGRESS, "", 14, 253, 272, 11},
                                     {ControlKind::Button, IDC_RUN, "上报数据", 186, 280, 50, 14, ui::kDisabled},
                                     {ControlKind::Button, ui::IDCANCEL, "关闭", 240, 280, 46, 14},
                                     Close(300),
                                 }));

        // Two columns side by side: the file and its tree from x 14 to 208, the receiving unit and
        // its tree from 216 to 406, with the one unit wide divider place at 211 between them. Both
        // tree places start at y 80 and are 172 high, so they end at 252, as does the divider (34
        // + 218). The headings have ids of their own, unlike the plain labels with id 0, so the
        // dialog can reach them. IDC_HINT and IDC_RECEIVING_PATH start empty and are filled at run
        // time.
        ui::DialogTemplates::Add(
            DialogTemplate::Make(IDD_DLG_IMPORT_REPORT, 420, 300, kSkinned,
                                 {
                                     {ControlKind::Static, IDC_FILE_HEADING, "1.选择上报文件:", 14, 34, 90, 10},
                                     {ControlKind::Edit, IDC_FILE_PATH, "", 14, 47, 150, 13, ui::kReadOnly},
                                     {ControlKind::Button, IDC_BROWSE, "浏览...", 168, 46, 40, 14},
                                     {ControlKind::Static, IDC_HINT, "", 14, 64, 194, 10},
                                     {ControlKind::Static, IDC_FILE_TREE_PLACE, "", 14, 80, 194, 172, ui::kHidden},
                                     {ControlKind::Static, IDC_UNIT_HEADING, "2.选择目标接收单位:", 216, 34, 100, 10},
                                     {ControlKind::Button, IDC_SELECT_ROOT, "选根目录", 360, 31, 46, 14},
                                     {ControlKind::Static, 0, "当前选中:", 216, 50, 38, 9},
                                     {ControlKind::Static, IDC_RECEIVING_PATH, "", 254, 50, 152, 9},
                                     {ControlKind::Static, 0, "单位", 216, 66, 20, 9},
                                     {ControlKind::Edit, IDC_SEARCH, "", 238, 64, 168, 13},
                                     {ControlKind::Static, IDC_TREE_PLACE, "", 216, 80, 190, 172, ui::kHidden},
                                     {ControlKind::Static, IDC_DIVIDER, "", 211, 34, 1, 218, ui::kHidden},
                                     {ControlKind::Progress, IDC_PROGRESS, "", 14, 259, 392, 11},
                                     {ControlKind::Button, IDC_RUN, "导入数据", 306, 280, 50, 14, ui::kDisabled},
                                     {ControlKind::Button, ui::IDCANCEL, "关闭", 360, 280, 46, 14},
                                     Close(420),
                                 }));

        // Has no OK button: the dialog is left through ui::IDCANCEL or the corner button, and the
        // three actions in the row work while it stays open. The row steps by 44, a 40 wide button
        // and a gap of 4, so a further button on the left would start at 72.
        ui::DialogTemplates::Add(
            DialogTemplate::Make(IDD_DLG_USER_MANAGE, 300, 200, kSkinned,
                                 {
                                     {ControlKind::ListView, IDC_USER_LIST, "", 14, 34, 272, 128},
                                     {ControlKind::Button, IDC_USER_NEW, "新建", 116, 180, 40, 14},
                                     {ControlKind::Button, IDC_USER_MODIFY, "修改", 160, 180, 40, 14},
                                     {ControlKind::Button, IDC_USER_DELETE, "删除", 204, 180, 40, 14},
                                     {ControlKind::Button, ui::IDCANCEL, "关闭", 248, 180, 40, 14},
                                     Close(300),
                                 }));

        // One layout with empty fields, so the texts of an existing user have to be put in by the
        // dialog. The list ends at y 230 (84 + 146), 12 above the buttons at 242.
        ui::DialogTemplates::Add(
            DialogTemplate::Make(IDD_DLG_USER_EDIT, 300, 262, kSkinned,
                                 {
                                     {ControlKind::Static, 0, "用户名:", 14, 36, 42, 9},
                                     {ControlKind::Edit, IDC_USER_NAME, "", 58, 34, 90, 13},
                                     {ControlKind::Static, 0, "登录密码:", 156, 36, 42, 9},
                                     {ControlKind::Edit, IDC_USER_PASSWORD, "", 198, 34, 88, 13, ui::kPassword},
                                     {ControlKind::Static, 0, "用户全名:", 14, 54, 42, 9},
                                     {ControlKind::Edit, IDC_USER_FULL_NAME, "", 58, 52, 90, 13},
                                     {ControlKind::Static, 0, "权限:", 156, 54, 42, 9},
                                     {ControlKind::CheckBox, IDC_EDIT_ARCHIVES, "修改档案", 198, 53, 80, 10},
                                     {ControlKind::Static, 0, "能修改的档案列表", 14, 72, 100, 9},
                                     {ControlKind::ListView, IDC_TEMPLATE_LIST, "", 14, 84, 272, 146},
                                     {ControlKind::Button, ui::IDOK, "确定", 194, 242, 46, 14},
                                     {ControlKind::Button, ui::IDCANCEL, "关闭", 244, 242, 46, 14},
                                     Close(300),
                                 }));

        // The user name is disabled because it only shows whose password is changed. The three
        // password fields mask their input, and the new one is entered twice so that the dialog
        // can compare both entries; the template itself checks nothing.
        ui::DialogTemplates::Add(
            DialogTemplate::Make(IDD_DLG_CHANGE_PASSWORD, 220, 150, kSkinned,
                                 {
                                     {ControlKind::Static, 0, "用户名:", 20, 38, 50, 9},
                                     {ControlKind::Edit, IDC_USER_NAME, "", 74, 36, 120, 13, ui::kDisabled},
                                     {ControlKind::Static, 0, "旧密码:", 20, 56, 50, 9},
                                     {ControlKind::Edit, IDC_OLD_PASSWORD, "", 74, 54, 120, 13, ui::kPassword},
                                     {ControlKind::Static, 0, "新密码:", 20, 74, 50, 9},
                                     {ControlKind::Edit, IDC_NEW_PASSWORD, "", 74, 72, 120, 13, ui::kPassword},
                                     {ControlKind::Static, 0, "确认新密码:", 20, 92, 50, 9},
                                     {ControlKind::Edit, IDC_CONFIRM_PASSWORD, "", 74, 90, 120, 13, ui::kPassword},
                                     {ControlKind::Button, ui::IDOK, "确定", 118, 130, 46, 14},
                                     {ControlKind::Button, ui::IDCANCEL, "关闭", 168, 130, 46, 14},
                                     Close(220),
                                 }));

        // The boxes carry no starting state here, so the dialog has to set them from the stored
        // settings before they are shown and read them back on OK.
        ui::DialogTemplates::Add(
            DialogTemplate::Make(IDD_DLG_SYSTEM_SETTINGS, 200, 130, kSkinned,
                                 {
                                     {ControlKind::Static, 0, "档案列表显示", 16, 34, 100, 9},
                                     {ControlKind::CheckBox, IDC_SHOW_BASIC, "1.基本情况", 28, 48, 120, 10},
                                     {ControlKind::CheckBox, IDC_SHOW_ARCHIVES, "2.廉政电子档案", 28, 62, 120, 10},
                                     {ControlKind::CheckBox, IDC_SHOW_PENALTIES, "3.受处分情况", 28, 76, 120, 10},
                                     {ControlKind::Button, ui::IDOK, "确定", 98, 110, 46, 14},
                                     {ControlKind::Button, ui::IDCANCEL, "关闭", 148, 110, 46, 14},
                                     Close(200),
                                 }));

        // Saving has the id IDC_SAVE_REMARK instead of ui::IDOK, so the dialog must handle that id
        // itself, and a handler for OK alone would not see the button.
        ui::DialogTemplates::Add(
            DialogTemplate::Make(IDD_DLG_ARCHIVE_REMARK, 240, 150, kSkinned,
                                 {
                                     {ControlKind::Static, 0, "输入档案备注信息", 14, 34, 120, 9},
                                     {ControlKind::Edit, IDC_REMARK, "", 14, 46, 212, 70, ui::kMultiLine | ui::kBorder},
                                     {ControlKind::Button, IDC_SAVE_REMARK, "保存", 134, 130, 46, 14},
                                     {ControlKind::Button, ui::IDCANCEL, "关闭", 184, 130, 46, 14},
                                     Close(240),
                                 }));

        // Reuses IDC_TEMPLATE_LIST and the button positions of the user dialog; with no fields
        // above it, the list starts at 46 and still ends at 230. It is the one template here whose
        // OK is a DefButton.
        ui::DialogTemplates::Add(
            DialogTemplate::Make(IDD_DLG_REPORT_RIGHT, 300, 262, kSkinned,
                                 {
                                     {ControlKind::Static, 0, "上报客户端能录入的档案列表", 14, 34, 150, 9},
                                     {ControlKind::ListView, IDC_TEMPLATE_LIST, "", 14, 46, 272, 184},
                                     {ControlKind::DefButton, ui::IDOK, "确定", 194, 242, 46, 14},
                                     {ControlKind::Button, ui::IDCANCEL, "关闭", 244, 242, 46, 14},
                                     Close(300),
                                 }));
    });
}
