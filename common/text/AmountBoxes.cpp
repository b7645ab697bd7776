/*
 * Spreads the digits of a decimal amount over five equal boxes in a rectangle. The text is taken
 * as it stands, without rounding or a check that it holds digits: "1234.567" gives 2, 3, 4, 5 and
 * 6, so higher integer digits and further decimals are dropped.
 */
#include "common/text/AmountBoxes.h"

#include "common/text/CFuncString.h"

namespace {

constexpr int kBoxCount = 5;
constexpr int kIntegerBoxes = 3;

} // namespace

std::vector<AmountBox> LayoutAmountBoxes(std::string_view amount, const gdi::Rect& rect, AmountBoxStyle style) {
    std::vector<AmountBox> boxes;
    if (amount.empty()) {
        return boxes;
    }
    std::size_t dot = amount.find('.');
    std::string_view integer = amount.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view() : amount.substr(dot + 1);

    double boxWidth = 0.2 * rect.Width();
    for (int i = 0; i < kBoxCount; ++i) {
        AmountBox box;
        // Both edges come from the same formula, so neighbours share an edge and truncation leaves
        // no gap: a width of 103 from left 0 puts the inner edges at 20, 41, 61 and 82.
        box.rect = gdi::Rect{static_cast<int>(rect.left + i * boxWidth), rect.top,
                             static_cast<int>(rect.left + (i + 1) * boxWidth), rect.bottom};
        std::string_view digit;
        if (i < kIntegerBoxes) {
            // Counts from the units leftwards: for "45" the first box asks for digit 2 from the
            // end and stays blank, then come 4 and 5.
            std::size_t fromEnd = static_cast<std::size_t>(kIntegerBoxes - 1 - i);
            if (fromEnd < integer.size()) {
                digit = integer.substr(integer.size() - 1 - fromEnd, 1);
            }
        } else {
            std::size_t decimal = static_cast<std::size_t>(i - kIntegerBoxes);
            if (decimal < fraction.size()) {
                digit = fraction.substr(decimal, 1);
            } else if (style == AmountBoxStyle::Digits) {
                digit = "0";
            }
        }
        box.text = style == AmountBoxStyle::Capitals ? CFuncString::DigitToCapital(digit) : std::string(digit);
        boxes.push_back(std::move(box));
    }
    return boxes;
}
