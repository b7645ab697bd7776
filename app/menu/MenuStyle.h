#pragma once

#include "app/menu/CMenuEx.h"

#include <QProxyStyle>

class QAction;

// The style of the program's menu windows: items that carry a CMenuEx record are measured and drawn by
// CMenuEx, the item background is the menus' own colour, and a menu caught by the flat popup-menu hook
// gets the width of its flat border. Everything else is the application style's.
class MenuStyle : public QProxyStyle {
public:
    static MenuStyle& Instance();

    static void SetRecord(QAction* action, const CMenuEx::ItemRecord* record);
    static const CMenuEx::ItemRecord* RecordOf(const QAction* action);

    // The width of the flat border: one line of the border colour and two of the background.
    static constexpr int kFlatBorder = 3;

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;

private:
    MenuStyle();
};
