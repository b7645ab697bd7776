/*
 * Holds the bar at its fixed width, tiles its background and keeps the unfold button centred; a
 * click reaches the handler set for command 216.
 */
#include "app/dialogs/CFoldBar.h"

#include "app/dialogs/AppTemplates.h"
#include "common/draw/CFuncImage.h"
#include "platform/gdi/ResourceModule.h"

namespace {
constexpr int kBitmapUnfold = 268;
constexpr int kBitmapStrip = 271;
constexpr int kButtonHeight = 80;
} // namespace

CFoldBar::CFoldBar(QWidget* parent) : ui::Dialog(IDD_FOLD_BAR, parent) {
    RegisterAppTemplates();
}

CFoldBar::~CFoldBar() = default;

bool CFoldBar::Create(QWidget* parent) {
    return ui::Dialog::Create(parent);
}

void CFoldBar::SetUnfoldHandler(std::function<void()> handler) {
    OnCommandId(IDC_FOLD_UNFOLD, std::move(handler));
}

void CFoldBar::InitButton() {
    if (!SubclassDlgItem(IDC_FOLD_UNFOLD, &m_btnUnfold)) {
        return;
    }
    m_btnUnfold.SetBitmaps(kBitmapUnfold, gdi::RGB(0, 255, 0));
    m_btnUnfold.m_bAlwaysDrawBorder = false;
    // Replaces the template's size with pixels and keeps only y, which OnSize sets.
    m_btnUnfold.setGeometry(0, m_btnUnfold.y(), kWidth, kButtonHeight);
}

void CFoldBar::OnSize(int, int cx, int cy) {
    // Any other width is put back to 7 with the height kept. The button is placed once the width
    // is right: at a height of 239 it goes to y = 119 - 40 = 79.
    if (cx != kWidth) {
        resize(kWidth, cy);
        return;
    }
    if (QWidget* button = GetDlgItem(IDC_FOLD_UNFOLD)) {
        button->move(button->x(), cy / 2 - kButtonHeight / 2);
    }
}

void CFoldBar::OnPaint(gdi::Dc& dc) {
    CFuncImage::TileBitmap(dc, gdi::LoadBitmap(kBitmapStrip), {0, 0, kWidth, height()});
}
