#include "MetadataTestTrees.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataXml.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/Reflect/BuiltInSchemas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <locale>
#include <string>
#include <vector>

namespace QuorImageSdk::Metadata {
namespace {

using namespace TestSupport;

std::string toXml(const IMetaElement& root)
{
    const Types::SdkString text = metaElementToXml(root, false);
    return std::string(text.c_str(), text.size());
}

Result fromXml(const std::string& text, SharedPtr<IMetaElement>& result)
{
    return metaElementFromXml(text.data(), text.size(), result);
}

SharedPtr<IMetaElement> read(const std::string& text)
{
    SharedPtr<IMetaElement> result;
    const Result status = fromXml(text, result);
    EXPECT_TRUE(status.isSuccess()) << status.getMessage();
    return result;
}

// Same tag, and the same properties (by name, category and value) and sub elements (by tag and
// position among those of the tag), whatever their order across names.
void expectSameContent(const IMetaElement& expected, const IMetaElement& actual)
{
    SCOPED_TRACE(expected.getTag());
    EXPECT_STREQ(actual.getTag(), expected.getTag());
    ASSERT_EQ(actual.getPropertyCount(), expected.getPropertyCount());
    for (size_t i = 0; i < expected.getPropertyCount(); ++i) {
        const char* name = nullptr;
        SharedPtr<IPropertyValue> value;
        expected.getPropertyAt(i, name, value);
        const SharedPtr<IPropertyValue> other = actual.getProperty(name);
        ASSERT_TRUE(other) << name;
        EXPECT_EQ(other->getTypeCategory(), value->getTypeCategory()) << name;
        EXPECT_TRUE(*other == *value) << name << ": " << propertyValueToString(*other, false).c_str();
    }
    ASSERT_EQ(actual.getSubElementCount(), expected.getSubElementCount());
    for (size_t i = 0; i < expected.getSubElementCount(); ++i) {
        const IMetaElement& sub = *expected.getSubElement(i);
        size_t nth = 0;
        for (size_t j = 0; j < i; ++j) {
            nth += std::string(expected.getSubElement(j)->getTag()) == sub.getTag() ? 1 : 0;
        }
        const IMetaElement* other = actual.getSubElement(sub.getTag(), nth);
        ASSERT_NE(other, nullptr) << sub.getTag();
        expectSameContent(sub, *other);
    }
}

TEST(MetadataXmlWriter, SchemaOrderThenChoiceAndUnknownMembers)
{
    SharedPtr<IMetaElement> frame = createMetaElement("quorRawFrameCaptureSet");
    frame->addSubElement("extra")->setPropertyAs("deep", 1);
    frame->setPropertyAs("whiteBalanceTint", -0.75f);
    frame->setPropertyAs("cameraKey", "abc");
    frame->setPropertyAs("colorTemperature", 5600u);
    frame->setPropertyAs("exposureIndex", 800u);
    frame->addSubElement("empty");
    EXPECT_EQ(toXml(*frame), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<quorRawFrameCaptureSet xmlns=\"urn:QUOR:Metadata:QuorImageSdk\">\n"
                             "    <exposureIndex>800</exposureIndex>\n"
                             "    <colorTemperature>5600</colorTemperature>\n"
                             "    <whiteBalanceTint>-0.750000</whiteBalanceTint>\n"
                             "    <cameraKey>abc</cameraKey>\n"
                             "    <extra>\n"
                             "        <deep>1</deep>\n"
                             "    </extra>\n"
                             "    <empty>\n"
                             "    </empty>\n"
                             "</quorRawFrameCaptureSet>\n");

    // A choice's members stand where the schema puts the choice; a name is written only in the
    // form the schema gives it.
    SharedPtr<IMetaElement> transform = createMetaElement("colorSpaceTransform");
    addColorSpace(*transform, "quorColorSpace", "P3", "DCI", "PQ");
    SharedPtr<IMetaElement> descriptor = createMetaElement("uncompressedPictureTrackDescriptor");
    descriptor->addSubElement("textureGen2")->setPropertyAs("temporalProcessingApplied", true);
    descriptor->addSubElement("storedWidth");
    descriptor->setPropertyAs("colorSpace", "Rec.709");
    descriptor->setPropertyAs("pitchOfOwnKind", 3);
    descriptor->setPropertyAs("pixelFormat", "monochrome/float");
    EXPECT_EQ(toXml(*transform), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<colorSpaceTransform xmlns=\"urn:QUOR:Metadata:QuorImageSdk\">\n"
                                 "    <quorColorSpace>\n"
                                 "        <primaries>P3</primaries>\n"
                                 "        <whitePoint>DCI</whitePoint>\n"
                                 "        <transferCurve>PQ</transferCurve>\n"
                                 "    </quorColorSpace>\n"
                                 "</colorSpaceTransform>\n");
    EXPECT_EQ(toXml(*descriptor), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<uncompressedPictureTrackDescriptor xmlns=\"urn:QUOR:Metadata:QuorImageSdk\">\n"
                                  "    <pixelFormat>monochrome/float</pixelFormat>\n"
                                  "    <textureGen2>\n"
                                  "        <temporalProcessingApplied>true</temporalProcessingApplied>\n"
                                  "    </textureGen2>\n"
                                  "    <pitchOfOwnKind>3</pitchOfOwnKind>\n"
                                  "</uncompressedPictureTrackDescriptor>\n");
}

// The tags of the root's children in a written document, in their order.
std::vector<std::string> topLevelTags(const std::string& xml)
{
    std::vector<std::string> tags;
    size_t start = 0;
    while ((start = xml.find("\n    <", start)) != std::string::npos) {
        start += 6;
        if (xml[start] != '/' && xml[start] != ' ') {
            tags.push_back(xml.substr(start, xml.find('>', start) - start));
        }
    }
    return tags;
}

// The position of the root's member named name among its schema's members; past them all when
// the schema does not know it (where its wildcard, the sequence's last member, stands).
size_t schemaPosition(const Reflect::IMetaDescriptor& descriptor, const std::string& name)
{
    size_t position = 0;
    while (position < descriptor.getSubDescriptorCount() && name != descriptor.getSubDescriptor(position)->getName()) {
        ++position;
    }
    return position;
}

// Standard XSD tools check a sequence's order, the choice included: the texture choice stands
// between bitPackingType and tbccForwardFilterMap, long before colorSpace.
TEST(MetadataXmlWriter, MembersFollowTheSchemasSequenceIncludingChoices)
{
    const Reflect::IMetaDescriptor* descriptor = Reflect::findMetaDescriptor("quorRawPictureTrackDescriptor");
    ASSERT_NE(descriptor, nullptr);
    for (const bool textureGen1 : {true, false}) {
        SharedPtr<IMetaElement> tree = makeRawPictureTrackDescriptor(textureGen1);
        tree->setPropertyAs("studioNote", "kept");
        const std::vector<std::string> tags = topLevelTags(toXml(*tree));
        SCOPED_TRACE(toXml(*tree));
        ASSERT_EQ(tags.size(), tree->getPropertyCount() + tree->getSubElementCount());
        EXPECT_NE(std::find(tags.begin(), tags.end(), textureGen1 ? "textureGen1" : "textureGen2"), tags.end());
        for (size_t i = 1; i < tags.size(); ++i) {
            EXPECT_LT(schemaPosition(*descriptor, tags[i - 1]), schemaPosition(*descriptor, tags[i]))
                << tags[i - 1] << " before " << tags[i];
        }
        EXPECT_EQ(tags.back(), "studioNote");
    }
}

TEST(MetadataXmlWriter, UnknownRootKeepsTheElementsOrderWithoutNamespace)
{
    SharedPtr<IMetaElement> root = createMetaElement("ownRoot");
    root->addSubElement("second");
    root->setPropertyAs("b", 2);
    root->setPropertyAs("a", 1);
    EXPECT_EQ(toXml(*root), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<ownRoot>\n"
                            "    <b>2</b>\n"
                            "    <a>1</a>\n"
                            "    <second>\n"
                            "    </second>\n"
                            "</ownRoot>\n");
}

TEST(MetadataXml, MarkupCharactersInTextsRoundTrip)
{
    SharedPtr<IMetaElement> look = makeLookDescriptor({"cdl"});
    look->setPropertyAs("description", "x</a><b>y & <c/> &amp;");
    look->setPropertyAs("studioNote", "Tom & Jerry > 1 < 2");
    const std::string xml = toXml(*look);
    EXPECT_NE(xml.find("<description>x&lt;/a&gt;&lt;b&gt;y &amp; &lt;c/&gt; &amp;amp;</description>"),
              std::string::npos);
    const SharedPtr<IMetaElement> back = read(xml);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getRequiredPropertyAs<std::string>("description"), "x</a><b>y & <c/> &amp;");
    EXPECT_EQ(back->getRequiredPropertyAs<std::string>("studioNote"), "Tom & Jerry > 1 < 2");
    expectSameContent(*look, *back);
}

struct TextKeptByTheWriter {
    const char* behaviour;
    std::string document;
    const char* writtenLine;
};

// Texts that markup alone cannot carry: the parser passes over white space before markup,
// turns carriage returns into line feeds, and reads an element without text as a sub element.
TEST(MetadataXml, TextsTheParserWouldChangeRoundTrip)
{
    const std::string frame = "<quorRawFrameCaptureSet>";
    const std::string frameEnd = "</quorRawFrameCaptureSet>";
    const std::vector<TextKeptByTheWriter> cases{
        {"blank-only text of an unknown item", frame + "<foo>&#32;</foo>" + frameEnd, "<foo>&#32;</foo>"},
        {"blank-only text of a String item", frame + "<cameraKey>&#32;&#9;</cameraKey>" + frameEnd,
         "<cameraKey>&#32;&#9;</cameraKey>"},
        {"every kind of blank", frame + "<foo>&#10;&#11;&#12;&#13;</foo>" + frameEnd,
         "<foo>&#10;&#11;&#12;&#13;</foo>"},
        {"carriage returns", frame + "<foo>a&#13;b&#13;&#10;c</foo>" + frameEnd, "<foo>a&#13;b&#13;\nc</foo>"},
        {"empty text of an unknown item", frame + "<foo><![CDATA[]]></foo>" + frameEnd, "<foo><![CDATA[]]></foo>"},
        {"empty Blob",
         "<quorRawPictureTrackDescriptor><unitCalibrationData><![CDATA[]]></unitCalibrationData>"
         "</quorRawPictureTrackDescriptor>",
         "<unitCalibrationData><![CDATA[]]></unitCalibrationData>"},
    };
    for (const TextKeptByTheWriter& entry : cases) {
        SCOPED_TRACE(entry.behaviour);
        const SharedPtr<IMetaElement> first = read(entry.document);
        ASSERT_TRUE(first);
        ASSERT_EQ(first->getPropertyCount(), 1u);
        const std::string xml = toXml(*first);
        EXPECT_NE(xml.find(entry.writtenLine), std::string::npos) << xml;
        const SharedPtr<IMetaElement> back = read(xml);
        ASSERT_TRUE(back);
        expectSameContent(*first, *back);
        EXPECT_EQ(toXml(*back), xml);
    }
}

// The wildcard of a frame capture set is an element descriptor without members: a sub element
// of its name reads as an element and is written back as one, not dropped.
TEST(MetadataXml, SubElementNamedLikeTheWildcardRoundTrips)
{
    const SharedPtr<IMetaElement> first =
        read("<quorRawFrameCaptureSet><__any__><x>1</x></__any__></quorRawFrameCaptureSet>");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->getSubElementCount(), 1u);
    const std::string xml = toXml(*first);
    EXPECT_NE(xml.find("    <__any__>\n        <x>1</x>\n    </__any__>\n"), std::string::npos) << xml;
    const SharedPtr<IMetaElement> back = read(xml);
    ASSERT_TRUE(back);
    expectSameContent(*first, *back);
}

