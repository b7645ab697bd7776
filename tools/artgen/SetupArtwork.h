#pragma once

#include <QImage>
#include <QString>

// The installer's bitmaps: the program icon, the wizard's banner, the emblem on the banner and the
// finish page's picture. A null image with the reason in error for an unknown id.
QImage PaintSetupArtwork(int id, int width, int height, QString& error);
