#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumeditor::localization {

// The languages table is a file beside the executable that anyone can edit; these bounds keep
// a broken or hostile one from taking all memory: every language holds an entry per key, so
// the table grows with columns times rows.
inline constexpr std::size_t maxLanguagesTextSize = 16u * 1024u * 1024u;
inline constexpr std::uint64_t maxLanguageColumns = 64;
inline constexpr std::uint64_t maxLanguageEntries = 250'000;

// Appends one language per column of the header row, in column order; the first column is
// the key. A missing or empty translation reads as the key itself, and a key on several rows
// takes its last row's text. The active language does not change. Either every language of
// the text is added or, when a bound is exceeded (LocalizationException), none.
void loadLanguages(std::string_view text);

}
