/*
 * Measures the output in a first pass and writes it in a second, with the calling thread switched
 * to the C locale and set back to its former one before returning.
 */
#include "common/text/FormatC.h"

#include <locale.h>

#include <cstdarg>
#include <cstdio>

namespace {

locale_t CLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

std::string FormatC(const char* format, ...) {
    locale_t previous = uselocale(CLocale());
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_copy(again, args);
    int size = std::vsnprintf(nullptr, 0, format, args);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::vsnprintf(out.data(), out.size() + 1, format, again);
    va_end(again);
    va_end(args);
    uselocale(previous);
    return out;
}
