/*
 * Turns the text of the languages table into entries of the process-wide language table. The
 * text's size is checked before parsing, the number of languages and translations after it, and
 * all of this comes before the first language is added, so a refused table changes nothing. Each
 * column is then built into a map and handed over.
 */
#include "editor/localization/LanguageLoader.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "editor/localization/CsvParser.h"
#include "editor/localization/LocalizationException.h"
#include "editor/localization/LocalizedString.h"

namespace lumeditor::localization {
namespace {

using Translations = std::unordered_map<std::string, std::string>;

void checkBound(std::uint64_t value, std::uint64_t limit, const char* name) {
    if (value > limit) {
        throw LocalizationException("Languages table: " + std::string(name) + " " + std::to_string(value) +
                                    " exceeds the limit of " + std::to_string(limit));
    }
}

std::uint64_t countKeyedRows(const std::vector<CsvRow>& rows) {
    std::uint64_t count = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        count += rows[r].front().empty() ? 0 : 1;
    }
    return count;
}

Translations translationsOfColumn(const std::vector<CsvRow>& rows, std::size_t column) {
    Translations translations;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        const std::string& key = row.front();
        if (key.empty()) {
            continue;
        }
        // A row may be shorter than the header: for the cells "ok", "Yes", column 2 lies past the
        // end and reads as "ok".
        const bool translated = column < row.size() && !row[column].empty();
        translations[key] = translated ? row[column] : key;
    }
    return translations;
}

}

void loadLanguages(std::string_view text) {
    checkBound(text.size(), maxLanguagesTextSize, "text size");
    const std::vector<CsvRow> rows = parseCSV(text);
    // A header with the key column alone names no language.
    if (rows.empty() || rows.front().size() < 2) {
        return;
    }
    const std::uint64_t columns = rows.front().size() - 1;
    checkBound(columns, maxLanguageColumns, "language count");
    // At most 64 columns get here, so the product cannot overflow. A key on two rows counts twice.
    checkBound(columns * countKeyedRows(rows), maxLanguageEntries, "translation count");

    // Nothing can fail past the bounds, so each language goes to the table as soon as it is
    // built: only one language's map is held beside the table's single copy of every text.
    for (std::size_t column = 1; column < rows.front().size(); ++column) {
        LocalizedString::addLanguage(rows.front()[column], translationsOfColumn(rows, column));
    }
}

}
