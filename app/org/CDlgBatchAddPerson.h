#pragma once

#include "app/dialogs/CSkinDialog.h"
#include "app/org/CSheetGrid.h"
#include "common/widgets/CSkinButton.h"
#include "platform/office/CExcelBook.h"
#include "org/persons/PersonImport.h"

#include <functional>
#include <memory>

class CVELMApp;
class WindowServices;

// "批量新增人员...": departments and persons typed, pasted or loaded from a workbook into the import sheet
// and stored below the selected node. Rows that cannot be stored stay in the sheet for another try and
// can be saved with their reasons.
class CDlgBatchAddPerson : public CSkinDialog {
public:
    CDlgBatchAddPerson(QWidget* parent, CVELMApp& app, WindowServices& windows);
    ~CDlgBatchAddPerson() override;

    static constexpr const char* kCreateFailed = "Excel创建表格失败！";
    static constexpr const char* kUnreadable = "工作簿无法读取！";
    static constexpr const char* kConfirm = "确实要将保存吗？";
    static constexpr const char* kNoTitles = "未找到标题行：前20行中没有一行写有“部门”“姓名”等列标题";
    static constexpr const char* kNoTitlesOnAnySheet =
        "未找到标题行：各个可见工作表的前20行中都没有一行写有“部门”“姓名”等列标题";

    CSheetGrid m_grid;
    CExcelBook m_excel;
    CSkinButton m_btnOK;
    CSkinButton m_btnClose;
    CSkinButton m_btnOpen;

    // Loads the workbook at the path into the sheet, each column below the title it has in the file;
    // false (and the sheet unchanged) when it cannot.
    bool LoadWorkbook(const std::string& path);
    // How the workbook is read, on the worker of the loading (a slower one in tests of the wait window).
    std::function<persons::ImportWorkbook(const std::string&, const std::function<void()>&)> m_readWorkbook =
        persons::ReadImportWorkbook;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    bool PrepareSheet();
    void OnOpen();

    CVELMApp& m_app;
    WindowServices& m_windows;
};
