/*
 * Paints a title band and a fixed notice. ReloadForSelection fetches the name and stores the
 * finished title, and paintEvent only reads it, so a new selection shows after the next reload.
 */
#include "app/view/CArchivePanelStandIn.h"

#include "common/draw/CFuncImage.h"
#include "platform/gdi/Constants.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/ResourceModule.h"

#include <QPainter>

namespace {
constexpr int kTitleBand = 143;
constexpr int kBandHeight = 37;
} // namespace

CArchivePanelStandIn::CArchivePanelStandIn(std::function<std::string()> selectedName, QWidget* parent)
    : QWidget(parent), m_selectedName(std::move(selectedName)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CArchivePanelStandIn::ReloadForSelection() {
    // Without a name callback the title is the suffix alone.
    m_strTitle = (m_selectedName ? m_selectedName() : std::string()) + "的档案列表";
    ++m_nReloads;
    // Queues a paint, so several reloads in one turn of the event loop can share it.
    update();
}

void CArchivePanelStandIn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    gdi::Dc dc(painter);
    const gdi::Rect client{0, 0, width(), height()};
    dc.FillSolidRect(client, gdi::RGB(255, 255, 255));
    CFuncImage::TileBitmap(dc, gdi::LoadBitmap(kTitleBand), {0, 0, client.right, kBandHeight});
    dc.SetBkMode(gdi::TRANSPARENT);
    const gdi::Font title("黑体", 16, gdi::FW_BOLD);
    // The font held before the first selection is kept, so one restore at the end undoes both
    // selections.
    const gdi::Font oldFont = dc.SelectObject(title);
    dc.SetTextColor(gdi::RGB(56, 56, 56));
    dc.DrawText(m_strTitle, gdi::Rect{16, 0, client.right - 16, kBandHeight},
                gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_END_ELLIPSIS);
    dc.SelectObject(gdi::Font("宋体", 14, gdi::FW_NORMAL));
    dc.SetTextColor(gdi::RGB(128, 128, 128));
    dc.DrawText("此版本尚不能显示档案列表。", gdi::Rect{16, kBandHeight + 16, client.right - 16, kBandHeight + 40},
                gdi::DT_LEFT | gdi::DT_TOP | gdi::DT_SINGLELINE);
    dc.SelectObject(oldFont);
}
