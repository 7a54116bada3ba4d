#pragma once

#include <string_view>

namespace lumeditor::constants {

// The languages table, read from the folder of the executable at start-up.
inline constexpr std::string_view filenameLanguages = "languages.csv";

}
