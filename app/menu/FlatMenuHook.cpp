/*
 * Gives the pop-up menus of the application a flat frame through one event filter on the
 * application object. A menu is caught at its first Polish or Show, when its style and margins are
 * recorded and replaced; from then on each Paint lets the menu draw itself and lays the frame on
 * top. The record map of the hook decides which menus are treated so, and removal plays the
 * records back. The shadow switch governs both the extra margins and the painting, so it should
 * not change while menus are caught.
 */
#include "app/menu/FlatMenuHook.h"

#include "app/menu/MenuColours.h"
#include "app/menu/MenuStyle.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyle>

#include <array>
#include <map>

namespace {

// Marks a menu as caught on the menu itself, beside the entry in the map. The stored address is
// not read back; restoring uses the record.
constexpr const char* kOldStyleProperty = "CoolMenu_oldProc";
constexpr int kShadow = 4;
constexpr std::array<int, 4> kEdgeFactors = {198, 214, 231, 245}; // nearest the menu first
constexpr std::array<int, 7> kCornerFactors = {200, 215, 230, 240, 240, 250, 255};

int g_shadowOverride = -1;

// One caught menu window: what it had before.
struct CaughtMenu {
    // Becomes null by itself when the menu is destroyed, which RestoreAll checks before touching
    // it.
    QPointer<QMenu> menu;
    QStyle* oldStyle = nullptr;
    QMargins oldMargins;
};

class FlatMenuHook : public QObject {
public:
    // False lets the event travel on to the menu; true ends it, and is answered only for a paint
    // already carried out here.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* menu = qobject_cast<QMenu*>(watched);
        if (menu == nullptr) {
            return false;
        }
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::Show:
            Catch(menu);
            return false;
        case QEvent::Paint:
            // Calling event() directly does not pass through the application's filters, so this
            // paint does not come back here. The painter is opened only after the menu has
            // finished its own.
            if (m_caught.count(menu) != 0) {
                // The menu paints itself first; the flat frame goes over it.
                static_cast<QObject*>(menu)->event(event);
                QPainter painter(menu);
                gdi::Dc dc(painter);
                PaintFlatMenuFrame(dc, menu->width(), menu->height(), !IsSystemDropShadowOn());
                return true;
            }
            return false;
        default:
            return false;
        }
    }

    void Catch(QMenu* menu) {
        // Show usually follows Polish for the same menu. Without this test the second would record
        // the changed margins as the old ones and widen them again.
        if (m_caught.count(menu) != 0 || menu->property(kOldStyleProperty).isValid()) {
            return;
        }
        CaughtMenu caught{menu, menu->style(), menu->contentsMargins()};
        menu->setProperty(kOldStyleProperty, QVariant::fromValue(reinterpret_cast<quintptr>(caught.oldStyle)));
        // Entered before the style is set, so that an event raised by setStyle finds the menu
        // already caught.
        m_caught.emplace(menu, caught);
        // Removes the entry with the menu, so that a later menu at the same address is not taken
        // for a caught one.
        connect(menu, &QObject::destroyed, this, [this, menu] { m_caught.erase(menu); });
        if (menu->style() != &MenuStyle::Instance()) {
            menu->setStyle(&MenuStyle::Instance());
        }
        if (!IsSystemDropShadowOn()) {
            // Qt needs this attribute before the native window exists, so it is set only on a menu
            // not yet created.
            if (!menu->testAttribute(Qt::WA_WState_Created)) {
                menu->setAttribute(Qt::WA_TranslucentBackground);
            }
            // Room for the shadow, so the items do not run under it: margins of 1 all round become
            // 1, 1, 5, 5.
            const QMargins m = caught.oldMargins;
            menu->setContentsMargins(m.left(), m.top(), m.right() + kShadow, m.bottom() + kShadow);
        }
    }

    void RestoreAll() {
        for (auto& [menu, caught] : m_caught) {
            if (caught.menu.isNull()) {
                continue;
            }
            // An invalid variant deletes the property, so the menu can be caught again by a hook
            // installed later.
            caught.menu->setProperty(kOldStyleProperty, QVariant());
            caught.menu->setContentsMargins(caught.oldMargins);
            if (caught.oldStyle != nullptr && caught.oldStyle != &MenuStyle::Instance()) {
                caught.menu->setStyle(caught.oldStyle);
            }
            caught.menu->update();
        }
        m_caught.clear();
    }

    bool IsCaught(const QWidget* widget) const {
        return m_caught.count(const_cast<QMenu*>(qobject_cast<const QMenu*>(widget))) != 0;
    }

private:
    std::map<QMenu*, CaughtMenu> m_caught;
};

FlatMenuHook* g_hook = nullptr;

// Darkens one pixel of a context whose pixels can be read, else lays translucent black over it.
void Darken(gdi::Dc& dc, int x, int y, int factor) {
    if (dc.SourceImage() != nullptr) {
        // Factor 198 turns a channel of 100 into 100 * 198 / 255 = 77; factor 255 leaves it as it
        // was.
        const gdi::COLORREF c = dc.GetPixel(x, y);
        dc.SetPixel(x, y,
                    gdi::RGB(gdi::GetRValue(c) * factor / 255, gdi::GetGValue(c) * factor / 255,
                             gdi::GetBValue(c) * factor / 255));
        return;
    }
    // Black with alpha 255 - f lets f / 255 of what lies beneath through, the same ratio as above:
    // factor 198 gives alpha 57.
    dc.Painter().fillRect(QRect(x, y, 1, 1), QColor(0, 0, 0, 255 - factor));
}

