/*
 * Shows one unit or person record in an edit form, reads it back on OK, checks it and stores it as
 * a new row or as a change to an existing one. An empty m_record.ID means adding and a filled one
 * modifying, so the caller has to fill m_record before the dialog opens. On OK the texts go from
 * the controls into m_record, through the rule checks and the name look-ups, and then to the
 * database on a worker. Once the row is stored, a copy of the record goes to the tree panel.
 * Adding leaves the form open and emptied for the next entry, while modifying closes it.
 */
#include "app/org/CDlgPersonInfo.h"

#include "app/controls/TreeHelpers.h"
#include "app/dialogs/CDlgInputBox.h"
#include "app/dialogs/FailureTeller.h"
#include "app/org/CDlgMenu.h"
#include "app/org/PersonChoices.h"
#include "app/org/PersonTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "app/work/LongWork.h"
#include "common/text/Identifiers.h"
#include "org/persons/IdCardBirthDate.h"
#include "org/persons/PersonPassword.h"
#include "org/persons/PersonRules.h"
#include "org/persons/PersonStore.h"
#include "org/persons/TypedForms.h"
#include "org/tree/OrgNodeLoader.h"
#include "platform/ui/Messages.h"

#include <QKeyEvent>
#include <QTreeWidget>

namespace {

constexpr int kParentName = 1011;
constexpr int kName = 1004;
constexpr int kNameLabel = 1029;
constexpr int kParentLabel = 1059;
constexpr int kIdCard = 1005;
constexpr int kBirth = 1062;
constexpr int kPassword = 1118;
constexpr int kClear = 1003;
constexpr int kStartWork = 1061;
constexpr int kPostDate = 1063;
// Height taken off the dialog when the login rows are hidden; the buttons move up by the same
// amount.
constexpr int kAccessShrink = 30;
// Storing one row waits for the disk: on a worker, with the window shown only when the disk is slow.
constexpr const char* kStoring = "正在保存，请稍候...";
constexpr std::chrono::milliseconds kStoringWindowDelay{300};
// The name look-ups read the whole table on a large organisation: on a worker as well.
constexpr const char* kLookingUp = "正在读取数据，请稍候...";

// Edit fields and the record's texts they show.
const std::pair<int, std::string OrgNode::*> kEdits[] = {
    {kName, &OrgNode::MC}, {kIdCard, &OrgNode::SFZ}, {kBirth, &OrgNode::CSRQ},    {kStartWork, &OrgNode::CJGZSJ},
    {1012, &OrgNode::DW},  {1013, &OrgNode::ZW},     {kPostDate, &OrgNode::ZWRQ}, {1014, &OrgNode::JG},
    {1015, &OrgNode::ZZ},  {1030, &OrgNode::DABH},   {1000, &OrgNode::BZ},        {1064, &OrgNode::LXDH},
    {1067, &OrgNode::SJ},  {1069, &OrgNode::YHM},
};

// Column named in a rule failure, and the control to focus for it. Unlike kEdits this also covers
// the choice boxes and the password, which are not copied through kEdits.
const std::pair<const char*, int> kColumnFocus[] = {
    {"MC", kName},          {"SFZ", kIdCard},    {"XB", 1001},        {"ZT", 1002},   {"XL", 1006}, {"ZZMM", 1007},
    {"MZ", 1008},           {"ZJ", 1009},        {"DW", 1012},        {"ZW", 1013},   {"ZZ", 1015}, {"CSRQ", kBirth},
    {"CJGZSJ", kStartWork}, {"ZWRQ", kPostDate}, {"JG", 1014},        {"DABH", 1030}, {"BZ", 1000}, {"LXDH", 1064},
    {"SJ", 1067},           {"YHM", 1069},       {"YHMM", kPassword},
};

// Clears the box first, so filling it again does not double the entries.
void FillCombo(CCellCombo& combo, const std::vector<std::string>& items) {
    combo.clear();
    for (const std::string& item : items) {
        combo.addItem(QString::fromStdString(item));
    }
    // Nothing is chosen until a value is given.
    combo.setCurrentIndex(-1);
}

} // namespace

