/*
 * Lists the user accounts in a grid and edits one account at a time in a second dialog. The list
 * dialog hands the edit dialog a mode and, for a change, the user name from the selected row; the
 * edit dialog reads the rest of the record itself by that name. Reads and writes go through the
 * application's data access behind a delayed wait window. After an edit closes with IDOK or a
 * deletion succeeds, the whole list is read again, so no row is ever patched in place.
 */
#include "app/admin/CDlgUserManage.h"

#include "app/dialogs/FailureTeller.h"
#include "app/dialogs/StorableInput.h"
#include "admin/UserAccounts.h"
#include "app/admin/DataDialogSupport.h"
#include "app/admin/DataDialogTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/work/LongWork.h"
#include "platform/ui/core/MessageBox.h"

#include <QCheckBox>
#include <algorithm>

namespace {

constexpr int kUserRowHeight = 22;
// The users' rows are few, but a busy disk or the data service may take a while over any reading or durable write:
// each goes behind a window shown only when it does.
constexpr const char* kReading = "正在读取数据，请稍候...";
constexpr const char* kSaving = "正在保存，请稍候...";
constexpr const char* kDeleting = "正在删除，请稍候...";

// These values are used both to insert the columns and to address the cells, so their order must
// match the order of the InsertColumn calls.
enum UserColumn { kHidden, kNumber, kName, kFullName, kRights };
enum TemplateColumn { kCheck, kTemplateName, kTemplateId };

} // namespace

CDlgUserManage::CDlgUserManage(CVELMApp& app, QWidget* parent) : CSkinDialog(IDD_DLG_USER_MANAGE, parent), m_app(app) {
    RegisterDataDialogTemplates();
    m_strCaption = "用户管理...";
    OnCommandId(IDC_USER_NEW, [this] { OnNew(); });
    OnCommandId(IDC_USER_MODIFY, [this] { OnModify(); });
    OnCommandId(IDC_USER_DELETE, [this] { OnDelete(); });
}

CDlgUserManage::~CDlgUserManage() = default;

bool CDlgUserManage::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(IDC_USER_NEW, &m_btnNew);
    SubclassDlgItem(IDC_USER_MODIFY, &m_btnModify);
    SubclassDlgItem(IDC_USER_DELETE, &m_btnDelete);
    SubclassDlgItem(ui::IDCANCEL, &m_btnCancel);
    SubclassDlgItem(IDC_USER_LIST, &m_list);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | ui::LVS_EX_FULLROWSELECT);
    m_list.SetRowHeight(kUserRowHeight);
    m_list.setFont(admin::ListFont(m_app));
    m_list.InsertColumn(kHidden, "", ui::LVCFMT_LEFT, 0);
    m_list.InsertColumn(kNumber, "序号", ui::LVCFMT_CENTER, 50);
    m_list.InsertColumn(kName, "用户名", ui::LVCFMT_LEFT, 80);
    m_list.InsertColumn(kFullName, "用户全名", ui::LVCFMT_LEFT, 100);
    m_list.InsertColumn(kRights, "权限", ui::LVCFMT_LEFT, 80);
    // A double click takes the same path as the modify button; OnModify does nothing when no row
    // is selected.
    connect(&m_list, &QAbstractItemView::doubleClicked, this, [this] { OnModify(); });
    Reload();
    return true;
}

void CDlgUserManage::Reload() {
    // The rows are removed before the read, so a failed read leaves an empty grid and not rows
    // that may be out of date.
    m_list.DeleteAllItems();
    std::vector<admin::UserRecord> users;
    bool listed = false;
    // This text serves when there is no data access and the callback below does not run; a read
    // that does run replaces it with its own error.
    std::string error = m_app.DatabaseError();
    if (m_app.m_pDataAccess != nullptr) {
        LongWork::ReadOnDatabase(kReading, kSmallWriteWindowDelay, *m_app.m_pDataAccess, [&](CDataAccess& db) {
            listed = admin::ListUsers(db, users);
            error = db.m_strError;
        });
    }
    if (!listed) {
        // No user is shown as if there were none: the list could not be read.
        TellFailure({kUsersUnread, error});
        return;
    }
    for (std::size_t i = 0; i < users.size(); ++i) {
        const int row = m_list.InsertItem(static_cast<int>(i), "");
        m_list.SetItemText(row, kNumber, std::to_string(i + 1));
        m_list.SetItemText(row, kName, users[i].name);
        m_list.SetItemText(row, kFullName, users[i].fullName);
        m_list.SetItemText(row, kRights, users[i].MayEditArchives() ? "编辑档案" : "");
    }
    // Selecting the first row gives modify and delete a target at once. A reload therefore moves
    // the selection back to the top, whichever row was selected before.
    if (!users.empty()) {
        m_list.SelectRow(0);
    }
}

