/*
 * Builds the dotted identifiers of the built-in colour spaces at compile time by adjacent
 * string-literal concatenation: a domain prefix, a dot and a suffix. The ColorSpaces registry
 * stores these as entry names and its lookups compare whole identifiers, so each text must stay
 * distinct. Both helper macros are undefined at the end, so includers see only the constants.
 */
#pragma once

#include "cicIdentifierPrefixes.h"

namespace camera_image_core {

// Identifiers of the built-in display colour spaces: the display editor's prefix for the
// standard displays, the maker's prefix for the camera's own panels and log spaces.
#define CIC_DISPLAY_COLOR_SPACE(suffix) CIC_DISPLAY_DOMAIN "." suffix
// Both macros rely on the prefix macros expanding to string literals; anything else would not
// concatenate.
#define CIC_MAKER_COLOR_SPACE(suffix) CIC_MAKER_DOMAIN "." suffix

inline constexpr char kRec1886Name[] = CIC_DISPLAY_COLOR_SPACE("colorspace.rec1886");
inline constexpr char kRec2020Gamma24Name[] = CIC_DISPLAY_COLOR_SPACE("colorspace.rec2020.d65.gamma24");
inline constexpr char kP3DciGamma26Name[] = CIC_DISPLAY_COLOR_SPACE("colorspace.p3.dci.gamma26");
inline constexpr char kP3D65Gamma26Name[] = CIC_DISPLAY_COLOR_SPACE("colorspace.p3.d65.gamma26");
inline constexpr char kP3D60Gamma26Name[] = CIC_DISPLAY_COLOR_SPACE("colorspace.p3.d60.gamma26");
inline constexpr char kRec2100PqName[] = CIC_DISPLAY_COLOR_SPACE("colorspace.rec2100.d65.pq");
inline constexpr char kRec2100HlgName[] = CIC_DISPLAY_COLOR_SPACE("colorspace.rec2100.d65.hlg");
inline constexpr char kViewfinderOledSdrName[] = CIC_MAKER_COLOR_SPACE("vfoled.sdr");
inline constexpr char kViewfinderOledHdrName[] = CIC_MAKER_COLOR_SPACE("vfoled.hdr");
inline constexpr char kRuga3Telu3Name[] = CIC_MAKER_COLOR_SPACE("colorspace.ruga3.d65.teluv3");
inline constexpr char kRuga4Telu4Name[] = CIC_MAKER_COLOR_SPACE("colorspace.ruga4.d65.teluv4");
inline constexpr char kP3D65PqName[] = CIC_DISPLAY_COLOR_SPACE("colorspace.p3.d65.pq");
// The viewfinder model text is joined straight onto tft.sdr, so any separator between them has to
// come from that macro.
inline constexpr char kViewfinderTftSdrName[] = CIC_MAKER_COLOR_SPACE(CIC_VIEWFINDER_MODEL "tft.sdr");
// An exact lookup keeps this apart from the plain PQ identifier, but a prefix test with that
// shorter identifier also matches this one.
inline constexpr char kRec2100PqDw203Name[] = CIC_DISPLAY_COLOR_SPACE("colorspace.rec2100.d65.pq.dw203");
inline constexpr char kRec2100HlgDw203Name[] = CIC_DISPLAY_COLOR_SPACE("colorspace.rec2100.d65.hlg.dw203");
inline constexpr char kViewfinderOledHdrDw203Name[] = CIC_MAKER_COLOR_SPACE("vfoled.hdr.dw203");
// The calibrated viewfinder panel of the camera-internal monitor paths.
inline constexpr char kViewfinderOledCalibratedSdrName[] = CIC_MAKER_COLOR_SPACE("vfoled.calibratedSdr");
// Neither calibrated identifier has a row in the ColorSpaces registry table.
inline constexpr char kViewfinderOledCalibratedHdrName[] = CIC_MAKER_COLOR_SPACE("vfoled.calibratedHdr");

#undef CIC_DISPLAY_COLOR_SPACE
#undef CIC_MAKER_COLOR_SPACE

} // namespace camera_image_core
