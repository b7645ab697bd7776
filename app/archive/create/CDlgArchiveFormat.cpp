/*
 * Lists the form names of one archive kind and lets the user add, rename, delete and reorder them
 * in the database. The kind buttons set m_nKind, which LoadList and OnNew use; the other commands
 * find their form by the id kept in a hidden column. Commands run behind a waiting window and
 * reload the list after success, so the rows shown come from the database and not from edits made
 * in the list.
 */
#include "app/archive/create/CDlgArchiveFormat.h"

#include "app/dialogs/FailureTeller.h"
#include "app/archive/create/NewArchiveTemplates.h"
#include "app/dialogs/CDlgInputBox.h"
#include "app/shell/CVELMApp.h"
#include "app/work/LongWork.h"
#include "archive/newarchive/ArchiveFormats.h"
#include "archive/newarchive/FormList.h"
#include "common/db/CDataAccess.h"
#include "platform/ui/core/MessageBox.h"

namespace {

constexpr int kPlaceholder = 1134;
constexpr int kKindList = 1010;
constexpr int kNameList = 1035;
constexpr int kNew = 1042;
constexpr int kRename = 1034;
constexpr int kDelete = 1140;
constexpr int kUp = 1063;
constexpr int kDown = 1066;
// These numbers must match the InsertColumn calls in OnInitDialog, since the commands read id and
// name back through them.
constexpr int kTidColumn = 1;
constexpr int kNameColumn = 3;
constexpr const char* kNoRow = "必须要选中一条记录才能进行此操作！";
constexpr const char* kDeleting = "正在删除，请稍候...";
// Each command writes and reads a row or two: its window shows only when a slow disk holds them.
constexpr const char* kSaving = "正在保存，请稍候...";
constexpr const char* kReading = "正在读取数据，请稍候...";
constexpr gdi::COLORREF kMagenta = gdi::RGB(255, 0, 255);

// The name the input box gives, or nothing when it was cancelled.
std::optional<std::string> AskName(QWidget* parent, const char* title, const std::string& value) {
    CDlgInputBox input(parent);
    input.m_strCaption = title;
    input.m_strPrompt = "档案名称：";
    input.m_strValue = value;
    if (input.DoModal() != ui::IDOK) {
        // Cancelling is kept apart from the text itself: callers test the optional, not whether
        // the name is empty.
        return std::nullopt;
    }
    return input.m_strValue;
}

// A command the database refused: nothing of it was stored and the list stays as it is; the clerk reads why.
void TellRefusedBy(const char* step, const CDataAccess& db) {
    TellFailure({step, db.m_strError});
}

} // namespace

CDlgArchiveFormat::CDlgArchiveFormat(QWidget* parent, CVELMApp& app)
    : CSkinDialog(IDD_DLG_ARCHIVE_FORMAT, parent), m_app(app) {
    RegisterNewArchiveTemplates();
    m_strCaption = "表格名称管理(其它格式)...";
}

CDlgArchiveFormat::~CDlgArchiveFormat() = default;