void CDlgUserManage::OnNew() {
    CDlgUserEdit edit(m_app, this);
    // The mode has to be set before DoModal, because the edit dialog's OnInitDialog decides by it
    // whether to load a record.
    edit.m_nMode = 0;
    if (edit.DoModal() == ui::IDOK) {
        Reload();
    }
}

void CDlgUserManage::OnModify() {
    const int row = m_list.GetFirstSelectedRow();
    if (row < 0) {
        return;
    }
    CDlgUserEdit edit(m_app, this);
    edit.m_nMode = 1;
    // The name is the key by which the edit dialog loads the record and later saves it.
    edit.m_strName = m_list.GetCellText(row, kName);
    if (edit.DoModal() == ui::IDOK) {
        Reload();
    }
}

void CDlgUserManage::OnDelete() {
    const int row = m_list.GetFirstSelectedRow();
    if (row < 0 || m_app.m_pDataAccess == nullptr) {
        return;
    }
    const std::string name = m_list.GetCellText(row, kName);
    // "No" is the default button, so pressing Enter by habit deletes nothing.
    if (ui::MessageBox("确认是否删除 \"" + name + "\"？", "请确认",
                       ui::MB_YESNO | ui::MB_DEFBUTTON2 | ui::MB_ICONQUESTION) != ui::IDYES) {
        return;
    }
    std::string error;
    const auto remove = [&](ui::WorkMonitor&, CDataAccess& db) { return admin::DeleteUser(db, name, error); };
    if (!RunBehindWindow(*m_app.m_pDataAccess, kDeleting, remove, kSmallWriteWindowDelay)) {
        // DeleteUser can give a reason of its own in error; when it leaves that empty, the data
        // access's error text is shown instead.
        TellFailure({kDeleteFailed, error.empty() ? m_app.m_pDataAccess->m_strError : error});
        return;
    }
    Reload();
}

CDlgUserEdit::CDlgUserEdit(CVELMApp& app, QWidget* parent) : CSkinDialog(IDD_DLG_USER_EDIT, parent), m_app(app) {
    RegisterDataDialogTemplates();
    m_strCaption = "新建用户";
    OnCommandId(IDC_EDIT_ARCHIVES, [this] { OnEditArchives(); });
}

CDlgUserEdit::~CDlgUserEdit() = default;

bool CDlgUserEdit::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(ui::IDOK, &m_btnOK);
    SubclassDlgItem(ui::IDCANCEL, &m_btnCancel);
    SubclassDlgItem(IDC_TEMPLATE_LIST, &m_listTemplates);
    if (m_nMode == 1) {
        m_strCaption = "修改用户资料";
        // The name identifies the record being changed, so its field is locked here, and OnOK
        // reads that field only for a new user.
        EnableDlgItem(IDC_USER_NAME, false);
        admin::UserRecord user;
        bool loaded = false;
        if (m_app.m_pDataAccess != nullptr) {
            LongWork::ReadOnDatabase(kReading, kSmallWriteWindowDelay, *m_app.m_pDataAccess,
                                     [&](CDataAccess& db) { loaded = admin::LoadUser(db, m_strName, user); });
        }
        if (loaded) {
            m_strFullName = user.fullName;
            m_bEditArchives = user.MayEditArchives();
            m_arrTemplates = user.templates;
        }
    }
    SetDlgItemText(IDC_USER_NAME, m_strName);
    SetDlgItemText(IDC_USER_PASSWORD, "");
    SetDlgItemText(IDC_USER_FULL_NAME, m_strFullName);
    if (auto* box = GetDlgItemAs<QCheckBox>(IDC_EDIT_ARCHIVES)) {
        box->setChecked(m_bEditArchives);
    }
    m_listTemplates.setEnabled(m_bEditArchives);

    m_listTemplates.SetExtendedStyle(m_listTemplates.GetExtendedStyle() | ui::LVS_EX_GRIDLINES | ui::LVS_EX_CHECKBOXES |
                                     ui::LVS_EX_FULLROWSELECT);
    m_listTemplates.InitCheckHeader();
    m_listTemplates.InsertColumn(kCheck, "", ui::LVCFMT_CENTER, 25);
    m_listTemplates.InsertColumn(kTemplateName, "文件名", ui::LVCFMT_LEFT, 285);
    m_listTemplates.InsertColumn(kTemplateId, "ID", ui::LVCFMT_CENTER, 0);
    if (!m_app.LoadTemplateCatalog(false)) {
        // The user's template rights are not stored over a list that could not be read.
        EnableDlgItem(ui::IDOK, false);
        TellFailure({CVELMApp::kCatalogueUnread, m_app.DatabaseError()});
    }
    // A list holding just kAllTemplates stands for every template, so all rows are ticked without
    // comparing ids. With two ordinary ids in the list, only the rows with those ids are ticked.
    const bool all = m_arrTemplates.size() == 1 && m_arrTemplates.front() == admin::kAllTemplates;
    for (const auto* list : {&m_app.m_templateCatalog.m_arrMainVolume, &m_app.m_templateCatalog.m_arrForms}) {
        for (const TemplateEntry& entry : *list) {
            const int row = m_listTemplates.InsertItem(m_listTemplates.GetItemCount(), "");
            m_listTemplates.SetItemText(row, kTemplateName, entry.strName);
            m_listTemplates.SetItemText(row, kTemplateId, entry.strId);
            const bool allowed =
                all || std::find(m_arrTemplates.begin(), m_arrTemplates.end(), entry.strId) != m_arrTemplates.end();
            m_listTemplates.SetCheck(row, allowed);
        }
    }
    return true;
}

