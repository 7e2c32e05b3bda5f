/*
 * Fills an 18-slot registry of display colour spaces from a constant table and answers lookups by
 * slot, by identifier and by object. The constructor builds one DisplayColorSpace per row, sets
 * its peak luminance and moves it into the slot named by the row's id, so table order does not
 * decide slot order; slots 7 and 12 have no row and stay null. The lookups only read the filled
 * array, and findByName and getColorSpaceName are thin layers over findIndexByName and
 * getColorSpace.
 */
#include "colorSpace/cicColorSpaces.h"

#include "colorSpace/cicColorConstants.h"
#include "colorSpace/cicColorSpaceNames.h"

namespace camera_image_core {

namespace {

// One table row: slot id, identifier, white point, primaries, EOTF type, gamma (0.0 for the PQ,
// HLG and log types, whose curves ignore it) and peak luminance in cd/m^2.
struct RegistryEntry {
    ColorSpace index;
    const char* name;
    Chromaticity white;
    ColorPrimaries primaries;
    EotfType type;
    double gamma;
    int peakLuminance;
};

// The 2.4 and 2.6 rows reuse DisplayColorSpace's single-precision constants so its equality test
// picks the linear-segment curves; 2.2 matches neither, so these displays get only the exact
// encoding.
constexpr double kGamma22 = 2.2;

// In the order the entries are created.
constexpr RegistryEntry kEntries[] = {
    {ColorSpaceRec1886, kRec1886Name, kD65White, kBt709Primaries, EotfTypeGamma, DisplayColorSpace::kGamma24, 100},
    {ColorSpaceRec2020Gamma24, kRec2020Gamma24Name, kD65White, kBt2020Primaries, EotfTypeGamma,
     DisplayColorSpace::kGamma24, 100},
    {ColorSpaceP3DciGamma26, kP3DciGamma26Name, kDciWhite, kP3Primaries, EotfTypeGamma, DisplayColorSpace::kGamma26,
     100},
    {ColorSpaceP3D65Gamma26, kP3D65Gamma26Name, kD65White, kP3Primaries, EotfTypeGamma, DisplayColorSpace::kGamma26,
     100},
    {ColorSpaceP3D60Gamma26, kP3D60Gamma26Name, kD60White, kP3Primaries, EotfTypeGamma, DisplayColorSpace::kGamma26,
     100},
    {ColorSpaceRec2100Pq, kRec2100PqName, kD65White, kBt2020Primaries, EotfTypePq, 0.0, 1000},
    {ColorSpaceRec2100Hlg, kRec2100HlgName, kD65White, kBt2020Primaries, EotfTypeHlg, 0.0, 1000},
    {ColorSpaceP3D65Pq, kP3D65PqName, kD65White, kP3Primaries, EotfTypePq, 0.0, 1000},
    {ColorSpaceViewfinderOledSdr, kViewfinderOledSdrName, kD65White, kViewfinderOledPrimaries, EotfTypeGamma, kGamma22,
     300},
    {ColorSpaceViewfinderOledHdr, kViewfinderOledHdrName, kD65White, kViewfinderOledPrimaries, EotfTypeGamma, kGamma22,
     500},
    {ColorSpaceViewfinderOledHdrDw203, kViewfinderOledHdrDw203Name, kD65White, kViewfinderOledPrimaries, EotfTypeGamma,
     kGamma22, 500},
    {ColorSpaceViewfinderTftSdr, kViewfinderTftSdrName, kViewfinderTftWhite, kViewfinderTftPrimaries, EotfTypeGamma,
     kGamma22, 100},
    {ColorSpaceRuga3Telu3, kRuga3Telu3Name, kD65White, kRuga3Primaries, EotfTypeTelu3, 0.0, 100},
    {ColorSpaceRuga4Telu4, kRuga4Telu4Name, kD65White, kRuga4Primaries, EotfTypeTelu4, 0.0, 100},
    {ColorSpaceRec2100PqDw203, kRec2100PqDw203Name, kD65White, kBt2020Primaries, EotfTypePq, 0.0, 1000},
    {ColorSpaceRec2100HlgDw203, kRec2100HlgDw203Name, kD65White, kBt2020Primaries, EotfTypeHlg, 0.0, 1000},
};

} // namespace

ColorSpaces::ColorSpaces()
{
    for (const RegistryEntry& entry : kEntries) {
        auto space = std::make_unique<DisplayColorSpace>(entry.white, entry.primaries.red, entry.primaries.green,
                                                         entry.primaries.blue, entry.type, entry.gamma, entry.name);
        // Set after construction because the base starts at 100; the 500 and 1000 rows exceed the
        // 400 threshold and report HDR, the 300 and 100 rows do not.
        space->setPeakLuminance(entry.peakLuminance);
        m_entries[static_cast<size_t>(entry.index)] = std::move(space);
    }
}

DisplayColorSpace* ColorSpaces::getColorSpace(unsigned index) const
{
    return index < m_entries.size() ? m_entries[index].get() : nullptr;
}

const char* ColorSpaces::getColorSpaceName(unsigned index) const
{
    const DisplayColorSpace* entry = getColorSpace(index);
    return entry != nullptr ? entry->getName() : nullptr;
}

ColorSpace ColorSpaces::findIndexByName(const char* name) const
{
    for (size_t index = 0; index < m_entries.size(); ++index) {
        // Scans in slot order, not table order; a null name makes hasName false for every slot,
        // giving ColorSpaceNone.
        if (m_entries[index] && m_entries[index]->hasName(name, 0)) {
            return static_cast<ColorSpace>(index);
        }
    }
    return ColorSpaceNone;
}

DisplayColorSpace* ColorSpaces::findByName(const char* name) const
{
    const ColorSpace index = findIndexByName(name);
    return index == ColorSpaceNone ? nullptr : getColorSpace(index);
}

ColorSpace ColorSpaces::indexOf(const DisplayColorSpace* entry) const
{
    for (size_t index = 0; index < m_entries.size(); ++index) {
        // Pointer identity: another object with the same identifier is not found.
        if (entry != nullptr && m_entries[index].get() == entry) {
            return static_cast<ColorSpace>(index);
        }
    }
    return ColorSpaceNone;
}

} // namespace camera_image_core
