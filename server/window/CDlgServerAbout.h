#pragma once

#include "platform/ui/Dialog.h"

// The data service's About box: its icon, its name and version, and OK.
class CDlgServerAbout : public ui::Dialog {
public:
    explicit CDlgServerAbout(QWidget* parent = nullptr);
    ~CDlgServerAbout() override;

protected:
    bool OnInitDialog() override;
};
