/*
 * Lays out the eleven dialogs of the unit and person subsystem as flat lists of controls and hands
 * each finished template to ui::DialogTemplates under its IDD_DLG id. RegisterPersonTemplates is
 * the one way in: on its first call it runs the forms, then the list dialogs, then the tree and
 * automatic-warning dialogs. The person and unit forms come from one builder, so that their fields
 * share ids. Control ids are unique only within a dialog: 1004 is a name field on the forms and a
 * button on the batch sheet, 1063 an edit on one form and a button on the sort dialog.
 */
#include "app/org/PersonTemplates.h"

#include "app/dialogs/CSkinDialog.h"
#include "platform/ui/DialogTemplate.h"

#include <mutex>

namespace {

using ui::ControlKind;
using ui::ControlTemplate;
using ui::DialogTemplate;
using K = ControlKind;

// Not the same as ui::kPopup, in spite of the name: this one adds kCentred, and every template
// below is made with it.
constexpr unsigned kPopup = ui::kPopup | ui::kCentred;

// cx must be the width given to the template it goes into, as the place is counted back from the
// right edge: 298 puts the 12-wide button at 282 to 294, leaving 4. Whoever widens a dialog must
// change both numbers. The sort dialog places its own button instead.
ControlTemplate Close(int cx) {
    return {K::Button, IDC_SKIN_CLOSE, "", cx - 16, 4, 12, 12, ui::kNoTabStop};
}

// A label and its field on one row of the person form.
void Pair(std::vector<ControlTemplate>& c, int labelId, const char* label, ControlKind kind, int fieldId, int x, int y,
          int fieldWidth, unsigned style = 0) {
    // The label is 9 high and the field 13, so 2 down centres the one on the other. It is
    // right-aligned in 48 units and the field starts at x + 52, which leaves a gap of 4 whatever
    // the length of the text.
    c.push_back({K::Static, labelId, label, x, y + 2, 48, 9, ui::kRight});
    c.push_back({kind, fieldId, "", x + 52, y, fieldWidth, 13, style});
}

// Builds the fields only; the caller adds the buttons. Seven field ids are visible on both forms,
// and some change their meaning with the form: 1004 is the unit's or the person's name, 1005 the
// contact or the identity card, 1011 the parent unit or the person's unit. Code that reads them
// has to know which form it is on. Rows are 18 apart.
std::vector<ControlTemplate> PersonControls(bool unit) {
    std::vector<ControlTemplate> c;
    const int left = 8;
    const int right = 150;
    const int half = 88;
    const unsigned personOnly = unit ? ui::kHidden : 0u;
    if (unit) {
        Pair(c, 1059, "上级单位", K::Edit, 1011, left, 34, 80, ui::kReadOnly | ui::kDisabled);
        Pair(c, 1029, "单位 *", K::Edit, 1004, right, 34, 80);
        // Spans both columns: 222 is the 142 between left and right plus a field of 80, so it ends
        // at 282 like the fields of the right column. On the person form the address takes 142 +
        // 88 = 230 for the same reason.
        Pair(c, 1133, "联系人", K::Edit, 1005, left, 52, 222);
        Pair(c, 1134, "联系电话", K::Edit, 1064, left, 70, 80);
        Pair(c, 1135, "手机", K::Edit, 1067, right, 70, 80);
        Pair(c, 1136, "用户名", K::Edit, 1069, left, 88, 80);
        Pair(c, 1137, "密码", K::Edit, 1118, right, 88, 80, ui::kPassword);
    } else {
        Pair(c, 1059, "单位", K::Edit, 1011, left, 30, half, ui::kReadOnly | ui::kDisabled);
        Pair(c, 1029, "姓名 *", K::Edit, 1004, right, 30, half);
        Pair(c, 1133, "身份证 *", K::Edit, 1005, left, 48, half);
        Pair(c, 1016, "性别 *", K::ComboBox, 1001, right, 48, half);
        Pair(c, 1017, "状态 *", K::ComboBox, 1002, left, 66, half);
        Pair(c, 1018, "出生日期", K::Edit, 1062, right, 66, half);
        Pair(c, 1019, "学历 *", K::ComboBox, 1006, left, 84, half);
        Pair(c, 1020, "政治面貌 *", K::ComboBox, 1007, right, 84, half);
        Pair(c, 1021, "民族 *", K::ComboBox, 1008, left, 102, half);
        Pair(c, 1022, "职级 *", K::ComboBox, 1009, right, 102, half);
        Pair(c, 1023, "参加工作时间", K::Edit, 1061, left, 120, half);
        Pair(c, 1024, "单位 *", K::Edit, 1012, right, 120, half);
        Pair(c, 1025, "职务 *", K::Edit, 1013, left, 138, half);
        Pair(c, 1031, "任现职时间", K::Edit, 1063, right, 138, half);
        Pair(c, 1026, "籍贯", K::Edit, 1014, left, 156, half);
        Pair(c, 1028, "档案编号", K::Edit, 1030, right, 156, half);
        Pair(c, 1027, "住址 *", K::Edit, 1015, left, 174, 230);
        Pair(c, 1134, "联系电话", K::Edit, 1064, left, 192, half);
        Pair(c, 1135, "手机", K::Edit, 1067, right, 192, half);
        // Written out because Pair makes every field 13 high. The label and field offsets are
        // repeated by hand and must follow Pair's; the box runs from 210 to 270, and the next row
        // starts at 276.
        c.push_back({K::Static, 0, "备注", left, 212, 48, 9, ui::kRight});
        c.push_back({K::Edit, 1000, "", left + 52, 210, 230, 60, ui::kMultiLine});
        Pair(c, 1136, "用户名", K::Edit, 1069, left, 276, half);
        Pair(c, 1137, "密码", K::Edit, 1118, right, 276, half, ui::kPassword);
    }
    if (unit) {
        // The person fields exist on the unit form too, never shown.
        const std::pair<int, ControlKind> hidden[] = {
            {1001, K::ComboBox}, {1002, K::ComboBox}, {1006, K::ComboBox}, {1007, K::ComboBox}, {1008, K::ComboBox},
            {1009, K::ComboBox}, {1062, K::Edit},     {1061, K::Edit},     {1012, K::Edit},     {1013, K::Edit},
            {1063, K::Edit},     {1014, K::Edit},     {1015, K::Edit},     {1030, K::Edit},     {1000, K::Edit},
        };
        // These 15 ids and the 7 visible ones make up all the field ids of the person form, so a
        // look-up by id finds a control on either form. A field added to the person form belongs
        // in this list too. Their labels are not made here: 1016 to 1028 and 1031 exist on the
        // person form alone.
        for (const auto& [id, kind] : hidden) {
            c.push_back({kind, id, "", 0, 0, 10, 10, personOnly | ui::kNoTabStop});
        }
    }
    return c;
}

// Both forms carry the same three button ids (IDOK, 1003, IDCANCEL), so one handler can serve
// both. The buttons sit at a fixed height, not below the last row: a further row on the unit form,
// whose last field ends at 101, must fit above 125 or the buttons and the dialog's height move
// with it.
void AddPersonForms() {
    std::vector<ControlTemplate> person = PersonControls(false);
    person.push_back({K::Button, ui::IDOK, "添加", 150, 330, 44, 14});
    person.push_back({K::Button, 1003, "清空", 198, 330, 44, 14});
    person.push_back({K::Button, ui::IDCANCEL, "关闭", 246, 330, 44, 14});
    person.push_back(Close(298));
    ui::DialogTemplates::Add(DialogTemplate::Make(IDD_DLG_PERSON, 298, 351, kPopup, person));

    std::vector<ControlTemplate> unit = PersonControls(true);
    unit.push_back({K::Button, ui::IDOK, "添加", 136, 125, 44, 14});
    unit.push_back({K::Button, 1003, "清空", 184, 125, 44, 14});
    unit.push_back({K::Button, ui::IDCANCEL, "关闭", 232, 125, 44, 14});
    unit.push_back(Close(284));
    ui::DialogTemplates::Add(DialogTemplate::Make(IDD_DLG_UNIT, 284, 146, kPopup, unit));
}

void AddLists() {
    ui::DialogTemplates::Add(DialogTemplate::Make(
        IDD_DLG_BATCH_ADD, 688, 352, kPopup,
        {
            {K::Static, 0, "双击单元格输入，或粘贴从表格程序复制的行；右键可插入、删除行。", 10, 30, 400, 9},
            {K::Custom, 1135, "", 8, 42, 672, 284},
            {K::Button, 1004, "打开文件...", 8, 332, 60, 14},
            {K::Button, ui::IDOK, "添加", 582, 332, 44, 14},
            {K::Button, ui::IDCANCEL, "关闭", 632, 332, 44, 14},
            Close(688),
        }));
    // The two texts, 1142 and 1143, are empty in the template and have to be filled by the dialog.
    // There is no IDOK button here, only 1004 to save and IDCANCEL to close.
    ui::DialogTemplates::Add(DialogTemplate::Make(IDD_DLG_IMPORT_RESULT, 330, 200, kPopup,
                                                  {
                                                      {K::Static, 1142, "", 10, 26, 310, 27},
                                                      {K::ListView, IDC_LIST, "", 10, 56, 310, 84},
                                                      {K::Static, 1143, "", 10, 144, 310, 32},
                                                      {K::Button, 1004, "保存...", 226, 180, 44, 14},
                                                      {K::Button, ui::IDCANCEL, "关闭", 276, 180, 44, 14},
                                                      Close(330),
                                                  }));
    // Two lists of equal size face each other, IDC_LIST at 10 to 248 and 1068 at 284 to 522; the
    // arrow buttons 1236 and 1237 stand in the gap between them. Only the left list has the shared
    // id, so code working on the right one must ask for 1068.
    ui::DialogTemplates::Add(DialogTemplate::Make(IDD_DLG_LEAVE, 533, 345, kPopup,
                                                  {
                                                      {K::Static, 0, "在职领导列表", 10, 30, 80, 9},
                                                      {K::Static, 0, "查找", 150, 30, 20, 9},
                                                      {K::Edit, 1040, "", 172, 28, 75, 13},
                                                      {K::ListView, IDC_LIST, "", 10, 44, 238, 270},
                                                      {K::Button, 1236, ">", 254, 140, 24, 14},
                                                      {K::Button, 1237, "<", 254, 160, 24, 14},
                                                      {K::Static, 0, "办理离职退休领导列表", 284, 30, 100, 9},
                                                      {K::ListView, 1068, "", 284, 44, 238, 270},
                                                      {K::Button, ui::IDOK, "离职", 428, 324, 44, 14},
                                                      {K::Button, ui::IDCANCEL, "关闭", 478, 324, 44, 14},
                                                      Close(533),
                                                  }));
    ui::DialogTemplates::Add(DialogTemplate::Make(IDD_DLG_BATCH_DELETE, 530, 313, kPopup,
                                                  {
                                                      {K::Button, ui::IDCANCEL, "关闭", 478, 294, 44, 14},
                                                      {K::ListView, IDC_LIST, "", 10, 52, 511, 229},
                                                      {K::Button, 1034, "删除", 428, 294, 44, 14},
                                                      Close(530),
                                                      {K::Button, 1140, "全选/取消", 10, 32, 42, 14},
                                                      {K::Button, 1142, "反选", 58, 32, 42, 14},
                                                      {K::Button, 1145, "连续选中", 106, 32, 42, 14},
                                                  }));
    ui::DialogTemplates::Add(DialogTemplate::Make(IDD_DLG_RUN_WARNING, 560, 300, kPopup,
                                                  {
                                                      {K::Static, 0, "预警类别", 10, 32, 36, 9},
                                                      {K::ComboBox, 1054, "", 50, 30, 90, 13},
                                                      {K::ListView, IDC_LIST, "", 10, 48, 540, 224},
                                                      {K::Button, ui::IDOK, "查阅档案", 456, 280, 44, 14},
                                                      {K::Button, ui::IDCANCEL, "关闭", 506, 280, 44, 14},
                                                      Close(560),
                                                  }));
    ui::DialogTemplates::Add(DialogTemplate::Make(IDD_DLG_MANUAL_WARNING, 300, 200, kPopup,
                                                  {
                                                      {K::Static, 0, "输入预警原因", 10, 30, 60, 9},
                                                      {K::Edit, 1040, "", 10, 42, 280, 13},
                                                      {K::ListView, IDC_LIST, "", 10, 60, 280, 112},
                                                      {K::Button, ui::IDOK, "确定", 196, 180, 44, 14},
                                                      {K::Button, ui::IDCANCEL, "关闭", 246, 180, 44, 14},
                                                      Close(300),
                                                  }));
}

// The tree places are hidden custom controls, so the templates by themselves show no tree: the
// rectangle stays blank until other code fills it. Moving or resizing a place changes the room
// kept for the tree.
void AddTrees() {
    std::vector<ControlTemplate> sort = {
        {K::Button, ui::IDCANCEL, "关闭", 264, 291, 50, 14},
        {K::Button, IDC_SKIN_CLOSE, "", 307, 11, 12, 12},
        {K::Custom, IDC_TREE_PLACE, "", 7, 48, 287, 233, ui::kHidden},
        {K::Static, 0, "当前选中:", 10, 31, 37, 8},
        {K::Static, IDC_PATH_LABEL, "", 50, 31, 108, 8},
        {K::Static, 0, "单位/人员", 179, 31, 37, 8},
        {K::Edit, 1071, "", 221, 28, 73, 14},
        {K::Button, 1063, "", 300, 48, 16, 16, ui::kDisabled},
        {K::Button, 1130, "", 300, 66, 16, 16, ui::kDisabled},
        {K::Static, 0, "", 299, 87, 17, 1, ui::kBorder},
    };
    // Ten buttons in one column, 18 apart and 16 high: the first is at 94, the last at 94 + 18 * 9
    // = 256 and ends at 272, above the tree place's lower edge at 281. The order of the ids is the
    // order from top to bottom. The loop's bound is written out, so it must change together with
    // the array. All of them start disabled, as do the two above the line, until the dialog
    // enables them.
    const int placeIds[] = {1112, 1114, 1115, 1117, 1119, 1121, 1124, 1126, 1128, 1129};
    for (int k = 0; k < 10; ++k) {
        sort.push_back({K::Button, placeIds[k], "", 300, 94 + 18 * k, 16, 16, ui::kDisabled});
    }
    DialogTemplate t = DialogTemplate::Make(IDD_DLG_SORT, 324, 310, kPopup, sort);
    ui::DialogTemplates::Add(t);

    ui::DialogTemplates::Add(DialogTemplate::Make(IDD_DLG_SELECT_UNIT, 275, 286, kPopup,
                                                  {
                                                      {K::Static, 0, "当前选中:", 10, 31, 37, 8},
                                                      {K::Static, IDC_PATH_LABEL, "/", 50, 31, 200, 8},
                                                      {K::Custom, IDC_TREE_PLACE, "", 7, 44, 261, 216, ui::kHidden},
                                                      {K::Button, 1034, "选择", 170, 266, 44, 14},
                                                      {K::Button, ui::IDCANCEL, "关闭", 220, 266, 44, 14},
                                                      Close(275),
                                                  }));
    // The group boxes are plain siblings of the controls drawn in them, and positions count from
    // the dialog, not from the box. Moving a box therefore leaves its check boxes and edits
    // behind. The second box spans 62 to 106 to hold two rows, at 74 and 89.
    ui::DialogTemplates::Add(DialogTemplate::Make(
        IDD_DLG_AUTO_WARNING, 300, 176, kPopup,
        {
            {K::GroupBox, 0, "一级黄色预警", 8, 28, 284, 30},
            {K::CheckBox, 1147, "在同一工作岗位上满", 16, 40, 90, 10},
            {K::Edit, 1148, "", 108, 38, 30, 13},
            {K::Static, 0, "年", 142, 40, 12, 9},
            {K::GroupBox, 0, "二级橙色预警", 8, 62, 284, 44},
            {K::CheckBox, 1149, "一年内举报次数超过", 16, 74, 90, 10},
            {K::Edit, 1150, "", 108, 72, 30, 13},
            {K::Static, 0, "次", 142, 74, 12, 9},
            {K::CheckBox, 1152, "一年内受过责任追究", 16, 89, 120, 10},
            {K::GroupBox, 0, "三级红色预警", 8, 110, 284, 30},
            {K::CheckBox, 1151, "受到组织处理（警告、记过、记大过、降职、撤职、开除）", 16, 122, 260, 10},
            {K::Button, 1031, "保存", 198, 152, 44, 14},
            {K::Button, ui::IDCANCEL, "关闭", 248, 152, 44, 14},
            Close(300),
        }));
}

} // namespace

void RegisterPersonTemplates() {
    static std::once_flag once;
    // Callers arriving together wait until the first has finished, so none returns before the
    // templates are there. If a step throws, the flag stays unset and the next call runs all three
    // again from the start.
    std::call_once(once, [] {
        AddPersonForms();
        AddLists();
        AddTrees();
    });
}
