#pragma once

#include "app/controls/CCheckListCtrl.h"
#include "common/widgets/CGridListCtrl.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

#include <string>
#include <vector>

class CVELMApp;

// "用户管理...": the system users but "admin", with their right to change archives; new, modify, delete.
class CDlgUserManage : public CSkinDialog {
public:
    static constexpr const char* kUsersUnread = "读取用户列表失败！";
    explicit CDlgUserManage(CVELMApp& app, QWidget* parent = nullptr);
    ~CDlgUserManage() override;

    void Reload();
    void OnNew();
    void OnModify();
    void OnDelete();

    CGridListCtrl m_list;
    CSkinButton m_btnNew;
    CSkinButton m_btnModify;
    CSkinButton m_btnDelete;
    CSkinButton m_btnCancel;

protected:
    bool OnInitDialog() override;

private:
    CVELMApp& m_app;
};

// "新建用户" / "修改用户资料": one user's name, password, full name, archive right and the templates
// whose archives the user may change. A stored password is never shown: the field starts empty, and
// left empty when modifying it keeps the password.
class CDlgUserEdit : public CSkinDialog {
public:
    CDlgUserEdit(CVELMApp& app, QWidget* parent = nullptr);
    ~CDlgUserEdit() override;

    CCheckListCtrl m_listTemplates;
    std::string m_strName;
    std::string m_strPassword;
    std::string m_strFullName;
    bool m_bEditArchives = false;
    int m_nMode = 0; // 0 new, 1 modify
    std::vector<std::string> m_arrTemplates;
    CSkinButton m_btnOK;
    CSkinButton m_btnCancel;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnEditArchives();
    std::string TemplateRights() const;

    CVELMApp& m_app;
};
