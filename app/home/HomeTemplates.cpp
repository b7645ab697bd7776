/*
 * Builds one dialog template, a child panel of 400 by 153 dialog units with its edits, texts,
 * button and areas, and adds it to the shared template store on the first call.
 */
#include "app/home/HomeTemplates.h"

#include "platform/ui/DialogTemplate.h"

#include <mutex>

void RegisterHomeTemplates() {
    // All callers share this flag: the first call registers, and a call from another thread
    // meanwhile waits until the template is there. If the registration throws, the flag stays
    // unset and the next call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        using ui::ControlKind;
        ui::DialogTemplate t;
        t.id = IDD_DLG_HOME;
        // The size has to hold the outermost controls: the red box ends at 345 + 43 = 388 across,
        // the third link area at 119 + 31 = 150 down.
        t.cx = 400;
        t.cy = 153;
        t.style = ui::kChild;
        // Places in dialog units; the panel puts its controls on the places of its artwork in pixels.
        t.controls = {
            {ControlKind::Edit, IDC_HOME_PICKER, "", 73, 7, 200, 14},
            {ControlKind::Edit, IDC_HOME_KEYWORD, "", 73, 28, 200, 14},
            {ControlKind::Button, IDC_HOME_SEARCH, "搜索", 279, 27, 43, 16, ui::kHidden},
            {ControlKind::Static, IDC_HOME_LINK1_TITLE, "数据上报", 48, 54, 100, 10},
            {ControlKind::Static, IDC_HOME_LINK1_TEXT, "将本地数据上报给上级单位", 48, 66, 150, 10},
            {ControlKind::Static, IDC_HOME_LINK2_TITLE, "数据备份", 48, 88, 100, 10},
            {ControlKind::Static, IDC_HOME_LINK2_TEXT, "对所有数据进行安全备份", 48, 100, 150, 10},
            {ControlKind::Static, IDC_HOME_LINK3_TITLE, "分类统计", 48, 121, 100, 10},
            {ControlKind::Static, IDC_HOME_LINK3_TEXT, "按职级、年龄、学历等分类统计", 48, 133, 150, 10},
            {ControlKind::GroupBox, IDC_HOME_LINK1_AREA, "", 7, 52, 213, 31, ui::kHidden},
            {ControlKind::GroupBox, IDC_HOME_LINK2_AREA, "", 7, 85, 213, 31, ui::kHidden},
            {ControlKind::GroupBox, IDC_HOME_LINK3_AREA, "", 7, 119, 213, 31, ui::kHidden},
            {ControlKind::Static, IDC_HOME_YELLOW, "黄色预警", 241, 75, 43, 43, ui::kHidden},
            {ControlKind::Static, IDC_HOME_ORANGE, "橙色预警", 293, 75, 43, 43, ui::kHidden},
            {ControlKind::Static, IDC_HOME_RED, "红色预警", 345, 75, 43, 43, ui::kHidden},
        };
        ui::DialogTemplates::Add(t);
    });
}
