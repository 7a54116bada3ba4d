/*
 * Keeps the translations of all languages in one process-wide table and looks a key up there each
 * time its text is read. addLanguage moves the strings into a shared store and gives the language
 * views into it; activeLanguage then picks the language that reads use. Until one is picked, or
 * where it lacks the key, a read gives the key itself. Resetting drops the store, and with it
 * whatever c_str pointed to there.
 */
#include "editor/localization/LocalizedString.h"

#include <unordered_set>
#include <utility>

#include "editor/localization/LocalizationException.h"

namespace lumeditor::localization {
namespace {

struct LanguageTable {
    // Every key and text of every language, once; node-based, so views into it stay valid.
    std::unordered_set<std::string> strings;
    std::vector<LocalizedString::Language> languages;
    // An index stays right when a new language makes the vector move its elements, which a pointer
    // would not survive.
    std::optional<std::size_t> activeLanguageIndex;
};

// The table is built on the first call, so static objects of other source files can use it while
// they are being initialised.
LanguageTable& table() {
    static LanguageTable instance;
    return instance;
}

}

LocalizedString::LocalizedString(std::string key) : textKey(std::move(key)) {}

const std::string& LocalizedString::id() const {
    return textKey;
}

std::optional<std::string_view> LocalizedString::translation() const {
    const auto& state = table();
    if (textKey.empty() || !state.activeLanguageIndex) {
        return std::nullopt;
    }
    const auto& translations = state.languages[*state.activeLanguageIndex].translations;
    const auto found = translations.find(textKey);
    return found == translations.end() ? std::nullopt : std::optional(found->second);
}

std::string LocalizedString::value() const {
    const auto text = translation();
    return text ? std::string(*text) : textKey;
}

LocalizedString::operator std::string() const {
    return value();
}

LocalizedString::operator const char*() const {
    return c_str();
}

// Each view covers a whole string of the table's store, so its end is zero-terminated.
const char* LocalizedString::c_str() const {
    const auto text = translation();
    return text ? text->data() : textKey.c_str();
}

bool LocalizedString::localized() const {
    return translation().has_value();
}

std::size_t LocalizedString::addLanguage(std::string id, std::unordered_map<std::string, std::string> translations) {
    auto& state = table();
    // When the store already holds an equal text, insert adds nothing and returns the element that
    // is there, so both cases yield a view into the store.
    auto intern = [&state](std::string& text) { return std::string_view(*state.strings.insert(std::move(text)).first); };
    Language language{std::move(id), {}};
    language.translations.reserve(translations.size());
    // Extracted nodes give up their keys as movable strings; iterating over the map would offer
    // them as const and force a copy.
    while (!translations.empty()) {
        auto entry = translations.extract(translations.begin());
        const std::string_view key = intern(entry.key());
        language.translations.emplace(key, intern(entry.mapped()));
    }
    state.languages.push_back(std::move(language));
    return state.languages.size() - 1;
}

void LocalizedString::activeLanguage(const std::string& id) {
    const auto index = languageIndex(id);
    if (!index) {
        throw LocalizationException("Language \"" + id + "\" not available");
    }
    table().activeLanguageIndex = index;
}

std::optional<std::string> LocalizedString::activeLanguage() {
    const auto& state = table();
    if (!state.activeLanguageIndex) {
        return std::nullopt;
    }
    return state.languages[*state.activeLanguageIndex].id;
}

// Searches from the front, so with "en" at index 0 and again at 3 the answer is 0.
std::optional<std::size_t> LocalizedString::languageIndex(std::string_view id) {
    const auto& languages = table().languages;
    for (std::size_t index = 0; index < languages.size(); ++index) {
        if (languages[index].id == id) {
            return index;
        }
    }
    return std::nullopt;
}

std::optional<std::string> LocalizedString::languageId(std::size_t index) {
    const auto& languages = table().languages;
    if (index >= languages.size()) {
        return std::nullopt;
    }
    return languages[index].id;
}

std::vector<std::string> LocalizedString::languageIds() {
    std::vector<std::string> ids;
    for (const auto& language : table().languages) {
        ids.push_back(language.id);
    }
    return ids;
}

std::vector<std::string> LocalizedString::localizations(const std::string& key) {
    std::vector<std::string> texts;
    for (const auto& language : table().languages) {
        const auto found = language.translations.find(key);
        texts.push_back(found == language.translations.end() ? std::string() : std::string(found->second));
    }
    return texts;
}

void LocalizedString::reset() {
    // The active index goes together with the languages, so it cannot point into an emptied list.
    table() = LanguageTable{};
}

std::string LSPrefix(std::string_view prefix, const std::string& key, std::string_view separator) {
    std::string text(prefix);
    text += separator;
    text += LocalizedString(key).value();
    return text;
}

std::string LSPostfix(std::string_view postfix, const std::string& key, std::string_view separator) {
    std::string text = LocalizedString(key).value();
    text += separator;
    text += postfix;
    return text;
}

}
