// What the image core reads and writes does not depend on the locale the host chose, C++ or C.
#include "QuorImageSdk/tests/CommaGlobalLocale.h"
#include "TemporaryFolder.h"
#include "calibration/cicCameraCalibration.h"
#include "calibration/cicCameraCalibrationDatabase.h"
#include "calibration/cicEmbeddedWhiteBalanceTexts.h"
#include "error/cicExceptions.h"
#include "lutFunc/cicTelu3.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace camera_image_core {
namespace {

using TestSupport::CommaGlobalLocale;

// Writes numbers at full precision in the classic locale.
std::ostringstream fullPrecisionText()
{
    // Every number the tests print goes through this stream, set to the classic locale so the
    // comparison text never picks up the host's decimal comma. Seventeen significant digits are
    // enough to tell any two different doubles apart, so records that differ only in a last bit
    // still compare unequal.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(17);
    return text;
}

void writeRows(std::ostream& text, const WhiteBalanceTable& table)
{
    for (const WhiteBalanceRecord& row : table) {
        text << row.cct << ' ' << row.rGain << ' ' << row.bGain << ' ' << row.slope << '\n';
    }
}

// Flattens a calibration record into one string so that a single EXPECT_EQ compares every field
// and a failure prints the whole record: the header fields, then the white-balance rows, then one
// line per color matrix.
std::string recordText(const SystemCalibrationRecord& record)
{
    std::ostringstream text = fullPrecisionText();
    text << record.version << ' ' << record.date << ' ' << record.filter << ' ' << record.records << '\n';
    writeRows(text, record.whiteBalanceTable);
    for (const std::vector<double>& matrix : record.colorMatrices) {
        for (const double value : matrix) {
            text << value << ' ';
        }
        text << '\n';
    }
    return text.str();
}

TEST(HostLocale, WhiteBalanceTablesAreReadAlikeFromTextsAndFiles)
{
    // The same embedded text is read from memory and, once written out below, from a file, so both
    // loaders get identical bytes.
    const char* source = embeddedWhiteBalanceText(2, 0, true);
    ASSERT_NE(source, nullptr);
    const TestSupport::TemporaryFolder folder("cic_host_locale_");
    const std::filesystem::path file = folder.path() / "white_balance.txt";
    // The unnamed stream is flushed and closed at the end of this statement, before the file
    // loader opens the file.
    std::ofstream(file) << source;
    SystemCalibrationRecord classicText;
    SystemCalibrationRecord classicFile;
    ASSERT_EQ(CameraCalibration::loadWhiteBalanceText(classicText, source), 0);
    ASSERT_EQ(CameraCalibration::loadWhiteBalanceTextFile(classicFile, file.c_str()), 0);
    // More than one record keeps the comparisons from passing on a nearly empty table.
    ASSERT_GT(classicText.records, 1u);
    EXPECT_EQ(recordText(classicFile), recordText(classicText));

    SystemCalibrationRecord commaText;
    SystemCalibrationRecord commaFile;
    {
        // The decimal-comma locale lives only for this block, so it covers the loads and not the
        // recordText calls that follow.
        const CommaGlobalLocale host;
        EXPECT_EQ(CameraCalibration::loadWhiteBalanceText(commaText, source), 0);
        EXPECT_EQ(CameraCalibration::loadWhiteBalanceTextFile(commaFile, file.c_str()), 0);
    }
    EXPECT_EQ(recordText(commaText), recordText(classicText));
    EXPECT_EQ(recordText(commaFile), recordText(classicText));
}

TEST(HostLocale, Telu3DumpIsWrittenAlike)
{
    const Telu3 curve(telu3ParamsGray010, 1600.0);
    const std::string classic = curve.dump(";");
    std::string comma;
    {
        const CommaGlobalLocale host;
        comma = curve.dump(";");
    }
    EXPECT_EQ(comma, classic);
    // An rfind at position 0 is a starts-with test. Fixing the prefix catches a dump that is the
    // same in both locales yet has lost its decimal point or digits.
    EXPECT_EQ(comma.rfind("Param.nominalSpeed:400;Param.blackSignal:0.0039072041399776935577;", 0), 0u) << comma;
}

// Fields are split by '|' because the serial numbers may hold spaces, and each table ends with a
// "--" line so a row that moved between tables shows up.
std::string unitCalibrationText(const CameraUnitCalibrationRecord& record)
{
    std::ostringstream text = fullPrecisionText();
    text << record.date << '|' << record.version << '|' << record.cameraSn << '|' << record.cameraSensorSn << '\n';
    for (const WhiteBalanceTable& table : record.whiteBalanceTables) {
        writeRows(text, table);
        text << "--\n";
    }
    return text.str();
}

TEST(HostLocale, UnitCalibrationJsonIsReadAndWrittenAlike)
{
    // Numbers in every form, and look-alikes in strings and comments that must stay as they are.
    const std::string json = R"({ // a comment with 1.5 in it
        "Date": "2024.06.11", "Version": 2.5, "CameraSn": "SN \"1.5\" 7e3",
        /* 3.25, "4.5" */ "CameraSensorSn": "-0.5",
        "white-balance-tables": {"0": {"2000": [0.6865, 3.6e0, -2.5E-1], "11000": [2, 1.25, 1e3]},
                                 "1": {"3200": [1234.5, 0.001, 10]}}})";
    const auto parse = [&](CameraUnitCalibrationRecord& record) {
        return CameraCalibration::parseUnitCalibrationJson(record, reinterpret_cast<const uint8_t*>(json.data()),
                                                           json.size());
    };
    // Puts the record into a fresh database and exports it into a 4096-byte buffer. The size goes
    // in as the buffer's capacity and is then taken as the export's length.
    const auto exported = [](const CameraUnitCalibrationRecord& record) {
        CameraCalibrationDatabase database(2);
        database.setUnitCalibration(record);
        std::vector<uint8_t> buffer(4096);
        size_t size = buffer.size();
        database.exportUnitCalibration(buffer.data(), size);
        return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size));
    };
    CameraUnitCalibrationRecord classic;
    ASSERT_EQ(parse(classic), 0);
    // At 17 digits, 3.6e0 prints as 3.6000000000000001, -2.5E-1 as -0.25 and 1e3 as 1000. The
    // number-like strings stay as they were, and the commented-out values leave no trace in the
    // record.
    EXPECT_EQ(unitCalibrationText(classic), "2024.06.11|2.5|SN \"1.5\" 7e3|-0.5\n"
                                            "2000 0.6865 3.6000000000000001 -0.25\n"
                                            "11000 2 1.25 1000\n--\n"
                                            "3200 1234.5 0.001 10\n--\n");
    const std::string classicExport = exported(classic);

    CameraUnitCalibrationRecord comma;
    std::string commaExport;
    {
        const CommaGlobalLocale host;
        EXPECT_EQ(parse(comma), 0);
        // The export here is of the classic-locale record, so only the writing, not the reading,
        // differs from classicExport.
        commaExport = exported(classic);
    }
    EXPECT_EQ(unitCalibrationText(comma), unitCalibrationText(classic));
    EXPECT_EQ(commaExport, classicExport);
}

