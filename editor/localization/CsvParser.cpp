#include "editor/localization/CsvParser.h"

namespace lumeditor::localization {
namespace {

// A translator can only write a line break as backslash and n, since a real line feed ends
// the row. Scanning left to right makes "\\n" a backslash followed by a line break.
std::string unescapeLineFeeds(const std::string& cell) {
    std::string result;
    result.reserve(cell.size());
    for (std::size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] == '\\' && i + 1 < cell.size() && cell[i + 1] == 'n') {
            result += '\n';
            ++i;
        } else {
            result += cell[i];
        }
    }
    return result;
}

CsvRow parseLine(std::string_view line) {
    CsvRow row(1);
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            row.emplace_back();
        } else {
            row.back() += c;
        }
    }
    for (auto& cell : row) {
        cell = unescapeLineFeeds(cell);
    }
    return row;
}

// Files saved on Windows end their lines with a carriage return before the line feed; left
// in place it would stick to the last column's language id and every translation in it, so
// that language could no longer be chosen by its plain id.
std::string_view withoutCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

}

std::vector<CsvRow> parseCSV(std::string_view text) {
    std::vector<CsvRow> rows;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        rows.push_back(parseLine(withoutCarriageReturn(line)));
        if (end == std::string_view::npos) {
            return rows;
        }
        start = end + 1;
    }
}

}
