#pragma once

#include "app/archive/create/FileTypeBoxes.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

#include <functional>
#include <string>

// "添加附件...": the file and document number of a single-file attachment cell. "删除原有文件" removes
// the cell's files at once (through the cell's callback), whatever the dialog's answer.
class CDlgAddAttachment : public CSkinDialog {
public:
    explicit CDlgAddAttachment(QWidget* parent = nullptr);
    ~CDlgAddAttachment() override;

    std::string m_strFilePath;
    std::string m_strNumber;
    // What "删除原有文件" does to the cell.
    std::function<void()> m_removeOldFiles;

    CSkinButton m_btnOK;
    CSkinButton m_btnClose;
    CSkinButton m_btnBrowse;
    CSkinButton m_btnRemove;
    FileTypeBoxes m_boxes;

    void OnBrowse();
    void OnRemoveOldFiles();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnDrawExtra(gdi::Dc& dc) override;
    void mousePressEvent(QMouseEvent* event) override;
};
