// The embedded schema texts against golden tables of their descriptor trees, written out by hand
// item by item: names and order, category, occurrence, choice group, default and constraint of
// every item.
#include "DescriptorShape.h"

#include "QuorImageSdk/Metadata/Reflect/detail/XsdSchema.h"
#include "QuorImageSdk/Metadata/Schemas/detail/BuiltInSchemaTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QuorImageSdk::Metadata::Reflect {
namespace {

using TestSupport::describeConstraint;
using TestSupport::describeShape;

// Shapes: name, ":category", "?" optional, "*" multiple, "@group", "=default", "{children}".
// Categories: 1 Int, 2 Float, 4 Bool, 5 String, 6 Blob, 7 BlobArray, 8 FloatArray, 9 UInt16Array.
const std::string kColorSpace = "{primaries:5,whitePoint:5,transferCurve:5}";
// Braced child lists like this one follow a member name where they are used. textureGen1 takes
// this list with choice group 23 in the raw picture track descriptor and group 22 in the
// uncompressed one, and in both places it shares that group with textureGen2.
const std::string kTextureGen1 =
    "{temporalProcessingApplied:4,noiseReductionMode:5,noiseReductionStrength:2?,imageSharpness:2,imageDetail:2}";
// textureData is a Blob whose only constraint is the open length of kText, as
// textureGen2Constraints below shows.
const std::string kTextureGen2 = "{temporalProcessingApplied:4,textureData:6}";
// kGeometry and kFrameValues are bare comma-joined members that get spliced inside a parent's
// braces, unlike the braced lists. kInputCrop and kOutputScaling are whole optional members that
// carry their own names.
const std::string kGeometry = "storedWidth:1,storedHeight:1,sampledWidth:1,sampledHeight:1,sampledXOffset:1,"
                              "sampledYOffset:1,displayWidth:1,displayHeight:1,displayXOffset:1,displayYOffset:1";
const std::string kInputCrop =
    "inputCrop?{displayXOffsetOverride:1,displayYOffsetOverride:1,displayWidthOverride:1,displayHeightOverride:1}";
const std::string kOutputScaling = "outputScaling?{targetWidth:1,targetHeight:1}";
const std::string kUserPixelMask = "{pixelCoordinate*{xPos:1,yPos:1}}";
// __any__?* is the wildcard member, optional and repeatable, and its shape shows no category. The
// constraint tables below give it no row.
const std::string kFrameValues = "exposureIndex:1,ndFilterIndex:1,colorTemperature:1,whiteBalanceTint:2,__any__?*";
// Defaults print with a type tag before the colon, so lutIntensity defaults to the Float 1,
// written f:1.
const std::string kLut3d =
    "{meshPoints:1,scalingFactor:1,data:9,designKey:5?,designData:6?,lutFileName:5?,lutIntensity:2?=f:1}";
// Slope, Offset and Power are FloatArrays. Each default holds three six-decimal elements, which
// agrees with the length(3..3) rows in cdlConstraints.
const std::string kCdl = "{SOPNode{Slope:8=FloatArray:1.000000 1.000000 1.000000,Offset:8=FloatArray:0.000000 "
                         "0.000000 0.000000,Power:8=FloatArray:1.000000 1.000000 1.000000},SatNode{Saturation:2=f:1}}";
// A custom DRT LUT pairs a full lut3d tree with a targetColorSpace. SdrLut3d and HdrLut3d each
// take this whole list.
const std::string kDrtLut = "{lut3d" + kLut3d + ",targetColorSpace" + kColorSpace + "}";
// quorColorSpace and customDrtLuts are both marked @0, so they are alternatives of the same choice
// group 0.
const std::string kColorSpaceTransform =
    "{quorColorSpace@0" + kColorSpace + ",customDrtLuts@0{SdrLut3d" + kDrtLut + ",HdrLut3d" + kDrtLut + "}}";

// One expected global element: the name getName must return, and the describeShape text of its
// whole tree, which itself begins with that name.
struct RootShape {
    const char* name;
    std::string shape;
};

// The expected global elements of one embedded schema text.
struct SchemaGolden {
    // behaviour labels failures through SCOPED_TRACE, and textIndex selects the text among
    // builtInSchemaTexts.
    const char* behaviour;
    size_t textIndex;
    // Global elements in byte-wise name order.
    std::vector<RootShape> roots;
};

// Seven goldens, one for each text index from 0 to 6, matching the count the test asserts. The
// shapes are built by concatenation, so a shared subtree such as kColorSpace is written once and
// reused wherever it occurs.
std::vector<SchemaGolden> goldenShapes()
{
    return {
        {"raw decoder parameters and user pixel mask",
         0,
         {{"quorRawDecoderParameters",
           "quorRawDecoderParameters{debayer?{mode:5,VEMO5SWParams?{finetuneRed:1=i64:100,finetuneGreen:1=i64:100,"
           "finetuneBlue:1=i64:50}}," +
               kInputCrop + "," + kOutputScaling +
               ",applyFlip:4?=b:false,applyFlop:4?=b:false,textureGen1Override?{noiseReductionModeOverride:5?,"
               "noiseReductionStrengthOverride:2?=f:2.5,sharpnessOverride:2?,detailOverride:2?},"
               "colorTemperatureOverride:1?,tintOverride:2?,exposureIndexOverride:1?,transferCurveOverride:5?,"
               "inputBinning:5?=s:off,userPixelMask?" +
               kUserPixelMask + "}"},
          {"userPixelMask", "userPixelMask" + kUserPixelMask}}},
        {"raw picture track descriptor and frame capture set",
         1,
         {{"quorRawFrameCaptureSet", "quorRawFrameCaptureSet{" + kFrameValues + "}"},
          {"quorRawPictureTrackDescriptor",
           "quorRawPictureTrackDescriptor{pictureEssenceCoding:5,colorFilterArrayLayout:5," + kGeometry +
               ",clipStartFrameNumber:1,flip:1?,flop:1?,exposureIndex:1?,maxSampleValue:1?,sensorName:5,"
               "colorimetricDataSetIdentifier:5,unitCalibrationData:6?,imageProcessingModel:5,"
               "minimumRequiredImageProcessingVersion:5?,bitPackingType:5?=s:Packed,textureGen1@23" +
               kTextureGen1 + ",textureGen2@23" + kTextureGen2 +
               ",tbccForwardFilterMap:9?,tbccForwardDataSets:7?,imageProcessingModelParametersDataArray:7?,"
               "colorSpace" +
               kColorSpace + ",__any__?*}"}}},
        {"core decoder parameters",
         2,
         {{"quorCoreDecoderParameters", "quorCoreDecoderParameters{proxyMode:5?=s:none," + kInputCrop +
                                            ",colorTemperatureOverride:1?,tintOverride:2?,exposureIndexOverride:1?," +
                                            kOutputScaling + ",applyFlip:4?=b:false,applyFlop:4?=b:false}"}}},
        {"core picture track descriptor and frame capture set",
         3,
         {{"quorCoreFrameCaptureSet",
           "quorCoreFrameCaptureSet{internal?{ditherFrameOffset:1,ditherLineOffsetSeed:1,ditherSigma:2,"
           "ditherSaturation:2,detailScale:2?,detailOffset:1?}," +
               kFrameValues + "}"},
          {"quorCorePictureTrackDescriptor",
           "quorCorePictureTrackDescriptor{" + kGeometry +
               ",baseImageStoredWidth:1,baseImageStoredHeight:1,baseImageSampledXOffset:1,baseImageSampledYOffset:1,"
               "baseImageSampledWidth:1,baseImageSampledHeight:1,clipStartFrameNumber:1,flip:1?,flop:1?,"
               "exposureIndex:1?,maxSampleValue:1?,sensorName:5,unitCalibrationData:6?,imageProcessingModel:5,"
               "minimumRequiredImageProcessingVersion:5?,textureGen2" +
               kTextureGen2 +
               ",tbccForwardFilterMap:9,tbccForwardDataSets:7,imageProcessingModelParametersDataArray:7,colorSpace" +
               kColorSpace + ",__any__?*}"}}},
        {"colour transforms",
         4,
         {{"cdl", "cdl" + kCdl},
          {"colorSpaceTransform", "colorSpaceTransform" + kColorSpaceTransform},
          {"lookDescriptor", "lookDescriptor{operatorList{lut1d*@0{data:8},lut3d*@0" + kLut3d +
                                 ",matrix*@0{data:8},cdl*@0" + kCdl + ",colorSpaceTransform*@0" + kColorSpaceTransform +
                                 "},description:5?,sourceColorSpace" + kColorSpace + ",targetColorSpace" + kColorSpace +
                                 ",videoRenderingVersion:5?}"},
          {"lut1d", "lut1d{data:8}"},
          {"lut3d", "lut3d" + kLut3d},
          {"matrix", "matrix{data:8}"}}},
        {"colour space and uncompressed picture",
         5,
         {{"colorSpace", "colorSpace" + kColorSpace},
          {"uncompressedFrameCaptureSet",
           "uncompressedFrameCaptureSet{exposureIndex:1,ndFilterIndex:1?,colorTemperature:1?,whiteBalanceTint:2?,"
           "pitch:1,__any__?*}"},
          {"uncompressedPictureTrackDescriptor",
           "uncompressedPictureTrackDescriptor{pixelFormat:5," + kGeometry +
               ",clipStartFrameNumber:1,flip:1?,flop:1?,exposureIndex:1?,videoRenderingVersion:5?,maxSampleValue:1?,"
               "sensorName:5?,colorimetricDataSetIdentifier:5?,unitCalibrationData:6?,imageProcessingModel:5?,"
               "minimumRequiredImageProcessingVersion:5?,textureGen1?@22" +
               kTextureGen1 + ",textureGen2?@22" + kTextureGen2 +
               ",tbccForwardFilterMap:9?,tbccForwardDataSets:7?,sourceColorSpace?" + kColorSpace + ",colorSpace" +
               kColorSpace + ",__any__?*}"}}},
        {"pixel-format converter parameters",
         6,
         {{"pixelFormatConverterParameters", "pixelFormatConverterParameters{targetPixelFormat:5}"}}},
    };
}

// Parses each embedded text with XsdSchema and compares the target namespace, the root count, and
// each root's name and full shape text in index order.
TEST(BuiltInSchemaTexts, EachTextYieldsItsGoldenDescriptorTrees)
{
    const auto texts = Schemas::builtInSchemaTexts();
    // Exactly seven texts are expected, so no golden textIndex can run past the end of texts.
    ASSERT_EQ(texts.size(), 7u);
    for (const SchemaGolden& golden : goldenShapes()) {
        SCOPED_TRACE(golden.behaviour);
        const SchemaText& text = texts[golden.textIndex];
        ASSERT_EQ(text.text[text.length], '\0') << "each text is zero-terminated after its length";
        // The schema is given exactly length bytes. The terminator checked above lies just past
        // them.
        const XsdSchema schema(text.text, text.length);
        EXPECT_EQ(schema.getTargetNamespace(), "urn:QUOR:Metadata:QuorImageSdk");
        // This is asserted rather than expected, so the loop below never asks for an element index
        // the schema lacks.
        ASSERT_EQ(schema.getElementCount(), golden.roots.size());
        for (size_t i = 0; i < golden.roots.size(); ++i) {
            const MetaDescriptor& root = schema.getElementDescriptor(i);
            // Index order is byte-wise name order, which is why each golden lists its roots
            // sorted, e.g. cdl, colorSpaceTransform, lookDescriptor, lut1d, lut3d, matrix.
            EXPECT_STREQ(root.getName(), golden.roots[i].name);
            EXPECT_EQ(describeShape(root), golden.roots[i].shape);
        }
    }
}

// Every leaf below path with its constraint, depth first: "path constraint".
void collectConstraints(const IMetaDescriptor& descriptor, const std::string& path, std::vector<std::string>& out)
{
    // Sub descriptors are walked by index, so rows follow the same child order as the shape
    // strings. The golden tables depend on this order because rows are compared by position.
    for (size_t i = 0; i < descriptor.getSubDescriptorCount(); ++i) {
        const IMetaDescriptor& child = *descriptor.getSubDescriptor(i);
        // Paths join names with '/' and carry no occurrence or group marks, e.g.
        // quorRawDecoderParameters/userPixelMask/pixelCoordinate/xPos.
        const std::string childPath = path + "/" + child.getName();
        // An item with children is treated as a container and gives no row itself. Every choice
        // alternative is walked, so textureGen1 and textureGen2 both contribute rows.
        if (child.getSubDescriptorCount() > 0) {
            collectConstraints(child, childPath, out);
        } else if (child.getTypeCategory() != 0) {
            // A childless item whose category is 0 gives no row. Only typed leaves appear in the
            // output, and the goldens hold no row for any __any__ wildcard.
            out.push_back(childPath + " " + describeConstraint(child));
        }
    }
}

// The ranges and lengths the W3C types bring by themselves.
const std::string kPositive = "range(u32:1..u32:4294967295)";
// kNonNegative and kUnsignedInt produce the same text. Only the lower bound of 1 separates
// kPositive from them.
const std::string kNonNegative = "range(u32:0..u32:4294967295)";
const std::string kUnsignedInt = "range(u32:0..u32:4294967295)";
const std::string kUnsignedByte = "range(u8:0..u8:255)";
// The bounds are the largest finite float on either side.
const std::string kFloat = "range(f:-3.40282347e+38..f:3.40282347e+38)";
// A length with no upper bound prints its maximum as max.
const std::string kText = "length(0..max)";
// From here on the constants are restrictions the schema texts declare themselves, each one reused
// by items under more than one path.
const std::string kCct = "range(i64:2000..i64:11000)";
const std::string kTint = "range(f:-16..f:16)";
// Enumeration members print in schema order with their String tag. A text whose enumeration is
// reordered therefore fails the whole-string comparison.
const std::string kTransferCurves = "enum(s:BT.1886,s:DCI,s:PQ,s:HLG,s:Telu3,s:Telu4,s:linear)";
const std::string kPrimaries = "enum(s:Rec.709,s:P3,s:Rec.2020,s:AP0,s:RUGA3,s:RUGA4)";
const std::string kWhitePoints = "enum(s:D60,s:DCI,s:D65)";
const std::string kSensors = "enum(s:PIRL III,s:PIRL III P3W,s:PIRL III P2W,s:PIRL IV 4:3)";
const std::string kDataSets =
    "enum(s:P3M2,s:P3M2-MXND,s:P3M3,s:P3M3-MXND,s:P2W,s:P2W-MXND,s:P3W,s:P4M1,s:P4M1-MXND,s:cameraSpecific)";
const std::string kModels = "enum(s:ImageProcessingGen1,s:ImageProcessingGen2,s:ImageProcessingGen3)";
const std::string kPixelFormats =
    "enum(s:monochrome/ushort,s:monochrome/float,s:bayer/grbg/ushort,s:bayer/gbrg/ushort,s:bayer/bggr/ushort,"
    "s:bayer/rggb/ushort,s:rgba/ushort/interleaved,s:rgba/float/interleaved,s:rgb/ushort/interleaved,"
    "s:rgb/float/interleaved,s:aycbcr/ushort/interleaved)";

// Gives rows in kColorSpace's child order. The path names the colorSpace-shaped container, which
// gives no row of its own.
std::vector<std::string> colorSpaceConstraints(const std::string& path)
{
    return {path + "/primaries " + kPrimaries, path + "/whitePoint " + kWhitePoints,
            path + "/transferCurve " + kTransferCurves};
}

// Gives ten rows in kGeometry's order: sizes are positive and offsets are non-negative. The loops
// are split so the row order matches the shape, since rows are compared by position.
std::vector<std::string> geometryConstraints(const std::string& root)
{
    std::vector<std::string> rows;
    for (const char* name : {"storedWidth", "storedHeight", "sampledWidth", "sampledHeight"}) {
        rows.push_back(root + "/" + name + " " + kPositive);
    }
    for (const char* name : {"sampledXOffset", "sampledYOffset"}) {
        rows.push_back(root + "/" + name + " " + kNonNegative);
    }
    for (const char* name : {"displayWidth", "displayHeight"}) {
        rows.push_back(root + "/" + name + " " + kPositive);
    }
    for (const char* name : {"displayXOffset", "displayYOffset"}) {
        rows.push_back(root + "/" + name + " " + kNonNegative);
    }
    return rows;
}

// temporalProcessingApplied is a Bool, which carries no constraint and prints as none.
std::vector<std::string> textureGen1Constraints(const std::string& path)
{
    return {path + "/temporalProcessingApplied none", path + "/noiseReductionMode enum(s:off,s:SARN-1)",
            path + "/noiseReductionStrength range(f:1..f:3.5)", path + "/imageSharpness range(f:-5..f:35)",
            path + "/imageDetail range(f:-5..f:5)"};
}

std::vector<std::string> textureGen2Constraints(const std::string& path)
{
    return {path + "/temporalProcessingApplied none", path + "/textureData " + kText};
}

// Gives seven rows in kLut3d's order. The optional designKey, designData, lutFileName and
// lutIntensity still give rows, because collectConstraints ignores occurrence.
std::vector<std::string> lut3dConstraints(const std::string& path)
{
    return {path + "/meshPoints range(i64:17..i64:65)", path + "/scalingFactor " + kUnsignedInt,
            path + "/data length(14739..823875)",       path + "/designKey length(0..63)",
            path + "/designData length(0..5242880)",    path + "/lutFileName length(0..63)",
            path + "/lutIntensity range(f:0..f:1)"};
}

// The paths pass through SOPNode and SatNode because those are containers with children.
// length(3..3) requires exactly three FloatArray elements.
std::vector<std::string> cdlConstraints(const std::string& path)
{
    return {path + "/SOPNode/Slope length(3..3)", path + "/SOPNode/Offset length(3..3)",
            path + "/SOPNode/Power length(3..3)", path + "/SatNode/Saturation " + kFloat};
}

// Mirrors kColorSpaceTransform. quorColorSpace comes first, then for SdrLut3d and then HdrLut3d,
// the lut3d rows followed by the targetColorSpace rows, in the same order as kDrtLut.
std::vector<std::string> colorSpaceTransformConstraints(const std::string& path)
{
    std::vector<std::string> rows = colorSpaceConstraints(path + "/quorColorSpace");
    for (const char* lut : {"/customDrtLuts/SdrLut3d", "/customDrtLuts/HdrLut3d"}) {
        for (auto& row : lut3dConstraints(path + lut + "/lut3d")) {
            rows.push_back(row);
        }
        for (auto& row : colorSpaceConstraints(path + lut + "/targetColorSpace")) {
            rows.push_back(row);
        }
    }
    return rows;
}

// Appends more at the end of rows, keeping the order of both lists.
void append(std::vector<std::string>& rows, const std::vector<std::string>& more)
{
    rows.insert(rows.end(), more.begin(), more.end());
}

// Gives rows for the four named members of kFrameValues, and the wildcard gives none. The
// uncompressed frame capture set reuses this, since its first four members have the same names,
// order and constraints even though three of them are optional there.
std::vector<std::string> frameValueConstraints(const std::string& root)
{
    return {root + "/exposureIndex " + kPositive, root + "/ndFilterIndex " + kNonNegative,
            root + "/colorTemperature " + kCct, root + "/whiteBalanceTint " + kTint};
}

// Returns the expected rows of one text in collection order: roots in byte-wise name order, each
// walked depth first. An index with no case gives an empty list, which the count assertion then
// holds against the text's real rows.
std::vector<std::string> goldenConstraints(size_t textIndex)
{
    std::vector<std::string> rows;
    switch (textIndex) {
    case 0: {
        const std::string p = "quorRawDecoderParameters";
        // The decoder parameters sort before userPixelMask, so the nested mask's rows come first
        // and the root mask's two rows close the list. The finetune bounds print with different
        // type tags, u32 below and i64 above.
        append(rows, {p + "/debayer/mode enum(s:VEMO5SW,s:VEMO5HW,s:VEMO7HW,s:VEMO7SW,s:proxy4x4)",
                      p + "/debayer/VEMO5SWParams/finetuneRed range(u32:0..i64:100)",
                      p + "/debayer/VEMO5SWParams/finetuneGreen range(u32:0..i64:100)",
                      p + "/debayer/VEMO5SWParams/finetuneBlue range(u32:0..i64:100)",
                      p + "/inputCrop/displayXOffsetOverride " + kNonNegative,
                      p + "/inputCrop/displayYOffsetOverride " + kNonNegative,
                      p + "/inputCrop/displayWidthOverride " + kPositive,
                      p + "/inputCrop/displayHeightOverride " + kPositive,
                      p + "/outputScaling/targetWidth " + kPositive,
                      p + "/outputScaling/targetHeight " + kPositive,
                      p + "/applyFlip none",
                      p + "/applyFlop none",
                      p + "/textureGen1Override/noiseReductionModeOverride enum(s:off,s:SARN-1)",
                      p + "/textureGen1Override/noiseReductionStrengthOverride range(f:1..f:3.5)",
                      p + "/textureGen1Override/sharpnessOverride range(f:-5..f:35)",
                      p + "/textureGen1Override/detailOverride range(f:-5..f:5)",
                      p + "/colorTemperatureOverride " + kCct,
                      p + "/tintOverride " + kTint,
                      p + "/exposureIndexOverride " + kPositive,
                      p + "/transferCurveOverride " + kTransferCurves,
                      p + "/inputBinning enum(s:off,s:2x2,s:4x4)",
                      p + "/userPixelMask/pixelCoordinate/xPos " + kNonNegative,
                      p + "/userPixelMask/pixelCoordinate/yPos " + kNonNegative,
                      "userPixelMask/pixelCoordinate/xPos " + kNonNegative,
                      "userPixelMask/pixelCoordinate/yPos " + kNonNegative});
        break;
    }
    case 1: {
        // quorRawFrameCaptureSet sorts before quorRawPictureTrackDescriptor, so its rows lead.
        append(rows, frameValueConstraints("quorRawFrameCaptureSet"));
        const std::string p = "quorRawPictureTrackDescriptor";
        append(rows, {p + "/pictureEssenceCoding enum(s:QUORRAW Picture Coding 12bit,s:QUORRAW Picture Coding "
                          "12bit reverse,s:QUORRAW Picture Coding 13bit)",
                      p + "/colorFilterArrayLayout enum(s:none,s:grbg,s:gbrg,s:bggr,s:rggb)"});
        // The ten geometry rows sit between colorFilterArrayLayout and clipStartFrameNumber, which
        // is where kGeometry is spliced into this root's shape.
        append(rows, geometryConstraints(p));
        append(rows,
               {p + "/clipStartFrameNumber " + kUnsignedInt, p + "/flip " + kUnsignedByte, p + "/flop " + kUnsignedByte,
                p + "/exposureIndex " + kPositive, p + "/maxSampleValue " + kUnsignedInt, p + "/sensorName " + kSensors,
                p + "/colorimetricDataSetIdentifier " + kDataSets, p + "/unitCalibrationData length(0..16384)",
                p + "/imageProcessingModel " + kModels, p + "/minimumRequiredImageProcessingVersion " + kText,
                p + "/bitPackingType enum(s:Packed,s:Unpacked LSB 16bit)"});
        // Both alternatives of choice group 23 give their rows, textureGen1 first.
        append(rows, textureGen1Constraints(p + "/textureGen1"));
        append(rows, textureGen2Constraints(p + "/textureGen2"));
        append(rows, {p + "/tbccForwardFilterMap length(1..16)", p + "/tbccForwardDataSets length(1..16)",
                      p + "/imageProcessingModelParametersDataArray length(1..512)"});
        append(rows, colorSpaceConstraints(p + "/colorSpace"));
        break;
    }
    case 2: {
        const std::string p = "quorCoreDecoderParameters";
        append(rows,
               {p + "/proxyMode enum(s:none,s:fullBase,s:halfBase,s:quarterBase)",
                p + "/inputCrop/displayXOffsetOverride " + kNonNegative,
                p + "/inputCrop/displayYOffsetOverride " + kNonNegative,
                p + "/inputCrop/displayWidthOverride " + kPositive, p + "/inputCrop/displayHeightOverride " + kPositive,
                p + "/colorTemperatureOverride " + kCct, p + "/tintOverride " + kTint,
                p + "/exposureIndexOverride " + kPositive, p + "/outputScaling/targetWidth " + kPositive,
                p + "/outputScaling/targetHeight " + kPositive, p + "/applyFlip none", p + "/applyFlop none"});
        break;
    }
    case 3: {
        const std::string f = "quorCoreFrameCaptureSet";
        // internal comes before the frame values in this root's shape, so its rows come first.
        append(rows,
               {f + "/internal/ditherFrameOffset " + kNonNegative, f + "/internal/ditherLineOffsetSeed " + kNonNegative,
                f + "/internal/ditherSigma " + kFloat, f + "/internal/ditherSaturation " + kFloat,
                f + "/internal/detailScale " + kFloat, f + "/internal/detailOffset " + kPositive});
        append(rows, frameValueConstraints(f));
        const std::string p = "quorCorePictureTrackDescriptor";
        append(rows, geometryConstraints(p));
        // The baseImage rows follow the geometry rows, as in the shape. This descriptor has no
        // colorimetricDataSetIdentifier or bitPackingType, so neither has a row.
        append(rows,
               {p + "/baseImageStoredWidth " + kPositive, p + "/baseImageStoredHeight " + kPositive,
                p + "/baseImageSampledXOffset " + kNonNegative, p + "/baseImageSampledYOffset " + kNonNegative,
                p + "/baseImageSampledWidth " + kPositive, p + "/baseImageSampledHeight " + kPositive,
                p + "/clipStartFrameNumber " + kUnsignedInt, p + "/flip " + kUnsignedByte, p + "/flop " + kUnsignedByte,
                p + "/exposureIndex " + kPositive, p + "/maxSampleValue " + kUnsignedInt, p + "/sensorName " + kSensors,
                p + "/unitCalibrationData length(0..16384)", p + "/imageProcessingModel " + kModels,
                p + "/minimumRequiredImageProcessingVersion " + kText});
        append(rows, textureGen2Constraints(p + "/textureGen2"));
        append(rows, {p + "/tbccForwardFilterMap length(1..16)", p + "/tbccForwardDataSets length(1..16)",
                      p + "/imageProcessingModelParametersDataArray length(1..512)"});
        append(rows, colorSpaceConstraints(p + "/colorSpace"));
        break;
    }
    // The six roots come in byte-wise order. lookDescriptor's operatorList repeats the standalone
    // trees under its own path, with one row set for each operator kind.
    case 4: {
        append(rows, cdlConstraints("cdl"));
        append(rows, colorSpaceTransformConstraints("colorSpaceTransform"));
        const std::string ops = "lookDescriptor/operatorList";
        append(rows, {ops + "/lut1d/data length(65536..75367)"});
        append(rows, lut3dConstraints(ops + "/lut3d"));
        append(rows, {ops + "/matrix/data length(9..9)"});
        append(rows, cdlConstraints(ops + "/cdl"));
        append(rows, colorSpaceTransformConstraints(ops + "/colorSpaceTransform"));
        append(rows, {"lookDescriptor/description length(0..1023)"});
        append(rows, colorSpaceConstraints("lookDescriptor/sourceColorSpace"));
        append(rows, colorSpaceConstraints("lookDescriptor/targetColorSpace"));
        // The last lookDescriptor row and the first row of the lut1d root share this one list.
        append(rows, {"lookDescriptor/videoRenderingVersion " + kText, "lut1d/data length(65536..75367)"});
        append(rows, lut3dConstraints("lut3d"));
        append(rows, {"matrix/data length(9..9)"});
        break;
    }
    case 5: {
        append(rows, colorSpaceConstraints("colorSpace"));
        const std::string f = "uncompressedFrameCaptureSet";
        append(rows, frameValueConstraints(f));
        // pitch follows the four frame values in this root's shape.
        append(rows, {f + "/pitch " + kUnsignedInt});
        const std::string p = "uncompressedPictureTrackDescriptor";
        append(rows, {p + "/pixelFormat " + kPixelFormats});
        append(rows, geometryConstraints(p));
        append(rows,
               {p + "/clipStartFrameNumber " + kUnsignedInt, p + "/flip " + kUnsignedByte, p + "/flop " + kUnsignedByte,
                p + "/exposureIndex " + kPositive, p + "/videoRenderingVersion " + kText,
                p + "/maxSampleValue " + kUnsignedInt, p + "/sensorName " + kSensors,
                p + "/colorimetricDataSetIdentifier " + kDataSets, p + "/unitCalibrationData length(0..16384)",
                p + "/imageProcessingModel " + kModels, p + "/minimumRequiredImageProcessingVersion " + kText});
        append(rows, textureGen1Constraints(p + "/textureGen1"));
        append(rows, textureGen2Constraints(p + "/textureGen2"));
        // Unlike the raw and core descriptors, this root has no
        // imageProcessingModelParametersDataArray, so there are only two tbcc rows.
        append(rows, {p + "/tbccForwardFilterMap length(1..16)", p + "/tbccForwardDataSets length(1..16)"});
        // sourceColorSpace comes before colorSpace in the shape, and so it does in the rows.
        append(rows, colorSpaceConstraints(p + "/sourceColorSpace"));
        append(rows, colorSpaceConstraints(p + "/colorSpace"));
        break;
    }
    case 6:
        rows.push_back("pixelFormatConverterParameters/targetPixelFormat " + kPixelFormats);
        break;
    }
    return rows;
}

// Compares the constraint text of every typed leaf, text by text, against goldenConstraints. It
// loops over however many texts there are, not a fixed seven.
TEST(BuiltInSchemaTexts, EveryPropertyCarriesItsGoldenConstraint)
{
    const auto texts = Schemas::builtInSchemaTexts();
    for (size_t index = 0; index < texts.size(); ++index) {
        // The trace numbers texts from 1, while goldenConstraints takes the zero-based index.
        SCOPED_TRACE("text " + std::to_string(index + 1));
        const XsdSchema schema(texts[index].text, texts[index].length);
        std::vector<std::string> rows;
        for (size_t i = 0; i < schema.getElementCount(); ++i) {
            const MetaDescriptor& root = schema.getElementDescriptor(i);
            // Each root's name starts its paths. Roots are taken in index order, which is the
            // order the goldens follow.
            collectConstraints(root, root.getName(), rows);
        }
        const std::vector<std::string> golden = goldenConstraints(index);
        // The count is asserted first so the positional loop stays inside both lists. Each row is
        // then expected separately, so a failure points to one item.
        ASSERT_EQ(rows.size(), golden.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i], golden[i]);
        }
    }
}

} // namespace
} // namespace QuorImageSdk::Metadata::Reflect