// Right and bottom are exclusive, so all four lines lie inside the rectangle.
void Outline(gdi::Dc& dc, const gdi::Rect& r, gdi::COLORREF colour) {
    dc.FillSolidRect({r.left, r.top, r.right, r.top + 1}, colour);
    dc.FillSolidRect({r.left, r.bottom - 1, r.right, r.bottom}, colour);
    dc.FillSolidRect({r.left, r.top, r.left + 1, r.bottom}, colour);
    dc.FillSolidRect({r.right - 1, r.top, r.right, r.bottom}, colour);
}

} // namespace

void InstallFlatMenuHook() {
    // Before the application object exists nothing is installed, and a later call can still do it.
    if (g_hook != nullptr || qApp == nullptr) {
        return;
    }
    g_hook = new FlatMenuHook;
    qApp->installEventFilter(g_hook);
}

void RemoveFlatMenuHook() {
    if (g_hook == nullptr) {
        return;
    }
    // The filter goes first, so that events raised while the old styles are set back no longer
    // reach the hook.
    if (qApp != nullptr) {
        qApp->removeEventFilter(g_hook);
    }
    g_hook->RestoreAll();
    delete g_hook;
    g_hook = nullptr;
}

bool IsFlatMenuHookInstalled() {
    return g_hook != nullptr;
}

bool IsFlatMenuWindow(const QWidget* widget) {
    return g_hook != nullptr && widget != nullptr && g_hook->IsCaught(widget);
}

bool IsSystemDropShadowOn() {
    if (g_shadowOverride >= 0) {
        return g_shadowOverride != 0;
    }
    // On X11 a compositor may be missing, and translucent menu edges would show black there; the
    // shadow is then left to the window manager.
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void SetSystemDropShadowForTests(int on) {
    g_shadowOverride = on;
}

// For a menu of 100 by 100 from (0, 0), the bottom strip covers rows 96 to 99 for x 6 to 95, and
// the right strip the same columns for y 6 to 95. If an edge is too short the strip is left out.
void DrawMenuShadow(gdi::Dc& dc, int left, int top, int right, int bottom) {
    for (int i = 0; i < 4; ++i) {
        const int factor = kEdgeFactors[static_cast<std::size_t>(i)];
        if (right - 5 >= 6) {
            for (int x = 6; x <= right - 5; ++x) {
                Darken(dc, x, bottom - 4 + i, factor);
            }
        }
        if (bottom - 5 >= 6) {
            for (int y = 6; y <= bottom - 5; ++y) {
                Darken(dc, right - 4 + i, y, factor);
            }
        }
    }
    // Three blocks of 4 by 4 close the ends of the strips: bottom right, top right and bottom
    // left. The factor follows u + e, from 200 at the inner pixel to 255, no change, at the
    // outermost.
    for (int u = 0; u < 4; ++u) {
        for (int e = 0; e < 4; ++e) {
            const int factor = kCornerFactors[static_cast<std::size_t>(u + e)];
            Darken(dc, right - 4 + u, bottom - 4 + e, factor);
            Darken(dc, right - 4 + u, top + 5 - e, factor);
            Darken(dc, left + 5 - u, bottom - 4 + e, factor);
        }
    }
}

void PaintFlatMenuFrame(gdi::Dc& dc, int width, int height, bool withShadow) {
    using namespace menucolours;
    gdi::Rect r{0, 0, width, height};
    if (withShadow) {
        if (dc.SourceImage() == nullptr) {
            // A translucent window: the shadow strips start clear.
            QPainter& p = dc.Painter();
            p.save();
            // Source mode replaces the pixels, alpha included; under the normal mode a transparent
            // fill would change nothing. Save and restore keep the mode from the drawing that
            // follows.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(QRect(width - kShadow, 0, kShadow, height), Qt::transparent);
            p.fillRect(QRect(0, height - kShadow, width, kShadow), Qt::transparent);
            p.restore();
        }
        DrawMenuShadow(dc, r.left, r.top, r.right, r.bottom);
        // The shadow was placed from the full window size; the frame now moves in by 4, so a
        // window 100 wide has its border at column 95.
        r.right -= kShadow;
        r.bottom -= kShadow;
    }
    Outline(dc, r, kBorder);
    gdi::Rect middle = r;
    middle.DeflateRect(1, 1);
    Outline(dc, middle, kBackground);
    gdi::Rect inner = middle;
    inner.DeflateRect(1, 1);
    Outline(dc, inner, kBackground);
    // The gutter of the items runs through the two inner outlines.
    const auto gutter = [&dc](const gdi::Rect& o, int length) {
        dc.FillSolidRect({o.left, o.top, o.left + length, o.top + 1}, kGutter);
        dc.FillSolidRect({o.left, o.top, o.left + 1, o.bottom - 1}, kGutter);
        dc.FillSolidRect({o.left, o.bottom - 1, o.left + length, o.bottom}, kGutter);
    };
    // Must follow the outlines, which it paints over. The inner one starts at x 2 and runs 23
    // pixels, the middle one at x 1 and runs 24, so both end at column 24.
    gutter(inner, 23);
    gutter(middle, 24);
}
