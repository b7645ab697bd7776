#pragma once

#include <optional>
#include <string>

// Numbers of a workbook's cells as the sheet shows them: in a General cell, in the cell's number format,
// as dates and times of the serial day numbers.
namespace office {

// The text of a number as the spreadsheet programs show it in a General cell: rounded to 15 significant
// digits, the shortest decimal of that, without exponent below 1E+15; from there on, where the digits
// after the fifteenth are lost, with one ("1.10101199001011E+17"), so that an identity-card number stored
// as a number does not come back as a plausible wrong one.
std::string NumberText(double value);
// True for a text NumberText gives with an exponent: a number of more than 15 digits.
bool IsLostDigitsNumber(const std::string& text);
// The date of a serial day number of the 1900 date system (1904 with the flag) as "yyyy-MM-dd"; "" when
// out of the years 1900 to 9999.
std::string SerialDateText(double serial, bool date1904);
// The time of day of a serial number (its fraction) as "HH:mm", or "HH:mm:ss" with seconds; elapsed
// hours ("[h]:mm") count past 24.
std::string SerialTimeText(double serial, bool seconds, bool elapsed);

// What a number format shows a number as.
enum class FormatKind {
    General, // as NumberText gives it; also the text format "@"
    Date,    // a date, or a date with a time
    Time,    // a time of day only
    Number,  // digits placed by the format's code: padded, grouped, with fixed decimals
};
FormatKind ClassifyNumberFormat(int numFmtId, const std::string& formatCode);
// The code of a built-in number format id; "" for General and ids of no code.
std::string BuiltInFormatCode(int numFmtId);
// A number as the format's code shows it (the first section, or the negative or zero one where the code
// has them); nullopt for what it does not place (fractions, exponents, conditions), which then reads as
// NumberText does. From 1E+15 on a number reads as NumberText gives it, whatever its format.
std::optional<std::string> FormatNumber(double value, const std::string& formatCode);

// True for a number format that shows a date (with or without a time).
inline bool IsDateFormat(int numFmtId, const std::string& formatCode) {
    return ClassifyNumberFormat(numFmtId, formatCode) == FormatKind::Date;
}

} // namespace office
