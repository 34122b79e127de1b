// Control characters in names from outside are shown as escapes, in the console's log and the window's.
#include "salvage/shown_text.h"

#include <gtest/gtest.h>

namespace {

// The case's name becomes part of the test's name, so it holds only letters and digits.
struct ShownCase {
  const char* what;
  std::wstring line;
  std::wstring shown;
};

class ShownLogLineTest : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownLogLineTest, ShowsTheLineAsExpected) { EXPECT_EQ(ShownLogLine(GetParam().line), GetParam().shown); }

// Only the run of breaks that ends a line is kept; a break before other text is escaped. The unit
// 0xdc9b stands for the raw byte 0x9b and shows as that byte, while 0xdcff stays because 0xff lies
// above the C1 range, 0x80 to 0x9f. The literals split after a hex escape keep the following
// characters out of it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShownLogLineTest,
    testing::Values(
        ShownCase{"PlainLineUnchanged", L"/d/a.odg  Repaired....\r\n", L"/d/a.odg  Repaired....\r\n"},
        ShownCase{"ClosingLineKeepsBothBreaks", L"____\r\n\r\n", L"____\r\n\r\n"},
        ShownCase{"EscapeSequence", L"/d/a.odg \x1b[2Jname could not be written\r\n",
                  L"/d/a.odg \\x1b[2Jname could not be written\r\n"},
        ShownCase{"BreaksInsideTheLine", L"a\rb\nc\r\n", L"a\\x0db\\x0ac\r\n"},
        ShownCase{"BellDeleteAndTab", L"\a\x7f\t", L"\\x07\\x7f\\x09"},
        ShownCase{"C1ControlCharacter", L"\x9b" L"31m", L"\\x9b31m"},
        ShownCase{"NonUtf8ByteInTheC1Range", L"\xdc9b" L"x", L"\\x9bx"},
        ShownCase{"OtherNonUtf8ByteStays", L"\xdcff", L"\xdcff"},
        ShownCase{"BackslashAndLatinLettersStay", L"Pictures\\caf\u00e9 \u20ac.png", L"Pictures\\caf\u00e9 \u20ac.png"},
        ShownCase{"NulCharacter", std::wstring(L"a\0b", 3), L"a\\x00b"}),
    [](const testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.what); });

}  // namespace
