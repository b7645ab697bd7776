#pragma once

#include "common/CFuncBase.h"
#include "platform/gdi/Geometry.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace gdi {
class Dc;
}
namespace ado {
class Variant;
}

// Conversions between the texts and numbers that pass between the database, the screens, the forms
// and the files: numbers, number texts, splitting, character-exact substrings, pinyin initials, dates
// and money. Texts are UTF-8; where a rule counts bytes of text it counts GBK bytes.
class CFuncString : public CFuncBase {
public:
    CFuncString() = delete;
    ~CFuncString() override;

    // Text to number and tests.
    static int StringToInt(std::string_view text);
    static double StringToDouble(std::string_view text);
    static int StringToIntCeil(std::string_view text);
    static bool StringToBool(std::string_view text);
    static bool IsNumericText(std::string_view text);
    // "RGB(r,g,b)" to a 0x00BBGGRR colour; white when the text does not hold three parts.
    static std::uint32_t StringToColor(std::string_view text);
    // "CRect(l|t|r|b)" back to a rectangle; missing parts are 0.
    static gdi::Rect StringToRect(std::string_view text);
    static int PercentOf(int part, int whole);

    // Number to text.
    static std::string IntToString(int value);
    static std::string FloatToString(float value);
    static std::string DoubleToString(double value, int decimals);
    static std::string TrimNumberZeros(std::string_view text);
    static std::string PadLeftZeros(std::string_view text, int width);
    static std::string FormatDecimalText(std::string_view text, int places, bool round, bool carry);
    static std::int64_t RoundFloat(float value);
    static std::int64_t RoundDouble(double value);
    static double RoundToDecimals(double value, int places);
    static std::string RectToString(int left, int top, int right, int bottom);

    // Texts and lists.
    static void SplitString(std::string_view text, char separator, std::vector<std::string>& parts);
    static bool StringArrayContains(const std::vector<std::string>& array, std::string_view text);
    static std::string MidByChars(std::string_view text, int start, int count);
    static std::string GetPinyinInitials(std::string_view text);
    // The initial letter of a GB2312 zone-position code ((lead - 160) * 100 + (trail - 160)).
    static std::string PinyinInitialOfCode(int code);
    // Orders texts as people read them: digit runs by their value, the rest as the pinyin order does.
    static int CompareNatural(std::string_view a, std::string_view b);
    // A database value as text: null gives "", a text itself, numbers their plain form, dates
    // "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss". Bytes have no text: "" and false in *converted, which the
    // database callers report as a failure. Defined with the database access (velm_common_db).
    static std::string VariantToString(const ado::Variant& value, bool* converted = nullptr);

    // Dates, written "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss". Texts that are no date give "".
    static std::string GetCurrentTimeString(bool withTime);
    static std::string TimeToString(std::time_t time);
    static std::string DatePartOfText(std::string_view text);
    static std::string AddDaysToDateText(std::string_view text, int days);
    static std::string DateTextToMonthDay(std::string_view text);
    static std::string DateTextToMonth(std::string_view text);
    static std::string LastDayOfMonthText(std::string_view text);

    // Money.
    static std::string DigitToCapital(std::string_view digit);
    static std::string FormatMoneyText(std::string_view amount);
    static std::string AmountToCapitals(double amount);
    // Drawing an amount into five boxes; defined in the velm_common_draw library (see AmountBoxes.h).
    static void DrawAmountCapitalsInBoxes(gdi::Dc& dc, std::string_view amount, const gdi::Rect& rect);
    static void DrawAmountDigitsInBoxes(gdi::Dc& dc, std::string_view amount, const gdi::Rect& rect);
};
