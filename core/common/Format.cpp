/*
 * Formats printf-style text with a full stop as the decimal mark, by switching only the calling
 * thread to the C locale for the duration of each call. It also trims blanks from text and rounds
 * numbers. The locale switch is a scope object that restores the thread's previous locale when the
 * call ends.
 */
#include "core/common/Format.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <vector>

namespace ventoral {
namespace {

// The C locale for this thread while formatting: once a GUI application exists the process
// follows the user's locale, whose decimal mark may be a comma.
class CLocaleScope {
public:
    // If the C locale could not be created, nothing is switched and `previous_` stays null, so the
    // destructor leaves the thread alone.
    CLocaleScope() : previous_(c() ? ::uselocale(c()) : nullptr) {}
    ~CLocaleScope() {
        if (previous_) {
            ::uselocale(previous_);
        }
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    static locale_t c() {
        // Created once on first use and shared by every thread and call; it is never freed.
        static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
        return locale;
    }
    locale_t previous_;
};

} // namespace

std::string cformat(const char* format, ...) {
    CLocaleScope cLocale;
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first `vsnprintf` consumes `args`, so the copy is kept for the second attempt when the
    // text does not fit.
    va_copy(copy, args);
    char small[64];
    int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string result;
    if (length < 0) {
        va_end(copy);
        return result;
    }
    // `length` excludes the terminator: a 70-character result misses the 64-byte buffer and is
    // written again into a 71-byte one.
    if (static_cast<std::size_t>(length) < sizeof small) {
        result.assign(small, static_cast<std::size_t>(length));
    } else {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, copy);
        result.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(copy);
    return result;
}

double roundHalfAway(double value) {
    return std::round(value);
}

std::string_view trimWhitespace(std::string_view text) {
    const char* blanks = " \t\n\r\v\f";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // The span runs from the first to the last non-blank character inclusive, hence the `+ 1`.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace ventoral
