#pragma once

#include "app/controls/CCheckListCtrl.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"
#include "forms/hooks/PageExportSource.h"

#include <array>
#include <string>
#include <vector>

// "生成图象...": the pages of the open form with check boxes, a target file, and the export of the checked
// pages as one JPEG or bitmap file, the format following the type chosen for the file.
class CDlgMakeImages : public CSkinDialog {
public:
    enum : int {
        IDC_CHECK_ALL = 1140,
        IDC_INVERT = 1142,
        IDC_CHECK_RUN = 1145,
        IDC_PAGES = 1035,
        IDC_PATH = 1036,
        IDC_BROWSE = 1033,
        IDC_PROGRESS = 1099,
        IDC_MAKE = 1048,
    };
    static constexpr int kTimerEnable = 1001;
    static constexpr const char* kFilter = "JPEG File (*.jpg)|*.jpg;|Windows Bitmap (*.bmp)|*.bmp|";

    explicit CDlgMakeImages(forms::PageExportSource& source, QWidget* parent = nullptr);
    ~CDlgMakeImages() override;

    void OnCheckAll();
    void OnInvertChecks();
    void OnCheckRun();
    void OnBrowse();
    void OnMakeImages();

    std::string m_strPath;
    forms::PageImageFormat m_format = forms::PageImageFormat::Jpeg;
    CCheckListCtrl& Pages() { return m_list; }

protected:
    bool OnInitDialog() override;
    void OnTimer(int id) override;

private:
    std::vector<int> CheckedRows() const;

    forms::PageExportSource& m_source;
    CCheckListCtrl m_list;
    std::array<CSkinButton, 6> m_buttons;
};
