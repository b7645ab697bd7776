/*
 * Lays out the small windows in code, as lists of controls with id, text and rectangle, and adds
 * each list to ui::DialogTemplates under its IDD_ id. The dialog constructors call the function
 * and give the same id to their base class, so the id ties a window to its layout. Control ids
 * appear again as constants in the dialog sources, for example 1040 for the edit field of the
 * input box, and must be changed in both places.
 */
#include "app/dialogs/AppTemplates.h"

#include "app/dialogs/CSkinDialog.h"
#include "platform/ui/DialogTemplate.h"

#include <mutex>

namespace {

using ui::ControlKind;
using ui::ControlTemplate;
using ui::DialogTemplate;

} // namespace

void RegisterAppTemplates() {
    // Several dialog constructors call this. The first call does the work, and a call made
    // meanwhile on another thread waits until it is finished.
    static std::once_flag once;
    std::call_once(once, [] {
        // The wait window: borderless but for a thin line, takes no input.
        ui::DialogTemplates::Add(DialogTemplate::Make(IDD_DLG_WAIT, 186, 44,
                                                      ui::kThinBorder | ui::kCentred | ui::kDisabledDialog,
                                                      {
                                                          {ControlKind::Custom, 1048, "", 0, 0, 186, 2, ui::kNoTabStop},
                                                          {ControlKind::Static, 226, "", 21, 17, 153, 10},
                                                      }));
        ui::DialogTemplates::Add(
            DialogTemplate::Make(IDD_DLG_PROGRESS, 238, 46, ui::kCaption | ui::kCentred,
                                 {
                                     {ControlKind::Static, 1123, "正在进行处理...", 6, 10, 226, 9},
                                     {ControlKind::Progress, 1022, "", 4, 26, 203, 14},
                                     {ControlKind::Static, 1024, "100%", 215, 26, 22, 14, ui::kVCentre},
                                 }));
        ui::DialogTemplates::Add(DialogTemplate::Make(IDD_DLG_INPUTBOX, 222, 121, ui::kPopup | ui::kCentred,
                                                      {
                                                          {ControlKind::Static, 1142, "", 13, 30, 193, 8},
                                                          {ControlKind::Edit, 1040, "", 13, 45, 194, 14},
                                                          {ControlKind::Button, ui::IDOK, "确定", 117, 102, 46, 14},
                                                          {ControlKind::Button, ui::IDCANCEL, "关闭", 169, 102, 46, 14},
                                                          {ControlKind::Button, IDC_SKIN_CLOSE, "", 204, 4, 12, 12},
                                                      }));
        const std::vector<const char*> keys = {"“回车”输入焦点顺移", "“→”输入焦点右移", "“←”输入焦点左移",
                                               "“↓”输入焦点下移", "“↑”输入焦点上移"};
        // The headings 1161 and 1162 carry ids because CDlgKeyHelp subclasses them; the rows added
        // below are never looked up and share id 0.
        std::vector<ControlTemplate> help = {
            {ControlKind::Picture, 1160, "", 14, 30, 14, 15},
            {ControlKind::Static, 1163, "快捷键小提示:", 32, 34, 100, 9},
            {ControlKind::Static, 1161, "1.普通文本", 20, 52, 110, 10},
            {ControlKind::Static, 1162, "2.组合框或大文框", 146, 52, 120, 10},
        };
        for (size_t i = 0; i < keys.size(); ++i) {
            // Rows are 12 units apart: the five keys land at y = 66, 78, 90, 102 and 114, so the
            // last ends at 123, above the close button at 155.
            const int y = 66 + static_cast<int>(i) * 12;
            help.push_back({ControlKind::Static, 0, keys[i], 28, y, 112, 9});
            // The insert position counts bytes, and the opening quotation mark takes three in
            // UTF-8: “→” becomes “Shift+→”. A text that starts with another character would need
            // another offset.
            std::string shifted = keys[i];
            shifted.insert(3, "Shift+"); // after the opening quotation mark
            help.push_back({ControlKind::Static, 0, shifted, 154, y, 118, 9});
        }
        help.push_back({ControlKind::Button, ui::IDCANCEL, "关闭", 225, 155, 46, 14});
        help.push_back({ControlKind::Button, IDC_SKIN_CLOSE, "", 260, 4, 12, 12});
        ui::DialogTemplates::Add(DialogTemplate::Make(IDD_DLG_KEYHELP, 278, 174, ui::kPopup | ui::kCentred, help));
        ui::DialogTemplates::Add(DialogTemplate::Make(IDD_TREE_BAR, 134, 119, ui::kChild, {}));
        // The button's place is only a start: CFoldBar sets its width and height in pixels and
        // centres it at each sizing.
        ui::DialogTemplates::Add(DialogTemplate::Make(IDD_FOLD_BAR, 5, 239, ui::kChild,
                                                      {
                                                          {ControlKind::Button, 216, "", 0, 80, 5, 53, ui::kNoTabStop},
                                                      }));
    });
}
