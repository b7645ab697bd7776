/*
 * Draws the bitmaps of eight ids, choosing by id between a single theme icon, a strip of cells and
 * a painted decoration. PaintArchiveArtwork is the way in: ArtworkPainter::Paint hands it these
 * ids together with itself, so icon loading goes back through ArtworkPainter::Icon. Both strips
 * start out filled with magenta and take icons keyed to that magenta, so bare cells and icon
 * surroundings end in one colour. Failure travels as a null image plus the error string, and the
 * first icon that cannot be loaded drops the whole strip.
 */
#include "ArchiveArtwork.h"

#include "ArtworkPainter.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

const QRgb kMagenta = qRgb(255, 0, 255);

// One image of a strip, drawn from a theme icon at the strip's height.
void PutIcon(const ArtworkPainter& painter, QImage& strip, int index, int side, const QString& icon, QString& error) {
    const QImage part = painter.Icon(icon, side, side, kMagenta, error);
    // Nothing is returned on failure: the cell keeps its magenta and the reason stands in error.
    // KindIcons therefore tests error after each call and needs it empty on entry.
    if (part.isNull()) {
        return;
    }
    QPainter p(&strip);
    p.drawImage(index * side, 0, part);
}

// The title link buttons, 27 x 23 each: new, sort and modify, each plain and then under the pointer.
QImage LinkButtons(const ArtworkPainter& painter, int w, int h, QString& error) {
    QImage strip(w, h, QImage::Format_RGB32);
    strip.fill(kMagenta);
    const QString icons[] = {QStringLiteral("16x16/actions/document-new.svg"),
                             QStringLiteral("16x16/actions/view-sort-ascending.svg"),
                             QStringLiteral("16x16/actions/document-edit.svg")};
    for (int i = 0; i < 6; ++i) {
        const int left = i * 27;
        QPainter p(&strip);
        p.setRenderHint(QPainter::Antialiasing);
        // Cells run in pairs: i / 2 picks the icon and an odd i the lit look, so i = 3 is the lit
        // sort button with its left edge at 81. Six cells take a width of 162.
        if (i % 2 == 1) {
            QLinearGradient g(0, 0, 0, h);
            g.setColorAt(0, QColor(255, 244, 204));
            g.setColorAt(1, QColor(255, 214, 140));
            p.setPen(QPen(QColor(214, 150, 60), 1));
            p.setBrush(g);
            p.drawRoundedRect(QRectF(left + 0.5, 0.5, 26, h - 1), 3, 3);
        }
        // Ends p because q opens the same image below while p is still in scope, and an image
        // takes one painter at a time.
        p.end();
        // The lit icon gets a flat opaque ground close to the middle of the gradient, (255, 229,
        // 172), instead of the key, so its soft edges blend into the plate.
        const QImage icon = painter.Icon(icons[i / 2], 16, 16, i % 2 == 1 ? qRgb(255, 230, 180) : kMagenta, error);
        if (icon.isNull()) {
            return {};
        }
        QPainter q(&strip);
        q.drawImage(left + 5, 3, icon);
    }
    return strip;
}

// The kind icons, 16 x 16 each: form, scanned pages, Excel, Word, PDF.
QImage KindIcons(const ArtworkPainter& painter, int w, int h, QString& error) {
    QImage strip(w, h, QImage::Format_RGB32);
    strip.fill(kMagenta);
    const QString icons[] = {
        QStringLiteral("16x16/mimetypes/text-html.svg"), QStringLiteral("16x16/mimetypes/image-jpeg.svg"),
        QStringLiteral("16x16/mimetypes/x-office-spreadsheet.svg"),
        QStringLiteral("16x16/mimetypes/x-office-document.svg"), QStringLiteral("16x16/mimetypes/application-pdf.svg")};
    for (int i = 0; i < 5; ++i) {
        PutIcon(painter, strip, i, 16, icons[i], error);
        if (!error.isEmpty()) {
            return {};
        }
    }
    return strip;
}

// The page's bottom decoration: a soft band (tiled) and a corner picture of stacked folders on it.
QImage BottomBand(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(1, QColor(236, 241, 247));
    p.fillRect(img.rect(), g);
    return img;
}

QImage BottomCorner(int w, int h) {
    // Starting from the same gradient lets the picture join the tiled band without a step when
    // both have the same height.
    QImage img = BottomBand(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 3; ++i) {
        // Each folder lies 18 pixels further left and 8 lower and covers the one before. The third
        // starts at h - 26 and is 34 high, so the bottom edge cuts it.
        const QRectF folder(w - 70 - i * 18.0, h - 42 + i * 8.0, 56, 34);
        p.setPen(QPen(QColor(190, 160, 90), 1));
        p.setBrush(QColor(250 - i * 8, 222 - i * 10, 150 - i * 10));
        p.drawRoundedRect(folder, 3, 3);
    }
    p.setPen(QColor(170, 180, 196));
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(12);
    p.setFont(font);
    p.drawText(QRect(8, h - 24, w - 110, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("廉政电子档案"));
    return img;
}

} // namespace

QImage PaintArchiveArtwork(const ArtworkPainter& painter, int id, int w, int h, QString& error) {
    switch (id) {
    case 255:
        return painter.Icon(QStringLiteral("16x16/actions/go-bottom.svg"), w, h, kMagenta, error);
    case 256:
        return painter.Icon(QStringLiteral("16x16/actions/hand.svg"), w, h, kMagenta, error);
    case 280:
        return LinkButtons(painter, w, h, error);
    case 283:
        return KindIcons(painter, w, h, error);
    case 312:
        return BottomCorner(w, h);
    case 313:
        return BottomBand(w, h);
    case 316:
        return painter.Icon(QStringLiteral("16x16/devices/input-keyboard.svg"), w, h, qRgb(255, 255, 255), error);
    case 317:
        return painter.Icon(QStringLiteral("16x16/devices/input-keyboard.svg"), w, h, qRgb(255, 230, 180), error);
    default:
        error = QStringLiteral("no artwork for this id");
        return {};
    }
}
