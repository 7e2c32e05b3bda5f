#pragma once

// The reverse-domain prefixes of the identifiers the library writes and compares: colour-space
// names, metadata atom keys and look-file keys. Look files and metadata store these texts, so
// every part of the system builds its identifiers from this one header. String-literal macros, so
// identifiers concatenate at compile time; the constants below are the typed forms.

// The camera maker's prefix (8 characters).
#define CIC_MAKER_DOMAIN "test.qis"
// The outside display editor's prefix of the display colour-space names (17 characters).
#define CIC_DISPLAY_DOMAIN "org.example.grade"
// The outside body's prefix of the ASC CDL metadata atom key.
#define CIC_CDL_DOMAIN "org.example.cdl"
// The viewfinder model of the TFT viewfinder colour space, with its separating dot.
#define CIC_VIEWFINDER_MODEL "evf1."

namespace camera_image_core {

inline constexpr char kMakerDomain[] = CIC_MAKER_DOMAIN;
inline constexpr char kDisplayDomain[] = CIC_DISPLAY_DOMAIN;
inline constexpr char kCdlDomain[] = CIC_CDL_DOMAIN;
// The common beginning of the display colour-space names: the editor's prefix, then ".colorspace.".
inline constexpr char kDisplayColorSpaceNamePrefix[] = CIC_DISPLAY_DOMAIN ".colorspace.";
inline constexpr char kViewfinderModelWord[] = CIC_VIEWFINDER_MODEL;

static_assert(sizeof(kMakerDomain) - 1 == 8, "stored design-data keys keep an eight-character maker prefix");
static_assert(sizeof(kDisplayColorSpaceNamePrefix) - 1 == 29, "stored colour-space names skip a 29-character prefix");

} // namespace camera_image_core
