#pragma once

#include "app/archive/create/FileTypeBoxes.h"
#include "app/controls/CCellDate.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

#include <string>

// "上传附件": a file for a multi-file attachment cell, with its remark and creation date. The file type
// only chooses the filter of the file dialog. OK requires an existing file.
class CDlgUploadAttachment : public CSkinDialog {
public:
    explicit CDlgUploadAttachment(QWidget* parent = nullptr);
    ~CDlgUploadAttachment() override;

    std::string m_strFilePath;
    std::string m_strRemark;
    std::string m_strDate;

    CCellDate m_date;
    CSkinButton m_btnOK;
    CSkinButton m_btnClose;
    CSkinButton m_btnBrowse;
    FileTypeBoxes m_boxes;

    void OnBrowse();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnDrawExtra(gdi::Dc& dc) override;
    bool PreTranslateMessage(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// The filters of the attachment dialogs' file types (JPG, Word, Excel, PDF).
const char* AttachmentFilter(int type);
