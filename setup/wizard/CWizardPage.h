#pragma once

#include "platform/ui/Dialog.h"

// A page of the installer wizard: a child dialog over the wizard's page area. A press on its surface
// drags the wizard, whose window has no caption.
class CWizardPage : public ui::Dialog {
public:
    using ui::Dialog::Dialog;

protected:
    int OnNcHitTest(gdi::Point /*point*/) override { return ui::HTCAPTION; }
};
