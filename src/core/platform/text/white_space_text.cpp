/*
 * Classifies code points as white space or line breaks. Trims UTF-8 text by code points, stepping
 * with ICU's U8_NEXT from the front and U8_PREV from the back.
 */
#include "platform/text/white_space_text.hpp"

#include <cstdint>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace sorvin::WhiteSpaceText {

bool isLineBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isWhiteSpaceOrLineBreak(char32_t c) {
    // The bound keeps values beyond U+10FFFF away from u_charType.
    return c == 0x09 || isLineBreak(c) ||
           (c <= 0x10FFFF && u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR);
}

std::string trimmed(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t begin = 0;
    std::int32_t end = static_cast<std::int32_t>(text.size());
    while (begin < end) {
        std::int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, end, c);
        // An ill-formed sequence decodes to a negative value and stops the trim, so its bytes
        // stay.
        if (c < 0 || !isWhiteSpaceOrLineBreak(static_cast<char32_t>(c))) break;
        begin = next;
    }
    while (end > begin) {
        std::int32_t previous = end;
        UChar32 c;
        // Stepping back never passes begin, so the loops cannot cross; text made only of white
        // space gives an empty string.
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !isWhiteSpaceOrLineBreak(static_cast<char32_t>(c))) break;
        end = previous;
    }
    return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

} // namespace sorvin::WhiteSpaceText
