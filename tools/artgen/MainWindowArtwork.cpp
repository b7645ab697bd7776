/*
 * Draws the main window's bitmaps: image strips, toolbar icons, bands, corner ribbons and the home
 * panel. PaintMainWindowArtwork picks the drawing by id and is the last stop for ids that
 * ArtworkPainter::Paint does not handle itself. Theme icons come from the painter passed in, and a
 * failed one makes the whole picture null with the reason left in error. Two ways of handling
 * backgrounds occur: magenta keyed images for strips and toolbar icons, and opaque ones whose
 * icons are rendered on the colour they will lie on.
 */
#include "MainWindowArtwork.h"

#include "ArtworkPainter.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Has to be exactly the value ArtworkPainter::Icon tests for; with another one the icons would
// come back opaque on that colour.
const QRgb kKey = qRgb(255, 0, 255);
const QColor kInk(56, 56, 56);
const QColor kBlue(38, 110, 170);
const QColor kEditionRed(200, 18, 7);

QImage Filled(int w, int h, const QColor& c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

QFont Hei(int px, bool bold = false) {
    QFont f(QStringLiteral("WenQuanYi Zen Hei"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// A row of theme icons, each 16 x 16 on magenta.
QImage IconStrip(const ArtworkPainter& painter, const std::vector<QString>& icons, QString& error) {
    // The width follows from the number of entries: 17 icons make a strip of 272 pixels. An
    // entry's position is its image index, so inserting one moves all those after it.
    QImage strip = Filled(16 * static_cast<int>(icons.size()), 16, QColor(kKey));
    QPainter p(&strip);
    for (std::size_t i = 0; i < icons.size(); ++i) {
        // An empty path reserves a cell, which stays magenta. TreeImages uses this for the four
        // discs it adds itself.
        if (icons[i].isEmpty()) {
            continue;
        }
        const QImage icon = painter.Icon(icons[i], 16, 16, kKey, error);
        // One missing icon discards the strip, so no strip with an unexplained gap gets out.
        if (icon.isNull()) {
            return {};
        }
        p.drawImage(static_cast<int>(i) * 16, 0, icon);
    }
    return strip;
}

// A glossy disc with a small person in white: the warning marks of persons in the tree.
void PersonDisc(QPainter& p, int x, const QColor& colour) {
    // Saving and restoring undoes the shift by x. Without it the shifts of successive discs on one
    // painter would add up.
    p.save();
    p.translate(x, 0);
    p.setRenderHint(QPainter::Antialiasing);
    // The light centre lies up and left of the disc's middle at 8, 8, which gives the gloss.
    QRadialGradient g(QPointF(6, 5), 9);
    g.setColorAt(0, colour.lighter(150));
    g.setColorAt(0.6, colour);
    g.setColorAt(1, colour.darker(130));
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawEllipse(QRectF(6, 4, 4, 4));
    QPainterPath body;
    body.moveTo(4.5, 12.5);
    body.cubicTo(4.5, 9, 11.5, 9, 11.5, 12.5);
    body.closeSubpath();
    p.drawPath(body);
    p.restore();
}

QImage TreeImages(const ArtworkPainter& painter, QString& error) {
    // Eleven cells: seven icons and four reserved ones. Cells 0 and 1 load the same folder and
    // differ only through the brightening below.
    QImage img = IconStrip(
        painter,
        {QStringLiteral("16x16/places/folder-red.svg"), QStringLiteral("16x16/places/folder-red.svg"),
         QStringLiteral("16x16/places/folder-blue.svg"), QStringLiteral("16x16/places/folder-open.svg"),
         QStringLiteral("16x16/mimetypes/x-office-document.svg"), QStringLiteral("16x16/places/folder-documents.svg"),
         QStringLiteral("16x16/actions/im-user.svg"), QString(), QString(), QString(), QString()},
        error);
    if (img.isNull()) {
        return img;
    }
    QPainter p(&img);
    // The selected top-level unit: the same folder, lit.
    for (int y = 0; y < 16; ++y) {
        for (int x = 16; x < 32; ++x) {
            const QColor c = QColor::fromRgb(img.pixel(x, y));
            // Key pixels are left alone, since a brightened magenta would no longer equal the key
            // and would show up as a coloured square.
            if (img.pixel(x, y) != kKey) {
                img.setPixel(x, y, c.lighter(118).rgb());
            }
        }
    }
    // The discs are drawn on their own, then laid on white where they cover enough and keyed elsewhere,
    // so no magenta bleeds into their anti-aliased rims.
    QImage discs(4 * 16, 16, QImage::Format_ARGB32_Premultiplied);
    discs.fill(Qt::transparent);
    {
        QPainter d(&discs);
        PersonDisc(d, 0, QColor(150, 156, 164));
        PersonDisc(d, 16, QColor(240, 196, 20));
        PersonDisc(d, 32, QColor(255, 128, 0));
        PersonDisc(d, 48, QColor(214, 20, 10));
    }
    p.end();
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < discs.width(); ++x) {
            // Premultiplied: laying it over white adds what the disc leaves uncovered.
            const QRgb pre = reinterpret_cast<const QRgb*>(discs.constScanLine(y))[x];
            const int a = qAlpha(pre);
            // Pixels covered by less than about 38 percent (96 of 255) become transparent; the
            // rest turn opaque, because a key colour knows no partial transparency.
            if (a < 96) {
                img.setPixel(7 * 16 + x, y, kKey);
                continue;
            }
            // White contributes 255 - a to each channel. A channel of 64 at a = 128 gives 64 + 127
            // = 191.
            const auto over = [a](int c) { return std::min(255, c + 255 - a); };
            // The reserved cells begin at index 7, x = 112. The offset has to follow if icons are
            // added to the list above.
            img.setPixel(7 * 16 + x, y, qRgb(over(qRed(pre)), over(qGreen(pre)), over(qBlue(pre))));
        }
    }
    return img;
}

QImage BannerStrip(int w, int h) {
    QImage img = Filled(w, h, kEditionRed);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, h);
    // The same two colours as the gradient of Banner in ArtworkPainter.cpp, so at equal height the
    // strip continues that banner without a seam.
    g.setColorAt(0, QColor(214, 38, 22));
    g.setColorAt(1, QColor(168, 12, 4));
    p.fillRect(img.rect(), g);
    return img;
}

// Soft ribbons that rise from a bottom corner of the main view and fade into its white.
QImage Corner(int w, int h, bool mirrored) {
    QImage img = Filled(w, h, Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (mirrored) {
        // Shift first, then flip: together they map x to w - x, so the left edge lands on the
        // right one. Flipping alone would put everything outside the image. The drawing below
        // needs no second version.
        p.translate(w, 0);
        p.scale(-1, 1);
    }
    struct Ribbon {
        double lift;
        double reach;
        QColor colour;
        int alpha;
    };
    // Ordered from the tallest and faintest to the lowest and strongest. Each is painted over the
    // earlier ones, so the colour gathers towards the corner.
    const Ribbon ribbons[] = {
        {150, 156, QColor(200, 18, 7), 40},   {118, 148, QColor(226, 70, 40), 52}, {86, 138, QColor(240, 150, 60), 60},
        {58, 124, QColor(250, 200, 110), 70}, {30, 108, QColor(200, 18, 7), 90},
    };
    for (const Ribbon& r : ribbons) {
        QPainterPath path;
        path.moveTo(0, h);
        path.lineTo(0, h - r.lift);
        // The upper edge swells a little, then falls to a tip two pixels below the image, where it
        // is cut off. The first ribbon runs from 0, h - 150 to 156, h + 2.
        path.cubicTo(r.reach * 0.35, h - r.lift - 18, r.reach * 0.6, h - r.lift * 0.2, r.reach, h + 2);
        path.closeSubpath();
        QLinearGradient g(0, h - r.lift, r.reach, h);
        QColor a = r.colour;
        a.setAlpha(r.alpha);
        QColor b = r.colour;
        // The far end keeps a quarter of the alpha, 40 fading to 10 for the first ribbon, so the
        // ribbons thin out towards the white.
        b.setAlpha(r.alpha / 4);
        g.setColorAt(0, a);
        g.setColorAt(1, b);
        p.fillPath(path, g);
    }
    // A few light dots like distant lanterns.
    p.setPen(Qt::NoPen);
    const QPointF dots[] = {{28, h - 172.0}, {52, h - 150.0}, {18, h - 128.0}, {70, h - 120.0}};
    for (const QPointF& d : dots) {
        // The gradient reaches zero alpha at the circle's own radius, so the dots have no visible
        // rim. The highest one needs an image at least 177 pixels high to show whole.
        QRadialGradient g(d, 5);
        g.setColorAt(0, QColor(250, 190, 80, 150));
        g.setColorAt(1, QColor(250, 190, 80, 0));
        p.setBrush(g);
        p.drawEllipse(d, 5, 5);
    }
    return img;
}

void Button(QPainter& p, const QRect& r, const QColor& top, const QColor& bottom, const QColor& border) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(border, 1));
    p.setBrush(g);
    // Moving the outline half a pixel inwards puts the one-pixel border on pixel centres and keeps
    // all of it inside r.
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

void SectionTitle(QPainter& p, int x, int y, const QString& text) {
    // The red bar is 13 pixels high and leaves two free above and below within the text line of
    // 17, so it looks centred beside the title.
    p.fillRect(QRect(x, y + 2, 3, 13), QColor(200, 18, 7));
    p.setFont(Hei(13, true));
    p.setPen(kInk);
    p.drawText(QRect(x + 9, y, 200, 17), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// The home panel: a search band on top, the quick links lower left and the warning boxes lower right.
// The controls of the panel stand on it at fixed places (CDlgHome's layout).
QImage HomePanel(const ArtworkPainter& painter, int w, int h, QString& error) {
    QImage img = Filled(w, h, Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Search band.
    QLinearGradient band(0, 0, 0, 76);
    band.setColorAt(0, QColor(246, 249, 253));
    band.setColorAt(1, QColor(229, 237, 247));
    p.fillRect(QRect(0, 0, w, 76), band);
    p.fillRect(QRect(0, 76, w, 1), QColor(201, 214, 229));
    p.setFont(Hei(13, true));
    p.setPen(kInk);
    // The ground is the band's colour behind the icon's middle: at row 22 of 76 the gradient is
    // about 241, 245, 251. The second icon sits around row 53 and gets a darker one. Moving an
    // icon or changing the band means recomputing these.
    const QImage who = painter.Icon(QStringLiteral("16x16/actions/im-user.svg"), 16, 16, qRgb(240, 245, 251), error);
    const QImage find =
        painter.Icon(QStringLiteral("16x16/actions/system-search.svg"), 16, 16, qRgb(234, 240, 249), error);
    if (who.isNull() || find.isNull()) {
        return {};
    }
    p.drawImage(16, 14, who);
    p.drawText(QRect(38, 11, 70, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("人员定位"));
    p.drawImage(16, 45, find);
    p.drawText(QRect(38, 42, 70, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("全文检索"));
    // Frames around the two edit boxes (the boxes themselves are controls).
    p.setPen(QPen(QColor(160, 178, 200), 1));
    p.setBrush(Qt::white);
    // Outlines at half coordinates fill whole pixels: this one covers x 109 to 410 and y 10 to 33
    // and leaves 110 to 409 by 11 to 32 white inside.
    p.drawRect(QRectF(109.5, 10.5, 301, 23));
    p.drawRect(QRectF(109.5, 41.5, 301, 23));
    // The picker button: 9 pixels right of the person box, two pixels higher.
    Button(p, QRect(419, 9, 25, 22), QColor(255, 255, 255), QColor(222, 231, 242), QColor(150, 170, 196));
    const QImage more =
        painter.Icon(QStringLiteral("16x16/actions/view-filter.svg"), 16, 16, qRgb(238, 243, 249), error);
    if (more.isNull()) {
        return {};
    }
    p.drawImage(423, 12, more);
    p.setFont(Hei(12));
    p.setPen(QColor(110, 120, 134));
    p.drawText(QRect(450, 9, 140, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("多条件检索"));
    // The search button of the full-text search.
    Button(p, QRect(419, 41, 64, 24), QColor(86, 160, 220), QColor(38, 110, 170), QColor(30, 90, 150));
    p.setFont(Hei(13, true));
    p.setPen(Qt::white);
    p.drawText(QRect(419, 41, 64, 24), Qt::AlignCenter, QStringLiteral("搜 索"));

    // Quick links: three rows of a picture, a title and a line of text; thin rules between them.
    for (int y : {127, 177}) {
        // One pixel in three gives a dotted rule, from x = 16 to the last dot at 328, short of the
        // dividing line at 344.
        for (int x = 16; x < 330; x += 3) {
            p.fillRect(QRect(x, y, 1, 1), QColor(214, 222, 232));
        }
    }
    // Warnings: the boxes stand on a light floor from their middle down.
    p.fillRect(QRect(345, 144, w - 346, h - 145), QColor(234, 244, 253));
    p.fillRect(QRect(344, 84, 1, 136), QColor(221, 228, 238));
    SectionTitle(p, 356, 84, QStringLiteral("预警信息"));
    p.setPen(QPen(QColor(201, 214, 229), 1));
    p.setBrush(Qt::NoBrush);
    // The frame comes last so that the band and the floor cannot cover it. Its brush is cleared
    // just above, as a filled rectangle would wipe out the panel.
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    return img;
}

QImage QuickLink(const ArtworkPainter& painter, const QString& icon, int w, int h, QString& error) {
    // White is not the key, so the picture stays opaque and fits the white area of the home panel.
    return painter.Icon(icon, w, h, qRgb(255, 255, 255), error);
}

QImage HeaderBand(int w, int h) {
    QImage img = Filled(w, h, Qt::white);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 22);
    g.setColorAt(0, QColor(250, 251, 253));
    g.setColorAt(1, QColor(226, 233, 242));
    p.fillRect(QRect(0, 0, w, 22), g);
    // Below row 22 the gradient's end colour goes on flat, so a taller header shows no edge there.
    p.fillRect(QRect(0, 22, w, h - 22), QColor(226, 233, 242));
    return img;
}

} // namespace

QImage PaintMainWindowArtwork(const ArtworkPainter& painter, int id, int w, int h, QString& error) {
    // Renders a toolbar icon at the requested size with magenta around it. It captures by
    // reference, which holds because it is used only within this call.
    const auto icon = [&](const char* path) { return painter.Icon(QString::fromLatin1(path), w, h, kKey, error); };
    switch (id) {
    case 130:
        // Takes no size: the strip is 176 x 16 by its eleven cells, whatever w and h say. The same
        // goes for the menu strip of id 247.
        return TreeImages(painter, error);
    case 194:
        return BannerStrip(w, h);
    case 195:
        return Corner(w, h, false);
    case 196:
        return Corner(w, h, true);
    case 207:
        return icon("16x16/actions/folder-new.svg");
    case 208:
        return icon("16x16/actions/view-list-tree.svg");
    case 209:
        return icon("16x16/actions/list-add-user.svg");
    case 210:
        return icon("16x16/actions/view-sort-ascending.svg");
    case 212:
        return icon("16x16/actions/edit-delete.svg");
    case 321:
        return icon("16x16/actions/document-new.svg");
    case 324:
        return icon("32x32/mimetypes/x-office-document.svg");
    case 325:
        return icon("32x32/mimetypes/x-office-spreadsheet.svg");
    case 326:
        return icon("32x32/mimetypes/image-jpeg.svg");
    case 327:
        return icon("32x32/mimetypes/application-pdf.svg");
    case 216:
        return HomePanel(painter, w, h, error);
    case 221:
        return QuickLink(painter, QStringLiteral("48x48/apps/deja-dup.svg"), w, h, error);
    case 222:
        return QuickLink(painter, QStringLiteral("48x48/apps/mintupload.svg"), w, h, error);
    case 224:
        return QuickLink(painter, QStringLiteral("48x48/apps/ksysguard.svg"), w, h, error);
    case 245:
        return HeaderBand(w, h);
    case 247:
        // In the order of the main menu's image table.
        return IconStrip(
            painter,
            {QStringLiteral("16x16/actions/folder-new.svg"), QStringLiteral("16x16/actions/view-list-tree.svg"),
             QStringLiteral("16x16/actions/list-add-user.svg"), QStringLiteral("16x16/actions/document-edit.svg"),
             QStringLiteral("16x16/actions/edit-delete.svg"), QStringLiteral("16x16/actions/view-sort-ascending.svg"),
             QStringLiteral("16x16/actions/arrow-down-double.svg"), QStringLiteral("16x16/actions/arrow-up-double.svg"),
             QStringLiteral("16x16/actions/go-top.svg"), QStringLiteral("16x16/apps/system-users.svg"),
             QStringLiteral("16x16/actions/dialog-password.svg"), QStringLiteral("16x16/actions/help-about.svg"),
             QStringLiteral("16x16/actions/document-new.svg"), QStringLiteral("16x16/devices/scanner.svg"),
             QStringLiteral("16x16/mimetypes/x-office-spreadsheet.svg"),
             QStringLiteral("16x16/mimetypes/x-office-document.svg"),
             QStringLiteral("16x16/mimetypes/application-pdf.svg")},
            error);
    default:
        // Reached for each id that no switch knows, so the number in the message is what tells
        // which picture has no drawing.
        error = QStringLiteral("no drawing for bitmap %1").arg(id);
        return {};
    }
}
