#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumeditor::localization {

using CsvRow = std::vector<std::string>;

// Splits the languages table into rows of cells. One line is one row: a quoted cell cannot
// span lines, and a double quote only switches between plain and quoted text, so it never
// appears in a cell. "\n" inside a cell stands for a line feed. Every row has at least one
// cell; malformed text never fails.
std::vector<CsvRow> parseCSV(std::string_view text);

}
