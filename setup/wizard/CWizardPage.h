#pragma once

#include "platform/ui/Dialog.h"

class QContextMenuEvent;

// A page of the installer wizard: a child dialog over the wizard's page area. A press on its surface
// drags the wizard, whose window has no caption.
class CWizardPage : public ui::Dialog {
public:
    using ui::Dialog::Dialog;
    ~CWizardPage() override;

protected:
    // Sets the label of the id in the page's heading font.
    void MakeHeading(int id);
    int OnNcHitTest(gdi::Point /*point*/) override { return ui::HTCAPTION; }
    // The wizard's context menu (About) is the page's as well.
    void contextMenuEvent(QContextMenuEvent* event) override;
};
