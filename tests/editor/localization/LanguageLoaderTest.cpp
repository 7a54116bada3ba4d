/*
 * Checks loadLanguages, which reads a CSV text into the table of languages that LocalizedString
 * keeps for the whole process. Header cells after the first name the languages, and each later row
 * gives a key and its translations. The tests load a text, make a language active and read keys
 * back through LocalizedString objects. Because the table outlives those objects, it is reset
 * around each test and again between cases that need an empty one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "editor/localization/LanguageLoader.h"
#include "editor/localization/LocalizationException.h"
#include "editor/localization/LocalizedString.h"

namespace lumeditor::localization {
namespace {

class LanguageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizedString::reset();
    }
    void TearDown() override {
        LocalizedString::reset();
    }
};

// One read after loading: with the language active, the key has to read as the value. Where value
// and key are equal, the key has no translation there and the fallback is expected.
struct Lookup {
    std::string language;
    std::string key;
    std::string value;
};

// An empty cell and a cell missing from a short row end alike. Under the header key,en,de,fr the
// row label_ok,OK,Gut has nothing for fr, so fr reads label_ok.
TEST_F(LanguageLoaderTest, BuildsOneLanguagePerHeaderColumn) {
    struct Case {
        std::string name;
        std::string text;
        std::vector<std::string> ids;
        std::vector<Lookup> lookups;
    };
    const Case cases[] = {
        {"empty translation reads as the key",
         "key,en,de\nlabel_ok,OK,\n",
         {"en", "de"},
         {{"en", "label_ok", "OK"}, {"de", "label_ok", "label_ok"}}},
        {"first header cell is ignored",
         "anything at all,en\nlabel_ok,OK",
         {"en"},
         {{"en", "label_ok", "OK"}, {"en", "anything at all", "anything at all"}}},
        {"quoted cell keeps its comma",
         "key,en\nlabel_open,\"Open, save\"",
         {"en"},
         {{"en", "label_open", "Open, save"}}},
        {"doubled double quote produces nothing",
         "key,en\nlabel_ab,a\"\"b",
         {"en"},
         {{"en", "label_ab", "ab"}}},
        {"escaped line feeds",
         "key,en\ntext_two,one\\ntwo\ntext_slash,a\\\\nb",
         {"en"},
         {{"en", "text_two", "one\ntwo"}, {"en", "text_slash", "a\\\nb"}}},
        {"short row reads its missing cells as the key",
         "key,en,de,fr\nlabel_ok,OK,Gut",
         {"en", "de", "fr"},
         {{"en", "label_ok", "OK"}, {"de", "label_ok", "Gut"}, {"fr", "label_ok", "label_ok"}}},
        {"cells beyond the header are ignored",
         "key,en\nlabel_ok,OK,extra,more\nextra,x",
         {"en"},
         {{"en", "label_ok", "OK"}, {"en", "extra", "x"}}},
        {"last row of a repeated key wins",
         "key,en\nlabel_ok,first\nlabel_ok,second",
         {"en"},
         {{"en", "label_ok", "second"}}},
        {"row with an empty key is ignored",
         "key,en\n,ignored\nlabel_ok,OK\n\n",
         {"en"},
         {{"en", "", ""}, {"en", "ignored", "ignored"}, {"en", "label_ok", "OK"}}},
        {"windows line ends leave plain ids and texts",
         "key,en,de\r\nlabel_ok,OK,Gut\r\n",
         {"en", "de"},
         {{"en", "label_ok", "OK"}, {"de", "label_ok", "Gut"}}},
        {"empty language id is still a language",
         "key,,en\nlabel_ok,X,OK",
         {"", "en"},
         {{"", "label_ok", "X"}, {"en", "label_ok", "OK"}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Loading appends, so without this reset the second case would also list the languages of
        // the first.
        LocalizedString::reset();
        loadLanguages(row.text);
        EXPECT_EQ(LocalizedString::languageIds(), row.ids);
        // Loading selects no language, which is why each lookup below activates its own before it
        // reads.
        EXPECT_EQ(LocalizedString::activeLanguage(), std::nullopt);
        for (const auto& lookup : row.lookups) {
            SCOPED_TRACE(lookup.language + " " + lookup.key);
            LocalizedString::activeLanguage(lookup.language);
            EXPECT_EQ(LocalizedString(lookup.key).value(), lookup.value);
        }
    }
}

// Key rows add no language by themselves; only header cells after the first do. The text ",\n" has
// such a cell, although an empty one, and so gives one language with an empty id.
TEST_F(LanguageLoaderTest, AddsNothingWithoutALanguageColumn) {
    const std::string texts[] = {"", "\n", "key", "key\nlabel_ok,OK", ",\n"};
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        LocalizedString::reset();
        loadLanguages(text);
        const bool headerHasALanguage = text == ",\n";
        EXPECT_EQ(LocalizedString::languageIds().size(), headerHasALanguage ? 1u : 0u);
    }
}

// A second load puts its languages behind the present ones even when the ids repeat, giving en,
// de, en, de. The active language stays the first de, so the key reads Gut and not Schön, while
// localizations lists all four texts in the order they were added.
TEST_F(LanguageLoaderTest, LoadingAgainAppendsAndKeepsTheActiveLanguage) {
    loadLanguages("key,en,de\nlabel_ok,OK,Gut");
    LocalizedString::activeLanguage("de");
    loadLanguages("key,en,de\nlabel_ok,Fine,Schön");
    EXPECT_EQ(LocalizedString::languageIds(), (std::vector<std::string>{"en", "de", "en", "de"}));
    EXPECT_EQ(LocalizedString::activeLanguage(), std::optional<std::string>("de"));
    EXPECT_EQ(LocalizedString("label_ok").value(), "Gut");
    EXPECT_EQ(LocalizedString::localizations("label_ok"), (std::vector<std::string>{"OK", "Gut", "Fine", "Schön"}));
}

// Gives a header without a line feed: a count of 2 yields "key,l0,l1".
std::string headerWithLanguages(std::uint64_t count) {
    std::string text = "key";
    for (std::uint64_t i = 0; i < count; ++i) {
        text += ",l" + std::to_string(i);
    }
    return text;
}

// Adds rows that hold a key and no further cell. The line feed goes before each row, so no blank
// row trails. Such a row still counts one translation for every language of the header.
std::string withKeyRows(std::string text, std::uint64_t rows) {
    for (std::uint64_t i = 0; i < rows; ++i) {
        text += "\nk" + std::to_string(i);
    }
    return text;
}

TEST_F(LanguageLoaderTest, RefusesTablesBeyondItsBoundsWithoutAddingAnything) {
    // Integer division rounds down: with the limits of 250000 and 64 quoted in the messages this
    // is 3906 rows. They make 249984 translations and load, while 3907 rows make 250048 and are
    // refused.
    const std::uint64_t rowsAtLimit = maxLanguageEntries / maxLanguageColumns;
    struct Case {
        std::string name;
        std::string text;
        std::string message;  // empty: the table loads
    };
    // The text of commas alone would also break the language limit, but the message names its
    // size, so the size has to be checked before the columns are counted.
    const Case cases[] = {
        {"most languages", headerWithLanguages(maxLanguageColumns), ""},
        {"one language too many", headerWithLanguages(maxLanguageColumns + 1),
         "Languages table: language count 65 exceeds the limit of 64"},
        {"most translations", withKeyRows(headerWithLanguages(maxLanguageColumns), rowsAtLimit), ""},
        {"one key row too many", withKeyRows(headerWithLanguages(maxLanguageColumns), rowsAtLimit + 1),
         "Languages table: translation count " + std::to_string((rowsAtLimit + 1) * maxLanguageColumns) +
             " exceeds the limit of 250000"},
        {"text one byte too long", std::string(maxLanguagesTextSize + 1, ','),
         "Languages table: text size 16777217 exceeds the limit of 16777216"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        LocalizedString::reset();
        if (row.message.empty()) {
            loadLanguages(row.text);
            EXPECT_EQ(LocalizedString::languageIds().size(), maxLanguageColumns);
            continue;
        }
        try {
            loadLanguages(row.text);
            // ADD_FAILURE records the failure and carries on, so the check after the catch block
            // still runs.
            ADD_FAILURE() << "no exception";
        } catch (const LocalizationException& error) {
            EXPECT_EQ(std::string(error.what()), row.message);
        }
        // A refused table must leave nothing behind, so the limits have to be checked before the
        // first language is added.
        EXPECT_TRUE(LocalizedString::languageIds().empty());
    }
}

}
}
