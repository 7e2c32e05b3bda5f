/*
 * Implements the marker renderings and describeChain. describeChain names each stage of a built
 * chain by its address or its type. Addresses are matched against the markers, the shared Telu4
 * unshaper, the node cubes held by the luts and the knee and MCC passed in. Types are matched for
 * CDL, saturation and colour-space conversion stages. The renderings record their arguments before
 * appending, so a test can check what the chain builder passed.
 */
#include "Quor3ColorLutsTestSupport.h"

#include "colorSpace/cicColorSpaces.h"
#include "error/cicExceptions.h"
#include "lutFunc3D/cicColorSpaceConversionGammaOverride.h"
#include "lutFunc3D/cicLutAdapter.h"
#include "lutFunc3D/cicLutComposite3DSmall.h"
#include "lutFunc3D/cicMatrixLut.h"
#include "lutFunc3D/cicUnshaperForPreShapedSignal.h"

namespace TestSupport {

using namespace camera_image_core;

// Every copy points at the same drtMarker, so each one is named "drt". A drtStages of 0 appends
// nothing, and 6 fills most of the chain in the stage-limit test.
void MarkerColorLuts::appendDrt(const DisplayColorSpaceBase* colorSpace, unsigned branch)
{
    lastColorSpace = colorSpace;
    lastBranch = branch;
    for (int i = 0; i < drtStages; ++i) {
        appendStage(&drtMarker);
    }
}

// Records its arguments the same way as appendDrt, so lastColorSpace and lastBranch report
// whichever of the two renderings ran last.
void MarkerColorLuts::appendEvfDrt(const DisplayColorSpaceBase* colorSpace, unsigned branch)
{
    lastColorSpace = colorSpace;
    lastBranch = branch;
    appendStage(&evfMarker);
}

namespace {

// Names a space by its index in the given table, found by the space's name. A null space gives
// "null" instead of being dereferenced.
std::string spaceIndex(const ColorSpaces& table, const DisplayColorSpaceBase* space)
{
    return space == nullptr ? "null" : std::to_string(table.findIndexByName(space->getName()));
}

// The cube behind a node, or null when the object has none.
const LutFunc3D* cubeOf(MarkerColorLuts& luts, unsigned id)
{
    // getLut3dNode signals when a cube is unset or the id is unknown. Catching the signal turns
    // that into null, so describeChain also works on chains built without the optional cubes.
    try {
        return luts.getLut3dNode(id);
    } catch (const CicSignal&) {
        return nullptr;
    }
}

} // namespace

std::vector<std::string> describeChain(const LutFunc3D* chain, MarkerColorLuts& luts, const LutFunc3D* knee,
                                       const LutFunc3D* mcc)
{
    // A fresh table, so the indices in conversion names are the same from one call to the next.
    const ColorSpaces table;
    // Anything other than LutComposite3DSmall, including null, gives the single name "not a
    // chain".
    const auto* composite = dynamic_cast<const LutComposite3DSmall*>(chain);
    std::vector<std::string> names;
    if (composite == nullptr) {
        names.emplace_back("not a chain");
        return names;
    }
    // The three node cubes are fetched once per call. Each one is null when unset, and the null
    // checks below stop a null stage from matching it.
    const LutFunc3D* log2Log = cubeOf(luts, Quor3ColorLuts::kNodeLog2LogWithIntensity);
    const LutFunc3D* sdr = cubeOf(luts, Quor3ColorLuts::kUserLutSdrDrt);
    const LutFunc3D* hdr = cubeOf(luts, Quor3ColorLuts::kUserLutHdrDrt);
    for (int i = 0; i < composite->getCount(); ++i) {
        const LutFunc3D* stage = composite->getStage(i);
        if (stage == &getSharedTelu4Unshaper()) {
            names.emplace_back("unshaper");
        } else if (dynamic_cast<const LutAdapter*>(stage) != nullptr) {
            names.emplace_back("cdl");
        } else if (dynamic_cast<const MatrixLut*>(stage) != nullptr) {
            names.emplace_back("saturation");
        } else if (stage == log2Log && log2Log != nullptr) {
            names.emplace_back("log2log");
        } else if (stage == sdr && sdr != nullptr) {
            names.emplace_back("sdr");
        } else if (stage == hdr && hdr != nullptr) {
            names.emplace_back("hdr");
        } else if (stage == &luts.drtMarker) {
            names.emplace_back("drt");
        } else if (stage == &luts.fallbackMarker) {
            names.emplace_back("fallback");
        } else if (stage == &luts.evfMarker) {
            names.emplace_back("evf");
        } else if (stage == knee && knee != nullptr) {
            names.emplace_back("knee");
        } else if (stage == mcc && mcc != nullptr) {
            names.emplace_back("mcc");
        } else if (const auto* conversion = dynamic_cast<const ColorSpaceConversion*>(stage)) {
            const bool gamma = dynamic_cast<const ColorSpaceConversionGammaOverride*>(stage) != nullptr;
            names.push_back(std::string(gamma ? "gamma conversion " : "conversion ") +
                            spaceIndex(table, conversion->getSource()) + " -> " +
                            spaceIndex(table, conversion->getTarget()));
        } else {
            // Any stage no earlier test recognises is named "?", so the chain's length is still
            // kept.
            names.emplace_back("?");
        }
    }
    return names;
}

} // namespace TestSupport
