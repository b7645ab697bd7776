/*
 * Draws an amount piece by piece, each text centred on a single line in its own box. The two
 * public methods differ only in the style they hand to the shared helper, which takes texts and
 * rectangles from LayoutAmountBoxes.
 */
#include "common/text/AmountBoxes.h"
#include "common/text/CFuncString.h"

#include "platform/gdi/Constants.h"
#include "platform/gdi/Dc.h"

namespace {

void DrawBoxes(gdi::Dc& dc, std::string_view amount, const gdi::Rect& rect, AmountBoxStyle style) {
    for (const AmountBox& box : LayoutAmountBoxes(amount, rect, style)) {
        if (!box.text.empty()) {
            dc.DrawText(box.text, box.rect, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
        }
    }
}

} // namespace

void CFuncString::DrawAmountCapitalsInBoxes(gdi::Dc& dc, std::string_view amount, const gdi::Rect& rect) {
    DrawBoxes(dc, amount, rect, AmountBoxStyle::Capitals);
}

void CFuncString::DrawAmountDigitsInBoxes(gdi::Dc& dc, std::string_view amount, const gdi::Rect& rect) {
    DrawBoxes(dc, amount, rect, AmountBoxStyle::Digits);
}
