/*
 * Builds the dialog layouts in code and registers them under their ids. Each builder lists its
 * controls with position, size and style, and DialogTemplate::Make joins them with the dialog's id
 * and size. Close, Label and TypeBoxes supply the pieces that several layouts repeat.
 * RegisterNewArchiveTemplates is the one entry point and has to run before a dialog needs its
 * template.
 */
#include "app/archive/create/NewArchiveTemplates.h"

#include "app/dialogs/CSkinDialog.h"
#include "platform/ui/DialogTemplate.h"

#include <mutex>

namespace {

using ui::ControlTemplate;
using ui::DialogTemplate;
using K = ui::ControlKind;

// Shared by all the layouts except the two viewers, which use the popup style without centring.
constexpr unsigned kPopup = ui::kPopup | ui::kCentred;

// The button is placed from the right edge: with cx 320 it starts at 304 and ends at 316, leaving
// 4 units free. Pass the same cx that goes to Make, or the button drifts from the corner.
ControlTemplate Close(int cx) {
    return {K::Button, IDC_SKIN_CLOSE, "", cx - 16, 4, 12, 12, ui::kNoTabStop};
}

// Callers pass the y of the field beside the label. The text is set 2 units lower and is 9 high,
// so next to a field 13 high at y 184 it covers 186 to 195, with 2 units free above and below. Id
// 0 is for labels that no code has to find.
ControlTemplate Label(const char* text, int x, int y, int cx = 44, int id = 0, unsigned style = 0) {
    return {K::Static, id, text, x, y + 2, cx, 9, style};
}

// The four file-type boxes: hidden places whose rectangles the dialog paints.
void TypeBoxes(std::vector<ControlTemplate>& c, int x, int y, unsigned style = 0) {
    // Boxes are 36 wide and start 40 apart, which leaves gaps of 4: from x 56 they start at 56,
    // 96, 136 and 176. FileTypeBoxes finds them by id, so their places can change here without
    // touching the painting code.
    int left = x;
    for (int id : {IDC_TYPE_JPG, IDC_TYPE_WORD, IDC_TYPE_EXCEL, IDC_TYPE_PDF}) {
        c.push_back({K::Picture, id, "", left, y, 36, 30, ui::kHidden | style});
        left += 40;
    }
}

// The labels below the lists carry ids of their own, so that code can reach them. Such ids need to
// be unique only within one dialog: 1156 is a label here but an edit field in Penalty and
// AddAttachment.
DialogTemplate NewFormArchive() {
    const int cx = 320;
    std::vector<ControlTemplate> c{
        Label("正卷", 8, 28),
        {K::ListBox, IDC_MAIN_LIST, "", 8, 40, 304, 14},
        Label("附卷", 8, 56),
        {K::ListBox, IDC_FORM_LIST, "", 8, 68, 304, 110},
        Label("复制数据", 8, 184, 44, 1156),
        {K::ComboBox, 1169, "", 56, 184, 80, 13},
        Label("(请选择历史录入年度)", 140, 184, 120, 1171),
        Label("建档日期", 8, 202, 44, 1154),
        {K::Custom, IDC_CREATE_DATE, "", 56, 202, 80, 13},
        Label("备注", 8, 220, 44, 1155),
        {K::Edit, IDC_REMARK, "", 56, 220, 256, 13},
        {K::Button, ui::IDOK, "确定", 196, 242, 54, 14},
        {K::Button, ui::IDCANCEL, "关闭", 258, 242, 54, 14},
        Close(cx),
    };
    return DialogTemplate::Make(IDD_DLG_NEW_ARCHIVE, cx, 262, kPopup, std::move(c));
}

// The left half holds the form list, date and remark, the right half the pages and the scanner
// buttons. Saving directly has its own id, while the button marked "打开..." is the one that carries
// IDOK.
DialogTemplate NewScanArchive() {
    const int cx = 420;
    std::vector<ControlTemplate> c{
        {K::Custom, IDC_SCANNER, "", 21, 3, 17, 16, ui::kNoTabStop},
        Label("档案列表", 8, 28),
        {K::ListBox, IDC_FORM_LIST, "", 8, 40, 150, 180},
        Label("建档日期", 8, 226),
        {K::Custom, IDC_CREATE_DATE, "", 56, 226, 102, 13},
        Label("备注", 8, 244),
        {K::Edit, IDC_REMARK, "", 56, 244, 102, 13},
        Label("扫描档案成果(JPG格式)", 166, 28, 120),
        {K::Edit, IDC_FILE_PATH, "", 166, 40, 200, 13, ui::kReadOnly},
        {K::Button, IDC_BROWSE, "浏览...", 370, 40, 42, 13},
        {K::ListView, IDC_PAGE_LIST, "", 166, 58, 224, 162},
        {K::Button, IDC_MOVE_UP, "", 394, 100, 18, 18},
        {K::Button, IDC_MOVE_DOWN_SCAN, "", 394, 122, 18, 18},
        Label("扫描仪操作", 166, 226, 60),
        {K::Button, IDC_START_SCAN, "开始扫描", 166, 240, 60, 14},
        {K::Button, IDC_SELECT_SCANNER, "选择扫描仪", 230, 240, 60, 14},
        {K::Button, IDC_DIRECT_SAVE, "直接保存", 242, 280, 54, 14},
        {K::Button, ui::IDOK, "打开...", 300, 280, 54, 14},
        {K::Button, ui::IDCANCEL, "关闭", 358, 280, 54, 14},
        Close(cx),
    };
    return DialogTemplate::Make(IDD_DLG_NEW_SCAN_ARCHIVE, cx, 300, kPopup, std::move(c));
}

// The Excel, Word and PDF dialogs differ here only in id and file label. Their control ids must
// stay the same, because one base class, CDlgNewFileArchive, serves all three.
DialogTemplate NewFileArchive(int id, const char* fileLabel) {
    const int cx = 320;
    std::vector<ControlTemplate> c{
        Label("档案列表", 8, 28),
        {K::ListBox, IDC_FORM_LIST, "", 8, 40, 304, 120},
        Label(fileLabel, 8, 166, 140),
        {K::Edit, IDC_FILE_PATH, "", 8, 178, 256, 13, ui::kReadOnly},
        {K::Button, IDC_BROWSE, "浏览...", 268, 178, 44, 13},
        Label("建档日期", 8, 198),
        {K::Custom, IDC_CREATE_DATE, "", 56, 198, 80, 13},
        Label("备注", 8, 216),
        {K::Edit, IDC_REMARK, "", 56, 216, 256, 13},
        {K::Button, ui::IDOK, "确定", 196, 240, 54, 14},
        {K::Button, ui::IDCANCEL, "关闭", 258, 240, 54, 14},
        Close(cx),
    };
    return DialogTemplate::Make(id, cx, 260, kPopup, std::move(c));
}

// The hidden static keeps the area at the left, 100 wide from x 8, and the visible controls start
// to its right at x 116. Ids 1034 and 1063 also occur as IDC_SELECT_SCANNER and IDC_MOVE_UP, but
// those belong to other dialogs.
DialogTemplate ArchiveFormat() {
    const int cx = 360;
    std::vector<ControlTemplate> c{
        {K::Static, 1134, "", 8, 30, 100, 224, ui::kHidden},
        Label("档案格式列表", 116, 28, 70),
        {K::Button, 1042, "新建", 190, 28, 40, 13},
        {K::Button, 1034, "修改", 234, 28, 40, 13},
        {K::Button, 1140, "删除", 278, 28, 40, 13},
        {K::Button, 1063, "", 322, 28, 14, 13},
        {K::Button, 1066, "", 340, 28, 14, 13},
        {K::ListView, 1035, "", 116, 46, 238, 208},
        {K::Button, ui::IDCANCEL, "关闭", 300, 262, 54, 14},
        Close(cx),
    };
    // Make takes no caption, so the title is set on the finished template.
    DialogTemplate t = DialogTemplate::Make(IDD_DLG_ARCHIVE_FORMAT, cx, 282, kPopup, std::move(c));
    t.caption = "表格名称管理(其它格式)...";
    return t;
}

// One builder gives both forms of the dialog. Editing hides the file and scanner controls instead
// of leaving them out, so they still exist under their ids in both forms.
DialogTemplate Penalty(bool edit) {
    const int cx = 400;
    // Combined with each file control's own style: 0 leaves that style as it is, kHidden takes the
    // control out of sight.
    const unsigned file = edit ? ui::kHidden : 0u;
    std::vector<ControlTemplate> c{
        {K::Custom, IDC_SCANNER, "", 21, 3, 17, 16, ui::kNoTabStop | file},
        Label("时间", 8, 30),
        {K::Custom, 1157, "", 56, 30, 100, 13},
        Label("所受处分", 8, 48),
        {K::Edit, 1150, "", 56, 48, 200, 13},
        {K::ComboBox, 1176, "", 260, 48, 132, 13},
        Label("所受处原因", 8, 66),
        {K::Edit, 1152, "", 56, 66, 336, 13},
        Label("处分机关", 8, 84),
        {K::Edit, 1154, "", 56, 84, 336, 13},
        Label("文号", 8, 102),
        {K::Edit, 1156, "", 56, 102, 336, 13},
        Label("文件类型", 8, 130, 44, 0, file),
        {K::Edit, IDC_FILE_PATH, "", 56, 156, 290, 13, ui::kReadOnly | file},
        {K::Button, IDC_BROWSE, "浏览...", 350, 156, 42, 13, file},
        {K::ListView, IDC_PAGE_LIST, "", 56, 174, 336, 80, file},
        Label("扫描仪操作", 8, 262, 44, 0, file),
        {K::Button, IDC_START_SCAN, "开始扫描", 56, 260, 60, 14, file},
        {K::Button, IDC_SELECT_SCANNER, "选择扫描仪", 120, 260, 60, 14, file},
    };
    // No extra style is passed, because the boxes are hidden controls in either form.
    TypeBoxes(c, 56, 122);
    // The last text field ends at 115, so when editing the buttons move up to 124 and the dialog
    // is 144 high. With the file controls shown they stand at 282 and the height is 302.
    const int bottom = edit ? 124 : 282;
    c.push_back({K::Button, IDC_DIRECT_SAVE, "保存", 280, bottom, 54, 14});
    c.push_back({K::Button, ui::IDCANCEL, "关闭", 338, bottom, 54, 14});
    c.push_back(Close(cx));
    return DialogTemplate::Make(edit ? IDD_DLG_PENALTY_EDIT : IDD_DLG_PENALTY_NEW, cx, bottom + 20, kPopup,
                                std::move(c));
}

// The type boxes cover y 30 to 60, which is why their label sits at 38 and the file row starts
// only at 68.
DialogTemplate UploadAttachment() {
    const int cx = 300;
    std::vector<ControlTemplate> c{
        Label("文件类型", 8, 38),
        Label("选择文件", 8, 68),
        {K::Edit, IDC_FILE_PATH, "", 52, 68, 196, 13, ui::kReadOnly},
        {K::Button, IDC_BROWSE, "浏览...", 252, 68, 40, 13},
        Label("备注", 8, 86),
        {K::Edit, IDC_REMARK, "", 52, 86, 240, 50, ui::kMultiLine},
        Label("创建日期", 8, 142),
        {K::Custom, 1131, "", 52, 142, 100, 13},
        {K::Button, ui::IDOK, "确定", 176, 166, 54, 14},
        {K::Button, ui::IDCANCEL, "关闭", 238, 166, 54, 14},
        Close(cx),
    };
    TypeBoxes(c, 52, 30);
    DialogTemplate t = DialogTemplate::Make(IDD_DLG_UPLOAD_ATTACHMENT, cx, 186, kPopup, std::move(c));
    t.caption = "上传附件";
    return t;
}

// Has the same type boxes and file row as UploadAttachment, but a document number in place of the
// remark and date, and a button for deleting the existing file.
DialogTemplate AddAttachment() {
    const int cx = 300;
    std::vector<ControlTemplate> c{
        Label("文件类型", 8, 38),
        Label("选择文件", 8, 68),
        {K::Edit, IDC_FILE_PATH, "", 52, 68, 196, 13, ui::kReadOnly},
        {K::Button, IDC_BROWSE, "浏览...", 252, 68, 40, 13},
        Label("文号", 8, 86),
        {K::Edit, 1156, "", 52, 86, 240, 13},
        {K::Button, 1003, "删除原有文件", 8, 112, 70, 14},
        {K::Button, ui::IDOK, "确定", 176, 112, 54, 14},
        {K::Button, ui::IDCANCEL, "关闭", 238, 112, 54, 14},
        Close(cx),
    };
    TypeBoxes(c, 52, 30);
    DialogTemplate t = DialogTemplate::Make(IDD_DLG_ADD_ATTACHMENT, cx, 132, kPopup, std::move(c));
    t.caption = "添加附件...";
    return t;
}

// The viewers have their own two close buttons instead of the shared Close. The small one stays at
// x 344 whatever cx is.
DialogTemplate Viewer(int id, int cx, int cy) {
    std::vector<ControlTemplate> c{
        {K::Button, IDC_VIEWER_CLOSE, "关闭", 7, 4, 50, 14},
        {K::Button, IDC_VIEWER_SMALL_CLOSE, "", 344, 8, 12, 12, ui::kNoTabStop},
    };
    return DialogTemplate::Make(id, cx, cy, ui::kPopup, std::move(c));
}

// List id 1000 must match kDeviceList in CDlgSelectScanner.cpp, which looks the list up by that
// number.
DialogTemplate SelectScanner() {
    const int cx = 240;
    std::vector<ControlTemplate> c{
        {K::ListBox, 1000, "", 8, 30, 224, 90},
        {K::Button, ui::IDOK, "确定", 116, 128, 54, 14},
        {K::Button, ui::IDCANCEL, "关闭", 178, 128, 54, 14},
        Close(cx),
    };
    DialogTemplate t = DialogTemplate::Make(IDD_DLG_SELECT_SCANNER, cx, 148, kPopup, std::move(c));
    t.caption = "选择扫描仪";
    return t;
}

} // namespace