CDlgPersonInfo::CDlgPersonInfo(int templateId, QWidget* parent, CVELMApp& app, WindowServices& windows)
    : CSkinDialog(templateId, parent), m_app(app), m_windows(windows) {
    RegisterPersonTemplates();
    // Placeholder: OnInitDialog sets another caption for both adding and modifying.
    m_strCaption = "录入...";
}

CDlgPersonInfo::~CDlgPersonInfo() = default;

// Linear search of kColumnFocus: "SFZ" gives 1005, for example. A column without an entry falls
// back to the name field, so Warn still has a control to ask for.
int CDlgPersonInfo::FocusIdOfColumn(const std::string& column) const {
    for (const auto& [name, id] : kColumnFocus) {
        if (column == name) {
            return id;
        }
    }
    return kName;
}

// Has to run before the record's values are set, because FillCombo leaves each box with nothing
// chosen. The political and rank lists depend on the application type, and the ranks also on
// whether the form is for a unit.
void CDlgPersonInfo::FillChoices() {
    const bool unitForm = !IsPersonForm();
    FillCombo(m_cmbSex, persons::SexChoices());
    FillCombo(m_cmbState, persons::StateChoices());
    FillCombo(m_cmbEducation, persons::EducationChoices());
    FillCombo(m_cmbPolitical, persons::PoliticalChoices(m_app.m_iAppType));
    FillCombo(m_cmbNation, persons::NationChoices());
    FillCombo(m_cmbRank, persons::RankChoices(m_app.m_iAppType, unitForm));
}

