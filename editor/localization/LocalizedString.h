#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumeditor::localization {

// A text of the user interface, held as its key and translated into the active language
// every time it is read, so a change of language shows at once everywhere without any
// window refreshing its copies. The table of languages and the active language are
// process-wide and used from the main thread only.
class LocalizedString {
public:
    // Keys and texts point into the table's one store of strings, so a key that every
    // language translates, or a text that several give, is held once.
    struct Language {
        std::string id;
        std::unordered_map<std::string_view, std::string_view> translations;
    };

    LocalizedString() = default;
    explicit LocalizedString(std::string key);

    const std::string& id() const;
    // The translation in the active language; the key itself when it has none.
    std::string value() const;
    operator std::string() const;
    // For widgets that take zero-terminated text every frame: points into the table without
    // copying, valid while neither the table nor this value changes.
    explicit operator const char*() const;
    const char* c_str() const;
    bool localized() const;

    // Appends a language even when its id is present already; the earlier entry keeps
    // precedence in every search by id. Returns the new entry's index.
    static std::size_t addLanguage(std::string id, std::unordered_map<std::string, std::string> translations);
    // Throws LocalizationException when the table lacks the id; the active language stays.
    static void activeLanguage(const std::string& id);
    static std::optional<std::string> activeLanguage();
    static std::optional<std::size_t> languageIndex(std::string_view id);
    static std::optional<std::string> languageId(std::size_t index);
    static std::vector<std::string> languageIds();
    // One translation per language in table order, an empty text where a language lacks the key.
    static std::vector<std::string> localizations(const std::string& key);
    // Back to the state at program start: no languages, none active.
    static void reset();

private:
    std::optional<std::string_view> translation() const;

    std::string textKey;
};

// Labels with an icon in front: prefix, separator, then the translated key.
std::string LSPrefix(std::string_view prefix, const std::string& key, std::string_view separator);
// The translated key, separator, then the postfix.
std::string LSPostfix(std::string_view postfix, const std::string& key, std::string_view separator);

}
