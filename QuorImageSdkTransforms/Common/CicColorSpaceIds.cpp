/*
 * Maps colour-space triples to image-core ids through function-local static maps that are built on
 * first use and shared by every call. findCicColorSpaceId and colorSpaceTripleFromCicId search the
 * full table in the two directions. The three target functions check a triple against a narrower
 * table and throw the caller's refusal when it is absent. colorSpaceFromCicInfo recognises a core
 * colour space by substrings of its name.
 */
#include "QuorImageSdkTransforms/Common/CicColorSpaceIds.h"

#include "QuorImageSdk/Types/Result.h"
#include "colorSpace/cicSrcColorSpaceInfo.h"

#include <array>
#include <map>
#include <string>
#include <string_view>

namespace QuorImageSdkTransforms::Common {

namespace {

using QuorImageSdk::Result;
using QuorImageSdk::ResultCodeInvalidValue;
using TripleIdMap = std::map<ColorSpaceTriple, int>;

const TripleIdMap& cicColorSpaceIds()
{
    // Keys must be distinct under ColorSpaceTriple's ordering. With two equal triples the
    // initializer-list insert keeps the first and drops the second id.
    static const TripleIdMap ids{
        {colorSpaceRec709D65Bt1886(), 0}, {colorSpaceRec2020D65Bt1886(), 1}, {colorSpaceP3DciDci(), 2},
        {colorSpaceP3D65Dci(), 3},        {colorSpaceP3D60Dci(), 4},         {colorSpaceRec2020D65Pq(), 5},
        {colorSpaceRec2020D65Hlg(), 6},   {colorSpaceP3D65Pq(), 13},
    };
    return ids;
}

const TripleIdMap& sdrLutTargets()
{
    // The target tables are subsets of the full table with the same ids, so every target id also
    // appears in cicColorSpaceIds.
    static const TripleIdMap ids{{colorSpaceRec709D65Bt1886(), 0}, {colorSpaceRec2020D65Bt1886(), 1}};
    return ids;
}

const TripleIdMap& hdrLutTargets()
{
    static const TripleIdMap ids{{colorSpaceRec2020D65Pq(), 5}, {colorSpaceRec2020D65Hlg(), 6}};
    return ids;
}

const TripleIdMap& lookTargets()
{
    static const TripleIdMap ids{
        {colorSpaceRec709D65Bt1886(), 0},
        {colorSpaceRec2020D65Bt1886(), 1},
        {colorSpaceRec2020D65Pq(), 5},
        {colorSpaceRec2020D65Hlg(), 6},
    };
    return ids;
}

// Looks up triple and returns its id; an absent triple throws ResultCodeInvalidValue with the
// caller's message. For example, Rec.2020/D65/PQ given to the SDR table throws instead of
// returning 5.
int targetId(const TripleIdMap& targets, const ColorSpaceTriple& triple, const char* refusal)
{
    const auto found = targets.find(triple);
    if (found == targets.end()) {
        throw Result(ResultCodeInvalidValue, refusal);
    }
    return found->second;
}

// Pairs a name substring with the function that yields its triple, so a triple is built only when
// its fragment matches.
struct IdentifierFragment {
    std::string_view fragment;
    ColorSpaceTriple (*triple)();
};

// Searched in this order; the first fragment found anywhere in the identifier decides.
const std::array<IdentifierFragment, 11> kIdentifierFragments{{
    {"colorspace.rec1886", colorSpaceRec709D65Bt1886},
    {"rec2020.d65.gamma24", colorSpaceRec2020D65Bt1886},
    {"rec2100.d65.pq", colorSpaceRec2020D65Pq},
    {"rec2100.d65.hlg", colorSpaceRec2020D65Hlg},
    {"dci.p3.gamma26", colorSpaceP3DciDci},
    {"p3.dci.gamma26", colorSpaceP3DciDci},
    {"dci.d65.gamma26", colorSpaceP3D65Dci},
    {"p3.d65.gamma26", colorSpaceP3D65Dci},
    {"dci.d60.gamma26", colorSpaceP3D60Dci},
    {"p3.d60.gamma26", colorSpaceP3D60Dci},
    {"p3.d65.pq", colorSpaceP3D65Pq},
}};

} // namespace

bool findCicColorSpaceId(const ColorSpaceTriple& triple, int& id)
{
    const auto found = cicColorSpaceIds().find(triple);
    // Both calls return the same static map, so comparing with its end() is valid.
    if (found == cicColorSpaceIds().end()) {
        return false;
    }
    id = found->second;
    return true;
}

ColorSpaceTriple colorSpaceTripleFromCicId(int id)
{
    // This is a linear scan over the eight entries because the map is keyed by triple. An id not
    // in the table, such as 7, throws ResultCodeInvalidValue.
    for (const auto& [triple, tripleId] : cicColorSpaceIds()) {
        if (tripleId == id) {
            return triple;
        }
    }
    const std::string message = "Unknown CIC color space: " + std::to_string(id) + ".";
    throw Result(ResultCodeInvalidValue, message.c_str());
}

int sdrLutTargetColorSpaceId(const ColorSpaceTriple& triple)
{
    return targetId(sdrLutTargets(), triple,
                    "Invalid 'targetColorSpace' value in 'sdrLut3d' of 'cutomDrtLuts' element. Supported are "
                    "'Rec.709/D65/BT.1886' or 'Rec.2020/D65/BT.1886'.");
}

int hdrLutTargetColorSpaceId(const ColorSpaceTriple& triple)
{
    return targetId(hdrLutTargets(), triple,
                    "Invalid 'targetColorSpace' value in 'hdrLut3d' of 'cutomDrtLuts' element. Supported are "
                    "'Rec.2020/D65/PQ' or 'Rec.2020/D65/HLG'.");
}

int lookTargetColorSpaceId(const ColorSpaceTriple& triple)
{
    // The look table accepts the SDR and HDR LUT targets together, with the same ids.
    return targetId(lookTargets(), triple,
                    "Invalid 'targetColorSpace' value in for LookDescriptor with 'cutomDrtLuts' element. Supported "
                    "are 'Rec.709/D65/BT.1886', 'Rec.2020/D65/BT.1886', 'Rec.2020/D65/PQ', 'Rec.2020/D65/HLG'.");
}

ColorSpaceTriple colorSpaceFromCicInfo(const camera_image_core::SrcColorSpaceInfo& info)
{
    const std::string_view name = info.getName();
    // Matching is by substring and stops at the first hit, so entry order decides when a name
    // contains several fragments. Both spellings of P3 DCI lead to the same triple. A name that
    // matches no fragment throws, with the name in the message.
    for (const IdentifierFragment& entry : kIdentifierFragments) {
        if (name.find(entry.fragment) != std::string_view::npos) {
            return entry.triple();
        }
    }
    const std::string message = "Unknown CIC color space info: " + std::string(name) + ".";
    throw Result(ResultCodeInvalidValue, message.c_str());
}

} // namespace QuorImageSdkTransforms::Common