// Decimal comma, available on every machine.
class CommaNumpunct : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
};

TEST(MetadataXml, FloatTextsDoNotDependOnTheGlobalLocale)
{
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
    SharedPtr<IMetaElement> frame = makeRawFrameCaptureSet();
    const std::string xml = toXml(*frame);
    SharedPtr<IMetaElement> back;
    const Result status = fromXml(xml, back);
    std::locale::global(previous);

    EXPECT_NE(xml.find("<whiteBalanceTint>-0.750000</whiteBalanceTint>"), std::string::npos) << xml;
    ASSERT_TRUE(status.isSuccess()) << status.getMessage();
    EXPECT_EQ(back->getRequiredPropertyAs<float>("whiteBalanceTint"), -0.75f);
}

TEST(MetadataXml, WholeDescriptorsRoundTrip)
{
    const std::vector<SharedPtr<IMetaElement>> trees{
        makeRawPictureTrackDescriptor(true),
        makeRawPictureTrackDescriptor(false),
        makeRawFrameCaptureSet(),
        makeCorePictureTrackDescriptor(),
        makeCoreFrameCaptureSet(true),
        makeMinimalUncompressedPictureTrackDescriptor(),
        makeLookDescriptor({"lut3d", "cdl"}),
    };
    for (const SharedPtr<IMetaElement>& tree : trees) {
        SCOPED_TRACE(tree->getTag());
        const std::string xml = toXml(*tree);
        const SharedPtr<IMetaElement> back = read(xml);
        ASSERT_TRUE(back);
        expectSameContent(*tree, *back);
        EXPECT_EQ(toXml(*back), xml) << "writing what was read gives the same document";
    }
}

