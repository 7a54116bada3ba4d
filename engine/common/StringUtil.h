#pragma once

#include <string>

namespace emberlume {

// Replaces every occurrence of `search` in `text` by `replacement`, left to right. Inserted
// text is never searched again, so a replacement containing the search text cannot grow
// without end. An empty search text leaves the text unchanged.
std::string replaceString(std::string text, const std::string& replacement, const std::string& search);

}
