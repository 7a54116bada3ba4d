#pragma once

#include <functional>
#include <string>

namespace lumeditor::project {

// Turns a text key into the text of the active language. The application installs the
// translation table's lookup at start-up; until then, and in tests that need no language,
// a key stands for itself, as it does for a key the language lacks.
using TextLookup = std::function<std::string(const std::string& key)>;

void textLookup(TextLookup lookup);
std::string localizedText(const std::string& key);

}