// Clearing the right only disables the template list. Its ticks remain, so they are back in use if
// the box is ticked again, and TemplateRights collects them either way.
void CDlgUserEdit::OnEditArchives() {
    auto* box = GetDlgItemAs<QCheckBox>(IDC_EDIT_ARCHIVES);
    m_bEditArchives = box != nullptr && box->isChecked();
    m_listTemplates.setEnabled(m_bEditArchives);
}

std::string CDlgUserEdit::TemplateRights() const {
    std::vector<std::string> checked;
    const int rows = m_listTemplates.GetItemCount();
    for (int row = 0; row < rows; ++row) {
        if (m_listTemplates.GetCheck(row)) {
            checked.push_back(m_listTemplates.GetItemText(row, kTemplateId));
        }
    }
    // The number of rows goes along with the ticked ids, because the ids alone do not show whether
    // everything was ticked: 3 ticks in a list of 12 pass three ids and the number 12.
    return admin::TemplateRightsText(checked, static_cast<std::size_t>(rows));
}

void CDlgUserEdit::OnOK() {
    // The three texts are checked before any member changes, so refused input leaves the dialog as
    // it was.
    if (!CheckStorableInput(
            *this, {{IDC_USER_NAME, "用户名"}, {IDC_USER_PASSWORD, "登录密码"}, {IDC_USER_FULL_NAME, "用户全名"}})) {
        return;
    }
    const std::string rights = TemplateRights();
    if (m_nMode == 0) {
        m_strName = GetDlgItemText(IDC_USER_NAME);
    }
    m_strPassword = GetDlgItemText(IDC_USER_PASSWORD);
    m_strFullName = GetDlgItemText(IDC_USER_FULL_NAME);
    // Reads the box once more, so that m_bEditArchives matches what is on the screen at the moment
    // of saving.
    OnEditArchives();
    if (m_app.m_pDataAccess == nullptr) {
        return;
    }
    const admin::UserEdit user{m_nMode == 1, m_strName, m_strPassword, m_strFullName, m_bEditArchives, rights};
    // The member is emptied before the save starts, so a dialog that stays open after a refused
    // save does not keep the password in it; the next OK reads the field again.
    m_strPassword.clear();
    admin::UserOutcome outcome;
    const auto save = [&](ui::WorkMonitor&, CDataAccess& db) {
        outcome = admin::SaveUser(db, user);
        // Returns true whatever the outcome, which keeps two kinds of failure apart: a false
        // result from RunBehindWindow means the work did not go through, while a refused account
        // is described by outcome with its own message and icon.
        return true;
    };
    if (!RunBehindWindow(*m_app.m_pDataAccess, kSaving, save, kSmallWriteWindowDelay)) {
        ui::MessageBox(m_app.m_pDataAccess->m_strError, "提示", ui::MB_ICONWARNING);
        return;
    }
    if (!outcome.Saved()) {
        ui::MessageBox(outcome.message, "提示", outcome.icon);
        return;
    }
    EndDialog(ui::IDOK);
}
