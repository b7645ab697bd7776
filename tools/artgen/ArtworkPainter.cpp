/*
 * Turns a bitmap id into a finished image. Paint is the dispatcher: it calls a drawing function
 * here, renders a theme icon through Icon, or passes the id on to PaintArchiveArtwork or
 * PaintMainWindowArtwork, which call back into Icon through the painter they are given. Pictures
 * with transparent surroundings share one order of steps: build the background, draw on a copy of
 * it, end the painter, then let KeyBackground compare the two. The theme directory is the only
 * state, and painting does not change it, so calls do not depend on one another.
 */
#include "ArtworkPainter.h"

#include "ArchiveArtwork.h"
#include "MainWindowArtwork.h"
#include "resources/ArtworkCatalogue.h"

#include <QFile>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace {

// The palette of the skin.
const QColor kAccent(76, 158, 209);
const QColor kAccentDark(38, 110, 170);
// The title colours feed both Band, which paints the title band, and TitleBandAt, which recomputes
// its rows for the close button. Changing them here keeps the two in step.
const QColor kTitleTop(255, 255, 255);
const QColor kTitleBottom(222, 231, 242);
const QColor kTitleLine(196, 208, 224);
const QColor kBottomTop(234, 238, 244);
const QColor kBottomBottom(220, 226, 235);
const QColor kBottomLine(204, 211, 222);
// MainWindowArtwork.cpp holds its own constant with the same value; change both together or the
// reds drift apart.
const QColor kEditionRed(200, 18, 7);
const QColor kGold(250, 214, 120);

// The fill matters because a new QImage has undefined pixels. RGB32 has no alpha, so transparency
// can only be expressed by a key colour.
QImage Blank(int w, int h, const QColor& fill) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

// The colour of the title band at a row, so that buttons placed on it blend with it exactly.
QColor TitleBandAt(int row) {
    // Row 0 gives the top colour and row 36 the bottom one, which fits a band 37 rows high. Row 6,
    // for example, has t = 1/6 and a red of about 249.5, between 255 and 222.
    const double t = row / 36.0;
    return QColor::fromRgbF(kTitleTop.redF() + (kTitleBottom.redF() - kTitleTop.redF()) * t,
                            kTitleTop.greenF() + (kTitleBottom.greenF() - kTitleTop.greenF()) * t,
                            kTitleTop.blueF() + (kTitleBottom.blueF() - kTitleTop.blueF()) * t);
}

QImage Band(int w, int h, const QColor& top, const QColor& bottom, const QColor& line, bool lineAtBottom) {
    QImage img = Blank(w, h, top);
    QPainter p(&img);
    // The ends sit on the centres of the first and last rows, so row y gets the share y / (h - 1).
    // With h = 37 that is the row / 36 of TitleBandAt; ends at 0 and h would shift each row
    // slightly and the close button would no longer match.
    QLinearGradient g(0, 0.5, 0, h - 0.5);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(img.rect(), g);
    // Painted after the gradient, since it replaces the last or the first row of it.
    p.fillRect(QRect(0, lineAtBottom ? h - 1 : 0, w, 1), line);
    return img;
}

// Keys the pixels that are exactly the background to the transparent colour, and moves any drawn pixel
// that happens to equal the key by one step so that it stays visible.
void KeyBackground(QImage& img, const QImage& background, QRgb key) {
    // Both images must have the same size, as the background is read at the coordinates of the
    // picture.
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // Forcing the alpha byte to 255 on both sides makes this a comparison of colour alone.
            // It is exact, without tolerance, so a soft edge that differs from the background by a
            // single step stays as drawn.
            const QRgb px = img.pixel(x, y) | 0xFF000000u;
            if (px == (background.pixel(x, y) | 0xFF000000u)) {
                img.setPixel(x, y, key);
            } else if (px == (key | 0xFF000000u)) {
                // Flipping the lowest bit of red is the smallest change that leaves the key: 255,
                // 0, 255 becomes 254, 0, 255, and 0, 0, 0 becomes 1, 0, 0.
                img.setPixel(x, y, qRgb(qRed(px) ^ 1, qGreen(px), qBlue(px)));
            }
        }
    }
}

QImage TitleRows(int w, int h, int firstRow) {
    QImage bg = Blank(w, h, Qt::white);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The colour depends on the row alone, so a button painted on these rows has edges
            // already blended with the band it will lie on.
            bg.setPixel(x, y, TitleBandAt(firstRow + y).rgb());
        }
    }
    return bg;
}

