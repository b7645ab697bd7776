#pragma once

#include "common/widgets/CSkinButton.h"
#include "platform/ui/Dialog.h"

#include <functional>

inline constexpr int IDC_FOLD_UNFOLD = 216;

// The 7-pixel bar left at the frame's edge while the tree is folded away, with the button that unfolds
// it again (command 216, handled by the main frame).
class CFoldBar : public ui::Dialog {
public:
    static constexpr int kWidth = 7;

    explicit CFoldBar(QWidget* parent = nullptr);
    ~CFoldBar() override;

    bool Create(QWidget* parent);
    void InitButton();
    // Where command 216 goes: the main frame sets it.
    void SetUnfoldHandler(std::function<void()> handler);

    CSkinButton m_btnUnfold;

protected:
    void OnSize(int type, int cx, int cy) override;
    void OnPaint(gdi::Dc& dc) override;
};
