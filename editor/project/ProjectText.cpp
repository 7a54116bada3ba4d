#include "editor/project/ProjectText.h"

#include <utility>

#include "editor/localization/LocalizedString.h"

namespace lumeditor::project {

namespace {

TextLookup& installedLookup() {
    static TextLookup lookup;
    return lookup;
}

}

void textLookup(TextLookup lookup) {
    installedLookup() = std::move(lookup);
}

// Without an installed lookup the texts come from the editor's language table, which gives
// the key itself while no language is active or the language lacks the key.
std::string localizedText(const std::string& key) {
    const auto& lookup = installedLookup();
    return lookup ? lookup(key) : localization::LocalizedString(key).value();
}

}
