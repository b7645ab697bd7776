// Stands in until the image functions of the library make thumbnails themselves.
#include "common/net/ThumbnailMaker.h"

#include <QImage>
#include <QString>

bool MakeCacheThumbnail(const std::string& source, const std::string& target, int width, int height) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    QImage picture;
    if (!picture.load(QString::fromStdString(source))) {
        return false;
    }
    const QImage thumbnail = picture.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return thumbnail.save(QString::fromStdString(target), "JPG");
}