void DrawCross(QPainter& p, const QRectF& r, const QColor& colour, double width) {
    // The painter keeps this pen afterwards. The round caps reach half the pen's width beyond the
    // corners of r.
    QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

// The close button sits 6 pixels down the title band; its pixels outside the glyph are the key colour.
QImage CloseButton(bool hover) {
    // The size is fixed at 14 x 14, whatever size Paint was asked for. The background stands for
    // rows 6 to 19 of the title band; if the button moves, the first row has to move with it.
    const QImage bg = TitleRows(14, 14, 6);
    QImage img = bg.copy();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (hover) {
        QLinearGradient g(0, 0, 0, 14);
        g.setColorAt(0, QColor(232, 96, 80));
        g.setColorAt(1, QColor(196, 43, 28));
        p.setPen(QPen(QColor(150, 30, 20), 1));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(0.5, 0.5, 13, 13), 3, 3);
        DrawCross(p, QRectF(4.5, 4.5, 5, 5), Qt::white, 1.6);
    } else {
        DrawCross(p, QRectF(3.5, 3.5, 7, 7), QColor(96, 104, 116), 1.6);
    }
    p.end();
    // The two states use different keys, black when lit and a dark red when plain, so whatever
    // draws them has to apply the key that belongs to each bitmap.
    KeyBackground(img, bg, hover ? qRgb(0, 0, 0) : qRgb(145, 0, 0));
    return img;
}

QImage FoldBarStrip(int w, int h) {
    QImage img = Blank(w, h, Qt::white);
    QPainter p(&img);
    // The gradient runs across the width, so all rows are alike. FoldButton relies on this when it
    // rebuilds the bar from a strip one pixel high.
    QLinearGradient g(0.5, 0, w - 0.5, 0);
    g.setColorAt(0, QColor(214, 224, 236));
    g.setColorAt(1, QColor(236, 241, 247));
    p.fillRect(img.rect(), g);
    p.fillRect(QRect(w - 1, 0, 1, h), QColor(190, 201, 216));
    return img;
}

// The tab on the fold bar with an arrow pointing the way the tree will move.
QImage FoldButton(int w, int h, bool pointRight) {
    QImage bg = Blank(w, h, Qt::white);
    {
        QPainter p(&bg);
        const QImage strip = FoldBarStrip(w, 1);
        for (int y = 0; y < h; ++y) {
            // Stacks one-pixel strips into the bar as it looks behind the tab. The enclosing block
            // closes the painter before the background is copied.
            p.drawImage(0, y, strip);
        }
    }
    QImage img = bg.copy();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, kAccent);
    g.setColorAt(1, kAccentDark);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // Covers the whole image except the rounded corners, where the bar's pixels remain and later
    // turn into the green key.
    p.drawRoundedRect(QRectF(0, 0, w, h), 2.5, 2.5);
    p.setBrush(Qt::white);
    const double cy = h / 2.0;
    QPolygonF arrow;
    // The arrow is centred by height, but its x positions are fixed between 1.5 and 5.5, so a
    // wider tab would leave it near the left edge.
    if (pointRight) {
        arrow << QPointF(2, cy - 4) << QPointF(5.5, cy) << QPointF(2, cy + 4);
    } else {
        arrow << QPointF(5, cy - 4) << QPointF(1.5, cy) << QPointF(5, cy + 4);
    }
    p.drawPolygon(arrow);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1));
    // Two pairs of grip lines above and below the arrow. For h = 50 they lie at y = 5.5, 8.5, 42.5
    // and 45.5; a tab of 40 pixels or less loses the lowest one. With an even height they fall on
    // pixel centres and stay sharp.
    for (int dy : {-20, -17, 17, 20}) {
        p.drawLine(QPointF(2, cy + dy + 0.5), QPointF(w - 2, cy + dy + 0.5));
    }
    p.end();
    KeyBackground(img, bg, qRgb(0, 255, 0));
    return img;
}

