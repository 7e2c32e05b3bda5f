/*
 * Serialises the loaded unit calibration as compact JSON into a caller's buffer. The header
 * strings sit at top level, and each unit table sits under its index as a key. Each row sits under
 * its CCT as a key, holding red gain, blue gain and slope. The ND-filter dataset is added as an
 * array of byte values when it is kept and not empty. The keys match those the unit-calibration
 * JSON reader reads.
 */
#include "calibration/cicCameraCalibrationDatabase.h"
#include "error/cicExceptions.h"

#include <json/json.h>

#include <cstring>
#include <string>

namespace camera_image_core {

namespace {

Json::Value tableValue(const WhiteBalanceTable& table)
{
    Json::Value rows; // null for a table without rows
    for (const WhiteBalanceRecord& row : table) {
        Json::Value gains(Json::arrayValue);
        gains.append(row.rGain);
        gains.append(row.bGain);
        gains.append(row.slope);
        // Rows with the same CCT share one key, so a later row overwrites an earlier one.
        rows[std::to_string(row.cct)] = gains;
    }
    return rows;
}

} // namespace

void CameraCalibrationDatabase::exportUnitCalibration(uint8_t* buffer, size_t& size) const
{
    if (m_unitTables.empty()) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "Data has not been loaded before");
    }
    Json::Value root(Json::objectValue);
    root["Date"] = m_date;
    root["Version"] = m_version;
    root["CameraSn"] = m_cameraSn;
    root["CameraRev"] = m_cameraRev;
    root["CameraSup"] = m_cameraSup;
    root["CameraFrontendSn"] = m_cameraFrontendSn;
    root["CameraFilterSn"] = m_cameraFilterSn;
    root["CameraSensorSn"] = m_cameraSensorSn;
    Json::Value tables(Json::objectValue);
    for (size_t i = 0; i < m_unitTables.size(); ++i) {
        tables[std::to_string(i)] = tableValue(m_unitTables[i]);
    }
    root["white-balance-tables"] = tables;
    if (m_keepsFilterBlob && !m_filterCalibrationBlob.empty()) {
        Json::Value bytes(Json::arrayValue);
        for (const uint8_t byte : m_filterCalibrationBlob) {
            bytes.append(Json::UInt{byte});
        }
        root["filterCalibrationBlob"] = bytes;
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    const std::string text = Json::writeString(builder, root);
    // size is in-out: the buffer capacity on entry and the bytes written on return. No terminating
    // NUL is written, and on overflow size is left unchanged.
    if (text.size() > size) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Blob to large for given buffer!");
    }
    if (!text.empty()) {
        std::memcpy(buffer, text.data(), text.size());
    }
    size = text.size();
}

} // namespace camera_image_core
