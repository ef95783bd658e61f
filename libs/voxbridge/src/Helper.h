// Text helpers of the voice engine's interface: wide texts (32-bit wchar_t) to byte texts and
// back, one character per byte, and splitting at a delimiter.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace voxbridge {

class Helper {
public:
    // Each wide character up to the terminator becomes one byte, its low 8 bits. Null gives "".
    static std::string wideCharToString(const wchar_t* text);
    // Each byte, read as a signed 8-bit number, becomes one wide character, then a zero
    // character; at most capacity - 1 characters are written (nothing when capacity is 0).
    static void stringToWideChar(const std::string& text, wchar_t* buffer, size_t capacity);
    // The fields between occurrences of the delimiter: "a::b" gives a, "", b; "" gives one
    // empty field; "a:" gives a and "". An empty delimiter gives the text as its one field.
    static std::vector<std::string> split(const std::string& text, const std::string& delimiter);
};

} // namespace voxbridge