// The order matters: the boxes are attached and filled first, then the layout is fitted to the
// kind of record, then the values are written. IsPerson, PID and ID of m_record decide the layout,
// the captions and the parent item.
bool CDlgPersonInfo::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(1001, &m_cmbSex);
    SubclassDlgItem(1002, &m_cmbState);
    SubclassDlgItem(1006, &m_cmbEducation);
    SubclassDlgItem(1007, &m_cmbPolitical);
    SubclassDlgItem(1008, &m_cmbNation);
    SubclassDlgItem(1009, &m_cmbRank);
    FillChoices();

    CDlgMenu* tree = m_windows.TreePanel();
    const bool topLevelUnit = !m_record.IsPerson() && m_record.PID.empty();
    // A new top-level unit goes to the top whatever is selected.
    m_hParentItem = (tree != nullptr && !topLevelUnit) ? tree->m_hSelectedItem : nullptr;

    if (topLevelUnit) {
        // The name takes the place of the parent-unit pair, which is hidden below.
        QWidget* label = GetDlgItem(kNameLabel);
        QWidget* edit = GetDlgItem(kName);
        QWidget* parentLabel = GetDlgItem(kParentLabel);
        QWidget* parentEdit = GetDlgItem(kParentName);
        if (label != nullptr && edit != nullptr && parentLabel != nullptr && parentEdit != nullptr) {
            // right() of a QRect is x + width - 1, hence the + 1 in the new width. With the name
            // field at x 300 and width 100, right is 399; moved to a parent field at x 80 it
            // becomes 399 - 80 + 1 = 320 wide and keeps its right edge.
            const int right = edit->geometry().right();
            label->move(parentLabel->x(), label->y());
            edit->setGeometry(parentEdit->x(), edit->y(), right - parentEdit->x() + 1, edit->height());
        }
    }
    const bool modify = !m_record.ID.empty();
    if (modify) {
        m_strCaption = "修改...";
        QWidget* clear = GetDlgItem(kClear);
        QWidget* ok = GetDlgItem(ui::IDOK);
        // Clearing is not offered while modifying, and the OK button takes over the place of the
        // hidden one.
        if (clear != nullptr && ok != nullptr) {
            clear->hide();
            ok->setGeometry(clear->geometry());
        }
        SetDlgItemText(ui::IDOK, "修改");
    } else {
        m_strCaption = m_record.IsPerson() ? "新增人员" : (m_record.PID.empty() ? "新增单位" : "新增下属单位");
    }
    SetWindowText(m_strCaption);

    m_cmbPolitical.SetText(m_record.ZZMM);
    m_cmbState.SetText(m_record.ZT);
    // When adding, or when no rank is stored, the box stays as FillChoices left it, with nothing
    // chosen.
    if (modify && !m_record.ZJ.empty()) {
        m_cmbRank.SetText(m_record.ZJ);
    }
    m_cmbEducation.SetText(m_record.XL);
    m_cmbNation.SetText(m_record.MZ.empty() ? persons::kDefaultNation : m_record.MZ);
    m_cmbSex.SetText(m_record.XB);
    WriteControls();

    if (!m_record.IsPerson()) {
        if (m_record.PID.empty()) {
            SetDlgItemText(kNameLabel, "单位 *");
            if (QWidget* w = GetDlgItem(kParentLabel)) {
                w->hide();
            }
            if (QWidget* w = GetDlgItem(kParentName)) {
                w->hide();
            }
        } else {
            SetDlgItemText(kParentLabel, "上级单位");
            SetDlgItemText(kNameLabel, "新增单位 *");
        }
    }
    SubclassDlgItem(ui::IDOK, &m_btnOK);
    SubclassDlgItem(ui::IDCANCEL, &m_btnCancel);
    SubclassDlgItem(kClear, &m_btnClear);
    OnCommandId(kClear, [this] { OnClear(); });

    // The login rows serve only the network and SQL Server modes.
    if (m_app.m_bSQLServer == 0 && m_app.m_bSocketMode == 0) {
        // The controls are hidden, not removed, so WriteControls and ReadControls still carry the
        // user name through unchanged. The hidden password field stays empty, which Modify takes
        // as keeping the stored password.
        for (int id : {1136, 1069, 1137, kPassword}) {
            if (QWidget* w = GetDlgItem(id)) {
                w->hide();
            }
        }
        const int shrink = kAccessShrink;
        resize(width(), height() - shrink);
        for (int id : {ui::IDOK, kClear, ui::IDCANCEL}) {
            if (QWidget* w = GetDlgItem(id)) {
                w->move(w->x(), w->y() - shrink);
            }
        }
    }
    if (QWidget* w = GetDlgItem(kStartWork)) {
        w->setToolTip(QStringLiteral("示例：1963.04 （只填年月）"));
    }
    if (QWidget* w = GetDlgItem(kPostDate)) {
        w->setToolTip(QStringLiteral("示例：1999.07 （只填年月）"));
    }
    // The filter lets eventFilter notice when the field loses focus, which is when the birth date
    // is derived from the number.
    if (QWidget* w = GetDlgItem(kIdCard)) {
        w->installEventFilter(this);
    }
    ui::OnMessage(this, CCellCombo::kSelChangeMessage, [this](ui::WPARAM id, ui::LPARAM) {
        OnChoiceChanged(static_cast<int>(id));
        return 0;
    });
    if (QWidget* w = GetDlgItem(kName)) {
        w->setFocus();
    }
    return true;
}

// The password field is emptied and not filled from the record, so that an empty field can mean
// "unchanged" in Modify. The choice boxes are not touched here; their callers set them.
void CDlgPersonInfo::WriteControls() {
    SetDlgItemText(kParentName, m_strParentName);
    for (const auto& [id, member] : kEdits) {
        SetDlgItemText(id, m_record.*member);
    }
    SetDlgItemText(kPassword, "");
}

