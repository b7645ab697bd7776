/*
 * Describes the image windows as data and adds them to the shared template store under their
 * dialog ids. The control ids are written as numbers and must match the enums of the dialog
 * classes, which use them to find, subclass and enable controls: 234 here is IDC_ZOOM_IN, 1048 is
 * IDC_MAKE. The constructors of the preview view and the page-image dialog both call the
 * registration, so it is done before either is run.
 */
#include "app/archive/images/ImageTemplates.h"

#include "app/dialogs/CSkinDialog.h"
#include "platform/ui/DialogTemplate.h"

#include <mutex>

namespace {

using ui::ControlKind;
using ui::DialogTemplate;

} // namespace

// May be called repeatedly: the first call adds the templates, later ones return without adding
// them again. Callers on other threads wait until the first has finished.
void RegisterImageTemplates() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The full-screen frame: a close button at each top corner; the preview fills the rest.
        ui::DialogTemplates::Add(DialogTemplate::Make(IDD_DLG_IMAGE_PREVIEW, 400, 300, ui::kPopup,
                                                      {
                                                          {ControlKind::Button, IDC_SKIN_CLOSE, "关闭", 4, 5, 40, 14},
                                                          {ControlKind::Button, 1172, "", 380, 5, 12, 12},
                                                      }));
        // The toolbar of the preview: one row of buttons, a separator and the hidden zoom list.
        ui::DialogTemplates::Add(
            DialogTemplate::Make(IDD_IMAGE_PREVIEW_VIEW, 323, 19, ui::kChild,
                                 {
                                     {ControlKind::Button, 234, "", 4, 2, 18, 15},
                                     {ControlKind::Button, 237, "", 24, 2, 18, 15},
                                     {ControlKind::Button, 247, "", 44, 2, 18, 15},
                                     {ControlKind::Button, 244, "", 64, 2, 18, 15},
                                     {ControlKind::Button, 236, "", 84, 2, 18, 15},
                                     {ControlKind::Button, 240, "", 104, 2, 18, 15},
                                     {ControlKind::Picture, 1019, "", 126, 2, 2, 15},
                                     {ControlKind::Button, 239, "", 132, 2, 18, 15},
                                     {ControlKind::ComboBox, 1004, "", 160, 2, 48, 14, ui::kHidden},
                                 }));
        // Kept in a variable because the caption is set after Make and before Add. The numbers in
        // each row are x, y, width and height. The edit 1161 ends at 168 + 26 = 194 and the
        // control 1163 starts at 195, so the two read as one field; 1162 and 1165 are paired the
        // same way. The right-aligned label ends at 124 + 40 = 164, level with the end of control
        // 1002 at 14 + 150. Labels and the group box carry id 0.
        DialogTemplate jpeg =
            DialogTemplate::Make(IDD_DLG_JPEG_OPTIONS, 220, 150, ui::kCaption | ui::kCentred,
                                 {
                                     {ControlKind::GroupBox, 0, "图象质量", 7, 7, 206, 58},
                                     {ControlKind::Custom, 1002, "", 14, 20, 150, 16},
                                     {ControlKind::Edit, 1161, "", 168, 20, 26, 13},
                                     {ControlKind::Custom, 1163, "", 195, 20, 10, 13},
                                     {ControlKind::Static, 0, "最高压缩率", 14, 40, 60, 9},
                                     {ControlKind::Static, 0, "最高质量", 124, 40, 40, 9, ui::kRight},
                                     {ControlKind::Static, 0, "取样样本", 10, 76, 40, 9},
                                     {ControlKind::ComboBox, 1008, "", 54, 74, 60, 14},
                                     {ControlKind::Static, 0, "平滑系数", 124, 76, 40, 9},
                                     {ControlKind::Edit, 1162, "", 168, 74, 26, 13},
                                     {ControlKind::Custom, 1165, "", 195, 74, 10, 13},
                                     {ControlKind::CheckBox, 1164, "渐进式", 10, 96, 60, 10},
                                     {ControlKind::Button, 1166, "重设压缩参数", 124, 94, 88, 14},
                                     {ControlKind::CheckBox, 1175, "不再显示此对话框", 10, 130, 100, 10},
                                     {ControlKind::DefButton, ui::IDOK, "确定", 120, 128, 44, 14},
                                     {ControlKind::Button, ui::IDCANCEL, "取消", 168, 128, 44, 14},
                                 });
        jpeg.caption = "JPEG 压缩选项";
        ui::DialogTemplates::Add(jpeg);
        // The margins are 8 on both sides of the width of 285: the list and the progress bar end
        // at 8 + 269 = 277, as do the browse button at 236 + 41 and the close button at 232 + 45.
        // The path field is read-only, so the path comes from the browse button, which also sets
        // the format. Button 1048 starts disabled and is enabled by the dialog's timer once a path
        // is set.
        ui::DialogTemplates::Add(
            DialogTemplate::Make(IDD_DLG_MAKE_IMAGES, 285, 258, ui::kPopup | ui::kCentred,
                                 {
                                     {ControlKind::Button, IDC_SKIN_CLOSE, "", 267, 4, 12, 12},
                                     {ControlKind::Button, 1140, "全选/取消", 8, 30, 50, 14},
                                     {ControlKind::Button, 1142, "反选", 62, 30, 50, 14},
                                     {ControlKind::Button, 1145, "连续选中", 116, 30, 50, 14},
                                     {ControlKind::ListView, 1035, "", 8, 48, 269, 126},
                                     {ControlKind::Static, 0, "生成图象保存路径:", 8, 182, 80, 9},
                                     {ControlKind::Edit, 1036, "", 8, 194, 224, 13, ui::kReadOnly},
                                     {ControlKind::Button, 1033, "浏览...", 236, 193, 41, 14},
                                     {ControlKind::Progress, 1099, "", 8, 214, 269, 8},
                                     {ControlKind::Button, 1048, "生成图象", 178, 236, 50, 14, ui::kDisabled},
                                     {ControlKind::Button, ui::IDCANCEL, "关闭", 232, 236, 45, 14},
                                 }));
    });
}
