#pragma once

#include "common/widgets/CSkinButton.h"
#include "platform/ui/Dialog.h"

#include <QObject>
#include <memory>
#include <string>
#include <vector>

// Control ids the skin knows.
inline constexpr int IDC_SKIN_CLOSE = 1170;

// The base of the main program's modal dialogs: a white client area with a painted title band carrying
// the caption, a bottom band, a thin frame, the skinned close button in the top-right corner, dragging
// by the title band, white static backgrounds, decorations for a few well-known control ids, and Enter
// kept from closing the dialog.
class CSkinDialog : public ui::Dialog {
public:
    static constexpr int kBandHeight = 37;
    static constexpr gdi::COLORREF kFrameColour = gdi::RGB(117, 115, 108);

    explicit CSkinDialog(int templateId, QWidget* parent = nullptr);
    ~CSkinDialog() override;

    // Text drawn in the title band; derived dialogs set it in their constructors.
    std::string m_strCaption;
    CSkinButton m_btnClose;
    // Objects the derived dialog creates at run time, deleted in order when the window is destroyed.
    std::vector<std::unique_ptr<QObject>> m_arrOwned;

protected:
    bool OnInitDialog() override;
    // Drawing over the skin at the end of every paint.
    virtual void OnDrawExtra(gdi::Dc& dc);
    // Static controls on white; derived dialogs call it for the controls they do not colour themselves.
    virtual void OnCtlColor(QWidget* control);

    void OnPaint(gdi::Dc& dc) override;
    void OnSize(int type, int cx, int cy) override;
    int OnNcHitTest(gdi::Point point) override;
    bool PreTranslateMessage(QKeyEvent* event) override;
    void OnDestroy() override;
    void OnLButtonUp(gdi::Point point) override;

private:
    void PaintSkin(gdi::Dc& dc);
};
