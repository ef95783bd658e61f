/*
 * Converts text between byte strings and wide strings element by element, without decoding, and
 * cuts strings at a delimiter.
 */
#include "Helper.h"

namespace voxbridge {

std::string Helper::wideCharToString(const wchar_t* text)
{
    std::string result;
    if (!text) {
        return result;
    }
    for (const wchar_t* c = text; *c != 0; ++c) {
        // Higher bits are lost: 0x141 becomes 0x41, the letter A.
        result.push_back(static_cast<char>(static_cast<unsigned int>(*c) & 0xFFu));
    }
    return result;
}

void Helper::stringToWideChar(const std::string& text, wchar_t* buffer, size_t capacity)
{
    if (!buffer || capacity == 0) {
        return;
    }
    size_t i = 0;
    // The `i + 1` keeps room for the terminator: "abcde" with capacity 4 gives a, b, c and the
    // zero.
    for (; i < text.size() && i + 1 < capacity; ++i) {
        // Byte 0xE9 becomes -23; the mask in wideCharToString turns that back into 0xE9.
        buffer[i] = static_cast<wchar_t>(static_cast<signed char>(text[i]));
    }
    buffer[i] = 0;
}

std::vector<std::string> Helper::split(const std::string& text, const std::string& delimiter)
{
    std::vector<std::string> fields;
    // An empty delimiter would be found at `start` again and again without moving it, and the loop
    // would not end.
    if (delimiter.empty()) {
        fields.push_back(text);
        return fields;
    }
    size_t start = 0;
    for (;;) {
        const size_t found = text.find(delimiter, start);
        if (found == std::string::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, found - start));
        start = found + delimiter.size();
    }
}

} // namespace voxbridge