// Counterpart of WriteControls that also reads the choice boxes. The password is left out:
// StoredPassword reads it separately, and m_record.YHMM keeps its value until Add or Modify
// replaces it.
void CDlgPersonInfo::ReadControls() {
    for (const auto& [id, member] : kEdits) {
        m_record.*member = GetDlgItemText(id);
    }
    m_record.XB = m_cmbSex.GetText();
    m_record.ZT = m_cmbState.GetText();
    m_record.XL = m_cmbEducation.GetText();
    m_record.ZZMM = m_cmbPolitical.GetText();
    m_record.MZ = m_cmbNation.GetText();
    m_record.ZJ = m_cmbRank.GetText();
    // This entry is a request to type a rank, not a rank itself. It is still chosen if the input
    // box was cancelled, and is then kept as an empty rank.
    if (m_record.ZJ == persons::kCustomRank) {
        m_record.ZJ.clear();
    }
}

// Enter walks through the fields like Tab and submits just from a visible password field. Where
// the login rows are hidden, Enter therefore does not submit the form here.
bool CDlgPersonInfo::PreTranslateMessage(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget* focus = focusWidget();
        if (focus != nullptr && ui::ControlId(focus) == kPassword && focus->isVisible()) {
            OnOK();
        } else {
            focusNextChild();
        }
        return true;
    }
    return CSkinDialog::PreTranslateMessage(event);
}

bool CDlgPersonInfo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && watched == GetDlgItem(kIdCard)) {
        OnIdCardKillFocus();
    }
    // The event is passed on after the birth date is derived, so the field still handles its own
    // loss of focus.
    return CSkinDialog::eventFilter(watched, event);
}

// Replaces whatever the birth field holds when the number yields a date; otherwise the typed date
// stays. The number is first brought to the form the search uses, as OnOK does with the whole
// record.
void CDlgPersonInfo::OnIdCardKillFocus() {
    if (const std::optional<std::string> birth =
            BirthDateFromIdCard(persons::IdCardAsSearched(GetDlgItemText(kIdCard)))) {
        SetDlgItemText(kBirth, *birth);
    }
}

// Reacts to the custom entry of the rank box alone. Cancelling or entering nothing adds no rank
// and leaves that entry chosen.
void CDlgPersonInfo::OnChoiceChanged(int id) {
    if (id != 1009 || m_cmbRank.GetText() != persons::kCustomRank) {
        return;
    }
    CDlgInputBox input(this);
    input.m_strPrompt = "请输入职级：";
    if (input.DoModal() != ui::IDOK || input.m_strValue.empty()) {
        return;
    }
    // Relies on the custom entry being the last one. With 10 entries it sits at 9: the typed rank
    // is inserted at 9, the custom entry moves to 10, and choosing 9 selects the typed rank.
    const int custom = m_cmbRank.count() - 1;
    m_cmbRank.insertItem(custom, QString::fromStdString(input.m_strValue));
    m_cmbRank.setCurrentIndex(custom);
}

// Empties the typed texts in the record first, then shows them through WriteControls. Sex, state,
// education, political status and rank keep their choice, and ID and PID stay, so several similar
// records can be entered in a row under the same parent.
void CDlgPersonInfo::OnClear() {
    for (std::string OrgNode::*member :
         {&OrgNode::MC, &OrgNode::SFZ, &OrgNode::BZ, &OrgNode::DW, &OrgNode::JG, &OrgNode::ZW, &OrgNode::ZZ,
          &OrgNode::DABH, &OrgNode::LXDH, &OrgNode::SJ, &OrgNode::YHM, &OrgNode::YHMM, &OrgNode::CSRQ, &OrgNode::CJGZSJ,
          &OrgNode::ZWRQ}) {
        m_record.*member = std::string();
    }
    m_cmbNation.SetText(persons::kDefaultNation);
    WriteControls();
}

