/*
 * Registers the panel's dialog template, a child window with one fold button, a single time even
 * when several callers arrive together.
 */
#include "app/org/PanelTemplates.h"

#include "platform/ui/DialogTemplate.h"

#include <mutex>

void RegisterPanelTemplates() {
    static std::once_flag once;
    std::call_once(once, [] {
        ui::DialogTemplate t;
        t.id = IDD_DLG_MENU;
        t.cx = 134;
        t.cy = 300;
        t.style = ui::kChild;
        t.controls = {{ui::ControlKind::Button, IDC_FOLD_TREE, "", 128, 110, 5, 53, ui::kNoTabStop}};
        ui::DialogTemplates::Add(t);
    });
}
