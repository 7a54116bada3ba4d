#include "editor/project/ProjectText.h"

#include <utility>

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

std::string localizedText(const std::string& key) {
    const auto& lookup = installedLookup();
    return lookup ? lookup(key) : key;
}

}
