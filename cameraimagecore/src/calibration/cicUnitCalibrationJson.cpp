/*
 * Reads a unit calibration from JSON text into a record. Header strings come from fixed top-level
 * keys, and white-balance tables come from the object under "white-balance-tables". Each table is
 * keyed by its configuration index, and each row by its CCT, with an array of red gain, blue gain
 * and slope. The work runs inside runCalibrationParser, whose int result is returned. Record
 * fields are written as they are read, so a failure in the tables comes after the header fields
 * are already set.
 */
#include "calibration/cicCalibrationParserGuard.h"
#include "calibration/cicCameraCalibration.h"
#include "error/cicExceptions.h"
#include "text/cicJsonText.h"

#include <json/json.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>

namespace camera_image_core::CameraCalibration {

namespace {

// A key read as strtol reads it in base 10: its leading digits, else 0.
long decimalKey(const std::string& key)
{
    return std::strtol(key.c_str(), nullptr, 10);
}

Json::Value parseRoot(const uint8_t* data, size_t length)
{
    static constexpr char kEmpty[] = "";
    // Null data is parsed as an empty text and is never dereferenced.
    const char* begin = data ? reinterpret_cast<const char*>(data) : kEmpty;
    const char* end = data ? begin + length : kEmpty;
    Json::Value root;
    std::string errors;
    if (!parseJsonText(begin, end, root, errors)) {
        std::cerr << "Can't get a valid configuration! " << errors << "\n";
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "Parsing of Json file failed!");
    }
    return root;
}

WhiteBalanceTable& tableOfKey(CameraUnitCalibrationRecord& record, std::vector<bool>& seen, const std::string& key)
{
    const long index = decimalKey(key);
    // With n keys the table vector has n slots, so the keys must be 0 to n-1, each once. Keys "0"
    // and "2" fail on "2", and a key without leading digits reads as 0.
    if (index < 0 || static_cast<unsigned long>(index) >= record.whiteBalanceTables.size() ||
        seen[static_cast<size_t>(index)]) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION,
                        "Configuration index of a white-balance table is out of range or repeated: " + key);
    }
    seen[static_cast<size_t>(index)] = true;
    return record.whiteBalanceTables[static_cast<size_t>(index)];
}

void readTables(CameraUnitCalibrationRecord& record, const Json::Value& tables)
{
    const std::vector<std::string> configurationKeys = tables.getMemberNames();
    record.whiteBalanceTables.resize(configurationKeys.size());
    std::vector<bool> seen(configurationKeys.size(), false);
    for (const std::string& configurationKey : configurationKeys) {
        WhiteBalanceTable& table = tableOfKey(record, seen, configurationKey);
        const Json::Value& rows = tables[configurationKey];
        for (const std::string& cctKey : rows.getMemberNames()) {
            const Json::Value& values = rows[cctKey];
            WhiteBalanceRecord row;
            // A CCT key is read by its leading digits, so "6500K" gives 6500.
            row.cct = static_cast<int32_t>(decimalKey(cctKey));
            // A missing array element reads as null, which asDouble turns into 0.0.
            row.rGain = values[Json::ArrayIndex{0}].asDouble();
            row.bGain = values[Json::ArrayIndex{1}].asDouble();
            row.slope = values[Json::ArrayIndex{2}].asDouble();
            table.push_back(row);
        }
        // Rows come in key order and are sorted into ascending CCT, the order the white-balance
        // math requires.
        std::sort(table.begin(), table.end(),
                  [](const WhiteBalanceRecord& a, const WhiteBalanceRecord& b) { return a.cct < b.cct; });
    }
}

} // namespace

int parseUnitCalibrationJson(CameraUnitCalibrationRecord& record, const uint8_t* data, size_t length)
{
    return runCalibrationParser(
        [&] {
            const Json::Value root = parseRoot(data, length);
            record.date = root["Date"].asString();
            record.version = root["Version"].asString();
            record.cameraSn = root["CameraSn"].asString();
            record.cameraRev = root["CameraRev"].asString();
            record.cameraSup = root["CameraSup"].asString();
            record.cameraFrontendSn = root["CameraFrontendSn"].asString();
            record.cameraFilterSn = root["CameraFilterSn"].asString();
            record.cameraSensorSn = root["CameraSensorSn"].asString();
            readTables(record, root["white-balance-tables"]);
        },
        CIC_LOCATION, CIC_LOCATION);
}

} // namespace camera_image_core::CameraCalibration