std::string nestedStartTags(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += "<a>";
    }
    return text;
}

struct ReaderFailure {
    const char* behaviour;
    std::string text;
    int code;
    const char* message;
};

TEST(MetadataXmlReader, Failures)
{
    const std::vector<ReaderFailure> cases{
        {"empty text", "", 6, "Failed to parse XML string. XML parsing error: XML_ERROR_EMPTY_DOCUMENT."},
        {"mismatched end tag", "<a><b></a>", 6,
         "Failed to parse XML string. XML parsing error: XML_ERROR_MISMATCHED_ELEMENT."},
        {"nesting beyond the parser's limit", nestedStartTags(101), 6,
         "Failed to parse XML string. XML parsing error: XML_ELEMENT_DEPTH_EXCEEDED."},
        {"no element at all", "<?xml version=\"1.0\"?><!-- nothing -->", 6,
         "Provided XML buffer does not contain root element."},
        {"root of no built-in schema", "<ownRoot/>", 5, "Unknown XML root element 'ownRoot'."},
        {"root with a namespace prefix", "<q:quorRawFrameCaptureSet xmlns:q=\"urn:QUOR:Metadata:QuorImageSdk\"/>", 5,
         "Unknown XML root element 'q:quorRawFrameCaptureSet'."},
        {"Int property without text", "<quorRawFrameCaptureSet><exposureIndex/></quorRawFrameCaptureSet>", 6,
         "XML element 'exposureIndex' must have text value as it should be a property element."},
        {"element of the schema with text",
         "<quorRawPictureTrackDescriptor><colorSpace>Rec.709</colorSpace></quorRawPictureTrackDescriptor>", 6,
         "XML element 'colorSpace' must not have text value as it should be a meta element."},
        {"Int text with a trailing blank",
         "<quorRawFrameCaptureSet><exposureIndex>42 </exposureIndex></quorRawFrameCaptureSet>", 6,
         "Failed to parse '42 ' to 'l'."},
    };
    for (const ReaderFailure& c : cases) {
        SCOPED_TRACE(c.behaviour);
        SharedPtr<IMetaElement> result;
        const Result status = fromXml(c.text, result);
        EXPECT_EQ(status.getCode(), c.code);
        EXPECT_STREQ(status.getMessage(), c.message);
    }
}

