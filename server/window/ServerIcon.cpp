#include "server/window/ServerIcon.h"

#include <QPainter>
#include <QPixmap>

QIcon ServerIcon() {
    QIcon icon(QStringLiteral(":/velmserver/velmserver.svg"));
    if (!icon.pixmap(32, 32).isNull()) {
        return icon;
    }
    // Without the icon engine for pictures in SVG, a drawn database stands in.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(46, 125, 196));
    painter.setPen(QPen(QColor(24, 72, 120), 1.5));
    for (int i = 2; i >= 0; --i) {
        painter.drawRoundedRect(QRectF(5, 6 + i * 7, 22, 8), 3, 3);
    }
    return QIcon(pixmap);
}