bool CDlgArchiveFormat::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(kNew, &m_btnNew);
    SubclassDlgItem(kRename, &m_btnRename);
    SubclassDlgItem(kDelete, &m_btnDelete);
    SubclassDlgItem(kUp, &m_btnUp);
    SubclassDlgItem(kDown, &m_btnDown);
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    SubclassDlgItem(kNameList, &m_listNames);
    for (CSkinButton* button : {&m_btnUp, &m_btnDown}) {
        button->SetBitmaps(button == &m_btnUp ? 242 : 241, kMagenta);
        button->SetColor(2, gdi::RGB(255, 255, 255));
        button->SetColor(4, gdi::RGB(255, 255, 255));
    }
    m_btnUp.SetTooltipText("向上移");
    m_btnDown.SetTooltipText("向下移");

    ui::OnMessage(this, ui::WM_NOTIFY, [this](ui::WPARAM id, ui::LPARAM data) -> ui::LRESULT {
        const auto* notify = reinterpret_cast<const BtnListNotify*>(data);
        // The cast fits only what the kind list sends, so the id is tested before notify is read.
        if (static_cast<int>(id) == kKindList && notify != nullptr && notify->hdr.code == ui::NM_CLICK) {
            OnKindClick(notify->nRow);
        }
        return 0;
    });
    m_listNames.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT);
    m_listNames.SetRowHeight(22);
    if (m_app.m_fontDialog) {
        m_listNames.setFont(m_app.m_fontDialog->QtFont());
    }
    // Columns 0 and 1 have width 0. Column 1 still carries the form's id, which rename, delete and
    // move read from the selected row.
    m_listNames.InsertColumn(0, "", ui::LVCFMT_LEFT, 0);
    m_listNames.InsertColumn(kTidColumn, "", ui::LVCFMT_LEFT, 0);
    m_listNames.InsertColumn(2, "序号", ui::LVCFMT_CENTER, 45);
    m_listNames.InsertColumn(kNameColumn, "档案名称", ui::LVCFMT_LEFT, 350);

    // The template only reserves a place for the kind buttons; the control is created over the
    // placeholder's rectangle.
    const gdi::Rect place = GetControlRect(GetDlgItem(kPlaceholder));
    m_btnKinds.Create(place, this, kKindList);
    for (const std::string& caption : newarchive::FormatButtonCaptions()) {
        m_btnKinds.AddItem(caption);
    }
    m_btnKinds.SetCurSel(0);
    m_btnKinds.NotifyParent();
    m_btnKinds.show();

    OnCommandId(kNew, [this] { OnNew(); });
    OnCommandId(kRename, [this] { OnRename(); });
    OnCommandId(kDelete, [this] { OnDelete(); });
    OnCommandId(kUp, [this] { OnMove(true); });
    OnCommandId(kDown, [this] { OnMove(false); });
    // Shows the first kind, for which the members' starting values are row 0 and kind 1.
    LoadList();
    return true;
}

void CDlgArchiveFormat::OnKindClick(int row) {
    m_nKindRow = row;
    // A button's row is not the kind number, so it is translated; both members must change
    // together.
    m_nKind = newarchive::KindOfFormatButton(row);
    LoadList();
}

void CDlgArchiveFormat::LoadList() {
    m_listNames.DeleteAllItems();
    std::vector<newarchive::FormListRow> rows;
    // Starts as true so that a missing database gives an empty list without a failure message.
    bool read = true;
    std::string error;
    if (m_app.m_pDataAccess != nullptr) {
        LongWork::ReadOnDatabase(kReading, kSmallWriteWindowDelay, *m_app.m_pDataAccess, [&](CDataAccess& db) {
            read = newarchive::LoadFormList(db, m_nKind, rows);
            // Copied while the connection is lent to the read, so the message below shows this
            // read's error.
            error = db.m_strError;
        });
    }
    if (!read) {
        TellFailure({newarchive::kFormListUnread, error});
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = m_listNames.GetItemCount();
        m_listNames.InsertItem(row, "");
        m_listNames.SetItemText(row, kTidColumn, rows[i].tid);
        // The number shown is the position in the list, counted from 1, and not a stored value:
        // after a deletion the rows are numbered afresh.
        m_listNames.SetItemText(row, 2, std::to_string(i + 1));
        m_listNames.SetItemText(row, kNameColumn, rows[i].name);
    }
}

