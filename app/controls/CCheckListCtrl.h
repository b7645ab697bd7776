#pragma once

#include "platform/ui/ListCtrl.h"

#include <string>

class CCheckHeaderCtrl;

// A report list with a check box per row whose column 0 heading carries a check box that checks or
// clears all rows and shows whether every row is checked. The dialog sets the check-box and full-row
// styles and then calls InitCheckHeader.
class CCheckListCtrl : public ui::ListCtrl {
public:
    static constexpr std::size_t kMaxItemText = 254;
    // The bitmap of the header's check images: 16 pixels each, magenta transparent.
    static constexpr int kCheckImagesBitmap = 1094;

    explicit CCheckListCtrl(QWidget* parent = nullptr);
    ~CCheckListCtrl() override;

    // Once per control: puts the check header in place with its images, column 0 showing image 1 (image 2 when
    // the list holds rows and every one is checked); later calls do nothing. Always answers true.
    bool InitCheckHeader();
    std::string GetItemString(int row, int column) const;
    CCheckHeaderCtrl* GetCheckHeader() const { return m_pHeader; }

protected:
    void OnStateImageChanged(int row) override;

private:
    bool m_bInitialised = false;
    CCheckHeaderCtrl* m_pHeader = nullptr;
};
