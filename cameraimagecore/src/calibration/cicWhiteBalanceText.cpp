/*
 * Parses the plain-text system white-balance calibration. The text holds a date line, three
 * labelled number lines (version, filter, record count) and a caption line. Then comes one row of
 * thirteen numbers per record, up to the first empty line. readWhiteBalanceText checks the row
 * count and that each row is complete. buildWhiteBalanceTables splits each row into a CCT, a
 * nine-value colour matrix, and red gain, blue gain and slope. The two load functions feed it a
 * text or a file through runCalibrationParser.
 */
#include "calibration/cicCalibrationParserGuard.h"
#include "calibration/cicCameraCalibration.h"
#include "error/cicExceptions.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <utility>

namespace camera_image_core::CameraCalibration {

namespace {

constexpr size_t kNumbersPerRow = 13;
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct DateWords {
    int day = 0;
    std::string month;
    int year = 0;
};

// Streams catch what a read throws and only fail; a shortage of memory is thrown on instead, so
// that it is not taken for a faulty text.
void throwShortages(std::ios& stream)
{
    stream.exceptions(std::ios_base::badbit);
}

// The words of line, whose numbers are read as written ("1234.5") whatever the host's global locale.
std::istringstream wordsOf(const std::string& line)
{
    std::istringstream words(line);
    words.imbue(std::locale::classic());
    throwShortages(words);
    return words;
}

DateWords readDateLine(const std::string& line)
{
    std::istringstream words = wordsOf(line);
    std::string label;
    DateWords date;
    // The first word is a label and is discarded. A failed read keeps the defaults, and the empty
    // month then fails the date conversion.
    words >> label >> date.day >> date.month >> date.year;
    return date;
}

uint32_t readNumberLine(const std::string& line)
{
    std::istringstream words = wordsOf(line);
    std::string label;
    uint32_t value = 0;
    // A number that does not parse leaves 0.
    words >> label >> value;
    return value;
}

std::vector<double> readDataRow(const std::string& line)
{
    std::istringstream words = wordsOf(line);
    std::vector<double> numbers;
    double value = 0.0;
    // Reading stops at the first word that is not a number, so a stray word cuts the row short and
    // it fails the thirteen-number check later.
    while (words >> value) {
        numbers.push_back(value);
    }
    return numbers;
}

int64_t calendarTime(const DateWords& date)
{
    int monthIndex = -1;
    for (size_t i = 0; i < kMonths.size(); ++i) {
        // Month names must match the English three-letter abbreviations exactly, case included.
        if (date.month == kMonths[i]) {
            monthIndex = static_cast<int>(i);
        }
    }
    if (monthIndex < 0) {
        throw CicSignal(ErrorCodeUnexpectedError, CIC_LOCATION, "Date conversion error");
    }
    std::tm time{};
    time.tm_sec = 0;
    time.tm_min = 0;
    time.tm_hour = 0;
    time.tm_mday = date.day;
    time.tm_mon = monthIndex;
    time.tm_year = date.year - 1900;
    // The time is local midnight, and -1 lets mktime decide on daylight saving. mktime also
    // normalises an out-of-range day, so day 31 of Feb becomes a day in March.
    time.tm_isdst = -1;
    const std::time_t result = std::mktime(&time);
    if (result == static_cast<std::time_t>(-1)) {
        throw CicSignal(ErrorCodeUnexpectedError, CIC_LOCATION, "Calendar time cannot be represented");
    }
    return static_cast<int64_t>(result);
}

// A row needs its thirteen numbers, and its CCT must truncate to a 32-bit integer.
bool isCompleteRow(const std::vector<double>& row)
{
    // The bounds keep the later int32 cast defined: 2147483647.9 passes and truncates to the
    // maximum, 2147483648 fails, and a NaN fails both tests.
    return row.size() >= kNumbersPerRow && row[0] > static_cast<double>(std::numeric_limits<int32_t>::min()) - 1.0 &&
           row[0] < static_cast<double>(std::numeric_limits<int32_t>::max()) + 1.0;
}

// Fills record only once the whole text has been read.
void parseText(std::istream& stream, SystemCalibrationRecord& record)
{
    SystemCalibrationRecord parsed;
    WhiteBalanceRows rows;
    readWhiteBalanceText(stream, parsed, rows);
    buildWhiteBalanceTables(parsed, rows);
    record = std::move(parsed);
}

} // namespace

void readWhiteBalanceText(std::istream& stream, SystemCalibrationRecord& record, WhiteBalanceRows& rows)
{
    DateWords date;
    std::string line;
    for (size_t position = 1; std::getline(stream, line) && !line.empty(); ++position) {
        switch (position) {
        case 1:
            date = readDateLine(line);
            break;
        case 2:
            record.version = readNumberLine(line);
            break;
        case 3:
            record.filter = readNumberLine(line);
            break;
        case 4:
            record.records = readNumberLine(line);
            break;
        case 5:
            break; // the column caption
        default:
            rows.push_back(readDataRow(line));
            break;
        }
    }
    record.date = calendarTime(date);
    // The declared record count must equal the number of rows read, so both extra and missing rows
    // fail.
    if (rows.size() != record.records) {
        throw CicSignal(ErrorCodeUnexpectedError, CIC_LOCATION, "Error on reading RGB matrix");
    }
    for (const std::vector<double>& row : rows) {
        if (!isCompleteRow(row)) {
            throw CicSignal(ErrorCodeUnexpectedError, CIC_LOCATION, "Error on reading RGB matrix");
        }
    }
}

void buildWhiteBalanceTables(SystemCalibrationRecord& record, const WhiteBalanceRows& rows)
{
    record.whiteBalanceTable.resize(record.records);
    record.colorMatrices.resize(record.records);
    for (size_t i = 0; i < record.records; ++i) {
        const std::vector<double>& row = rows[i];
        WhiteBalanceRecord& entry = record.whiteBalanceTable[i];
        // Since isCompleteRow has bounded row[0], the cast truncates toward zero within range;
        // 6500.9 gives 6500.
        entry.cct = static_cast<int32_t>(row[0]);
        // Values 1 to 9 form the colour matrix.
        record.colorMatrices[i].assign(row.begin() + 1, row.begin() + 10);
        // Gains and slope pass through float, so they keep only single precision.
        entry.rGain = static_cast<double>(static_cast<float>(row[10]));
        entry.bGain = static_cast<double>(static_cast<float>(row[11]));
        entry.slope = static_cast<double>(static_cast<float>(row[12]));
    }
}

int loadWhiteBalanceText(SystemCalibrationRecord& record, const char* text)
{
    return runCalibrationParser(
        [&] {
            // A null text reads as empty, which fails at the date conversion.
            std::istringstream stream(text ? text : "");
            throwShortages(stream);
            parseText(stream, record);
        },
        CIC_LOCATION, CIC_LOCATION);
}

int loadWhiteBalanceTextFile(SystemCalibrationRecord& record, const char* path)
{
    return runCalibrationParser(
        [&] {
            const std::string name = path ? path : "";
            std::ifstream file(name);
            file.imbue(std::locale::classic());
            throwShortages(file);
            if (!file.is_open()) {
                std::fprintf(stderr, "FAILED TO OPEN FILE '%s'\n", name.c_str());
                throw CicSignal(ErrorCodeUnexpectedError, CIC_LOCATION, "Error opening file " + name);
            }
            parseText(file, record);
        },
        CIC_LOCATION, CIC_LOCATION);
}

} // namespace camera_image_core::CameraCalibration