void CDlgPersonInfo::Warn(const std::string& text, int focusId) {
    ui::MessageBox(text, "提示", ui::MB_OK | ui::MB_ICONWARNING);
    if (QWidget* w = GetDlgItem(focusId)) {
        w->setFocus();
    }
}

// Copies m_record into a node of its own for the tree panel. The item pointer is reset because the
// copy has no row in the tree yet, the warning starts empty, and the age is worked out from the
// birth date and the current year.
std::unique_ptr<OrgNode> CDlgPersonInfo::BuildNode(const std::string& name) const {
    auto node = std::make_unique<OrgNode>(m_record);
    node->item = nullptr;
    node->MC = name;
    node->warningLevel = 0;
    node->warningText.clear();
    node->age = OrgNode::AgeFromBirthDate(node->CSRQ, OrgNodeLoader::CurrentYear());
    return node;
}

// False means that the typed password cannot be stored and the user has been told; the caller must
// then stop. An empty field is a success with an empty result, which Modify reads as no change.
bool CDlgPersonInfo::StoredPassword(std::string& stored) {
    const std::string typed = GetDlgItemText(kPassword);
    if (typed.empty()) {
        stored.clear();
        return true;
    }
    const std::optional<std::string> cipher = StoredPasswordOf(typed);
    if (!cipher) {
        ui::MessageBox(kPasswordNotStored, "提示", ui::MB_OK | ui::MB_ICONERROR);
        return false;
    }
    stored = *cipher;
    return true;
}

// The typed forms are normalised before the checks, so that what is checked is also what gets
// stored. A failed check shows its message, focuses the field concerned and leaves the dialog
// open.
void CDlgPersonInfo::OnOK() {
    ReadControls();
    // Kept as the search looks for it: a name with a stray space or an ID typed in full-width digits would
    // otherwise be missed by every look-up that compares it.
    persons::KeepTypedForms(m_record);
    if (const std::optional<PersonRuleFailure> failure = CheckPersonRules(m_record, m_app.m_iAppType)) {
        Warn(failure->message, FocusIdOfColumn(failure->column));
        return;
    }
    // What cannot be kept is refused here, not at the first save of the person's documents.
    OrgNode typed = m_record;
    // The password is checked as typed, in a copy, so the plain text does not enter m_record,
    // which is what gets written.
    typed.YHMM = GetDlgItemText(kPassword);
    if (const std::optional<PersonRuleFailure> failure = CheckStorableText(typed)) {
        Warn(failure->message, FocusIdOfColumn(failure->column));
        return;
    }
    if (m_app.m_pDataAccess == nullptr) {
        return;
    }
    // The result of Add is not needed: the form stays open either way, cleared after a success and
    // still filled after a failure.
    if (m_record.ID.empty()) {
        Add();
    } else if (Modify()) {
        CSkinDialog::OnOK();
    }
}

// Runs both look-ups in one go on the worker and returns the findings; messages are left to the
// callers on the window thread. With an empty user name the first look-up is skipped and
// found.userName keeps its initial value.
CDlgPersonInfo::NameLookups CDlgPersonInfo::LookUpNames(bool sameName) const {
    const std::string userName = m_record.YHM;
    const std::string exceptId = m_record.ID;
    const std::string name = m_record.MC;
    LongWork work(kLookingUp);
    work.ShowAfter(kStoringWindowDelay);
    return work.OnDatabase(*m_app.m_pDataAccess, [&](ui::WorkMonitor&, CDataAccess& db) {
        NameLookups found;
        if (!userName.empty()) {
            found.userName = persons::UserNameTaken(db, userName, exceptId, found.error);
            // A taken name or a failed look-up already stops the caller, so the second query is
            // spared. The callers must therefore test UserNameFree before they use sameName.
            if (found.userName != persons::Lookup::No) {
                return found;
            }
        }
        if (sameName) {
            found.sameName = persons::NameExists(db, name, found.error);
        }
        return found;
    });
}