TEST(MetadataXmlReader, ResultIsKeptOnParseFailureAndHoldsThePartialTreeLater)
{
    SharedPtr<IMetaElement> result = createMetaElement("previous");
    EXPECT_FALSE(fromXml("<a>", result).isSuccess());
    ASSERT_TRUE(result);
    EXPECT_STREQ(result->getTag(), "previous");

    EXPECT_FALSE(fromXml("<ownRoot/>", result).isSuccess());
    EXPECT_FALSE(result) << "a parsed document releases what result held";

    const std::string partial = "<quorRawFrameCaptureSet><exposureIndex>800</exposureIndex>"
                                "<ndFilterIndex>x</ndFilterIndex><colorTemperature>5600</colorTemperature>"
                                "</quorRawFrameCaptureSet>";
    EXPECT_EQ(fromXml(partial, result).getCode(), 6);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->getPropertyCount(), 1u);
    EXPECT_EQ(result->getRequiredPropertyAs<long>("exposureIndex"), 800);
}

struct SplitText {
    const char* behaviour;
    std::string document;
    const char* name;
    const char* typeName;
    const char* text;
};

// A leaf's value is all of its text, whatever comments split it into.
TEST(MetadataXmlReader, TextSplitByCommentsReadsWhole)
{
    const std::string root = "<quorRawPictureTrackDescriptor>";
    const std::string rootEnd = "</quorRawPictureTrackDescriptor>";
    const std::vector<SplitText> cases{
        {"typed item", root + "<clipStartFrameNumber>8<!---->00</clipStartFrameNumber>" + rootEnd,
         "clipStartFrameNumber", "Int", "800"},
        {"leading comment and several parts",
         root + "<sensorName><!-- a -->PIRL<!-- b --> IV<!-- c --> 4:3</sensorName>" + rootEnd, "sensorName", "String",
         "PIRL IV 4:3"},
        {"unknown item with CDATA", root + "<note>a<!-- x -->b<![CDATA[<c>]]></note>" + rootEnd, "note", "String",
         "ab<c>"},
    };
    for (const SplitText& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const SharedPtr<IMetaElement> tree = read(c.document);
        ASSERT_TRUE(tree);
        const SharedPtr<IPropertyValue> value = tree->getProperty(c.name);
        ASSERT_TRUE(value);
        EXPECT_STREQ(value->getTypeName(), c.typeName);
        EXPECT_STREQ(propertyValueToString(*value, false).c_str(), c.text);
    }
}

