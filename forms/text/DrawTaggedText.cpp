/*
 * Draws one tagged text with a renderer made for this call; SetText comes first because Draw works
 * on the text it stored.
 */
#include "forms/text/DrawTaggedText.h"

#include "forms/text/CTaggedTextRenderer.h"

namespace forms {

int DrawTaggedText(gdi::Dc& dc, int left, int top, int right, int bottom, std::string_view text, unsigned align,
                   double extraSpacing) {
    CTaggedTextRenderer renderer;
    renderer.SetText(text);
    return renderer.Draw(dc, gdi::Rect(left, top, right, bottom), align, extraSpacing);
}

} // namespace forms
