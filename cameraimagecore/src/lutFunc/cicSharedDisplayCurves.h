#pragma once

#include "lutFunc/cicInverseLutFunc.h"
#include "lutFunc/cicL2PQ.h"
#include "lutFunc/cicPfwl.h"

namespace camera_image_core {

// Display curves shared by the whole library, built before any other code of the library runs and
// never freed before exit. Their names are part of the library's interface.
extern const L2PQ sharedL2PQ; // NOLINT(readability-identifier-naming)
// The PQ decode: sharedL2PQ's inverse as a forward curve.
extern const InverseLutFunc sharedInverseL2PQ; // NOLINT(readability-identifier-naming)
// Stand-ins for gamma 2.4 and 2.6, and the approximate decode of PQ and HLG displays.
extern const Pfwl sharedPfwl2725; // NOLINT(readability-identifier-naming)
extern const Pfwl sharedPfwl30;   // NOLINT(readability-identifier-naming)
extern const Pfwl sharedPfwl36;   // NOLINT(readability-identifier-naming)

const Pfwl* getSharedPfwl2725();
const Pfwl* getSharedPfwl30();

} // namespace camera_image_core
