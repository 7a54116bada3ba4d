#pragma once

#include <functional>
#include <string>

namespace lumeditor::project {

// Turns a text key into the text of the active language of the editor's language table, where
// a key the language lacks stands for itself. Tests install a lookup of their own to see which
// keys a text was made of; an empty lookup goes back to the table.
using TextLookup = std::function<std::string(const std::string& key)>;

void textLookup(TextLookup lookup);
std::string localizedText(const std::string& key);

}
