// A register file whose one byte was changed outside the program (a title retyped in a Latin-1
// editor, a flipped bit) loads as the register it was but for that one character, and the next
// save keeps every other record exactly as it was written.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/LocaleServices.h"
#include "register/Register.h"
#include "tests/robustness/Samples.h"
#include "tests/robustness/ScratchFolder.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

TEST(OneBadByte, ChangesOneRowByOneCharacter) {
    const platform::LocaleServices locale("de_DE");
    robustness::ScratchFolder folder;
    const std::string file = folder.File("Beschluesse.xml");
    reg::Register written(locale);
    written.Open(robustness::SampleImage(2000, "Öffnungszeiten"));
    written.SaveToFile(file);
    const std::string before = robustness::ReadFile(file);

    // The "T" of "Titel" in record 1234's title.
    std::string damaged = before;
    const std::size_t title = damaged.find("Titel=\"Öffnungszeiten Titel 1234\"");
    ASSERT_NE(title, std::string::npos);
    const std::size_t byte = title + std::string("Titel=\"Öffnungszeiten ").size();
    ASSERT_EQ(damaged[byte], 'T');
    damaged[byte] = '\xFF';
    robustness::WriteFile(file, damaged);

    reg::Register loaded(locale);
    loaded.LoadFromFile(file);
    loaded.SaveToFile(file);
    const std::vector<std::string> expected = Lines(before);
    const std::vector<std::string> saved = Lines(robustness::ReadFile(file));
    ASSERT_EQ(saved.size(), expected.size());
    std::size_t changed = 0;
    std::size_t damagedLine = expected.size();
    for (std::size_t i = 0; i < saved.size(); ++i) {
        changed += saved[i] != expected[i] ? 1 : 0;
        if (expected[i].find("Öffnungszeiten Titel 1234\"") != std::string::npos) {
            damagedLine = i;
        }
    }
    EXPECT_EQ(changed, 1u) << "lines changed of " << saved.size();
    ASSERT_LT(damagedLine, expected.size());
    // The damaged row changed by that one character: 0xFF is "ÿ" in Windows-1252.
    std::string repaired = expected[damagedLine];
    repaired.replace(repaired.find("Öffnungszeiten Titel 1234") + std::string("Öffnungszeiten ").size(), 1, "ÿ");
    EXPECT_EQ(saved[damagedLine], repaired);
}

}  // namespace
