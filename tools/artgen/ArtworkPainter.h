#pragma once

#include <QImage>
#include <QString>

// Draws one bitmap of the catalogue by its id: bands and frames in the system's colours, buttons with
// their transparent colour around them, icons from the installed icon theme rendered to size.
class ArtworkPainter {
public:
    explicit ArtworkPainter(QString iconThemeDir);
    // The bitmap of the id at its catalogue size; a null image (and the reason in error) on failure.
    QImage Paint(int id, int width, int height, QString& error) const;
    // An icon of the theme rendered to the size on the background colour; magenta as background keys
    // every pixel the icon leaves untouched to magenta.
    QImage Icon(const QString& relativePath, int width, int height, QRgb background, QString& error) const;

private:
    QString m_themeDir;
};