// Tells the user why the name cannot be used and returns true just for a definite No, so a failed
// look-up blocks saving as well.
bool CDlgPersonInfo::UserNameFree(const NameLookups& found, const char* headline) {
    if (found.userName == persons::Lookup::Yes) {
        Warn(m_record.YHM + kUserNameTaken, 1069);
    } else if (found.userName == persons::Lookup::Failed) {
        TellFailure({headline, found.error});
    }
    return found.userName == persons::Lookup::No;
}

// Everything that can refuse or ask comes before the ID is given, so leaving early keeps the
// record in its adding state. A person of the same name is allowed after confirmation, with No as
// the default answer.
bool CDlgPersonInfo::Add() {
    CDataAccess& db = *m_app.m_pDataAccess;
    const NameLookups found = LookUpNames(true);
    if (!UserNameFree(found, kAddFailed)) {
        return false;
    }
    const persons::Lookup same = found.sameName;
    if (same == persons::Lookup::Failed) {
        TellFailure({kAddFailed, found.error});
        return false;
    }
    if (same == persons::Lookup::Yes &&
        ui::MessageBox(m_record.MC + kSamePersonName, "请确认",
                       ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDYES) {
        return false;
    }
    std::string password;
    if (!StoredPassword(password)) {
        return false;
    }
    CDlgMenu* tree = m_windows.TreePanel();
    // The new row goes behind its siblings: with three children under the parent it gets 4, and
    // without a tree panel 1.
    m_record.XH = (tree != nullptr ? CountTreeChildren(tree->Tree(), m_hParentItem) : 0) + 1;
    m_record.ID = NewGuidString();
    m_record.YHMM = password;
    const auto insert = [this](ui::WorkMonitor&, CDataAccess& lent) { return persons::InsertPerson(lent, m_record); };
    if (!RunBehindWindow(db, kStoring, insert, kStoringWindowDelay)) {
        // A filled ID would make the next OK try to modify a row that was not stored.
        m_record.ID.clear();
        TellFailure({kAddFailed, db.m_strError});
        return false;
    }
    // The copy has to be made before the ID and the texts are cleared below, or the tree would
    // receive an empty node.
    std::unique_ptr<OrgNode> node = BuildNode(m_record.MC);
    if (tree != nullptr) {
        tree->AddNode(m_hParentItem, std::move(node));
    }
    m_record.ID.clear();
    OnClear();
    if (QWidget* w = GetDlgItem(kName)) {
        w->setFocus();
    }
    return true;
}

// Other records with the same name are not looked for here, just the user name. A failure at any
// step returns false and keeps the dialog open with the typed values.
bool CDlgPersonInfo::Modify() {
    CDataAccess& db = *m_app.m_pDataAccess;
    if (!UserNameFree(LookUpNames(false), kModifyFailed)) {
        return false;
    }
    std::string password;
    if (!StoredPassword(password)) {
        return false;
    }
    // The flag tells UpdatePerson to leave the stored password alone; m_record.YHMM is then not
    // replaced either.
    const bool keepPassword = password.empty();
    if (!keepPassword) {
        m_record.YHMM = password;
    }
    const auto update = [this, keepPassword](ui::WorkMonitor&, CDataAccess& lent) {
        return persons::UpdatePerson(lent, m_record, keepPassword);
    };
    if (!RunBehindWindow(db, kStoring, update, kStoringWindowDelay)) {
        TellFailure({kModifyFailed, db.m_strError});
        return false;
    }
    if (CDlgMenu* tree = m_windows.TreePanel()) {
        // The selected node takes over the new texts first, since the evaluation that follows
        // judges the nodes in memory. This relies on the selection still being the record that was
        // opened for editing.
        tree->UpdateSelectedNode(BuildNode(m_record.MC));
        tree->EvaluateWarnings();
        tree->ShowSelectedNode();
    }
    m_app.MarkHomePanelStale();
    return true;
}
