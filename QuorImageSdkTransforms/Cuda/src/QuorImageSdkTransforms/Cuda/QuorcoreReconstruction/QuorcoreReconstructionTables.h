#pragma once

#include "QuorImageSdk/Types/Rational.h"
#include "QuorImageSdkTransforms/Common/QuorcoreReconstruction/QuorcoreReconstructionConfig.h"
#include "QuorImageSdkTransforms/Cuda/kernels/QuorcoreReconstructionKernels.h"

#include <vector>

// The tables of the QUORCORE reconstruction that the renderer builds from its configuration: the
// two-phase reconstruction tables and the hyperplane weights of the detail colouring.

namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction {

// Places the taps of a band's red, green and blue kernels into table so that column 0 of each
// phase multiplies the sample `offset` positions before the current one, and returns that
// offset. The phase positions follow from ratio (whose numerator must be the table's two
// phases) and the red kernel's first filtering position; the red kernel's first row gives the
// number of taps T for all three. Throws ResultCodeInvalidValue "Unsupported filter kernels", before writing
// anything, when a kernel has not exactly two rows, a row has fewer than T taps, the placed taps
// would pass the table's last column or the position is not finite.
int buildPolyphaseTable(PolyphaseTable& table, const QuorImageSdk::Types::Rational& ratio,
                        const Common::QuorcoreReconstruction::QuorcoreBandKernels& kernels);

// Both reconstruction tables with the taps and offsets of their bands.
struct ReconstructionTables {
    PolyphaseTable lowPassTable{};
    PolyphaseTable highPassTable{};
    int lowPassTaps = 0;
    int lowPassOffset = 0;
    int highPassTaps = 0;
    int highPassOffset = 0;
};

// The tables of the configuration's low- and high-pass kernels for ratio 2/1. Throws ResultCodeInvalidValue
// "Unsupported filter kernels" for kernels buildPolyphaseTable refuses and for a shape other
// than those the reconstruction kernels are built for (isSupportedFilterShape).
ReconstructionTables buildReconstructionTables(const Common::QuorcoreReconstruction::QuorcoreBandKernels& lowPass,
                                               const Common::QuorcoreReconstruction::QuorcoreBandKernels& highPass);

// The radius of the hyperplane weight table: one more than the first whole t >= 0 whose weight
// e^(-tightness t^2) is not above 2^-23. The tightness must be one the configuration accepts:
// finite, positive and large enough that the radius is at most kMaxHyperplaneWeightRadius.
float hyperplaneWeightRadius(float tightness);

// The kHyperplaneWeightCount weights e^(-tightness x^2) for x = i radius / 32767, i = -32767 ..
// 32767.
std::vector<float> hyperplaneWeightTable(float tightness, float radius);

} // namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction
