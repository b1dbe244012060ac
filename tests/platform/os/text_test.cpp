/*
 * Tests the text helpers: wildcard matching, comparing and searching without regard to letter
 * case, joining lines, UTF-8 conversion and sorting names for display. Most are tables of inputs
 * with the expected answer, and names with accents run through them because folding only ASCII
 * letters would pass the plain cases.
 */
#include <gtest/gtest.h>

#include "platform/os/text.h"

using namespace platform;

// A star may stand for nothing, so .zup matches *.zup, while a question mark takes exactly one
// character. In aXbYc.exe the stars of a*b*c.exe take X and Y; aXbY.exe has no c left to match, so
// it fails.
TEST(MatchesPattern, FollowsLongNamesLetterCaseIgnored) {
    struct Case {
        const wchar_t* name;
        const wchar_t* pattern;
        bool matches;
    } cases[] = {
        {L"Tool_X(1.2).zup", L"*.zup", true},
        {L"TOOL.ZUP", L"*.zup", true},
        {L"tool.zupx", L"*.zup", false},  // FindFirstFileW would match this through its 8.3 name
        {L"tool.zup.bak", L"*.zup", false},
        {L".zup", L"*.zup", true},
        {L"Données_Ünïcode.zup", L"*.ZUP", true},
        {L"DONNÉES.exe", L"données.EXE", true},
        {L"Tool X.exe.exe", L"*.exe", true},
        {L"a.exe", L"?.exe", true},
        {L"ab.exe", L"?.exe", false},
        {L"anything", L"*", true},
        {L"", L"*", true},
        {L"a*b.exe", L"a*b*.exe", true},
        {L"aXbYc.exe", L"a*b*c.exe", true},
        {L"aXbY.exe", L"a*b*c.exe", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << ToUtf8(c.name) << " ~ " << ToUtf8(c.pattern);
}

TEST(EqualsNoCase, IgnoresCaseInEveryAlphabet) {
    EXPECT_TRUE(EqualsNoCase(L"PROGRAM FILES", L"Program Files"));
    EXPECT_TRUE(EqualsNoCase(L"ÜNÏCODE", L"ünïcode"));
    EXPECT_FALSE(EqualsNoCase(L"Program Files", L"Program Files (x86)"));
    EXPECT_FALSE(EqualsNoCase(L"x", L""));
}

// The place is counted from 0: in Tool.EXE the marker starts after four letters, at 4. Not found
// is npos, also when the text is empty.
TEST(FindNoCase, FindsTheFirstPlaceInAnyLetterCase) {
    struct Case {
        const wchar_t* text;
        const wchar_t* marker;
        size_t at;
    } cases[] = {
        {L"Tool.EXE", L".exe", 4},
        {L"Tool.exe.EXE", L".EXE", 4},  // the first one counts
        {L"ÜBER.ZUP", L".zup", 4},
        {L"Tool.ex", L".exe", std::wstring::npos},  // a marker longer than what is left
        {L"", L".exe", std::wstring::npos},
    };
    for (const Case& c : cases) EXPECT_EQ(FindNoCase(c.text, c.marker), c.at) << ToUtf8(c.text);
}

TEST(Lines, JoinsWithCarriageReturnLineFeed) {
    EXPECT_EQ(Lines({L"one", L"two", L"three"}), L"one\r\ntwo\r\nthree");
    // An empty first line still gets its line break.
    EXPECT_EQ(Lines({L"", L"second"}), L"\r\nsecond");
    EXPECT_EQ(Lines({L"alone"}), L"alone");
}

TEST(Utf8, RoundTripsNonAsciiNames) {
    const std::wstring name = L"Données_Ünïcode 日本.zup";
    // The literal is split after \xA9 and \xAF because a hex escape takes every hex digit that
    // follows, and the e of "es" and the c of "code" are such digits.
    EXPECT_EQ(ToUtf8(name), "Donn\xC3\xA9" "es_\xC3\x9Cn\xC3\xAF" "code \xE6\x97\xA5\xE6\x9C\xAC.zup");
    EXPECT_EQ(FromUtf8(ToUtf8(name)), name);
}

TEST(SortForDisplay, OrdersByTheUsersLocaleLetterCaseIgnored) {
    std::vector<std::wstring> names = {L"beta.zup", L"Alpha.zup", L"élan.zup", L"Zeta.zup", L"alpha2.zup", L"eagle.zup"};
    SortForDisplay(names);
    // By code unit élan would come after Zeta; here it sorts among the e names, after eagle
    // because l follows a.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Alpha.zup", L"alpha2.zup", L"beta.zup", L"eagle.zup", L"élan.zup",
                                                L"Zeta.zup"}));
}

TEST(SortForDisplay, AShorterNameComesFirstAndEqualNamesKeepTheirOrder) {
    // Keys that are prefixes of each other, names equal but for letter case, and long names of
    // letters with marks, which sort as the letters do before their marks count.
    const std::wstring marked(250, L'\x1EA5');  // a with circumflex and acute
    std::vector<std::wstring> names = {L"abc", L"ABC", marked, L"ab", L"a" + marked, L"Abc"};
    SortForDisplay(names);
    // The three spellings of abc count as equal and stay in the order they were given. The marked
    // names come before ab because their second letter is an a, and the one with 250 letters
    // precedes the one with 251.
    EXPECT_EQ(names, (std::vector<std::wstring>{marked, L"a" + marked, L"ab", L"abc", L"ABC", L"Abc"}));
}

TEST(SortForDisplay, SortsAFolderOfManyNames) {
    std::vector<std::wstring> names;
    // Added from highest to lowest, so the sort has to turn the whole list round. Starting at
    // 100000 keeps every number six digits long, so text order and number order agree.
    for (int i = 4999; i >= 0; --i) names.push_back(L"Program_" + std::to_wstring(100000 + i) + L"(1.0).zup");
    SortForDisplay(names);
    ASSERT_EQ(names.size(), 5000u);
    EXPECT_EQ(names.front(), L"Program_100000(1.0).zup");
    EXPECT_EQ(names.back(), L"Program_104999(1.0).zup");
}
