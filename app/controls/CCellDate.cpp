/*
 * Holds the value as a calendar date that starts at today, so a text such as "2013-9-1" goes in
 * through the parser and comes back in the fixed format as "2013-09-01".
 */
#include "app/controls/CCellDate.h"

#include "platform/text/DateText.h"

CCellDate::CCellDate(QWidget* parent) : QDateEdit(QDate::currentDate(), parent) {
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
}

CCellDate::~CCellDate() = default;

bool CCellDate::SetText(const std::string& text) {
    if (const auto parts = text::ParseDateTimeText(text)) {
        setDate(QDate(parts->year, parts->month, parts->day));
    }
    return true;
}

std::string CCellDate::GetText() const {
    return date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}
