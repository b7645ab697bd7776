#pragma once

#include <QImage>
#include <QString>

class ArtworkPainter;

// The bitmaps of the archive page and the archive window: link buttons, kind icons, toolbar icons and the
// page's bottom decoration. A null image with the reason in error for an id that is not theirs.
QImage PaintArchiveArtwork(const ArtworkPainter& painter, int id, int width, int height, QString& error);
