#pragma once

#include "platform/gdi/Geometry.h"

#include <string>
#include <string_view>
#include <vector>

// The five printed boxes of an amount: hundreds, tens and units of the integer part, then the first
// and second decimals. Each box is drawn centred on one line; a box with an empty text stays blank.
struct AmountBox {
    gdi::Rect rect;
    std::string text;
};

enum class AmountBoxStyle {
    Capitals, // each digit as its capital numeral
    Digits,   // plain digits; missing decimals show "0"
};

// The boxes divide the rectangle's width equally over its full height. An empty amount gives no box.
std::vector<AmountBox> LayoutAmountBoxes(std::string_view amount, const gdi::Rect& rect, AmountBoxStyle style);
