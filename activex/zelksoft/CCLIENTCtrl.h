#pragma once

#include "platform/gdi/Dc.h"

#include <QWidget>
#include <cstdint>

namespace zelksoft {
struct TypeLibrary;
}

// The control of the module: no methods, properties or events of its own; it paints a white area with
// an ellipse inscribed in it.
class CCLIENTCtrl : public QWidget {
public:
    // OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INSIDEOUT | OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE.
    static constexpr std::uint32_t kMiscStatus = 0x20091;
    // Version 1.0 of the control's persistent state.
    static constexpr std::uint32_t kVersion = 0x10000;

    explicit CCLIENTCtrl(QWidget* parent = nullptr);
    ~CCLIENTCtrl() override;

    // Fills the bounds with the white stock brush and draws the inscribed ellipse with the current pen
    // and brush.
    void OnDraw(gdi::Dc& dc, const gdi::Rect& bounds);
    // The control's version in its persistent state: written when saving; when loading, an older
    // version is accepted and a newer one refused.
    bool DoPropExchange(std::uint32_t& version, bool loading);
    void OnResetState() {}
    std::uint32_t GetMiscStatus() const { return kMiscStatus; }
    // The registered type library, null when it is not registered.
    const zelksoft::TypeLibrary* GetTypeLib(unsigned long locale) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
