/*
 * Builds the layouts of the statistics dialogs and of the person search in code and hands them to
 * ui::DialogTemplates under the ids of the header. RegisterStatisticsTemplates is the way in: it
 * runs the four Add functions once, and they describe each dialog as rows of kind, id, text, left,
 * top, width, height and an optional style. Close and Page keep the repeated parts alike, and the
 * shared IDC_STAT ids let pages of different layout be handled by the same control ids. Nothing
 * here fills a list or answers a button.
 */
#include "app/org/statistics/StatisticsTemplates.h"

#include "app/dialogs/CSkinDialog.h"
#include "platform/ui/DialogTemplate.h"

#include <mutex>
#include <string>

namespace {

using ui::ControlTemplate;
using ui::DialogTemplate;
using K = ui::ControlKind;

// For the dialogs that open as windows of their own; the statistics pages take ui::kChild instead,
// since they sit inside the host.
constexpr unsigned kPopup = ui::kPopup | ui::kCentred;

// The corner button hangs on the dialog's width, so cx must be the width given to Make: for 632 it
// starts at 616 and ends at 628, four units short of the edge. The keyboard skips it.
ControlTemplate Close(int cx) {
    return {K::Button, IDC_SKIN_CLOSE, "", cx - 16, 4, 12, 12, ui::kNoTabStop};
}

// The hidden static 1135 is the page area. Its 499 by 273 is also the size Page gives its
// templates, so the two change together.
void AddHost() {
    ui::DialogTemplates::Add(DialogTemplate::Make(IDD_DLG_STATISTICS, 632, 332, kPopup,
                                                  {
                                                      {K::Static, 0, "选择单位", 11, 32, 40, 8},
                                                      {K::Edit, 1071, "", 11, 44, 86, 13},
                                                      {K::Button, 1033, "...", 99, 44, 16, 13},
                                                      {K::Static, 1134, "", 11, 68, 104, 205, ui::kHidden},
                                                      {K::Static, 1135, "", 124, 32, 499, 273, ui::kHidden},
                                                      {K::Button, ui::IDCANCEL, "关闭", 573, 312, 50, 14},
                                                      Close(632),
                                                  }));
}

// A page: two titled lists side by side, the summary of the given width on the left.
DialogTemplate Page(int id, int summaryWidth, int top, std::vector<ControlTemplate> extra) {
    // Both widths come from one number so that the right edge stays put: a summary of 158 ends at
    // 159, the detail list starts at 167 after a gap of 8, is 331 wide and ends at 498, one unit
    // inside the page. Both lists end at 256 whatever top is.
    std::vector<ControlTemplate> c{
        {K::ListView, IDC_STAT_SUMMARY, "", 1, top, summaryWidth, 256 - top},
        {K::ListView, IDC_STAT_DETAIL, "", summaryWidth + 9, top, 489 - summaryWidth, 256 - top},
    };
    c.insert(c.end(), extra.begin(), extra.end());
    return DialogTemplate::Make(id, 499, 273, ui::kChild, c);
}

// Page moves the detail list with the summary width, but the titles come in with fixed positions.
// Whoever changes a width must move the second title too: at 158 the list starts at 167 and its
// title stands at 170.
void AddPages() {
    ui::DialogTemplates::Add(
        Page(IDD_STAT_CATEGORY, 158, 16,
             {{K::Static, 0, "统计汇总表", 3, 4, 60, 8}, {K::Static, 0, "统计明细表", 170, 4, 60, 8}}));
    ui::DialogTemplates::Add(
        Page(IDD_STAT_AGE, 150, 16,
             {{K::Static, 0, "统计汇总表", 3, 4, 60, 8}, {K::Static, 0, "统计明细表", 160, 4, 60, 8}}));
    ui::DialogTemplates::Add(
        Page(IDD_STAT_PENALTY, 66, 16,
             {{K::Static, 0, "统计汇总表", 3, 4, 60, 8}, {K::Static, 0, "统计明细表", 71, 4, 60, 8}}));
    // The two archive pages are laid out larger than the page area; the host moves them into it and the
    // lists stretch to its edges, keeping their left and top.
    ui::DialogTemplates::Add(DialogTemplate::Make(IDD_STAT_SUBMISSION, 561, 335, ui::kChild,
                                                  {
                                                      {K::Static, 0, "年份", 8, 11, 17, 8},
                                                      {K::ComboBox, IDC_STAT_YEAR, "", 30, 9, 73, 13},
                                                      {K::ListView, IDC_STAT_SUMMARY, "", 4, 31, 287, 210},
                                                      {K::ListView, IDC_STAT_DETAIL, "", 297, 31, 253, 296},
                                                      {K::Static, 0, "状态", 297, 11, 17, 8},
                                                      {K::ComboBox, IDC_STAT_STATE, "", 319, 9, 73, 13},
                                                  }));
    // Unlike the submission page this one has no IDC_STAT_STATE, so code serving both must not
    // count on finding that box.
    ui::DialogTemplates::Add(DialogTemplate::Make(IDD_STAT_ARCHIVE_KIND, 561, 313, ui::kChild,
                                                  {
                                                      {K::ListView, IDC_STAT_SUMMARY, "", 4, 27, 279, 282},
                                                      {K::ListView, IDC_STAT_DETAIL, "", 290, 27, 261, 282},
                                                      {K::Static, 0, "年份", 8, 11, 17, 8},
                                                      {K::ComboBox, IDC_STAT_YEAR, "", 30, 9, 73, 13},
                                                  }));
}

// Each check box stands over one list: 1176 at 9 above the summary, which starts at 8, and 1177 at
// 342 above the detail list, which starts at 341. Moving a list means moving its box.
void AddRecordsAndRefresh() {
    ui::DialogTemplates::Add(
        DialogTemplate::Make(IDD_DLG_STAT_RECORDS, 701, 363, kPopup,
                             {
                                 {K::CheckBox, 1176, "只统计有表彰、信访、处分记录的单位", 9, 35, 148, 13},
                                 {K::CheckBox, 1177, "只统计有表彰、信访、处分记录的人员", 342, 35, 148, 13},
                                 {K::ListView, IDC_STAT_SUMMARY, "", 8, 54, 325, 274},
                                 {K::ListView, IDC_STAT_DETAIL, "", 341, 54, 351, 274},
                                 {K::Button, ui::IDCANCEL, "关闭", 644, 344, 50, 14},
                                 Close(701),
                             }));
    // Control ids count only within their own template: 1175 is the start button here and an edit
    // field in the person search.
    ui::DialogTemplates::Add(DialogTemplate::Make(IDD_DLG_BATCH_UPDATE_STAT, 293, 140, kPopup,
                                                  {
                                                      {K::Static, 0, "更新进度:", 12, 34, 37, 8},
                                                      {K::Custom, 1099, "", 9, 51, 273, 15},
                                                      {K::Button, 1175, "批量更新", 175, 121, 50, 14},
                                                      {K::Button, ui::IDCANCEL, "关闭", 232, 121, 50, 14},
                                                      Close(293),
                                                  }));
}

void AddSearch() {
    std::vector<ControlTemplate> c;
    // Adds a field and its label together. The position given is the field's; the label is placed
    // leftwards from it, ending two units before the field and sitting two units lower.
    auto pair = [&c](const char* label, int labelId, int x, int y, int id, int width, K kind = K::Edit) {
        // The size is in bytes, and a Chinese character takes three in UTF-8: two characters make
        // 6 and get 24 units, four make 12 and get 40. A three-character label would also get 40.
        const int labelWidth = std::string(label).size() > 6 ? 40 : 24; // four characters or two
        c.push_back({K::Static, labelId, label, x - labelWidth - 2, y + 2, labelWidth, 9, ui::kRight});
        c.push_back({kind, id, "", x, y, width, 13});
    };
    pair("单位", 0, 35, 32, 1012, 80);
    pair("职级", 0, 167, 32, 1013, 80);
    pair("职务", 0, 296, 32, 1014, 80);
    pair("在职状态", 0, 414, 32, 1020, 70);
    pair("年龄", 0, 35, 52, 1174, 32);
    pair("至", 0, 83, 52, 1175, 32);
    pair("学历", 0, 167, 52, 1015, 80);
    pair("政治面貌", 0, 296, 52, 1016, 80);
    // This label and that of 1182 carry ids of their own, so they can be addressed; the other
    // labels share 0.
    pair("三卡预警", 1181, 414, 52, 1180, 70, K::ComboBox);
    pair("籍贯", 0, 35, 72, 1018, 80);
    pair("住址", 0, 167, 72, 1017, 80);
    pair("联系电话", 0, 296, 72, 1064, 80);
    pair("受到处理", 1183, 414, 72, 1182, 70, K::ComboBox);
    c.push_back({K::Button, 1049, "清空", 495, 50, 50, 16});
    c.push_back({K::Button, 1048, "查询", 495, 70, 50, 16});
    // A bordered static one unit high serves as the dividing line between the search fields and
    // the result list.
    c.push_back({K::Static, 0, "", 7, 93, 539, 1, ui::kBorder});
    c.push_back({K::ListView, 1035, "", 7, 99, 539, 204});
    c.push_back({K::Button, ui::IDCANCEL, "关闭", 495, 312, 50, 14});
    c.push_back(Close(553));
    ui::DialogTemplates::Add(DialogTemplate::Make(IDD_DLG_MORE_SEARCH, 553, 332, kPopup, c));
}

} // namespace

void RegisterStatisticsTemplates() {
    static std::once_flag once;
    // Callers on other threads wait here until the first has finished, so none returns with half
    // the templates added. If a step throws, the flag stays unset and the next call starts again
    // from AddHost.
    std::call_once(once, [] {
        AddHost();
        AddPages();
        AddRecordsAndRefresh();
        AddSearch();
    });
}
