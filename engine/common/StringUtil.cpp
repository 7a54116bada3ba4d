/*
 * Replaces text in one left-to-right scan that resumes behind each insertion: "aaa" with "aa"
 * replaced by "b" gives "ba".
 */
#include "engine/common/StringUtil.h"

namespace emberlume {

std::string replaceString(std::string text, const std::string& replacement, const std::string& search) {
    if (search.empty()) {
        return text;
    }
    std::size_t position = 0;
    while ((position = text.find(search, position)) != std::string::npos) {
        text.replace(position, search.size(), replacement);
        position += replacement.size();
    }
    return text;
}

}
