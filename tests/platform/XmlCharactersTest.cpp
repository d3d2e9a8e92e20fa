#include "platform/XmlCharacters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace {

struct ReferenceCase {
    const char* name;
    std::string_view text;
    std::optional<std::size_t> length;  // nullopt: no reference
    std::uint32_t value;
    bool holdable;

    friend void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }
};

class CharacterReferenceTest : public testing::TestWithParam<ReferenceCase> {};

TEST_P(CharacterReferenceTest, ReadsTheReferenceAndTellsWhetherXmlCanHoldIt) {
    const ReferenceCase& c = GetParam();
    const std::optional<platform::CharacterReference> reference = platform::ReadCharacterReference(c.text);
    ASSERT_EQ(reference.has_value(), c.length.has_value());
    if (reference) {
        EXPECT_EQ(reference->length, *c.length);
        EXPECT_EQ(reference->value, c.value);
        EXPECT_EQ(platform::IsXmlCharacter(reference->value), c.holdable);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterReferenceTest,
    testing::Values(
        ReferenceCase{"Decimal", "&#228;", 6, 228, true}, ReferenceCase{"HexLowerCaseDigits", "&#xe4;", 6, 0xE4, true},
        ReferenceCase{"HexUpperCaseDigits", "&#xE4;rest", 6, 0xE4, true},
        ReferenceCase{"UpperCaseXIsNoReference", "&#XE4;", std::nullopt, 0, false},
        ReferenceCase{"HexDigitInDecimalIsNoReference", "&#1a;", std::nullopt, 0, false},
        ReferenceCase{"NoDigitsIsNoReference", "&#;", std::nullopt, 0, false},
        ReferenceCase{"NoDigitsAfterXIsNoReference", "&#x;", std::nullopt, 0, false},
        ReferenceCase{"MissingSemicolonIsNoReference", "&#65", std::nullopt, 0, false},
        ReferenceCase{"OtherByteBeforeTheSemicolonIsNoReference", "&#65 ;", std::nullopt, 0, false},
        ReferenceCase{"NamedIsNoNumericReference", "&amp;", std::nullopt, 0, false},
        ReferenceCase{"ManyLeadingZeros", "&#0000000000065;", 16, 65, true},
        ReferenceCase{"TabLineFeedAndReturnAreHeld", "&#9;", 4, 9, true},
        ReferenceCase{"OtherControlsAreNot", "&#x1F;", 6, 0x1F, false}, ReferenceCase{"Zero", "&#0;", 4, 0, false},
        ReferenceCase{"LastBeforeTheSurrogates", "&#xD7FF;", 8, 0xD7FF, true},
        ReferenceCase{"Surrogate", "&#xD800;", 8, 0xD800, false},
        ReferenceCase{"FirstAfterTheSurrogates", "&#xE000;", 8, 0xE000, true},
        ReferenceCase{"Fffd", "&#65533;", 8, 0xFFFD, true}, ReferenceCase{"Fffe", "&#xFFFE;", 8, 0xFFFE, false},
        ReferenceCase{"Ffff", "&#xFFFF;", 8, 0xFFFF, false},
        ReferenceCase{"LastCharacter", "&#x10FFFF;", 10, 0x10FFFF, true},
        ReferenceCase{"BeyondTheLastCharacterStaysThere", "&#x110000;", 10, 0x110000, false},
        ReferenceCase{"ManyDigitsDoNotOverflowIntoACharacter", "&#4294967361;", 13, 0x110000, false},
        ReferenceCase{"ManyHexDigitsDoNotOverflowIntoACharacter", "&#x100000041;", 13, 0x110000, false}),
    [](const testing::TestParamInfo<ReferenceCase>& info) { return std::string(info.param.name); });

}  // namespace
