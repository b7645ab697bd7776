/*
 * Turns a bitmap resource into a mouse cursor, with the magenta pixels made transparent.
 */
#include "app/controls/ImageCursors.h"

#include "platform/gdi/Colour.h"
#include "resources/ArtworkCatalogue.h"
#include "resources/ProgramResources.h"

#include <QPixmap>

QCursor ImageCursor(int cursorId) {
    const gdi::Bitmap bitmap = resources::ProgramResources().LoadBitmap(resources::kCursorBase + cursorId);
    // An id whose bitmap is null still gives a cursor, Qt's open hand.
    if (bitmap.IsNull()) {
        return QCursor(Qt::OpenHandCursor);
    }
    const QPixmap pixmap = QPixmap::fromImage(bitmap.WithTransparentColour(resources::kMagentaKey));
    return QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2);
}
