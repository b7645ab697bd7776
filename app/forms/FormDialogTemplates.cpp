/*
 * Describes two dialogs of the form view, the print selection and the page margins, as tables of
 * controls and puts them into the shared template registry under their ids. Each row gives a
 * control's kind, id, text and rectangle as left, top, width and height, with an optional style at
 * the end. A dialog looked up by one of these ids needs the registration to have run before it.
 */
#include "app/forms/FormDialogTemplates.h"

#include "app/dialogs/CSkinDialog.h"
#include "platform/ui/DialogTemplate.h"

#include <mutex>

namespace {

using ui::ControlKind;
using ui::DialogTemplate;

} // namespace

// The once flag lets repeated or simultaneous calls add the templates a single time; a caller that
// arrives during the first run waits until it has finished. If the first run throws, the flag
// stays unset and the next call tries again.
void RegisterFormDialogTemplates() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The list keeps 14 units free on both sides: 14 + 248 = 262 of 276. The button row starts
        // at 238, below the list's end at 48 + 178 = 226, and its last button ends at 216 + 46 =
        // 262, flush with the list.
        ui::DialogTemplates::Add(
            DialogTemplate::Make(IDD_DLG_PRINT_SELECT, 276, 262, ui::kPopup | ui::kCentred,
                                 {
                                     {ControlKind::Radio, IDC_PRINT_ALL, "方式一：全部打印", 14, 32, 90, 10},
                                     {ControlKind::Radio, IDC_PRINT_CHOSEN, "方式二：选择打印", 112, 32, 90, 10},
                                     {ControlKind::CheckBox, IDC_PRINT_DUPLEX, "正反打印", 210, 32, 56, 10},
                                     {ControlKind::ListView, IDC_PRINT_PAGES, "", 14, 48, 248, 178, ui::kBorder},
                                     {ControlKind::Button, IDC_PRINT_CHECK_ALL, "全选/取消", 14, 238, 46, 14},
                                     {ControlKind::Button, IDC_PRINT_INVERT, "反选", 64, 238, 40, 14},
                                     {ControlKind::Button, IDC_PRINT_RANGE, "连续选中", 108, 238, 46, 14},
                                     {ControlKind::Button, IDC_PRINT, "打印", 166, 238, 46, 14},
                                     {ControlKind::Button, ui::IDCANCEL, "关闭", 216, 238, 46, 14},
                                     {ControlKind::Button, IDC_SKIN_CLOSE, "", 258, 4, 12, 12, ui::kNoTabStop},
                                 }));
        // Two columns 86 units apart and two rows 28 apart: the top edit at 40, 50 gives the right
        // edit at 126, 78. Captions, units and the group box share id 0, so code can look up only
        // the edits and the buttons by id.
        ui::DialogTemplates::Add(
            DialogTemplate::Make(IDD_DLG_PAGE_MARGIN, 210, 142, ui::kPopup | ui::kCentred,
                                 {
                                     {ControlKind::GroupBox, 0, "页边距", 12, 30, 186, 80},
                                     {ControlKind::Static, 0, "上", 26, 52, 12, 10},
                                     {ControlKind::Edit, IDC_MARGIN_TOP, "", 40, 50, 40, 13, ui::kBorder},
                                     {ControlKind::Static, 0, "毫米", 84, 52, 20, 10},
                                     {ControlKind::Static, 0, "下", 112, 52, 12, 10},
                                     {ControlKind::Edit, IDC_MARGIN_BOTTOM, "", 126, 50, 40, 13, ui::kBorder},
                                     {ControlKind::Static, 0, "毫米", 170, 52, 20, 10},
                                     {ControlKind::Static, 0, "左", 26, 80, 12, 10},
                                     {ControlKind::Edit, IDC_MARGIN_LEFT, "", 40, 78, 40, 13, ui::kBorder},
                                     {ControlKind::Static, 0, "毫米", 84, 80, 20, 10},
                                     {ControlKind::Static, 0, "右", 112, 80, 12, 10},
                                     {ControlKind::Edit, IDC_MARGIN_RIGHT, "", 126, 78, 40, 13, ui::kBorder},
                                     {ControlKind::Static, 0, "毫米", 170, 80, 20, 10},
                                     {ControlKind::Button, IDC_MARGIN_DEFAULTS, "恢复默认值", 12, 120, 56, 14},
                                     {ControlKind::Button, ui::IDOK, "确定", 102, 120, 46, 14},
                                     {ControlKind::Button, ui::IDCANCEL, "关闭", 152, 120, 46, 14},
                                     {ControlKind::Button, IDC_SKIN_CLOSE, "", 192, 4, 12, 12, ui::kNoTabStop},
                                 }));
    });
}