// A root with count properties of distinct names the schema does not know, p0 to p<count - 1>.
std::string documentOfDistinctProperties(size_t count)
{
    std::string text = "<quorRawFrameCaptureSet>";
    for (size_t i = 0; i < count; ++i) {
        const std::string name = "p" + std::to_string(i);
        text += "<" + name + ">" + std::to_string(i) + "</" + name + ">";
    }
    return text + "</quorRawFrameCaptureSet>";
}

// The fastest of three readings of a document of count distinct properties, in seconds.
double fastestReadingSeconds(size_t count)
{
    const std::string text = documentOfDistinctProperties(count);
    double fastest = 0.0;
    for (int run = 0; run < 3; ++run) {
        SharedPtr<IMetaElement> result;
        const auto start = std::chrono::steady_clock::now();
        const Result status = fromXml(text, result);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(status.isSuccess()) << status.getMessage();
        EXPECT_EQ(result ? result->getPropertyCount() : 0, count);
        fastest = run == 0 ? elapsed.count() : std::min(fastest, elapsed.count());
    }
    return fastest;
}

// Four times the properties take about four times as long when each is found through an index,
// about sixteen times when each is searched for among the ones before.
TEST(MetadataXmlReader, ReadingTimeGrowsLinearlyWithTheNumberOfProperties)
{
    const double small = fastestReadingSeconds(20000);
    const double large = fastestReadingSeconds(80000);
    EXPECT_LT(large, 10.0 * small) << "20000 properties: " << small << " s, 80000: " << large << " s";
}

TEST(MetadataXmlReader, TypingAndStructure)
{
    const SharedPtr<IMetaElement> empty = read("<quorRawPictureTrackDescriptor/>");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getPropertyCount() + empty->getSubElementCount(), 0u);

    const SharedPtr<IMetaElement> root =
        read("<?xml version=\"1.0\"?>\n<quorRawPictureTrackDescriptor>\n"
             "  <exposureIndex>+42</exposureIndex>\n"
             "  <sensorName/>\n"
             "  <maxSampleValue>1</maxSampleValue>\n"
             "  <clipStartFrameNumber><!-- first frame -->7</clipStartFrameNumber>\n"
             "  <maxSampleValue>4095</maxSampleValue>\n"
             "  <minimumRequiredImageProcessingVersion><![CDATA[5.<4>.1]]></minimumRequiredImageProcessingVersion>\n"
             "  <lens><storedWidth>wide</storedWidth><mount/></lens>\n"
             "  <colorSpace><primaries>P3</primaries><unknown>1.5</unknown></colorSpace>\n"
             "</quorRawPictureTrackDescriptor>\n");
    ASSERT_TRUE(root);
    const char* names[] = {"exposureIndex", "sensorName", "maxSampleValue", "clipStartFrameNumber",
                           "minimumRequiredImageProcessingVersion"};
    ASSERT_EQ(root->getPropertyCount(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i) {
        const char* name = nullptr;
        SharedPtr<IPropertyValue> value;
        root->getPropertyAt(i, name, value);
        EXPECT_STREQ(name, names[i]) << "a repeated property keeps its first position";
    }
    EXPECT_STREQ(root->getProperty("exposureIndex")->getTypeName(), "Int");
    EXPECT_EQ(root->getRequiredPropertyAs<long>("exposureIndex"), 42);
    EXPECT_EQ(root->getRequiredPropertyAs<std::string>("sensorName"), "");
    EXPECT_EQ(root->getRequiredPropertyAs<long>("maxSampleValue"), 4095);
    EXPECT_EQ(root->getRequiredPropertyAs<long>("clipStartFrameNumber"), 7);
    EXPECT_EQ(root->getRequiredPropertyAs<std::string>("minimumRequiredImageProcessingVersion"), "5.<4>.1");

    const IMetaElement* lens = root->getSubElement("lens", 0);
    ASSERT_NE(lens, nullptr);
    EXPECT_STREQ(lens->getProperty("storedWidth")->getTypeName(), "String") << "unknown elements are not typed";
    EXPECT_NE(lens->getSubElement("mount", 0), nullptr);
    const IMetaElement* colorSpace = root->getSubElement("colorSpace", 0);
    ASSERT_NE(colorSpace, nullptr);
    EXPECT_STREQ(colorSpace->getProperty("unknown")->getTypeName(), "String");
}

} // namespace
} // namespace QuorImageSdk::Metadata
