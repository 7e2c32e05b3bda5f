#include "lutFunc/cicSharedDisplayCurves.h"

namespace camera_image_core {

// One unit, so the PQ curve is constructed before its inverse view and destroyed after it.
const L2PQ sharedL2PQ{};
const InverseLutFunc sharedInverseL2PQ{&sharedL2PQ};
const Pfwl sharedPfwl2725{2.725, 0.097};
const Pfwl sharedPfwl30{3.0, 0.112};
const Pfwl sharedPfwl36{3.6, 0.225};

const Pfwl* getSharedPfwl2725()
{
    return &sharedPfwl2725;
}

const Pfwl* getSharedPfwl30()
{
    return &sharedPfwl30;
}

} // namespace camera_image_core
