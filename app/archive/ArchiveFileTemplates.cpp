/*
 * Describes the layouts of the offline archive dialog and the batch import dialog as data and adds
 * them to the shared template store under their ids. The dialog classes name the same ids when
 * they attach their controls, so an id changed or dropped here breaks the lookup there.
 */
#include "app/archive/ArchiveFileTemplates.h"

#include "app/dialogs/CSkinDialog.h"
#include "platform/ui/DialogTemplate.h"

#include <mutex>

namespace {

using ui::ControlKind;
using ui::DialogTemplate;

constexpr unsigned kSkinned = ui::kPopup | ui::kCentred;

} // namespace

void RegisterArchiveFileTemplates() {
    // The flag lives as long as the program, so a later dialog's call adds nothing twice. If the
    // lambda throws, the flag stays unset and the next call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        // The generate button starts disabled because no path is chosen yet; CDlgMakeOffline's
        // timer enables it. Captions carry id 0, as no code addresses them.
        ui::DialogTemplates::Add(
            DialogTemplate::Make(IDD_DLG_MAKE_OFFLINE, 286, 147, kSkinned,
                                 {
                                     {ControlKind::Static, 0, "生成离线档案保存路径:", 14, 34, 100, 9},
                                     {ControlKind::Edit, IDC_OFFLINE_PATH, "", 14, 46, 212, 13, ui::kReadOnly},
                                     {ControlKind::Button, IDC_OFFLINE_BROWSE, "浏览...", 230, 45, 44, 14},
                                     {ControlKind::CheckBox, IDC_NEEDS_PASSWORD, "需要密码才能打开", 14, 67, 80, 10},
                                     {ControlKind::Edit, IDC_OFFLINE_FILE_PASSWORD, "", 96, 65, 70, 13, ui::kPassword},
                                     {ControlKind::Static, 0, "( 缺省为系统登录密码 )", 170, 67, 106, 9},
                                     {ControlKind::Progress, IDC_ARCHIVE_PROGRESS, "", 14, 88, 260, 11},
                                     {ControlKind::Button, IDC_GENERATE, "生成文件", 174, 127, 50, 14, ui::kDisabled},
                                     {ControlKind::Button, ui::IDCANCEL, "关闭", 228, 127, 46, 14},
                                     {ControlKind::Button, IDC_SKIN_CLOSE, "", 268, 4, 12, 12, ui::kNoTabStop},
                                 }));
        // Each count label ends just before its unit word: the unit count starts at 90 and is 24
        // wide, so it ends at 114 and "个" follows at 116. The progress id also occurs in the
        // offline template, so ids are distinct only within one dialog.
        ui::DialogTemplates::Add(DialogTemplate::Make(
            IDD_DLG_AUTO_IMPORT, 300, 150, kSkinned,
            {
                {ControlKind::Static, 0, "当前选中:", 14, 36, 40, 9},
                {ControlKind::Static, IDC_SELECTED_PATH, "", 56, 36, 230, 9},
                {ControlKind::Static, 0, "本次导入:单位/部门", 14, 54, 76, 9},
                {ControlKind::Static, IDC_UNIT_COUNT, "", 90, 54, 24, 9},
                {ControlKind::Static, 0, "个", 116, 54, 10, 9},
                {ControlKind::Static, 0, "人员", 132, 54, 18, 9},
                {ControlKind::Static, IDC_PERSON_COUNT, "", 150, 54, 24, 9},
                {ControlKind::Static, 0, "个", 176, 54, 10, 9},
                {ControlKind::Static, 0, "档案", 192, 54, 18, 9},
                {ControlKind::Static, IDC_FILE_COUNT, "", 210, 54, 24, 9},
                {ControlKind::Static, 0, "个", 236, 54, 10, 9},
                {ControlKind::Progress, IDC_ARCHIVE_PROGRESS, "", 14, 72, 272, 11},
                {ControlKind::Static, 0, "注：支持文件夹、文件拖动，文件格式支持Word、Excel、PDF。", 14, 92, 272, 9},
                {ControlKind::Button, IDC_START_IMPORT, "开始导入", 186, 130, 50, 14},
                {ControlKind::Button, ui::IDCANCEL, "关闭", 240, 130, 46, 14},
                {ControlKind::Button, IDC_SKIN_CLOSE, "", 282, 4, 12, 12, ui::kNoTabStop},
            }));
    });
}
