/*
 * Builds the shared QUORCORE test dataset: named profiles whose budget fields keep their defaults,
 * and noise, base-value and line-offset tables that follow simple formulas, so tests can predict
 * any entry.
 */
#include "QuorcoreTestDataset.h"

namespace TestSupport {

using camera_image_core::NoiseVectorEntry;
using camera_image_core::QuorcoreDatasetRecord;
using camera_image_core::QuorcoreProfileRecord;

QuorcoreProfileRecord makeQuorcoreProfile(uint32_t id, const char* name)
{
    QuorcoreProfileRecord profile;
    profile.id = id;
    profile.name = name;
    return profile;
}

QuorcoreDatasetRecord makeQuorcoreDataset()
{
    QuorcoreDatasetRecord dataset;
    dataset.scaleFactor = 2.0;
    dataset.clippingPoint = 0;
    // v runs from -512 to 511, giving 1024 entries of (v, 2v, 3v).
    for (int32_t i = 0; i < 1024; ++i) {
        const int32_t v = i - 512;
        dataset.noiseVector.push_back(NoiseVectorEntry{v, 2 * v, 3 * v});
    }
    for (int32_t i = 0; i < 2048; ++i) {
        dataset.encodingSparseLutBaseValues.push_back(3 * i);
        dataset.decodingSparseLutBaseValues.push_back(-3 * i);
    }
    dataset.lineOffsetVector = {5, 1, 4};
    dataset.lineOffsetIndexLookup = {0, 2};

    QuorcoreProfileRecord fine = makeQuorcoreProfile(1, "fine");
    fine.bitrateCoreImage = 2.0;
    fine.bitrateDetailData = 1.0;
    fine.ditheringStrength = 4.0;
    fine.ditheringSaturation = 0.5;
    // 300 does not fit in a byte, which lets the rate-control test see that only its low byte is
    // kept.
    fine.coreImageWeightTable = {{1, 2}, {300, 4}};
    fine.detailDataWeightTable = {{7, 8}};
    // profiles[0] of ratio 2/1 is 'fine', the profile the rate-control fixture edits.
    dataset.ratios[{2, 1}].profiles = {fine, makeQuorcoreProfile(7, "coarse")};
    dataset.ratios[{3, 1}].profiles = {makeQuorcoreProfile(2, "third")};
    return dataset;
}

} // namespace TestSupport