// A numbered order button: a blue disc with the place in white.
QImage OrderBadge(int place) {
    const QImage bg = Blank(16, 16, Qt::white);
    QImage img = bg.copy();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 16);
    g.setColorAt(0, kAccent);
    g.setColorAt(1, kAccentDark);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    QFont f(QStringLiteral("DejaVu Sans"));
    // Two digits need the smaller size to fit the disc of 15 pixels; place 10 is the only such
    // case Paint asks for.
    f.setPixelSize(place >= 10 ? 8 : 10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::number(place));
    p.end();
    KeyBackground(img, bg, qRgb(255, 0, 255));
    return img;
}

// The small arrow of a search box's drop button, on the white of its strip.
QImage DropArrow(int w, int h) {
    QImage img = Blank(w, h, Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(84, 92, 104));
    const double cx = w / 2.0;
    // Set one pixel below the middle. No key is applied, so the white around the arrow is part of
    // the picture.
    const double cy = h / 2.0 + 1;
    p.drawPolygon(QPolygonF() << QPointF(cx - 4, cy - 2) << QPointF(cx + 4, cy - 2) << QPointF(cx, cy + 2.5));
    return img;
}

// Check boxes of 16 pixels side by side: none, cleared, ticked.
QImage CheckImages(int w, int h) {
    const QImage bg = Blank(w, h, Qt::white);
    QImage img = bg.copy();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Starts at 1 because cell 0 stays bare and is keyed as a whole. The width test drops cells
    // that do not fit entirely: 48 pixels give both boxes, 32 only the cleared one.
    for (int index = 1; index <= 2 && index * 16 + 16 <= w; ++index) {
        const QRectF box(index * 16 + 2.5, 2.5, 11, 11);
        QLinearGradient g(box.topLeft(), box.bottomLeft());
        // Slightly off pure white on purpose of the keying: a fill equal to the white background
        // would be turned into the key.
        g.setColorAt(0, QColor(252, 253, 255));
        g.setColorAt(1, QColor(230, 236, 245));
        p.setPen(QPen(QColor(112, 128, 150), 1));
        p.setBrush(g);
        p.drawRoundedRect(box, 1.5, 1.5);
        if (index == 2) {
            QPen tick(kAccentDark, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(tick);
            p.setBrush(Qt::NoBrush);
            // Placed relative to the box, so it moves with it: in cell 2 the box starts at 34.5,
            // 2.5 and the tick runs through 37, 8 then 39.3, 10.5 then 43.2, 5.3.
            p.drawPolyline(QPolygonF() << QPointF(box.left() + 2.5, box.top() + 5.5)
                                       << QPointF(box.left() + 4.8, box.top() + 8)
                                       << QPointF(box.left() + 8.7, box.top() + 2.8));
        }
    }
    p.end();
    KeyBackground(img, bg, qRgb(255, 0, 255));
    return img;
}

QImage Banner(int w, int h) {
    QImage img = Blank(w, h, kEditionRed);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(214, 38, 22));
    g.setColorAt(1, QColor(168, 12, 4));
    p.fillRect(img.rect(), g);
    // A fan of soft light rays behind the title.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 9; ++i) {
        QPainterPath ray;
        // The rays meet below the bottom edge, so their common point is out of sight. At an alpha
        // of 14 each adds about five percent of its colour.
        ray.moveTo(52, h + 20);
        ray.lineTo(i * 70 - 40, -10);
        ray.lineTo(i * 70 - 10, -10);
        ray.closeSubpath();
        p.fillPath(ray, QColor(255, 220, 160, 14));
    }
    // Emblem: a gold ring with a five-pointed star.
    p.setPen(QPen(kGold, 3));
    p.setBrush(QColor(180, 16, 6));
    p.drawEllipse(QPointF(52, 50), 32, 32);
    QPolygonF star;
    // Ten points 36 degrees apart, alternating between the outer and the inner radius. Starting at
    // -90 degrees puts the first tip straight up, at 52, 31, because y grows downwards.
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2 == 0) ? 20 : 8;
        const double a = -M_PI / 2 + i * M_PI / 5;
        star << QPointF(52 + r * std::cos(a), 51 + r * std::sin(a));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kGold);
    p.drawPolygon(star);
    QFont title(QStringLiteral("WenQuanYi Zen Hei"));
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    // The title is drawn twice: first in dark red, two pixels right and down, as a shadow, then in
    // gold over it. The order matters, and both texts have to stay identical.
    p.setPen(QColor(120, 0, 0));
    p.drawText(QRect(102, 14, w - 110, 44), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("领导干部廉政档案管理系统"));
    p.setPen(kGold);
    p.drawText(QRect(100, 12, w - 110, 44), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("领导干部廉政档案管理系统"));
    p.fillRect(QRect(102, 62, w - 130, 1), QColor(250, 214, 120, 160));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(13);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(sub);
    p.setPen(QColor(255, 236, 200));
    p.drawText(QRect(102, 66, w - 110, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("INTEGRITY ARCHIVES OF LEADING CADRES"));
    return img;
}