// Tells the user when no row is selected and answers a negative row, so callers just return
// without a message of their own.
int CDlgArchiveFormat::SelectedRow() {
    const int row = m_listNames.GetFirstSelectedRow();
    if (row < 0) {
        ui::MessageBox(kNoRow, "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
    }
    return row;
}

void CDlgArchiveFormat::OnNew() {
    const auto name = AskName(this, "新建档案", {});
    if (!name || m_app.m_pDataAccess == nullptr) {
        return;
    }
    CDataAccess& db = *m_app.m_pDataAccess;
    // The work gets its own copy of the kind and does not read the dialog's member while it runs.
    const int kind = m_nKind;
    const auto add = [kind, &name](ui::WorkMonitor&, CDataAccess& lent) {
        return newarchive::AddFormat(lent, kind, *name);
    };
    if (!RunBehindWindow(db, kSaving, add, kSmallWriteWindowDelay)) {
        TellRefusedBy("档案名称新建失败！", db);
        return;
    }
    LoadList();
}

void CDlgArchiveFormat::OnRename() {
    const int row = SelectedRow();
    if (row < 0 || m_app.m_pDataAccess == nullptr) {
        return;
    }
    // The input box starts with the present name, so a small correction need not be typed in full.
    const auto name = AskName(this, "修改档案名称", m_listNames.GetItemText(row, kNameColumn));
    if (!name) {
        return;
    }
    const std::string tid = m_listNames.GetItemText(row, kTidColumn);
    const auto rename = [&tid, &name](ui::WorkMonitor&, CDataAccess& lent) {
        return newarchive::RenameFormat(lent, tid, *name);
    };
    if (RunBehindWindow(*m_app.m_pDataAccess, kSaving, rename, kSmallWriteWindowDelay)) {
        LoadList();
        // Reloading rebuilds all rows and loses the selection, so the same position is selected
        // again.
        m_listNames.SelectRow(row);
    } else {
        TellRefusedBy("档案名称修改失败！", *m_app.m_pDataAccess);
    }
}

void CDlgArchiveFormat::OnDelete() {
    const int row = SelectedRow();
    if (row < 0 || m_app.m_pDataAccess == nullptr) {
        return;
    }
    // No is the default button, so a stray Enter does not delete.
    if (ui::MessageBox("确认是否删除 ？", "请确认", ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) !=
        ui::IDYES) {
        return;
    }
    // The form's name goes from every archive of the form: a moment for a form kept by thousands of persons.
    const std::string tid = m_listNames.GetItemText(row, kTidColumn);
    // The monitor is handed on because this command can take long, unlike the short ones that
    // leave it unused.
    const auto remove = [&tid](ui::WorkMonitor& monitor, CDataAccess& lent) {
        return newarchive::DeleteFormat(lent, tid, monitor);
    };
    // No kSmallWriteWindowDelay here: that delay is for commands that touch a row or two.
    if (!RunBehindWindow(*m_app.m_pDataAccess, kDeleting, remove)) {
        TellFailure({kDeleteFailed, m_app.m_pDataAccess->m_strError});
        return;
    }
    LoadList();
}

void CDlgArchiveFormat::OnMove(bool up) {
    const int row = SelectedRow();
    if (row < 0 || m_app.m_pDataAccess == nullptr) {
        return;
    }
    const int neighbour = up ? row - 1 : row + 1;
    // The first row cannot go up (0 gives -1) and the last cannot go down (row 4 of 5 gives 5);
    // both are ignored without a message.
    if (neighbour < 0 || neighbour >= m_listNames.GetItemCount()) {
        return;
    }
    const std::string tid = m_listNames.GetItemText(row, kTidColumn);
    const std::string other = m_listNames.GetItemText(neighbour, kTidColumn);
    const auto move = [&tid, &other, up](ui::WorkMonitor&, CDataAccess& lent) {
        // Both ids are passed, so the move is made against the neighbour the user sees in the
        // list.
        return newarchive::MoveFormat(lent, tid, other, up);
    };
    if (RunBehindWindow(*m_app.m_pDataAccess, kSaving, move, kSmallWriteWindowDelay)) {
        LoadList();
        // The moved form now stands at the neighbour's position; selecting it there lets repeated
        // clicks carry the same form further.
        m_listNames.SelectRow(neighbour);
    } else {
        TellRefusedBy("档案名称移动失败！", *m_app.m_pDataAccess);
    }
}
