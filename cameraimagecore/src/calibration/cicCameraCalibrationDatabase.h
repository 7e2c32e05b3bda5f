#pragma once

#include "calibration/cicCalibrationRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace camera_image_core {

// The white-balance calibration of one camera, owned by its image core: per configuration (ND filter
// position) a system calibration from the embedded texts and, once installed, a unit calibration of
// the individual camera. For camera type 11 it also keeps the ND-filter correction dataset from
// which the unit table of configuration 1 is derived. Failures are thrown as CicSignal unless an
// operation says it returns a code.
class CameraCalibrationDatabase {
public:
    explicit CameraCalibrationDatabase(int cameraTypeId);

    // The configuration count of the camera type; 0 (logged) for an unsupported type.
    static int configurationCountForCamera(unsigned cameraTypeId);

    int getNumberOfConfigurations() const { return m_configurationCount; }
    int getActiveConfiguration() const { return m_activeConfiguration; }
    // 0 selected, 30 already selected, 6 rejected (logged).
    int selectConfiguration(int index);

    const SystemCalibrationRecord& getSystemCalibration() const;
    const WhiteBalanceTable& getUnitWhiteBalanceTable() const;
    // The unit table of the active configuration once a unit calibration is installed, else the
    // system table.
    const WhiteBalanceTable& getWhiteBalanceTable() const;

    bool isConfigurationIndexValid(int index) const;
    bool isSystemConfigurationValid(int index) const;
    bool hasSystemCalibration() const;
    bool hasUnitCalibration() const;

    // Parses the embedded texts of the camera type, once; returns the OR of the parsers' codes.
    // Throws std::bad_alloc when memory runs short, leaving the system calibration unloaded.
    int loadSystemCalibration(unsigned cameraTypeId, bool withTbcc);
    // Installs the record; for camera type 11 a record of at most one table gets table 1 from the
    // stored dataset. A refused record changes nothing, except that a dataset stored before any
    // unit calibration and found not to apply to this one is dropped.
    void setUnitCalibration(const CameraUnitCalibrationRecord& record);
    // Writes the unit calibration as compact JSON into buffer; size is the capacity on entry and
    // the length written on return.
    void exportUnitCalibration(uint8_t* buffer, size_t& size) const;

    // The ND-filter correction dataset (container type 48, subtype 16) and the unit table 1 it
    // derives from unit table 0. A dataset refused for its content changes nothing and is not
    // stored; one that comes before the unit calibration is stored (and the call refused with 7)
    // for setUnitCalibration to apply, or to drop when it does not apply.
    void setFilterCalibrationBlob(const uint8_t* data, size_t length);
    void resetFilterCalibrationBlob();
    // Derives unit table 1 from unit table 0 and the stored dataset; a failure leaves the tables
    // as they were.
    void applyFilterCorrection();

private:
    // Throws 18 for a camera type without the dataset, else 7 (no unit tables).
    [[noreturn]] void refuseFilterCorrection() const;
    // The unit tables with table 1 derived from table 0 by the dataset (a copy of table 0 when it
    // is empty).
    std::vector<WhiteBalanceTable> filterCorrectedTables(const std::vector<WhiteBalanceTable>& unitTables,
                                                         const std::vector<uint8_t>& blob) const;
    // The tables of a record being installed, corrected by the stored dataset; drops a dataset
    // stored before any unit calibration that does not apply to them.
    std::vector<WhiteBalanceTable> filterCorrectedRecordTables(const std::vector<WhiteBalanceTable>& recordTables);

    int32_t m_configurationCount = 0;
    int32_t m_activeConfiguration = -1;
    std::vector<SystemCalibrationRecord> m_systemCalibrations;
    std::string m_date;
    std::string m_version;
    std::string m_cameraSn;
    std::string m_cameraRev;
    std::string m_cameraSup;
    std::string m_cameraFrontendSn;
    std::string m_cameraFilterSn;
    std::string m_cameraSensorSn;
    std::vector<WhiteBalanceTable> m_unitTables;
    bool m_keepsFilterBlob = false;
    std::vector<uint8_t> m_filterCalibrationBlob;
};

} // namespace camera_image_core
