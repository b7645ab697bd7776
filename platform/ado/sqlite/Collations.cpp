/*
 * Gives SQLite two text orderings and the argumentless functions date, time and now. SQLite calls
 * back with raw bytes and lengths; TextCollation and DateCollation wrap these in views and pass
 * them to CompareText and CompareDateText, which the header also offers to other callers.
 * RegisterJetFunctions binds everything to one connection, so it has to succeed there before a
 * statement naming these collations is prepared. Nothing is kept between calls.
 */
#include "platform/ado/sqlite/Collations.h"

#include "platform/ado/core/DateTime.h"
#include "platform/ado/sqlite/JetTypes.h"
#include "platform/text/PinyinOrder.h"

#include <algorithm>
#include <ctime>
#include <string>

namespace ado::sqlite {
namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

int Sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// ASCII-case-folded byte order; the tie-break that keeps different texts apart.
int CompareFolded(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned, so that bytes from 0x80 up sort after ASCII whether or not plain char is
        // signed.
        const unsigned char x = static_cast<unsigned char>(LowerAscii(a[i]));
        const unsigned char y = static_cast<unsigned char>(LowerAscii(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

int TextCollation(void*, int na, const void* pa, int nb, const void* pb) {
    return CompareText(std::string_view(static_cast<const char*>(pa), static_cast<std::size_t>(na)),
                       std::string_view(static_cast<const char*>(pb), static_cast<std::size_t>(nb)));
}

int DateCollation(void*, int na, const void* pa, int nb, const void* pb) {
    return CompareDateText(std::string_view(static_cast<const char*>(pa), static_cast<std::size_t>(na)),
                           std::string_view(static_cast<const char*>(pb), static_cast<std::size_t>(nb)));
}

std::string LocalNow(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // The longest format used here gives 19 characters, as in 2013-09-01 08:00:00, plus the
    // terminator.
    char buf[32];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

void DateFunction(sqlite3_context* ctx, int, sqlite3_value**) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once; the temporary string is gone after this
    // statement.
    sqlite3_result_text(ctx, LocalNow("%Y-%m-%d").c_str(), -1, SQLITE_TRANSIENT);
}

void TimeFunction(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_text(ctx, LocalNow("%H:%M:%S").c_str(), -1, SQLITE_TRANSIENT);
}

void NowFunction(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_text(ctx, LocalNow("%Y-%m-%d %H:%M:%S").c_str(), -1, SQLITE_TRANSIENT);
}

} // namespace

int CompareText(std::string_view a, std::string_view b) {
    if (IsAscii(a) && IsAscii(b)) {
        return CompareFolded(a, b);
    }
    const int c = text::ComparePinyin(a, b);
    // On a pinyin tie the folded bytes decide, so 0 means the same text but for ASCII case.
    return c != 0 ? Sign(c) : CompareFolded(a, b);
}

int CompareDateText(std::string_view a, std::string_view b) {
    const std::optional<DateTime> x = DateTime::Parse(a);
    const std::optional<DateTime> y = DateTime::Parse(b);
    if (x && y) {
        // Two spellings of one moment, such as 2013-9-1 and 2013/09/01, give 0.
        return *x < *y ? -1 : (*y < *x ? 1 : 0);
    }
    if (x || y) {
        return x ? -1 : 1; // dates before texts that are none
    }
    return Sign(a.compare(b));
}

int RegisterJetFunctions(sqlite3* db) {
    int rc = sqlite3_create_collation_v2(db, kTextCollation, SQLITE_UTF8, nullptr, TextCollation, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_create_collation_v2(db, kDateCollation, SQLITE_UTF8, nullptr, DateCollation, nullptr);
    }
    // SQLITE_DETERMINISTIC is left out because the clock changes the result between calls.
    const int flags = SQLITE_UTF8;
    if (rc == SQLITE_OK) {
        // Registered for zero arguments only, so a call such as date('now') still reaches SQLite's
        // built-in function.
        rc = sqlite3_create_function(db, "date", 0, flags, nullptr, DateFunction, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_create_function(db, "time", 0, flags, nullptr, TimeFunction, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_create_function(db, "now", 0, flags, nullptr, NowFunction, nullptr, nullptr);
    }
    return rc;
}

} // namespace ado::sqlite
