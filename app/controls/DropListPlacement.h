#pragma once

#include "platform/gdi/Geometry.h"

// Where a search box's drop-down list goes, in its parent's client coordinates: under the box, the
// given width, ending the given height below the box's top. A list that would pass the parent's bottom
// goes up by its height (it then ends at the box's top); one that would pass the parent's right edge
// moves left until its right edge is the box's right edge.
gdi::Rect PlaceDropList(const gdi::Rect& box, int width, int height, const gdi::Rect& parentClient);
