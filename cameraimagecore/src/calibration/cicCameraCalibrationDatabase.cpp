/*
 * Keeps the system and unit white-balance calibrations of one camera type per configuration and
 * picks the table in use. The constructor fixes the configuration count from the type.
 * loadSystemCalibration fills the system records from embedded texts, and setUnitCalibration
 * installs unit tables and replaces the count with their number. selectConfiguration sets the
 * active index, which each getter checks; unit tables, once present, are preferred to the system
 * table.
 */
#include "calibration/cicCameraCalibrationDatabase.h"

#include "calibration/cicCameraCalibration.h"
#include "calibration/cicEmbeddedWhiteBalanceTexts.h"
#include "error/cicExceptions.h"

#include <new>
#include <utility>

namespace camera_image_core {

namespace {

// Types 10 and 11 refuse a system calibration without TBCC; type 11 also keeps the filter dataset.
constexpr unsigned kZenta35 = 10;
constexpr unsigned kZenta265 = 11;

} // namespace

CameraCalibrationDatabase::CameraCalibrationDatabase(int cameraTypeId)
    : m_configurationCount(configurationCountForCamera(static_cast<unsigned>(cameraTypeId)))
    , m_keepsFilterBlob(cameraTypeId == static_cast<int>(kZenta265))
{
}

// Types 2 and 11 have two configurations, 3 and 8 one, 4, 5, 9 and 10 four. Any other type gets 0,
// which makes every index invalid.
int CameraCalibrationDatabase::configurationCountForCamera(unsigned cameraTypeId)
{
    switch (cameraTypeId) {
    case 2:
    case 11:
        return 2;
    case 3:
    case 8:
        return 1;
    case 4:
    case 5:
    case 9:
    case 10:
        return 4;
    default:
        logError(CIC_LOCATION, "Camera is not supported, illegal cameraTypeId : %d", static_cast<int>(cameraTypeId));
        return 0;
    }
}

int CameraCalibrationDatabase::selectConfiguration(int index)
{
    // Unit tables decide only once a valid configuration is active. Before the first selection,
    // the index must have a system record even when unit tables exist.
    if (isConfigurationIndexValid(m_activeConfiguration) && !m_unitTables.empty()) {
        // After setUnitCalibration the count equals the number of unit tables, so this checks the
        // index against them.
        if (!isConfigurationIndexValid(index)) {
            logError(CIC_LOCATION, "Unit calibration data for configuration index %d is missing or index is invalid!",
                     index);
            return ErrorCodeDataMissing;
        }
    } else if (!isSystemConfigurationValid(index)) {
        logError(CIC_LOCATION, "System calibration data for configuration index %d is missing or index is invalid!",
                 index);
        return ErrorCodeDataMissing;
    }
    // Selecting the already active index reports 30 and changes nothing.
    if (index == m_activeConfiguration) {
        return ErrorCodeNothingToDo;
    }
    m_activeConfiguration = index;
    return ErrorCodeSuccess;
}

const SystemCalibrationRecord& CameraCalibrationDatabase::getSystemCalibration() const
{
    if (!isSystemConfigurationValid(m_activeConfiguration)) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "System calibration data missing!");
    }
    return m_systemCalibrations[static_cast<size_t>(m_activeConfiguration)];
}

const WhiteBalanceTable& CameraCalibrationDatabase::getUnitWhiteBalanceTable() const
{
    if (!isConfigurationIndexValid(m_activeConfiguration) ||
        static_cast<size_t>(m_activeConfiguration) >= m_unitTables.size()) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "Unit calibration data missing!");
    }
    return m_unitTables[static_cast<size_t>(m_activeConfiguration)];
}

const WhiteBalanceTable& CameraCalibrationDatabase::getWhiteBalanceTable() const
{
    // The system table is used only while no unit tables are installed.
    if (isConfigurationIndexValid(m_activeConfiguration)) {
        if (!m_unitTables.empty()) {
            return getUnitWhiteBalanceTable();
        }
        if (!m_systemCalibrations.empty()) {
            return getSystemCalibration().whiteBalanceTable;
        }
    }
    throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "Calibration data missing!");
}

