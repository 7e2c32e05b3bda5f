// Validation of whole metadata trees against the built-in schemas, case by case at the edges
// each schema draws.
#include "MetadataTestTrees.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetaElementValidation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace QuorImageSdk::Metadata {
namespace {

using namespace TestSupport;

// One row of the table: code 0 with an empty message means the tree is valid; otherwise these are
// the code and exact message validation must return. In the rows below 6 marks a missing or
// repeated element or property, 7 a value outside its constraints, and 10 a tag no built-in schema
// defines.
struct SchemaCase {
    // Label shown by SCOPED_TRACE when the row fails.
    const char* behaviour;
    // Builds a fresh tree on each call, so no row sees another row's changes.
    std::function<SharedPtr<IMetaElement>()> make;
    int code;
    const char* message;
};

// Adds count pixelCoordinate children, xPos set to the index and yPos to 7; count 0 leaves out the
// element the schema requires, and count 3 checks that repeats are accepted.
SharedPtr<IMetaElement> withPixelCoordinates(size_t count)
{
    SharedPtr<IMetaElement> mask = createMetaElement("userPixelMask");
    for (size_t i = 0; i < count; ++i) {
        IMetaElement& pixel = *mask->addSubElement("pixelCoordinate");
        pixel.setPropertyAs("xPos", static_cast<unsigned>(i));
        pixel.setPropertyAs("yPos", 7u);
    }
    return mask;
}

// Green at 100 and blue at 0 sit at the two ends of [0, 100]; withRed false omits finetuneRed to
// show it is required despite its default, and red lets a row step past the bound, as 101 does.
SharedPtr<IMetaElement> decoderParametersWithFinetune(bool withRed, unsigned red)
{
    SharedPtr<IMetaElement> root = createMetaElement("quorRawDecoderParameters");
    IMetaElement& debayer = *root->addSubElement("debayer");
    debayer.setPropertyAs("mode", "VEMO5SW");
    IMetaElement& params = *debayer.addSubElement("VEMO5SWParams");
    if (withRed) {
        params.setPropertyAs("finetuneRed", red);
    }
    params.setPropertyAs("finetuneGreen", 100u);
    params.setPropertyAs("finetuneBlue", 0u);
    return root;
}

// Wraps a factory so the returned one builds the tree and then applies change to its root; both
// are captured by value, so the result outlives the arguments passed here.
template <typename Change>
std::function<SharedPtr<IMetaElement>()> changed(std::function<SharedPtr<IMetaElement>()> make, Change change)
{
    return [make, change] {
        SharedPtr<IMetaElement> root = make();
        change(*root);
        return root;
    };
}

// These wrappers give zero-argument factories that fit std::function;
// makeRawPictureTrackDescriptor is also called with false below, so its parameter has a default
// that a function pointer could not carry.
auto rawDescriptor()
{
    return makeRawPictureTrackDescriptor();
}
auto rawFrame()
{
    return makeRawFrameCaptureSet();
}
auto coreDescriptor()
{
    return makeCorePictureTrackDescriptor();
}
auto uncompressedDescriptor()
{
    return makeMinimalUncompressedPictureTrackDescriptor();
}

// withPitch false leaves out the required pitch; pitch 0 shows that zero is accepted, not taken as
// missing.
SharedPtr<IMetaElement> uncompressedFrame(bool withPitch, unsigned pitch)
{
    SharedPtr<IMetaElement> root = createMetaElement("uncompressedFrameCaptureSet");
    root->setPropertyAs("exposureIndex", 800u);
    if (withPitch) {
        root->setPropertyAs("pitch", pitch);
    }
    return root;
}

// systemSpace adds quorColorSpace and customLuts adds customDrtLuts; the schema treats them as a
// choice, so setting both fails with the repeated-choice message. Each custom LUT holds a 3D LUT
// and its own targetColorSpace.
SharedPtr<IMetaElement> colorTransform(bool systemSpace, bool customLuts)
{
    SharedPtr<IMetaElement> root = createMetaElement("colorSpaceTransform");
    if (systemSpace) {
        addColorSpace(*root, "quorColorSpace");
    }
    if (customLuts) {
        IMetaElement& luts = *root->addSubElement("customDrtLuts");
        for (const char* tag : {"SdrLut3d", "HdrLut3d"}) {
            IMetaElement& lut = *luts.addSubElement(tag);
            addLut3d(lut);
            addColorSpace(lut, "targetColorSpace");
        }
    }
    return root;
}

// Sets data to values floats, each 0.5; the matrix schema requires exactly 9, so 8 fails with
// length range [9, 9].
SharedPtr<IMetaElement> matrixOf(size_t values)
{
    SharedPtr<IMetaElement> root = createMetaElement("matrix");
    root->setPropertyAs("data", makeFloats(values, 0.5f));
    return root;
}

// The lut3d is built under a throwaway holder and its first child cloned out, so validation sees
// the lut3d itself as the root; 16 mesh points falls just below [17, 65].
SharedPtr<IMetaElement> lut3dWithMeshPoints(unsigned meshPoints)
{
    SharedPtr<IMetaElement> holder = createMetaElement("holder");
    addLut3d(*holder).setPropertyAs("meshPoints", meshPoints);
    return holder->getSubElement(size_t(0))->clone(nullptr);
}

// A null format leaves the required targetPixelFormat unset.
SharedPtr<IMetaElement> converterTo(const char* format)
{
    SharedPtr<IMetaElement> root = createMetaElement("pixelFormatConverterParameters");
    if (format) {
        root->setPropertyAs("targetPixelFormat", format);
    }
    return root;
}

const std::string kRawPtd = "quorRawPictureTrackDescriptor";

// Rows grouped by schema, each probing one edge, on both sides where the table has the pair:
// colorTemperature 1999 and 11001 both fail the [2000, 11000] range.
std::vector<SchemaCase> schemaCases()
{
    return {
        // User pixel mask and RAW decoder parameters.
        {"user pixel mask without coordinates", [] { return withPixelCoordinates(0); }, 6,
         "Required element 'pixelCoordinate' was not found in the parent 'userPixelMask'."},
        {"user pixel mask with many coordinates", [] { return withPixelCoordinates(3); }, 0, ""},
        {"finetune weight above 100", [] { return decoderParametersWithFinetune(true, 101); }, 7,
         "Property 'finetuneRed' does not match its constraints in the parent 'VEMO5SWParams'. Value must be in "
         "[0, 100] range."},
        {"finetune weight missing despite its default", [] { return decoderParametersWithFinetune(false, 0); }, 6,
         "Required property 'finetuneRed' was not found in the parent 'VEMO5SWParams'."},
        {"finetune weight at its limits", [] { return decoderParametersWithFinetune(true, 100); }, 0, ""},
        {"decoder parameters without any item", [] { return createMetaElement("quorRawDecoderParameters"); }, 0, ""},
        // RAW picture track descriptor and frame capture set.
        {"complete RAW descriptor", rawDescriptor, 0, ""},
        {"RAW descriptor with the second texture generation", [] { return makeRawPictureTrackDescriptor(false); }, 0,
         ""},
        {"both texture generations", changed(rawDescriptor, [](IMetaElement& e) { e.addSubElement("textureGen2"); }), 6,
         "Element 'textureGen2' or others from its substitution group (i.e. choice) occurs more than once in the "
         "parent 'quorRawPictureTrackDescriptor'."},
        {"no texture generation", changed(rawDescriptor, [](IMetaElement& e) { e.removeSubElement("textureGen1", 0); }),
         6, "Required element 'textureGen1' was not found in the parent 'quorRawPictureTrackDescriptor'."},
        {"camera-specific key passes the wildcard",
         changed(rawDescriptor, [](IMetaElement& e) { e.setPropertyAs("cameraSerial", "X-17"); }), 0, ""},
        {"camera-specific element passes the wildcard",
         changed(rawDescriptor, [](IMetaElement& e) { e.addSubElement("lens")->setPropertyAs("focal", 1.5f); }), 0, ""},
        {"colour temperature below range",
         changed(rawFrame, [](IMetaElement& e) { e.setPropertyAs("colorTemperature", 1999u); }), 7,
         "Property 'colorTemperature' does not match its constraints in the parent 'quorRawFrameCaptureSet'. Value "
         "must be in [2000, 11000] range."},
        {"colour temperature above range",
         changed(rawFrame, [](IMetaElement& e) { e.setPropertyAs("colorTemperature", 11001u); }), 7,
         "Property 'colorTemperature' does not match its constraints in the parent 'quorRawFrameCaptureSet'. Value "
         "must be in [2000, 11000] range."},
        {"tint at its maximum", changed(rawFrame, [](IMetaElement& e) { e.setPropertyAs("whiteBalanceTint", 16.0f); }),
         0, ""},
        {"filter map of 17 entries",
         changed(rawDescriptor, [](IMetaElement& e) { e.setPropertyAs("tbccForwardFilterMap", makeUInt16s(17, 0)); }),
         7,
         "Property 'tbccForwardFilterMap' does not match its constraints in the parent "
         "'quorRawPictureTrackDescriptor'. Value length must be in [1, 16] range, while actual length is '17'."},
        // Core decoder parameters, picture track descriptor and frame capture set.
        {"proxy mode outside its values",
         [] {
             SharedPtr<IMetaElement> root = createMetaElement("quorCoreDecoderParameters");
             // eighthBase is not one of proxyMode's enumerated values.
             root->setPropertyAs("proxyMode", "eighthBase");
             return root;
         },
         7,
         "Property 'proxyMode' does not match its constraints in the parent 'quorCoreDecoderParameters'. Value "
         "'eighthBase' is not among enum constraint allowed values."},
        {"input crop without its height",
         [] {
             SharedPtr<IMetaElement> root = createMetaElement("quorCoreDecoderParameters");
             // The crop sets three of its four overrides and leaves out the height.
             IMetaElement& crop = *root->addSubElement("inputCrop");
             crop.setPropertyAs("displayXOffsetOverride", 0u);
             crop.setPropertyAs("displayYOffsetOverride", 0u);
             crop.setPropertyAs("displayWidthOverride", 1920u);
             return root;
         },
         6, "Required property 'displayHeightOverride' was not found in the parent 'inputCrop'."},
        {"core frame without internal values", [] { return makeCoreFrameCaptureSet(false); }, 0, ""},
        {"core frame with internal values", [] { return makeCoreFrameCaptureSet(true); }, 0, ""},
        {"internal values without dither sigma",
         changed([] { return makeCoreFrameCaptureSet(true); },
                 [](IMetaElement& e) { e.getSubElement("internal", 0)->removeProperty("ditherSigma"); }),
         6, "Required property 'ditherSigma' was not found in the parent 'internal'."},
        {"complete core descriptor", coreDescriptor, 0, ""},
        {"core descriptor without data sets",
         changed(coreDescriptor, [](IMetaElement& e) { e.removeProperty("tbccForwardDataSets"); }), 6,
         "Required property 'tbccForwardDataSets' was not found in the parent 'quorCorePictureTrackDescriptor'."},
        // Colour transforms.
        {"look with an empty operator list", [] { return makeLookDescriptor({}); }, 6,
         "Required element 'lut1d' was not found in the parent 'operatorList'."},
        {"look with two 3D LUTs and a CDL",
         [] {
             // Operators may repeat and mix kinds, as lut3d appears on both sides of a cdl.
             return makeLookDescriptor({"lut3d", "cdl", "lut3d"});
         },
         0, ""},
        {"matrix of nine values", [] { return matrixOf(9); }, 0, ""},
        {"matrix of eight values", [] { return matrixOf(8); }, 7,
         "Property 'data' does not match its constraints in the parent 'matrix'. Value length must be in [9, 9] "
         "range, while actual length is '8'."},
        {"3D LUT with 16 mesh points", [] { return lut3dWithMeshPoints(16); }, 7,
         "Property 'meshPoints' does not match its constraints in the parent 'lut3d'. Value must be in [17, 65] "
         "range."},
        {"colour-space transform to a system space", [] { return colorTransform(true, false); }, 0, ""},
        {"colour-space transform through custom LUTs", [] { return colorTransform(false, true); }, 0, ""},
        {"colour-space transform with both members", [] { return colorTransform(true, true); }, 6,
         "Element 'customDrtLuts' or others from its substitution group (i.e. choice) occurs more than once in the "
         "parent 'colorSpaceTransform'."},
        // Colour space and uncompressed pictures.
        {"minimal uncompressed descriptor", uncompressedDescriptor, 0, ""},
        {"uncompressed frame without pitch", [] { return uncompressedFrame(false, 0); }, 6,
         "Required property 'pitch' was not found in the parent 'uncompressedFrameCaptureSet'."},
        {"uncompressed frame with pitch 0", [] { return uncompressedFrame(true, 0); }, 0, ""},
        {"colour space with unknown primaries",
         [] {
             // Same holder-and-clone pattern as lut3dWithMeshPoints; the third argument gives
             // primaries the value sRGB, outside its enumeration.
             SharedPtr<IMetaElement> holder = createMetaElement("holder");
             addColorSpace(*holder, "colorSpace", "sRGB");
             return holder->getSubElement(size_t(0))->clone(nullptr);
         },
         7,
         "Property 'primaries' does not match its constraints in the parent 'colorSpace'. Value 'sRGB' is not "
         "among enum constraint allowed values."},
        // Pixel-format converter parameters.
        {"converter without target format", [] { return converterTo(nullptr); }, 6,
         "Required property 'targetPixelFormat' was not found in the parent 'pixelFormatConverterParameters'."},
        {"converter to interleaved float RGB", [] { return converterTo("rgb/float/interleaved"); }, 0, ""},
        {"tag of no built-in schema", [] { return createMetaElement("nothing"); }, 10,
         "Meta descriptor is not defined for element 'nothing'."},
    };
}

TEST(SchemaValidation, EdgeCasesOfEachSchema)
{
    // Each row builds its tree, validates it and compares code and message exactly, so any change
    // to message wording must be mirrored in the table.
    for (const SchemaCase& c : schemaCases()) {
        SCOPED_TRACE(c.behaviour);
        const SharedPtr<IMetaElement> root = c.make();
        // validateMetaElementBySchema finds the schema by the root's tag; a tag with no
        // descriptor, like nothing, gives code 10 instead of a validation result.
        const Result result = validateMetaElementBySchema(*root);
        EXPECT_EQ(result.getCode(), c.code);
        EXPECT_STREQ(result.getMessage(), c.message);
    }
}

} // namespace
} // namespace QuorImageSdk::Metadata