// The first of a few common locales with a decimal comma that is installed here (or made for the
// tests, where LOCPATH leads); empty when none is.
std::string installedCommaLocale()
{
    // Only the numeric category is asked for, since that alone sets the decimal separator. The
    // locale object is freed at once because only its name is needed.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"}) {
        if (const locale_t locale = newlocale(LC_NUMERIC_MASK, name, nullptr)) {
            freelocale(locale);
            return name;
        }
    }
    return {};
}

TEST(HostLocale, DefaultLogWritesNumbersAlikeUnderTheCLocale)
{
    const std::string name = installedCommaLocale();
    if (name.empty()) {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    // The returned name is copied because setlocale may overwrite that string on its next call.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, name.c_str()), nullptr);
    char probe[16];
    // The probe shows that the C locale really prints a decimal comma, so a dot in the log below
    // comes from the logger and not from the locale.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5") << "the C locale is in effect";
    // The host's callback is kept so it can be put back afterwards. The default one is expected to
    // write to stderr, which is captured around the single log call.
    const LoggingCallback callback = setLoggingCallback(&defaultLoggingCallback);
    testing::internal::CaptureStderr();
    logError("here", "value %.2f of %g", 1234.5, 0.25);
    const std::string logged = testing::internal::GetCapturedStderr();
    // The probe runs again before the locale is restored, so it sees the state the log call left
    // behind.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    setLoggingCallback(callback);
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(logged, "here: value 1234.50 of 0.25\n");
    EXPECT_STREQ(probe, "1,5") << "the host's C locale is in effect again after the log";
}

} // namespace
} // namespace camera_image_core
