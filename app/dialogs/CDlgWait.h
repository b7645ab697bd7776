#pragma once

#include "app/dialogs/CBusyBar.h"
#include "platform/ui/Dialog.h"

#include <string>

// The modeless "please wait" window: one line of text under a running busy bar. It takes no input.
class CDlgWait : public ui::Dialog {
public:
    explicit CDlgWait(QWidget* parent = nullptr);
    ~CDlgWait() override;

    // Over the window it waits for (kept above it), or on its own without one.
    bool Create(QWidget* waitsFor = nullptr);
    void SetText(const std::string& text);

    std::string m_strMessage;
    CBusyBar m_busyBar;

protected:
    bool OnInitDialog() override;
    void OnPaint(gdi::Dc& dc) override;
    void OnDestroy() override;
};