bool CameraCalibrationDatabase::isConfigurationIndexValid(int index) const
{
    return index >= 0 && index < m_configurationCount;
}

bool CameraCalibrationDatabase::isSystemConfigurationValid(int index) const
{
    return isConfigurationIndexValid(index) && static_cast<size_t>(index) < m_systemCalibrations.size();
}

bool CameraCalibrationDatabase::hasSystemCalibration() const
{
    return isConfigurationIndexValid(m_activeConfiguration) && !m_systemCalibrations.empty();
}

bool CameraCalibrationDatabase::hasUnitCalibration() const
{
    return isConfigurationIndexValid(m_activeConfiguration) && !m_unitTables.empty();
}

int CameraCalibrationDatabase::loadSystemCalibration(unsigned cameraTypeId, bool withTbcc)
{
    // Loading happens once: a non-empty record list refuses any later call.
    if (!m_systemCalibrations.empty()) {
        throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, "Syscal already loaded!!");
    }
    const int count = configurationCountForCamera(cameraTypeId);
    m_systemCalibrations.resize(static_cast<size_t>(count));
    if (cameraTypeId == kZenta35 && !withTbcc) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Syscal without TBCC not available for Zenta 35!");
    }
    if (cameraTypeId == kZenta265 && !withTbcc) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Syscal without TBCC not available for Zenta 265!");
    }
    // An unsupported type loads no records, and the call reports success after logging.
    if (count == 0) {
        logError(CIC_LOCATION, "Camera is not supported, illegal cameraTypeId : %d", static_cast<int>(cameraTypeId));
        return ErrorCodeSuccess;
    }
    int result = ErrorCodeSuccess;
    try {
        // Parser codes are OR-ed, so only a zero total means every configuration loaded. Distinct
        // codes can merge: 6 | 999 is 999.
        for (int configuration = 0; configuration < count; ++configuration) {
            result |= CameraCalibration::loadWhiteBalanceText(
                m_systemCalibrations[static_cast<size_t>(configuration)],
                embeddedWhiteBalanceText(cameraTypeId, configuration, withTbcc));
        }
    } catch (const std::bad_alloc&) {
        // Left unloaded, so that a later call loads it whole.
        m_systemCalibrations.clear();
        throw;
    }
    if (result != ErrorCodeSuccess) {
        logError(CIC_LOCATION, "Problem loading system calibration for cameraTypeId : %d; error code : %d",
                 static_cast<int>(cameraTypeId), result);
    }
    return result;
}

void CameraCalibrationDatabase::setUnitCalibration(const CameraUnitCalibrationRecord& record)
{
    // The tables are made before any member changes, so that a refused record leaves the
    // calibration installed before (and the count the image core copied from it) as it was.
    std::vector<WhiteBalanceTable> tables = m_keepsFilterBlob && record.whiteBalanceTables.size() <= 1
                                                ? filterCorrectedRecordTables(record.whiteBalanceTables)
                                                : record.whiteBalanceTables;
    m_date = record.date;
    m_version = record.version;
    m_cameraSn = record.cameraSn;
    m_cameraRev = record.cameraRev;
    m_cameraSup = record.cameraSup;
    m_cameraFrontendSn = record.cameraFrontendSn;
    m_cameraFilterSn = record.cameraFilterSn;
    m_cameraSensorSn = record.cameraSensorSn;
    m_unitTables = std::move(tables);
    // The count now follows the record: with no tables it becomes 0. The active index is kept as
    // it was, so if it lies beyond the new count the getters throw until selectConfiguration picks
    // a valid index.
    m_configurationCount = static_cast<int32_t>(m_unitTables.size());
}

} // namespace camera_image_core
