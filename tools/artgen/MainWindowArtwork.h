#pragma once

#include <QImage>
#include <QString>

class ArtworkPainter;

// The bitmaps of the main window: tree images, menu icons, task links, the home panel and the main
// view's banner strip and corner pictures. A null image with the reason in error for an unknown id.
QImage PaintMainWindowArtwork(const ArtworkPainter& painter, int id, int width, int height, QString& error);
