#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "editor/localization/LanguageLoader.h"
#include "editor/localization/LocalizedString.h"
#include "tests/support/PeakHeapBytes.h"

namespace lumeditor::localization {
namespace {

class LanguageTableMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { LocalizedString::reset(); }
    void TearDown() override { LocalizedString::reset(); }
};

// A table at every bound at once: 64 languages, as many rows as the translation bound allows,
// and keys long enough to fill the text bound. Every language reads each missing translation
// as its key, which once copied each key into every language (and the maps once more): a
// table of 16 MiB took 4.2 GB.
std::string largestTable(bool translated) {
    const std::size_t languages = maxLanguageColumns;
    const std::size_t rows = maxLanguageEntries / languages;
    std::string text = "key";
    for (std::size_t language = 0; language < languages; ++language) {
        text += ",l" + std::to_string(language);
    }
    text += '\n';
    const std::size_t cellsPerRow = translated ? languages + 1 : 1;
    const std::size_t rowBytes = (maxLanguagesTextSize - text.size()) / rows;
    const std::size_t cellBytes = (rowBytes - languages - 1) / cellsPerRow;
    for (std::size_t row = 0; row < rows; ++row) {
        std::string key = "k" + std::to_string(row) + "_";
        key.resize(cellBytes, 'x');
        text += key;
        for (std::size_t language = 0; language < languages; ++language) {
            text += ',';
            if (translated) {
                std::string translation = std::to_string(language) + "_" + std::to_string(row) + "_";
                translation.resize(cellBytes, 'y');
                text += translation;
            }
        }
        text += '\n';
    }
    return text;
}

TEST_F(LanguageTableMemoryTest, TheLargestTableTakesAFewTimesItsText) {
    struct Row {
        const char* name;
        bool translated;
    };
    const Row rows[] = {
        {"long keys without translations", false},
        {"every key translated into every language", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LocalizedString::reset();
        const std::string text = largestTable(row.translated);
        ASSERT_LE(text.size(), maxLanguagesTextSize);
        ASSERT_GT(text.size(), maxLanguagesTextSize * 99 / 100);
        const std::size_t growth = emberlume::test::peakHeapGrowthOf([&] { loadLanguages(text); });
        ASSERT_EQ(LocalizedString::languageIds().size(), maxLanguageColumns);
        std::printf("[ figures  ] %s: %zu bytes of text, peak %zu bytes (%.1f times)\n", row.name, text.size(), growth,
                    static_cast<double>(growth) / static_cast<double>(text.size()));
        EXPECT_LE(growth, 8 * text.size());
        // The table still answers as before: a missing translation reads as its key.
        const std::size_t keyStart = text.find('\n') + 1;
        const std::string key = text.substr(keyStart, text.find(',', keyStart) - keyStart);
        LocalizedString::activeLanguage("l63");
        const std::string expected = row.translated ? "63_0_" + std::string(key.size() - 5, 'y') : key;
        EXPECT_EQ(LocalizedString(key).value(), expected);
    }
}

}
}
