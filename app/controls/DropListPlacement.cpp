/*
 * Places the list below the box, then corrects it upwards and sideways by moving it, so its size
 * stays the same.
 */
#include "app/controls/DropListPlacement.h"

gdi::Rect PlaceDropList(const gdi::Rect& box, int width, int height, const gdi::Rect& parentClient) {
    gdi::Rect list(box.left, box.bottom, box.left + width, box.top + height);
    if (list.bottom > parentClient.bottom) {
        list.OffsetRect(0, -height);
    }
    if (list.right > parentClient.right) {
        list.OffsetRect(box.right - list.right, 0);
    }
    return list;
}