// The picture is opaque: the text is smoothed against its real background colour and nothing is
// keyed. The size px is in pixels, so the result does not depend on the screen's resolution.
QImage TextLine(int w, int h, const QColor& back, const QColor& ink, const QString& text, int px) {
    QImage img = Blank(w, h, back);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f(QStringLiteral("AR PL UMing CN"));
    f.setPixelSize(px);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(img.rect(), Qt::AlignCenter, text);
    return img;
}

// The gold ring with the five-pointed star of the system's emblem, centred at (cx, cy) with radius r.
void DrawEmblem(QPainter& p, double cx, double cy, double r) {
    // The ring grows with the radius but never gets thinner than 1.5: r = 44 gives a width of 4, r
    // = 11 would give 1 and is raised. Pen and brush stay changed for the caller.
    p.setPen(QPen(kGold, std::max(1.5, r / 11)));
    p.setBrush(QColor(180, 16, 6));
    p.drawEllipse(QPointF(cx, cy), r, r);
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // Nearly the proportions of the star in Banner, which has 20 and 8 for a ring of 32 and
        // its own drawing code; a new shape of the emblem has to be made in both places.
        const double rr = (i % 2 == 0) ? r * 0.62 : r * 0.25;
        const double a = -M_PI / 2 + i * M_PI / 5;
        // The small shift down balances the star, whose top tip reaches further from the centre
        // than its two lower tips do.
        star << QPointF(cx + rr * std::cos(a), cy + r * 0.03 + rr * std::sin(a));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kGold);
    p.drawPolygon(star);
}

QFont TitleFont(int px) {
    // Qt substitutes another font when this family is not installed, which changes the widths of
    // the titles without raising an error.
    QFont f(QStringLiteral("WenQuanYi Zen Hei"));
    f.setPixelSize(px);
    f.setBold(true);
    return f;
}

// The banner across the top of the small skinned dialogs: the emblem and the system's name on red.
QImage DialogBanner(int w, int h) {
    QImage img = Blank(w, h, kEditionRed);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, QColor(176, 12, 4));
    g.setColorAt(1, QColor(222, 52, 30));
    p.fillRect(img.rect(), g);
    // Emblem and text are both placed by height. With h = 50 the ring is centred at x = 29 with a
    // radius of 18 and ends near 48, and the gold text starts at 60.
    DrawEmblem(p, h / 2.0 + 4, h / 2.0, h * 0.36);
    p.setFont(TitleFont(20));
    p.setPen(QColor(120, 0, 0));
    p.drawText(QRect(h + 12, 2, w - h - 16, h), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("领导干部廉政档案管理系统"));
    p.setPen(kGold);
    p.drawText(QRect(h + 10, 0, w - h - 16, h), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("领导干部廉政档案管理系统"));
    return img;
}

