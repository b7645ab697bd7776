#include "activex/zelksoft/CCLIENTCtrl.h"

#include "activex/registry/ClassesStore.h"
#include "activex/zelksoft/ModuleState.h"
#include "activex/zelksoft/TypeLibrary.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Constants.h"

CCLIENTCtrl::CCLIENTCtrl(QWidget* parent) : QWidget(parent) {
    zelksoft::ObjectCreated();
    setWindowTitle(QStringLiteral("CLIENT Control"));
}

CCLIENTCtrl::~CCLIENTCtrl() {
    zelksoft::ObjectDestroyed();
}

void CCLIENTCtrl::OnDraw(gdi::Dc& dc, const gdi::Rect& bounds) {
    dc.FillRect(bounds, gdi::Brush::Stock(gdi::WHITE_BRUSH));
    dc.Ellipse(bounds);
}

bool CCLIENTCtrl::DoPropExchange(std::uint32_t& version, bool loading) {
    if (!loading) {
        version = kVersion;
        return true;
    }
    return version <= kVersion;
}

const zelksoft::TypeLibrary* CCLIENTCtrl::GetTypeLib(unsigned long locale) const {
    const activex::ClassesStore store;
    return zelksoft::LoadRegTypeLib(store, locale);
}

void CCLIENTCtrl::paintEvent(QPaintEvent* /*event*/) {
    gdi::Dc dc(this);
    if (dc.IsValid()) {
        OnDraw(dc, gdi::Rect{0, 0, width(), height()});
    }
}
