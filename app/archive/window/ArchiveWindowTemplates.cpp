/*
 * Describes the archive window's toolbar as a dialog template: the warning mark, the pan, zoom and
 * scroll controls, the command buttons and the separators between them. The constructor of
 * CDlgArchive registers it, and the window later enlarges itself to the screen, swaps skinned
 * buttons in for the plain controls and rearranges them for view mode. The list, the form view and
 * the splitter are not in it, as the window creates those itself.
 */
#include "app/archive/window/ArchiveWindowTemplates.h"

#include "platform/ui/DialogTemplate.h"

#include <mutex>

void RegisterArchiveWindowTemplate() {
    static std::once_flag once;
    // The window's constructor calls this for every window opened; the flag lets the template be
    // added once.
    std::call_once(once, [] {
        using ui::ControlKind;
        // Two groups do not stay where they are placed here: the icon buttons are put at the right
        // edge by OnSize, and the hidden "关于..." button takes the place of "生成离线档案" when an
        // offline archive is shown. A button moved or added in the row may also need an entry in
        // the view-mode lists of CDlgArchive.cpp.
        ui::DialogTemplates::Add(
            ui::DialogTemplate::Make(IDD_DLG_ARCHIVE, 720, 400, ui::kPopup,
                                     {
                                         {ControlKind::Static, 0, "人工预警:", 8, 6, 37, 8},
                                         {ControlKind::Picture, IDC_WARNING_MARK, "", 50, 4, 16, 13, ui::kHidden},
                                         {ControlKind::Picture, IDC_SEPARATOR_MARK, "", 76, 3, 1, 15, ui::kBorder},
                                         {ControlKind::CheckBox, IDC_PAN, "", 83, 2, 16, 16},
                                         {ControlKind::ComboBox, IDC_ZOOM, "", 106, 3, 59, 152, ui::kEditable},
                                         {ControlKind::CheckBox, IDC_AUTO_SCROLL, "", 172, 2, 16, 16},
                                         {ControlKind::Picture, IDC_SEPARATOR_ZOOM, "", 195, 3, 1, 15, ui::kBorder},
                                         {ControlKind::Button, IDC_ARCHIVE_MENU, "档案操作", 205, 3, 51, 14},
                                         {ControlKind::Button, IDC_TABLE_MENU, "表格操作", 264, 3, 51, 14},
                                         {ControlKind::Picture, IDC_SEPARATOR_SAVE, "", 322, 3, 1, 15, ui::kBorder},
                                         {ControlKind::Button, IDC_ARCHIVE_SAVE, "保存", 329, 3, 51, 14},
                                         {ControlKind::Picture, IDC_SEPARATOR_CLOSE, "", 387, 3, 1, 15, ui::kBorder},
                                         {ControlKind::Button, IDC_ARCHIVE_PRINT, "打印", 394, 3, 51, 14},
                                         {ControlKind::Button, IDC_PRINT_SETUP, "打印设置...", 451, 3, 51, 14},
                                         {ControlKind::Button, IDC_MAKE_IMAGES, "生成图象", 509, 3, 51, 14},
                                         {ControlKind::Button, IDC_MAKE_OFFLINE, "生成离线档案", 568, 3, 55, 14},
                                         {ControlKind::Picture, IDC_SEPARATOR_END, "", 630, 3, 1, 15, ui::kBorder},
                                         {ControlKind::Button, IDC_ARCHIVE_CLOSE, "关闭", 639, 3, 51, 14},
                                         {ControlKind::Button, IDC_ABOUT, "关于...", 445, 47, 55, 14, ui::kHidden},
                                         {ControlKind::Button, IDC_ICON_CLOSE, "", 700, 3, 10, 10, ui::kNoTabStop},
                                         {ControlKind::Button, IDC_KEY_HELP, "", 685, 3, 10, 10, ui::kNoTabStop},
                                     }));
    });
}
