// Strict reading of numbers typed by a user (command-line options, query
// strings): the whole word must be the number, with nothing around it.
//
// A whole number is an optional '-' and 1 to 18 decimal digits; no sign '+',
// no space, no other base. Anything else, or a value outside [lowest,
// highest], is refused, so "60", " 60", "+60" and "60x" are one number and
// three errors, and no value can wrap into range (a 64-bit read of 19 digits
// could; 18 cannot).
#pragma once

#include <cstdint>
#include <string>

namespace qor {

inline bool parse_whole_number(const std::string& text, int64_t lowest, int64_t highest,
                               int64_t* out) {
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    const size_t digits = text.size() - i;
    if (digits == 0 || digits > 18) return false;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    if (text[0] == '-') value = -value;
    if (value < lowest || value > highest) return false;
    *out = value;
    return true;
}

// The int32 form of parse_whole_number, for bounds inside the int32 range.
inline bool parse_whole_number(const std::string& text, int32_t lowest, int32_t highest,
                               int32_t* out) {
    int64_t value = 0;
    if (!parse_whole_number(text, int64_t(lowest), int64_t(highest), &value)) return false;
    *out = int32_t(value);
    return true;
}

// "WxH": two whole numbers from lowest to highest joined by one 'x'.
inline bool parse_number_pair(const std::string& text, int32_t lowest, int32_t highest,
                              int32_t* first, int32_t* second) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    int32_t a = 0, b = 0;
    if (!parse_whole_number(text.substr(0, x), lowest, highest, &a) ||
        !parse_whole_number(text.substr(x + 1), lowest, highest, &b))
        return false;
    *first = a;
    *second = b;
    return true;
}

} // namespace qor
