// Text helpers: splitting at ":" and the wide-text round trip of device ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Helper.h"

using voxbridge::Helper;

TEST(Helper, Split)
{
    struct Case {
        std::string text;
        std::vector<std::string> fields;
    };
    const std::vector<Case> cases = {
        {"a::b", {"a", "", "b"}},
        {"", {""}},
        {"a:", {"a", ""}},
        {":", {"", ""}},
        {"no colon", {"no colon"}},
        {"0064:3d71:14200000", {"0064", "3d71", "14200000"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Helper::split(c.text, ":"), c.fields) << c.text;
    }
}

TEST(Helper, WideTextRoundTripAndBound)
{
    // Every byte value, including those above 127, comes back unchanged.
    std::string all;
    for (int b = 1; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    std::vector<wchar_t> buffer(1024, L'x');
    Helper::stringToWideChar(all, buffer.data(), buffer.size());
    EXPECT_EQ(buffer[255], 0);
    EXPECT_EQ(buffer[200], static_cast<wchar_t>(static_cast<signed char>(201)));
    EXPECT_EQ(Helper::wideCharToString(buffer.data()), all);

    // Wide characters keep their low 8 bits.
    const wchar_t wide[] = {0x141, 0x41, 0x10062, 0};
    EXPECT_EQ(Helper::wideCharToString(wide), std::string("AAb"));
    EXPECT_EQ(Helper::wideCharToString(nullptr), "");

    // A text longer than the buffer is cut, and the buffer always ends in a zero.
    wchar_t small[4] = {L'x', L'x', L'x', L'x'};
    Helper::stringToWideChar("abcdef", small, 4);
    EXPECT_EQ(std::wstring(small), L"abc");
    Helper::stringToWideChar("abc", small, 0); // nothing written
    EXPECT_EQ(std::wstring(small), L"abc");
}
