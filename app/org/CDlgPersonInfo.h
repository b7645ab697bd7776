#pragma once

#include "app/controls/CCellCombo.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"
#include "org/persons/PersonStore.h"
#include "org/tree/OrgNode.h"

#include <memory>
#include <string>

class CVELMApp;
class QTreeWidgetItem;
class WindowServices;

// The unit and person form: adds units, sub-units and persons to AD01 and the tree (staying open for the
// next entry), or changes the selected one. Template 138 is the person form, 296 the unit form; the
// caller sets the record (id empty to add), the parent's id in it and the parent's name.
class CDlgPersonInfo : public CSkinDialog {
public:
    CDlgPersonInfo(int templateId, QWidget* parent, CVELMApp& app, WindowServices& windows);
    ~CDlgPersonInfo() override;

    // The values of the form: id (empty: add), parent id, kind and the texts. The stored password is
    // never shown; an empty password field keeps it on modify.
    OrgNode m_record;
    std::string m_strParentName;
    // The parent tree item, taken from the tree's selection when the dialog opens.
    QTreeWidgetItem* m_hParentItem = nullptr;

    static constexpr const char* kUserNameTaken = " 登录用户名已经存在！";
    static constexpr const char* kSamePersonName = "在库里有重名！\r\n确认是否新建 ？";
    static constexpr const char* kPasswordNotStored = "密码无法加密保存！";
    static constexpr const char* kAddFailed = "人员保存失败！";
    static constexpr const char* kModifyFailed = "人员修改失败！";

    // The node of the form's values (no tree item, level 0), with the age from the birth date.
    std::unique_ptr<OrgNode> BuildNode(const std::string& name) const;
    void OnClear();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool PreTranslateMessage(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsPersonForm() const { return TemplateId() != 296; }
    void FillChoices();
    void ReadControls();
    void WriteControls();
    void OnIdCardKillFocus();
    void OnChoiceChanged(int id);
    void Warn(const std::string& text, int focusId);
    // What the database says of the login name (and, when asked, of the name): read on a worker.
    struct NameLookups {
        persons::Lookup userName = persons::Lookup::No;
        persons::Lookup sameName = persons::Lookup::No;
        std::string error;
    };
    NameLookups LookUpNames(bool sameName) const;
    // False, having said why, when the login name is taken or could not be looked up.
    bool UserNameFree(const NameLookups& found, const char* headline);
    bool Add();
    bool Modify();
    bool StoredPassword(std::string& stored);
    int FocusIdOfColumn(const std::string& column) const;

    CVELMApp& m_app;
    WindowServices& m_windows;
    CCellCombo m_cmbSex;
    CCellCombo m_cmbState;
    CCellCombo m_cmbEducation;
    CCellCombo m_cmbPolitical;
    CCellCombo m_cmbNation;
    CCellCombo m_cmbRank;
    CSkinButton m_btnOK;
    CSkinButton m_btnClear;
    CSkinButton m_btnCancel;
};