// The default login picture on the login window's red: a card with the emblem and the system's name,
// the two labelled fields on which the boxes are placed (164..302 x 301..317 and 332..348) and the login
// button area (323..371 x 300..348).
QImage LoginPicture(int w, int h) {
    QImage img = Blank(w, h, kEditionRed);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The margin of 6 pixels and the corners outside the card keep the plain red fill, which
    // continues the window's own colour.
    const QRectF card(6, 6, w - 12, h - 12);
    QLinearGradient g(0, card.top(), 0, card.bottom());
    g.setColorAt(0, QColor(226, 54, 34));
    g.setColorAt(0.55, QColor(186, 20, 8));
    g.setColorAt(1, QColor(150, 8, 2));
    p.setPen(QPen(QColor(250, 214, 120, 150), 1.5));
    p.setBrush(g);
    p.drawRoundedRect(card, 10, 10);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        QPainterPath ray;
        // The rays meet at y = 120, inside the emblem's disc (42 to 130). They must be drawn
        // before the emblem, which then hides the point where they join.
        ray.moveTo(w / 2.0, 120);
        ray.lineTo(i * 80 - 40, 6);
        ray.lineTo(i * 80 - 10, 6);
        ray.closeSubpath();
        p.fillPath(ray, QColor(255, 220, 160, 12));
    }
    DrawEmblem(p, w / 2.0, 86, 44);
    p.setFont(TitleFont(30));
    p.setPen(QColor(110, 0, 0));
    p.drawText(QRect(0, 146, w, 44), Qt::AlignCenter, QStringLiteral("领导干部廉政档案管理系统"));
    p.setPen(kGold);
    p.drawText(QRect(-2, 144, w, 44), Qt::AlignCenter, QStringLiteral("领导干部廉政档案管理系统"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(12);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(sub);
    p.setPen(QColor(255, 236, 200));
    p.drawText(QRect(0, 192, w, 20), Qt::AlignCenter, QStringLiteral("INTEGRITY ARCHIVES OF LEADING CADRES"));
    p.fillRect(QRectF(70, 232, w - 140, 1), QColor(250, 214, 120, 160));

    QFont label(QStringLiteral("AR PL UMing CN"));
    label.setPixelSize(14);
    label.setBold(true);
    p.setFont(label);
    p.setPen(QColor(255, 240, 220));
    // The label boxes end at x = 160, just before the fields at 162. These positions are fixed and
    // do not follow w or h.
    p.drawText(QRect(90, 299, 70, 20), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("用户名："));
    p.drawText(QRect(90, 330, 70, 20), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("密  码："));
    // Without smoothing, the one-pixel frame drawn on whole coordinates stays crisp; it is
    // switched on again for the rounded button.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const QRect& field : {QRect(162, 299, 142, 20), QRect(162, 330, 142, 20)}) {
        p.setPen(QColor(250, 214, 120));
        p.setBrush(Qt::white);
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's size each way.
        // Taking one off keeps the frame within x 162 to 303, leaving 163 to 302 white inside.
        p.drawRect(field.adjusted(0, 0, -1, -1));
    }
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient button(0, 300, 0, 348);
    button.setColorAt(0, QColor(255, 232, 150));
    button.setColorAt(1, QColor(226, 168, 52));
    p.setPen(QPen(QColor(140, 70, 0), 1));
    p.setBrush(button);
    p.drawRoundedRect(QRectF(323.5, 300.5, 47, 47), 6, 6);
    p.setFont(TitleFont(16));
    p.setPen(QColor(130, 10, 0));
    p.drawText(QRect(323, 300, 48, 48), Qt::AlignCenter, QStringLiteral("登录"));
    return img;
}

// The About box's picture: the emblem on magenta, which is transparent.
QImage AboutPicture(int w, int h) {
    // Drawn on white rather than magenta so that the smoothed rim blends towards white and shows
    // no magenta fringe after keying.
    const QImage bg = Blank(w, h, Qt::white);
    QImage img = bg.copy();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The two pixels leave room for the outer half of the ring's pen. A picture of 64 pixels gives
    // r = 30 and an outer edge near 31.4; above 92 pixels half the pen exceeds the margin.
    DrawEmblem(p, w / 2.0, h / 2.0, std::min(w, h) / 2.0 - 2);
    p.end();
    KeyBackground(img, bg, qRgb(255, 0, 255));
    return img;
}

} // namespace

// The directory is only stored; a wrong one shows up with the first icon, as an error from Icon.
ArtworkPainter::ArtworkPainter(QString iconThemeDir) : m_themeDir(std::move(iconThemeDir)) {}

QImage ArtworkPainter::Icon(const QString& relativePath, int width, int height, QRgb background, QString& error) const {
    const QString path = m_themeDir + QLatin1Char('/') + relativePath;
    QSvgRenderer svg(path);
    // Sets error only here and does not clear it on success, so a caller that tests the string has
    // to pass it in empty.
    if (!svg.isValid()) {
        error = QStringLiteral("icon not found or unreadable: ") + path;
        return {};
    }
    // Magenta is a request for transparency, not a colour to draw on: the icon is rendered on
    // white and keyed afterwards. With another background the icon stays opaque on exactly that
    // colour.
    const QImage bg =
        Blank(width, height, QColor::fromRgb(background == qRgb(255, 0, 255) ? qRgb(255, 255, 255) : background));
    QImage img = bg.copy();
    QPainter p(&img);
    // Keeps the icon square and centred: on 24 x 16 it is 16 wide and starts at x = 4.
    const int side = std::min(width, height);
    svg.render(&p, QRectF((width - side) / 2.0, (height - side) / 2.0, side, side));
    p.end();
    if (background == qRgb(255, 0, 255)) {
        KeyBackground(img, bg, background);
    }
    return img;
}

