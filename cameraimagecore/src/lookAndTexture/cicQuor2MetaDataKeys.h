#pragma once

#include "cicIdentifierPrefixes.h"

namespace camera_image_core {

// The keys of the first-generation metadata atoms: the maker's prefix (the outside body's for the
// ASC CDL) followed by the atom's suffix. Keys are compared as whole texts.
#define CIC_QUOR2_ATOM_KEY(suffix) CIC_MAKER_DOMAIN suffix

inline constexpr char kLookParamAtomKey[] = CIC_QUOR2_ATOM_KEY(".camera.look.video_param");
inline constexpr char kVideoLutAtomKey[] = CIC_QUOR2_ATOM_KEY(".camera.look.lut3d");
inline constexpr char kVideoLutMasterAtomKey[] = CIC_QUOR2_ATOM_KEY(".camera.look.lut3d.master");
inline constexpr char kVideoCdlLutAtomKey[] = CIC_QUOR2_ATOM_KEY(".camera.look.lut3d_with_cdl");
inline constexpr char kVideoCdlLutMasterAtomKey[] = CIC_QUOR2_ATOM_KEY(".camera.look.lut3d_with_cdl.master");
inline constexpr char kLookFileInfoAtomKey[] = CIC_QUOR2_ATOM_KEY(".camera.look.information");
inline constexpr char kLookParamWithTargetAtomKey[] =
    CIC_QUOR2_ATOM_KEY(".camera.look.video_param_with_target_colorspace");
inline constexpr char kLookParamV2AtomKey[] = CIC_QUOR2_ATOM_KEY(".camera.look.video_param_v2");
inline constexpr char kQuorRawLutAtomKey[] = CIC_QUOR2_ATOM_KEY(".quorraw.lut3d");
inline constexpr char kCdlParamAtomKey[] = CIC_CDL_DOMAIN ".color.asc-cdl";

// The design-data key that marks design data holding the video parameters instead of a LUT
// design: the maker's prefix and ".vyx.video_param", 24 characters.
inline constexpr char kDefaultDesignDataKey[] = CIC_MAKER_DOMAIN ".vyx.video_param";
inline constexpr unsigned kDefaultDesignDataKeyLength = sizeof(kDefaultDesignDataKey) - 1;
static_assert(kDefaultDesignDataKeyLength == 24, "the default design-data key has 24 characters");

#undef CIC_QUOR2_ATOM_KEY

} // namespace camera_image_core
