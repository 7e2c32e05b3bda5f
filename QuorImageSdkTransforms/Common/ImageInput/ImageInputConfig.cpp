/*
 * Builds an ImageInput configuration from a stored-frame descriptor and optional parameters. The
 * constructor checks the picture geometry, then computes the unbinned and binned windows, the row
 * pitch, the unpacked flag and the binning settings. With binning, the crop ends of both windows
 * are trimmed together to whole binning cells. The mirrored bands are then checked against the
 * crop they border.
 */
#include "QuorImageSdkTransforms/Common/ImageInput/ImageInputConfig.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Common/PictureGeometry.h"
#include "QuorImageSdkTransforms/Common/RawPictureSize.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"

#include <string>

namespace QuorImageSdkTransforms::Common::ImageInput {

using namespace QuorImageSdk::Metadata;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;

namespace {

// A band is mirrored about the first or last row or column of what it borders, without repeating
// it: a band of pad samples reads pad samples beyond that one, so the extent must exceed pad.
void checkBandFits(int64_t pad, int64_t extent, const char* what)
{
    // A zero band never throws, even beside an empty extent; a band of 3 beside an extent of 3
    // throws, and a band of 2 passes.
    if (pad > 0 && pad >= extent) {
        throw Result(QuorImageSdk::ResultCodeInvalidValue,
                     ("Raw image overscan band of '" + std::to_string(pad) + "' " + what +
                      " must be smaller than the '" + std::to_string(extent) + "' " + what + " it mirrors.")
                         .c_str());
    }
}

void checkBandsFit(const CropPadWindow& window, int64_t divisor)
{
    // The bounds are widened before subtracting so the difference cannot overflow. With binning
    // the divisor turns samples into binned samples, e.g. 1028 columns / 2 = 514.
    const int64_t columns = (int64_t{window.cropX1} - window.cropX0) / divisor;
    const int64_t rows = (int64_t{window.cropY1} - window.cropY0) / divisor;
    checkBandFits(window.padLeft, columns, "columns");
    checkBandFits(window.padRight, columns, "columns");
    checkBandFits(window.padTop, rows, "rows");
    checkBandFits(window.padBottom, rows, "rows");
}

// When parameters is null the returned reference points into empty, so the caller's empty must
// stay alive for as long as the reference is used.
const IMetaElement& parametersOrEmpty(const IMetaElement* parameters, SharedPtr<IMetaElement>& empty)
{
    if (parameters) {
        return *parameters;
    }
    empty = createMetaElement(imageInputParametersTag());
    return *empty;
}

} // namespace

ImageInputConfig::ImageInputConfig(SharedPtr<IMetaElement>&& metadata, SharedPtr<IMetaElement>&& parameters)
    : TransformConfigBase(std::move(metadata), std::move(parameters))
{
    const IMetaElement& descriptor = requireMetadata(TransformKind::ImageInput);
    SharedPtr<IMetaElement> empty;
    const IMetaElement& given = parametersOrEmpty(getParameters(), empty);

    // A failed geometry check throws here, before any window is computed.
    QuorImageSdk::throwIfFailed(validatePictureGeometry(descriptor));
    m_directWindow = computeCropPadWindow(descriptor, given, false);
    m_binningWindow = computeCropPadWindow(descriptor, given, true);
    m_rawRowPitch = computeRawRowPitch(descriptor);
    std::string packing;
    // A false from getPropertyAs leaves the flag false without comparing packing.
    m_unpacked16 =
        descriptor.getPropertyAs(metaKeyBitPackingType(), packing) && packing == metaValueBitPackingUnpackedLsb16bit();
    m_binning = readBinningSettings(given);

    if (m_binning.enabled) {
        // The binned crop is made of whole cells of 2 x binningSize samples.
        const int32_t cell = 2 * m_binning.binningSize;
        // Example: binningSize 2 gives cells of 4, and a binned crop of 1030 columns leaves 2.
        // Both windows then lose 2 end columns, and the binned crop becomes 1028.
        const int32_t columnRest = (m_binningWindow.cropX1 - m_binningWindow.cropX0) % cell;
        const int32_t rowRest = (m_binningWindow.cropY1 - m_binningWindow.cropY0) % cell;
        m_directWindow.cropX1 -= columnRest;
        m_binningWindow.cropX1 -= columnRest;
        m_directWindow.cropY1 -= rowRest;
        m_binningWindow.cropY1 -= rowRest;
        // The bands of the binned render are mirrored after binning, so they are measured against
        // binned rows and columns.
        checkBandsFit(m_binningWindow, m_binning.binningSize);
    } else {
        checkBandsFit(m_directWindow, 1);
    }
}

} // namespace QuorImageSdkTransforms::Common::ImageInput
