// The lines that examples/README.md's table of shortages says develop_clip may end with when memory
// or a thread is refused: the sweeps that refuse them hold every line a run prints last to that
// table. In the table's lines, written in backticks, N stands for a number, FOLDER, CLIP_FOLDER,
// FILE, DRU_FILE, LIBRARY and STAGE for a word without blanks (a path, a file's or a stage's name),
// and ... for any text.
#pragma once

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace RoadTest {

// The README's table: the rows after the line that starts with `marker`, up to the first line that
// is no row.
inline std::vector<std::string> readmeTableRows(const std::string& readme, const std::string& marker)
{
    std::ifstream in(readme);
    std::vector<std::string> rows;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!inside) {
            inside = line.rfind(marker, 0) == 0;
        } else if (line.rfind("|", 0) == 0) {
            rows.push_back(line);
        } else if (!rows.empty()) {
            break;
        }
    }
    return rows;
}

// Each line in backticks in the table's last column, as a regular expression of the whole line.
inline std::vector<std::regex> readmeShortageLines(const std::string& readme, const std::string& marker)
{
    std::vector<std::regex> lines;
    for (const std::string& row : readmeTableRows(readme, marker)) {
        const std::string lastColumn = row.substr(row.rfind('|', row.size() - 2));
        for (size_t open = lastColumn.find('`'); open != std::string::npos;) {
            const size_t close = lastColumn.find('`', open + 1);
            if (close == std::string::npos) {
                break;
            }
            const std::string text = lastColumn.substr(open + 1, close - open - 1);
            std::string pattern = std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
            pattern = std::regex_replace(pattern, std::regex(R"(\\\.\\\.\\\.)"), ".*");
            pattern = std::regex_replace(pattern, std::regex(R"(\bN\b)"), "[0-9]+");
            pattern = std::regex_replace(pattern, std::regex(R"(\b(CLIP_FOLDER|DRU_FILE|FOLDER|FILE|LIBRARY|STAGE)\b)"),
                                         "[^ ]+");
            lines.emplace_back(pattern);
            open = lastColumn.find('`', close + 1);
        }
    }
    return lines;
}

// Whether `line` (without its end) is one of `lines`.
inline bool isOneOf(const std::vector<std::regex>& lines, const std::string& line)
{
    for (const std::regex& pattern : lines) {
        if (std::regex_match(line, pattern)) {
            return true;
        }
    }
    return false;
}

} // namespace RoadTest
