/*
 * Tests a data file more than code: the CSV text named by EMBERLUME_LANGUAGES_SOURCE_FILE. The
 * fixture reads it afresh for each test and keeps it both as raw bytes and as parsed rows. Most
 * tests check the form of those rows directly, and the last one loads the text and reads every key
 * back through LocalizedString.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/localization/CsvParser.h"
#include "editor/localization/LanguageLoader.h"
#include "editor/localization/LocalizedString.h"
#include "editor/util/Constants.h"

// The languages table the editor ships: every text the user interface shows is one of its keys.
namespace lumeditor::localization {
namespace {

// Binary mode keeps carriage returns that a platform might otherwise translate away, which the
// search for '\r' depends on. A file that can't be opened throws, so it is never mistaken for an
// empty one.
std::string readFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw std::runtime_error("Cannot open " + path);
    }
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

class LanguagesFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizedString::reset();
        text = readFile(EMBERLUME_LANGUAGES_SOURCE_FILE);
        rows = parseCSV(text);
    }
    void TearDown() override {
        LocalizedString::reset();
    }

    // Leaves out the header and the last row, which is the single empty cell behind the final line
    // feed. It needs at least two rows, or the range would run backwards.
    std::vector<CsvRow> keyRows() const {
        return {rows.begin() + 1, rows.end() - 1};
    }

    std::string text;
    std::vector<CsvRow> rows;
};

TEST_F(LanguagesFileTest, IsCopiedBesideTheExecutableUnderItsRunTimeName) {
    const std::string buildFile = EMBERLUME_LANGUAGES_BUILD_FILE;
    // The slash makes the whole file name count, so a longer name with the same ending doesn't
    // pass.
    EXPECT_TRUE(buildFile.ends_with("/" + std::string(constants::filenameLanguages)));
    EXPECT_EQ(readFile(buildFile), text);
}

TEST_F(LanguagesFileTest, HasAnEnglishColumnAndOneWellFormedKeyPerRow) {
    // Header, at least one key and the closing empty row. Going on with fewer would make keyRows
    // empty or invalid.
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows.front(), (CsvRow{"key", "en"}));
    EXPECT_EQ(rows.back(), CsvRow{""}) << "the file ends with one line feed";
    EXPECT_EQ(text.find('\r'), std::string::npos);

    // Lower-case words joined by underscores, at least two of them and the first starting with a
    // letter: label_ok matches, label and Label_ok don't.
    const std::regex keyForm("[a-z][a-z0-9]*(_[a-z0-9]+)+");
    std::set<std::string> keys;
    for (const auto& row : keyRows()) {
        SCOPED_TRACE(row.front());
        EXPECT_TRUE(std::regex_match(row.front(), keyForm));
        EXPECT_EQ(row.size(), 2u);
        // The loader lets the last row of a repeated key win without complaint, so a duplicate has
        // to be caught here.
        EXPECT_TRUE(keys.insert(row.front()).second) << "key listed twice";
        // The EXPECT on the size only records a failure; this one stops before row[1] is read from
        // a row that lacks it.
        ASSERT_GE(row.size(), 2u);
        const std::string& english = row[1];
        EXPECT_FALSE(english.empty());
        EXPECT_NE(english, row.front()) << "the text is the key itself";
        EXPECT_NE(english.front(), ' ');
        EXPECT_NE(english.back(), ' ');
        // Some texts become part of a display format or of a widget label, where "%" would be
        // read as a conversion and "#" would hide the rest of the label or change its id.
        EXPECT_EQ(english.find_first_of("%#"), std::string::npos);
    }
}

TEST_F(LanguagesFileTest, EveryPropertyNameHasATooltipAndEveryTooltipAProperty) {
    // All keys are collected first, so a tooltip may stand before or after its property in the
    // file.
    std::set<std::string> keys;
    for (const auto& row : keyRows()) {
        keys.insert(row.front());
    }
    std::size_t properties = 0;
    for (const auto& key : keys) {
        if (key.starts_with("property_")) {
            ++properties;
            EXPECT_TRUE(keys.count("tooltip_" + key)) << key;
        }
        if (key.starts_with("tooltip_")) {
            // The rest of the key after the prefix must itself be a key: tooltip_property_x needs
            // property_x.
            EXPECT_TRUE(keys.count(key.substr(std::string("tooltip_").size()))) << key;
        }
    }
    // Without this the test would pass with nothing compared if no key had the prefix.
    EXPECT_GT(properties, 0u);
}

TEST_F(LanguagesFileTest, LoadsWithEnglishActiveAndTranslatesEveryKey) {
    loadLanguages(text);
    LocalizedString::activeLanguage("en");
    ASSERT_EQ(LocalizedString::languageIds(), std::vector<std::string>{"en"});
    for (const auto& row : keyRows()) {
        SCOPED_TRACE(row.front());
        const LocalizedString value(row.front());
        // Tells a real translation from the fallback to the key.
        EXPECT_TRUE(value.localized());
        EXPECT_EQ(value.value(), row[1]);
    }
    struct Case {
        std::string key;
        std::string english;
    };
    const Case cases[] = {
        {"label_ok", "OK"},
        {"label_thislanguage", "English"},
        {"label_cancel", "Cancel"},
        {"title_error", "Error"},
        {"compute_node_add", "Add"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(LocalizedString(row.key).value(), row.english);
    }
    EXPECT_EQ(LocalizedString("label_notakey").value(), "label_notakey");
}

}
}