void RegisterNewArchiveTemplates() {
    // Dialog constructors can call this freely: the first call adds the templates and later ones
    // do nothing. A call from another thread during the first waits until it has finished. If a
    // builder throws, the flag stays unset and the next call starts again from the first template.
    static std::once_flag once;
    std::call_once(once, [] {
        ui::DialogTemplates::Add(NewFormArchive());
        ui::DialogTemplates::Add(NewScanArchive());
        ui::DialogTemplates::Add(NewFileArchive(IDD_DLG_NEW_XLS_ARCHIVE, "Excel档案文件(XLS格式)"));
        ui::DialogTemplates::Add(NewFileArchive(IDD_DLG_NEW_DOC_ARCHIVE, "Word档案文件(DOC格式)"));
        ui::DialogTemplates::Add(NewFileArchive(IDD_DLG_NEW_PDF_ARCHIVE, "PDF档案文件(PDF格式)"));
        ui::DialogTemplates::Add(ArchiveFormat());
        ui::DialogTemplates::Add(Penalty(false));
        ui::DialogTemplates::Add(Penalty(true));
        ui::DialogTemplates::Add(UploadAttachment());
        ui::DialogTemplates::Add(AddAttachment());
        ui::DialogTemplates::Add(Viewer(IDD_DLG_OFFICE_VIEWER, 392, 187));
        ui::DialogTemplates::Add(Viewer(IDD_DLG_PDF_VIEWER, 574, 243));
        ui::DialogTemplates::Add(SelectScanner());
    });
}
