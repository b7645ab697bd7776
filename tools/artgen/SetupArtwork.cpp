/*
 * Paints the installer's pictures in code, so that no image files are needed. PaintSetupArtwork
 * picks one painting function by number, and each of these makes an opaque image of the asked
 * size, draws from back to front and returns it by value. They share only the colour constants and
 * the font helper Hei, so the calls may come in any order. Text is drawn through Qt's font system,
 * which needs a QGuiApplication to exist before the first call.
 */
#include "SetupArtwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

const QColor kDeepBlue(22, 78, 140);
const QColor kBlue(38, 110, 170);
const QColor kSky(112, 176, 224);
const QColor kSeal(196, 30, 22);
const QColor kGreen(46, 160, 67);

// The size is in pixels, not points, so the text keeps its place in the drawings whatever
// resolution the image reports.
QFont Hei(int px, bool bold = false) {
    QFont f(QStringLiteral("WenQuanYi Zen Hei"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// A folder of files on a blue tile with a red seal: the program's icon.
QImage ProgramIcon(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    // A new QImage holds undefined pixels. White is what stays visible outside the tile's rounded
    // corners.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // All shapes below are given on a grid of 128 units and scaled by the width alone: at w = 64,
    // s is 0.5 and the 120-unit tile becomes 60 pixels. The height only stretches the gradient, so
    // the image should be square.
    const double s = w / 128.0;
    QLinearGradient tile(0, 0, 0, h);
    tile.setColorAt(0, kSky);
    tile.setColorAt(1, kDeepBlue);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(4 * s, 4 * s, 120 * s, 120 * s), 22 * s, 22 * s);
    // Pages behind the folder.
    p.setBrush(QColor(250, 250, 246));
    p.drawRect(QRectF(34 * s, 24 * s, 56 * s, 60 * s));
    p.setBrush(QColor(236, 240, 246));
    p.drawRect(QRectF(40 * s, 30 * s, 56 * s, 60 * s));
    p.setPen(QPen(QColor(150, 164, 184), 2.5 * s));
    for (int i = 0; i < 4; ++i) {
        p.drawLine(QPointF(48 * s, (42 + 10 * i) * s), QPointF(88 * s, (42 + 10 * i) * s));
    }
    // The folder.
    QPainterPath folder;
    // The outline starts with the tab, 28 units wide, then slopes down from 56 to 64 to the
    // folder's body. Being painted after the pages, it hides their lower part.
    folder.moveTo(22 * s, 56 * s);
    folder.lineTo(50 * s, 56 * s);
    folder.lineTo(56 * s, 64 * s);
    folder.lineTo(106 * s, 64 * s);
    folder.lineTo(106 * s, 104 * s);
    folder.lineTo(22 * s, 104 * s);
    folder.closeSubpath();
    QLinearGradient gold(0, 56 * s, 0, 104 * s);
    gold.setColorAt(0, QColor(255, 214, 102));
    gold.setColorAt(1, QColor(232, 160, 32));
    p.setPen(QPen(QColor(190, 120, 20), 1.5 * s));
    p.setBrush(gold);
    p.drawPath(folder);
    // The seal.
    p.setPen(Qt::NoPen);
    p.setBrush(kSeal);
    p.drawRoundedRect(QRectF(78 * s, 78 * s, 34 * s, 34 * s), 5 * s, 5 * s);
    p.setPen(Qt::white);
    p.setFont(Hei(static_cast<int>(24 * s), true));
    p.drawText(QRectF(78 * s, 78 * s, 34 * s, 34 * s), Qt::AlignCenter, QStringLiteral("廉"));
    return img;
}

// The banner across the top of the wizard: the system's name and the installer's.
QImage Banner(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, kDeepBlue);
    g.setColorAt(0.7, kBlue);
    g.setColorAt(1, kSky);
    p.fillRect(img.rect(), g);
    // Soft arcs for depth.
    p.setPen(QPen(QColor(255, 255, 255, 28), 10));
    p.setBrush(Qt::NoBrush);
    // The centre lies below the image and the radius is 1.5 h, so only the cap of the ellipse
    // shows, reaching up to 0.1 h.
    p.drawEllipse(QPointF(w * 0.62, h * 1.6), w * 0.28, h * 1.5);
    p.drawEllipse(QPointF(w * 0.80, -h * 0.4), w * 0.20, h * 1.0);
    p.setPen(Qt::white);
    p.setFont(Hei(20, true));
    // The box stops 92 pixels short of the right edge, which leaves room for the emblem: with w =
    // 500 it ends at 408.
    p.drawText(QRect(18, 8, w - 110, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("领导干部廉政档案管理系统"));
    p.setPen(QColor(214, 232, 250));
    p.setFont(Hei(12));
    p.drawText(QRect(20, 36, w - 110, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("安装向导  ·  V4.7.1"));
    p.fillRect(QRect(0, h - 1, w, 1), QColor(12, 52, 98));
    return img;
}

// The emblem on the banner's right: a red seal on the banner's own colour.
QImage Emblem(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Continues the gradient of a banner 500 pixels wide from its pixel 432 on, so the emblem's
    // left edge has the colour at 0.864 of the way. If the banner's width or colour stops change,
    // these numbers must follow or a seam shows.
    QLinearGradient g(-432, 0, 500 - 432, 0);
    g.setColorAt(0, kDeepBlue);
    g.setColorAt(0.7, kBlue);
    g.setColorAt(1, kSky);
    p.fillRect(img.rect(), g);
    const QRectF seal(w / 2.0 - 21, 3, 42, 42);
    p.setPen(QPen(QColor(255, 236, 220), 2));
    p.setBrush(kSeal);
    p.drawRoundedRect(seal, 6, 6);
    p.setPen(Qt::white);
    p.setFont(Hei(15, true));
    // The seal is split into two boxes of 21 pixels, one for each line of text.
    p.drawText(seal.adjusted(0, 1, 0, -20), Qt::AlignCenter, QStringLiteral("廉政"));
    p.drawText(seal.adjusted(0, 20, 0, -1), Qt::AlignCenter, QStringLiteral("档案"));
    return img;
}

// The finish page: a green tick over a stack of archive folders.
QImage FinishPicture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, h);
    bg.setColorAt(0, QColor(236, 244, 252));
    bg.setColorAt(1, QColor(206, 224, 244));
    p.fillRect(img.rect(), bg);
    const QColor folders[] = {QColor(232, 160, 32), QColor(214, 120, 40), QColor(38, 110, 170)};
    for (int i = 0; i < 3; ++i) {
        // Each folder lies 6 pixels right of and 16 below the one before and is painted over it,
        // which makes the stack.
        const QRectF r(w * 0.18 + i * 6, h * 0.50 + i * 16, w * 0.64, h * 0.14);
        p.setPen(QPen(folders[i].darker(130), 1.2));
        p.setBrush(folders[i]);
        p.drawRoundedRect(r, 4, 4);
        p.setBrush(QColor(255, 255, 255, 200));
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(r.left() + 10, r.top() + r.height() / 2 - 3, r.width() * 0.4, 6));
    }
    const QPointF centre(w / 2.0, h * 0.28);
    const double radius = w * 0.22;
    // The light spot sits a third of the radius up and left of the centre, so the disc looks
    // round.
    QRadialGradient disc(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
    disc.setColorAt(0, kGreen.lighter(140));
    disc.setColorAt(1, kGreen.darker(110));
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(disc);
    p.drawEllipse(centre, radius, radius);
    QPainterPath tick;
    tick.moveTo(centre + QPointF(-radius * 0.5, 0));
    tick.lineTo(centre + QPointF(-radius * 0.12, radius * 0.38));
    tick.lineTo(centre + QPointF(radius * 0.52, -radius * 0.36));
    p.setPen(QPen(Qt::white, radius * 0.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    return img;
}

} // namespace

// The sizes go to the painters unchanged, and error is written only for an unknown id; otherwise
// it keeps what the caller had in it.
QImage PaintSetupArtwork(int id, int width, int height, QString& error) {
    switch (id) {
    case 128:
        return ProgramIcon(width, height);
    case 129:
        return Banner(width, height);
    case 134:
        return FinishPicture(width, height);
    case 178:
        return Emblem(width, height);
    default:
        error = QStringLiteral("no installer bitmap of this id");
        return {};
    }
}
