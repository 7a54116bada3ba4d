/*
 * Exercises the table of languages behind LocalizedString and the objects that read from it.
 * addLanguage fills the table, activeLanguage selects one entry, and an object holds a key whose
 * text it finds through that selection each time it is asked. A key without a translation reads as
 * itself. The table and the selection are static, so the fixture resets both around each test, and
 * most tests add their languages before they do anything else.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/localization/LocalizationException.h"
#include "editor/localization/LocalizedString.h"

namespace lumeditor::localization {
namespace {

class LocalizedStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizedString::reset();
    }
    void TearDown() override {
        LocalizedString::reset();
    }

    // German lacks label_cancel, which gives the tests a key that English alone translates.
    // English is added first and so has index 0, German index 1.
    static void addEnglishAndGerman() {
        LocalizedString::addLanguage("en", {{"label_ok", "OK"}, {"label_cancel", "Cancel"}, {"label_thislanguage", "English"}});
        LocalizedString::addLanguage("de", {{"label_ok", "In Ordnung"}, {"label_thislanguage", "Deutsch"}});
    }
};

// Adding languages selects none of them. Until one is active, even a key that both languages
// translate reads as itself and counts as not localized.
TEST_F(LocalizedStringTest, ReadsTheKeyItselfUntilALanguageIsActive) {
    addEnglishAndGerman();
    const LocalizedString text("label_ok");
    EXPECT_EQ(LocalizedString::activeLanguage(), std::nullopt);
    EXPECT_EQ(text.value(), "label_ok");
    EXPECT_STREQ(text.c_str(), "label_ok");
    EXPECT_FALSE(text.localized());
}

TEST_F(LocalizedStringTest, ReadsTheTranslationOfTheActiveLanguageOrFallsBackToTheKey) {
    addEnglishAndGerman();
    struct Case {
        std::string name;
        std::string language;
        std::string key;
        std::string value;
        bool localized;
    };
    // The fallback goes to the key and never to another language: in German label_cancel reads
    // label_cancel, although English has Cancel. The localized flag tells the two outcomes apart,
    // which the text alone could not do for a translation equal to its key.
    const Case cases[] = {
        {"english translation", "en", "label_ok", "OK", true},
        {"german translation", "de", "label_ok", "In Ordnung", true},
        {"key missing from german", "de", "label_cancel", "label_cancel", false},
        {"key missing from every language", "en", "label_nowhere", "label_nowhere", false},
        {"empty key", "en", "", "", false},
        {"keys are case sensitive", "en", "LABEL_OK", "LABEL_OK", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        LocalizedString::activeLanguage(row.language);
        const LocalizedString text(row.key);
        EXPECT_EQ(text.id(), row.key);
        EXPECT_EQ(text.value(), row.value);
        // The conversions to std::string and to const char* have to agree with value(), in the
        // fallback as well.
        EXPECT_EQ(static_cast<std::string>(text), row.value);
        EXPECT_STREQ(static_cast<const char*>(text), row.value.c_str());
        EXPECT_EQ(text.localized(), row.localized);
    }
}

// The object is built before any language is active and is const, so its text can't have been
// fixed at construction. Code may therefore keep such objects across a language switch.
TEST_F(LocalizedStringTest, FollowsALanguageSwitchWithoutBeingRebuilt) {
    addEnglishAndGerman();
    const LocalizedString text("label_thislanguage");
    LocalizedString::activeLanguage("en");
    EXPECT_EQ(text.value(), "English");
    LocalizedString::activeLanguage("de");
    EXPECT_EQ(text.value(), "Deutsch");
}

TEST_F(LocalizedStringTest, CharacterPointerPointsIntoTheTableWithoutCopying) {
    LocalizedString::addLanguage("en", {{"label_ok", "OK"}});
    LocalizedString::activeLanguage("en");
    const LocalizedString first("label_ok");
    const LocalizedString second("label_ok");
    const LocalizedString untranslated("label_missing");
    // Two values of one key share the table's text: nothing was copied for either.
    EXPECT_EQ(static_cast<const char*>(first), static_cast<const char*>(second));
    EXPECT_STREQ(first.c_str(), "OK");
    // Compares addresses, not characters: for a key without a translation the pointer is that of
    // the object's own id, so the fallback makes no copy either.
    EXPECT_EQ(untranslated.c_str(), untranslated.id().c_str());
}

// Ids are compared exactly, including case and blanks, and a failed switch must change nothing.
// The message puts the id in double quotes, which makes a trailing blank or an empty id visible.
TEST_F(LocalizedStringTest, ActivatingAnUnknownLanguageThrowsAndKeepsThePreviousOne) {
    addEnglishAndGerman();
    LocalizedString::activeLanguage("de");
    struct Case {
        std::string name;
        std::string id;
        std::string message;
    };
    const Case cases[] = {
        {"unknown id", "fr", "Language \"fr\" not available"},
        {"case counts", "EN", "Language \"EN\" not available"},
        {"blanks count", "en ", "Language \"en \" not available"},
        {"empty id", "", "Language \"\" not available"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        try {
            LocalizedString::activeLanguage(row.id);
            ADD_FAILURE() << "no exception for " << row.id;
        } catch (const LocalizationException& error) {
            EXPECT_EQ(std::string(error.what()), row.message);
        }
        // Checked after every case, so an id that wrongly cleared or changed the selection is
        // reported under its own name.
        EXPECT_EQ(LocalizedString::activeLanguage(), std::optional<std::string>("de"));
        EXPECT_EQ(LocalizedString("label_ok").value(), "In Ordnung");
    }
}

// addLanguage returns the index of the new entry, here 0, 1 and 2, and takes a known id as a
// further entry instead of merging or replacing. Searches by id stop at the first match, so en
// reads "first" and has index 0, while languageIds still lists the repeated one.
TEST_F(LocalizedStringTest, AnIdAddedTwiceKeepsTheFirstEntryInEverySearch) {
    EXPECT_EQ(LocalizedString::addLanguage("en", {{"label_ok", "first"}}), 0u);
    EXPECT_EQ(LocalizedString::addLanguage("de", {{"label_ok", "zweite"}}), 1u);
    EXPECT_EQ(LocalizedString::addLanguage("en", {{"label_ok", "second"}}), 2u);
    LocalizedString::activeLanguage("en");
    EXPECT_EQ(LocalizedString("label_ok").value(), "first");
    EXPECT_EQ(LocalizedString::languageIndex("en"), std::optional<std::size_t>(0));
    EXPECT_EQ(LocalizedString::languageIds(), (std::vector<std::string>{"en", "de", "en"}));
}

TEST_F(LocalizedStringTest, AddingCopiesTheTranslations) {
    std::unordered_map<std::string, std::string> translations{{"label_ok", "OK"}};
    LocalizedString::addLanguage("en", translations);
    // If the table only referred to the caller's map, the key would now read "changed".
    translations["label_ok"] = "changed";
    LocalizedString::activeLanguage("en");
    EXPECT_EQ(LocalizedString("label_ok").value(), "OK");
}

// Both searches answer an absent language with an empty optional, unlike activeLanguage, which
// throws for an unknown id.
TEST_F(LocalizedStringTest, LooksLanguagesUpByIdAndByIndex) {
    addEnglishAndGerman();
    struct IndexCase {
        std::string name;
        std::string id;
        std::optional<std::size_t> index;
    };
    const IndexCase indexCases[] = {
        {"first", "en", 0},
        {"second", "de", 1},
        {"absent", "fr", std::nullopt},
        {"case counts", "De", std::nullopt},
    };
    for (const auto& row : indexCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LocalizedString::languageIndex(row.id), row.index);
    }
    struct IdCase {
        std::string name;
        std::size_t index;
        std::optional<std::string> id;
    };
    // The index made from -1 is the largest std::size_t. It catches a bounds check that adds one
    // to the index before comparing, since the sum would wrap to 0 and pass.
    const IdCase idCases[] = {
        {"first", 0, "en"},
        {"last", 1, "de"},
        {"one past the end", 2, std::nullopt},
        {"far out of range", static_cast<std::size_t>(-1), std::nullopt},
    };
    for (const auto& row : idCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LocalizedString::languageId(row.index), row.id);
    }
}

// The list has one text per language in the order of adding. A missing translation is an empty
// string here, not the key, and keeps its place: de has no translations at all, yet Français stays
// at index 2.
TEST_F(LocalizedStringTest, ListsEveryLanguagesTranslationOfAKey) {
    LocalizedString::addLanguage("en", {{"label_thislanguage", "English"}});
    LocalizedString::addLanguage("de", {});
    LocalizedString::addLanguage("fr", {{"label_thislanguage", "Français"}});
    struct Case {
        std::string name;
        std::string key;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"one language lacks the key", "label_thislanguage", {"English", "", "Français"}},
        {"every language lacks the key", "label_nowhere", {"", "", ""}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LocalizedString::localizations(row.key), row.texts);
    }
    // The list has been read without any language being active, and reading it has not selected
    // one.
    EXPECT_EQ(LocalizedString::activeLanguage(), std::nullopt);
}

// LSPrefix puts its first argument and the separator before the text, LSPostfix puts the separator
// and then its first argument behind it. The separator is used exactly as given, so an empty one
// joins the parts directly, and a key without a translation is composed as the key.
TEST_F(LocalizedStringTest, ComposesTranslatedTextsWithPrefixesAndPostfixes) {
    LocalizedString::addLanguage("en", {{"label_addtrigger", "Add trigger"}});
    LocalizedString::activeLanguage("en");
    struct Case {
        std::string name;
        std::string prefixed;
        std::string expected;
    };
    // The strings are composed while this table is built, so the language has to be active before
    // it. They are plain std::string values and would not follow a later switch.
    const Case cases[] = {
        {"icon prefix and a blank", LSPrefix("\xF3\xB1\x87\xAC", "label_addtrigger", " "), "\xF3\xB1\x87\xAC Add trigger"},
        {"prefix with two blanks", LSPrefix(">", "label_addtrigger", "  "), ">  Add trigger"},
        {"prefix of an untranslated key", LSPrefix(">", "label_missing", " "), "> label_missing"},
        {"empty separator", LSPrefix("#", "label_addtrigger", ""), "#Add trigger"},
        {"postfix", LSPostfix("(3)", "label_addtrigger", " "), "Add trigger (3)"},
        {"postfix of an untranslated key", LSPostfix("x", "label_missing", ": "), "label_missing: x"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.prefixed, row.expected);
    }
}

}
}
