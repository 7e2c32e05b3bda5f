#pragma once

namespace camera_image_core {

// The embedded white-balance text of a configuration of a camera type, chosen by whether the core
// applies the colour-correction (TBCC) tables; null when the type has no such text.
const char* embeddedWhiteBalanceText(unsigned cameraTypeId, int configuration, bool withTbcc);

} // namespace camera_image_core