// The size is passed through, but some drawings have a fixed one: the close button is 14 x 14 and
// the order badges are 16 x 16 whatever w and h say.
QImage ArtworkPainter::Paint(int id, int w, int h, QString& error) const {
    switch (id) {
    case 142:
        return Band(w, h, kBottomTop, kBottomBottom, kBottomLine, false);
    case 143:
        return Band(w, h, kTitleTop, kTitleBottom, kTitleLine, true);
    case 144:
        return CloseButton(true);
    case 145:
        return CloseButton(false);
    case 231:
        return OrderBadge(1);
    case 232:
    case 233:
    case 234:
    case 235:
    case 236:
    case 237:
    case 238:
    case 239:
    case 240:
        // The ids count down while the places count up: 240 is place 2 and 232 is place 10. Id 231
        // would give 11 here, hence its own case for place 1.
        return OrderBadge(242 - id);
    case 241:
        return Icon(QStringLiteral("16x16/actions/go-down.svg"), w, h, qRgb(255, 0, 255), error);
    case 242:
        return Icon(QStringLiteral("16x16/actions/go-up.svg"), w, h, qRgb(255, 0, 255), error);
    case 265:
        return FoldButton(w, h, false);
    case 268:
        return FoldButton(w, h, true);
    case 271:
        return FoldBarStrip(w, h);
    case 266:
        return DropArrow(w, h);
    case 1094:
        return CheckImages(w, h);
    case 319:
        return Icon(QStringLiteral("22x22/devices/input-keyboard.svg"), w, h, qRgb(255, 255, 255), error);
    case 188:
        return DialogBanner(w, h);
    case 206:
        return LoginPicture(w, h);
    case 252:
        return AboutPicture(w, h);
    case 199:
        return TextLine(w, h, Qt::white, QColor(128, 128, 128), QStringLiteral("领导干部廉政档案管理系统  版权所有"),
                        12);
    case 202:
        return Banner(w, h);
    case 203:
        return TextLine(w, h, kEditionRed, QColor(255, 226, 200), QStringLiteral("领导干部廉政档案管理系统"), 14);
    case 1095:
        return Icon(QStringLiteral("16x16/actions/zoom-in.svg"), w, h, qRgb(255, 0, 255), error);
    case 1097:
        return Icon(QStringLiteral("16x16/actions/zoom-out.svg"), w, h, qRgb(255, 0, 255), error);
    case 1105:
        return Icon(QStringLiteral("16x16/actions/zoom-fit-best.svg"), w, h, qRgb(255, 0, 255), error);
    case 1089:
        return Icon(QStringLiteral("16x16/actions/zoom-original.svg"), w, h, qRgb(255, 0, 255), error);
    case 1098:
        return Icon(QStringLiteral("16x16/actions/object-rotate-right.svg"), w, h, qRgb(255, 0, 255), error);
    case 1100:
        return Icon(QStringLiteral("16x16/actions/object-rotate-left.svg"), w, h, qRgb(255, 0, 255), error);
    case 1103:
        return Icon(QStringLiteral("16x16/actions/document-save-as.svg"), w, h, qRgb(255, 0, 255), error);
    // The base keeps cursor ids apart from bitmap ids in one switch; cursor 255 and bitmap 255 are
    // different pictures.
    case resources::kCursorBase + 254:
        return Icon(QStringLiteral("24x24/actions/transform-move.svg"), w, h, qRgb(255, 0, 255), error);
    case resources::kCursorBase + 255:
        return Icon(QStringLiteral("24x24/actions/hand.svg"), w, h, qRgb(255, 0, 255), error);
    case 255:
    case 256:
    case 280:
    case 283:
    case 312:
    case 313:
    case 316:
    case 317:
        // These ids have to match the switch in PaintArchiveArtwork. One added only there would
        // never reach it and would end in the default branch below.
        return PaintArchiveArtwork(*this, id, w, h, error);
    default:
        // The end of the chain: an id unknown there as well comes back as a null image with the
        // reason in error.
        return PaintMainWindowArtwork(*this, id, w, h, error);
    }
}
