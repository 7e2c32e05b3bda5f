#include "CommaGlobalLocale.h"
#include "MetadataTestTrees.h"
#include "RefusedAllocations.h"
#include "ThrownResult.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataXml.h"
#include "QuorImageSdk/Metadata/PropertyCast.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/Reflect/BuiltInSchemas.h"
#include "QuorImageSdk/Metadata/detail/MetadataXmlLimits.h"
#include "QuorImageSdk/Metadata/detail/PropertyLookupCount.h"
#include "QuorImageSdk/Types/ResultBoundary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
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

    // A choice's members stand where the schema puts the choice.
    SharedPtr<IMetaElement> transform = createMetaElement("colorSpaceTransform");
    addColorSpace(*transform, "quorColorSpace", "P3", "DCI", "PQ");
    SharedPtr<IMetaElement> descriptor = createMetaElement("uncompressedPictureTrackDescriptor");
    descriptor->addSubElement("textureGen2")->setPropertyAs("temporalProcessingApplied", true);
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

// A root that no schema defines is written without the xmlns attribute, its members in its own
// order, properties first, in full and abbreviated; the reader refuses that document.
TEST(MetadataXmlWriter, RootThatNoSchemaDefinesIsWrittenWithoutNamespaceAndItsDocumentRefused)
{
    SharedPtr<IMetaElement> root = createMetaElement("fooRoot");
    root->addSubElement("second")->setPropertyAs("c", 2);
    root->setPropertyAs("b", "x");
    root->addSubElement("first");
    root->setPropertyAs("a", 1);
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<fooRoot>\n"
                                 "    <b>x</b>\n"
                                 "    <a>1</a>\n"
                                 "    <second>\n"
                                 "        <c>2</c>\n"
                                 "    </second>\n"
                                 "    <first>\n"
                                 "    </first>\n"
                                 "</fooRoot>\n";
    for (const bool abbreviate : {false, true}) {
        const Types::SdkString text = metaElementToXml(*root, abbreviate);
        EXPECT_EQ(std::string(text.c_str(), text.size()), expected);
    }
    SharedPtr<IMetaElement> result;
    const Result read = fromXml(expected, result);
    EXPECT_EQ(read.getCode(), 5);
    EXPECT_STREQ(read.getMessage(), "Unknown XML root element 'fooRoot'.");
    EXPECT_FALSE(result);
}

// An element that passes every call on to another and counts the members of that element the
// calls look at: one for each property or sub element read by its place or found by name, and each
// sub element that a search by tag passes over, as the element's own search does.
class MemberCountingElement final : public IMetaElement {
public:
    explicit MemberCountingElement(IMetaElement& element)
        : m_element(element)
    {
    }

    size_t membersLookedAt() const { return m_looked; }

    void destroy() override {}
    SharedPtr<IMetaElement> clone(const char* newTag) const override { return m_element.clone(newTag); }
    const char* getTag() const override { return m_element.getTag(); }
    size_t getPropertyCount() const override { return m_element.getPropertyCount(); }
    bool getPropertyAt(size_t index, const char*& name, SharedPtr<IPropertyValue>& value) const override
    {
        ++m_looked;
        return m_element.getPropertyAt(index, name, value);
    }
    SharedPtr<IPropertyValue> getProperty(const char* name) const override
    {
        ++m_looked;
        return m_element.getProperty(name);
    }
    void setProperty(const char* name, const SharedPtr<IPropertyValue>& value) override
    {
        m_element.setProperty(name, value);
    }
    bool removeProperty(const char* name) override { return m_element.removeProperty(name); }
    size_t getSubElementCount() const override { return m_element.getSubElementCount(); }
    const IMetaElement* getSubElement(size_t index) const override
    {
        ++m_looked;
        return m_element.getSubElement(index);
    }
    IMetaElement* getSubElement(size_t index) override
    {
        ++m_looked;
        return m_element.getSubElement(index);
    }
    size_t getSubElementCount(const char* tag) const override
    {
        m_looked += m_element.getSubElementCount();
        return m_element.getSubElementCount(tag);
    }
    const IMetaElement* getSubElement(const char* tag, size_t nth) const override
    {
        passOver(tag, nth);
        return m_element.getSubElement(tag, nth);
    }
    IMetaElement* getSubElement(const char* tag, size_t nth) override
    {
        passOver(tag, nth);
        return m_element.getSubElement(tag, nth);
    }
    IMetaElement* addSubElement(const char* tag) override { return m_element.addSubElement(tag); }
    void addSubElement(SharedPtr<IMetaElement> element) override { m_element.addSubElement(std::move(element)); }
    bool removeSubElement(size_t index) override { return m_element.removeSubElement(index); }
    bool removeSubElement(const char* tag, size_t nth) override { return m_element.removeSubElement(tag, nth); }

private:
    // Counts the sub elements a search for the nth one tagged tag passes over, up to that one.
    void passOver(const char* tag, size_t nth) const
    {
        size_t seen = 0;
        for (size_t i = 0; i < m_element.getSubElementCount(); ++i) {
            ++m_looked;
            if (tag && std::string_view(m_element.getSubElement(i)->getTag()) == tag && seen++ == nth) {
                return;
            }
        }
    }

    IMetaElement& m_element;
    mutable size_t m_looked = 0;
};

// Each repeated sub element is written where the writer meets it, not looked for again from the
// start of the element's list: the writer looks at each member a few times at most, however many
// there are (a search for each would pass over n * n / 2 of them; 80000 took half a minute, over
// six under the address sanitizer). The last holds a property, which shows that they are written in
// their order.
TEST(MetadataXmlWriter, WritingLooksAtEachOfManyRepeatedSubElementsOnce)
{
    constexpr size_t kCount = 20000;
    SharedPtr<IMetaElement> look = createMetaElement("lookDescriptor");
    for (size_t i = 0; i < kCount; ++i) {
        look->addSubElement("operatorList");
    }
    look->getSubElement(kCount - 1)->setPropertyAs("n", static_cast<int>(kCount - 1));
    MemberCountingElement counted(*look);
    const std::string xml = toXml(counted);
    EXPECT_LE(counted.membersLookedAt(), 2 * kCount);
    const std::string lastElement = "    <operatorList>\n        <n>" + std::to_string(kCount - 1) +
                                    "</n>\n    </operatorList>\n</lookDescriptor>\n";
    EXPECT_EQ(xml.substr(xml.size() - std::min(xml.size(), lastElement.size())), lastElement);
}

struct WrittenMember {
    const char* behaviour;
    std::function<SharedPtr<IMetaElement>()> tree;
    std::string refusal; // empty when the tree is written and reads back the same
};

// Each tree is refused with ResultCodeInvalidValue and the case's message, written or not
// abbreviated, or else written and read back with the same content.
void expectWrittenOrRefused(const std::vector<WrittenMember>& cases)
{
    for (const WrittenMember& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const SharedPtr<IMetaElement> tree = c.tree();
        if (!c.refusal.empty()) {
            EXPECT_EQ(thrownFailure([&] { toXml(*tree); }), (Failure{7, c.refusal}));
            EXPECT_EQ(thrownFailure([&] { metaElementToXml(*tree, true); }), (Failure{7, c.refusal}));
            continue;
        }
        const std::string xml = toXml(*tree);
        const SharedPtr<IMetaElement> back = read(xml);
        ASSERT_TRUE(back);
        expectSameContent(*tree, *back);
        EXPECT_EQ(toXml(*back), xml);
    }
}

// A member whose name the schema gives the other form would not read back as it is: a property
// of an element's name reads as text where an element belongs, and a sub element of a
// property's name reads as a property. It is refused, not left out.
TEST(MetadataXmlWriter, EveryMemberIsWrittenOrTheTreeIsRefused)
{
    const std::string cannot = "Cannot write metadata XML: ";
    const std::string wouldNotReadBack = " in its schema, so it would not read back.";
    const std::vector<WrittenMember> cases{
        {"property named like a sub element of the schema",
         [] {
             SharedPtr<IMetaElement> look = createMetaElement("lookDescriptor");
             look->setPropertyAs("operatorList", "x");
             return look;
         },
         cannot + "property 'operatorList' of 'lookDescriptor' is a sub element" + wouldNotReadBack},
        {"sub element named like a property of the schema",
         [] {
             SharedPtr<IMetaElement> frame = makeRawFrameCaptureSet();
             frame->removeProperty("colorTemperature");
             frame->addSubElement("colorTemperature")->setPropertyAs("kelvin", 5600);
             return frame;
         },
         cannot + "sub element 'colorTemperature' of 'quorRawFrameCaptureSet' is a property" + wouldNotReadBack},
        {"empty sub element named like a String property",
         [] {
             SharedPtr<IMetaElement> look = makeLookDescriptor({"cdl"});
             look->addSubElement("description");
             return look;
         },
         cannot + "sub element 'description' of 'lookDescriptor' is a property" + wouldNotReadBack},
        {"sub element beside the property of its name",
         [] {
             SharedPtr<IMetaElement> frame = makeRawFrameCaptureSet();
             frame->addSubElement("exposureIndex");
             return frame;
         },
         cannot + "sub element 'exposureIndex' of 'quorRawFrameCaptureSet' is a property" + wouldNotReadBack},
        {"property named like a member of a choice",
         [] {
             SharedPtr<IMetaElement> look = makeLookDescriptor({"cdl"});
             look->getSubElement("operatorList", 0)->setPropertyAs("matrix", "1 0 0 0 1 0 0 0 1");
             return look;
         },
         cannot + "property 'matrix' of 'operatorList' is a sub element" + wouldNotReadBack},
        {"deep in the tree",
         [] {
             SharedPtr<IMetaElement> look = makeLookDescriptor({"lut3d", "cdl"});
             IMetaElement* sop =
                 look->getSubElement("operatorList", 0)->getSubElement("cdl", 0)->getSubElement("SOPNode", 0);
             sop->removeProperty("Slope");
             sop->addSubElement("Slope");
             return look;
         },
         cannot + "sub element 'Slope' of 'SOPNode' is a property" + wouldNotReadBack},
        {"property named like the wildcard",
         [] {
             SharedPtr<IMetaElement> frame = makeRawFrameCaptureSet();
             frame->setPropertyAs("__any__", "x");
             return frame;
         },
         cannot + "property '__any__' of 'quorRawFrameCaptureSet' is a sub element" + wouldNotReadBack},
        {"unknown name as a property and as sub elements",
         [] {
             SharedPtr<IMetaElement> frame = makeRawFrameCaptureSet();
             frame->addSubElement("note")->setPropertyAs("n", "1");
             frame->setPropertyAs("note", "kept");
             frame->addSubElement("note");
             return frame;
         },
         ""},
        {"repeated members of a choice, mixed",
         [] {
             return makeLookDescriptor({"cdl", "matrix", "lut3d", "cdl", "matrix"});
         },
         ""},
        {"sub element named like the wildcard, beside unknown members",
         [] {
             SharedPtr<IMetaElement> frame = makeRawFrameCaptureSet();
             frame->addSubElement("__any__")->setPropertyAs("x", "1");
             frame->setPropertyAs("studioNote", "kept");
             return frame;
         },
         ""},
    };
    expectWrittenOrRefused(cases);
}

// The values of schema items that no text reads back as they are: the reader parses an item's
// text by the schema's category.
TEST(MetadataXmlWriter, ValuesThatWouldNotReadBackAreRefused)
{
    const std::string cannot = "Cannot write metadata XML: property ";
    const auto frameWith = [](SharedPtr<IPropertyValue> value) {
        SharedPtr<IMetaElement> frame = makeRawFrameCaptureSet();
        frame->setProperty("exposureIndex", value);
        return frame;
    };
    const auto descriptorWith = [](std::vector<std::vector<uint8_t>> blobs) {
        Types::BlobArray array;
        for (const std::vector<uint8_t>& bytes : blobs) {
            array.push_back(makeBlob(bytes));
        }
        SharedPtr<IMetaElement> descriptor = makeRawPictureTrackDescriptor();
        descriptor->setPropertyAs("tbccForwardDataSets", array);
        return descriptor;
    };
    const auto lookWithSlope = [](size_t count) {
        SharedPtr<IMetaElement> look = makeLookDescriptor({"cdl"});
        IMetaElement* sop =
            look->getSubElement("operatorList", 0)->getSubElement("cdl", 0)->getSubElement("SOPNode", 0);
        sop->setPropertyAs("Slope", makeFloats(count, 0.5f));
        return look;
    };
    const std::string exposureIndex = cannot + "'exposureIndex' of 'quorRawFrameCaptureSet' ";
    const std::string dataSets = cannot + "'tbccForwardDataSets' of 'quorRawPictureTrackDescriptor' has the text ";
    const std::vector<uint8_t> ab{0xab};
    const std::vector<WrittenMember> cases{
        {"empty FloatArray", [&] { return lookWithSlope(0); },
         cannot + "'Slope' of 'SOPNode' has the text '', which does not read back."},
        {"FloatArray of one float", [&] { return lookWithSlope(1); }, ""},
        {"BlobArray with an empty Blob first",
         [&] {
             return descriptorWith({{}, ab});
         },
         dataSets + "' ab', which reads back as another value."},
        {"BlobArray with an empty Blob inside",
         [&] {
             return descriptorWith({ab, {}, ab});
         },
         dataSets + "'ab  ab', which reads back as another value."},
        {"BlobArray with an empty Blob last",
         [&] {
             return descriptorWith({ab, {}});
         },
         dataSets + "'ab ', which does not read back."},
        {"BlobArray of one empty Blob", [&] { return descriptorWith({{}}); },
         dataSets + "'', which reads back as another value."},
        {"empty BlobArray", [&] { return descriptorWith({}); }, ""},
        {"Int item holding text", [&] { return frameWith(makePropertyValue("abc")); },
         exposureIndex + "holds a value of type String, where its schema gives Int, so it would not read back."},
        {"Int item holding the empty text", [&] { return frameWith(makePropertyValue("")); },
         exposureIndex + "holds a value of type String, where its schema gives Int, so it would not read back."},
        {"Int item holding the text of a number", [&] { return frameWith(makePropertyValue("800")); },
         exposureIndex + "holds a value of type String, where its schema gives Int, so it would not read back."},
        {"Int item holding a float", [&] { return frameWith(makePropertyValue(1.5f)); },
         exposureIndex + "holds a value of type Float, where its schema gives Int, so it would not read back."},
        {"Int item beyond the signed 64-bit range", [&] { return frameWith(makePropertyValue(uint64_t{1} << 63)); },
         exposureIndex + "has the text '9223372036854775808', which does not read back."},
        {"Int item at the top of the signed 64-bit range",
         [&] { return frameWith(makePropertyValue((uint64_t{1} << 63) - 1)); }, ""},
    };
    expectWrittenOrRefused(cases);
}

// The check that values read back costs nothing for texts that cannot fail to read back: a typed
// value is written with the allocations of the same value in a member the schema does not know,
// which is not checked. The check built and parsed again the full text of each typed value, also
// when the abbreviated text was asked for (a 1,000,000-float array abbreviated to 400 bytes
// allocated 160 MB).
TEST(MetadataXmlWriterAllocations, CheckingThatValuesReadBackCostsNothingForTextsThatAlwaysDo)
{
    const Types::FloatArray floats = makeFloats(20000, 0.5f);
    const Types::Blob bytes = makeBlob(std::vector<uint8_t>(256 << 10, 0xab));
    const auto lookWith = [&](const char* name) {
        SharedPtr<IMetaElement> look = makeLookDescriptor({"cdl"});
        look->getSubElement("operatorList", 0)
            ->getSubElement("cdl", 0)
            ->getSubElement("SOPNode", 0)
            ->setPropertyAs(name, floats);
        return look;
    };
    const auto descriptorWith = [&](const char* name) {
        SharedPtr<IMetaElement> descriptor = makeRawPictureTrackDescriptor(false);
        descriptor->getSubElement("textureGen2", 0)->setPropertyAs(name, bytes);
        return descriptor;
    };
    const std::pair<SharedPtr<IMetaElement>, SharedPtr<IMetaElement>> typedAndUnknown[] = {
        {lookWith("Slope"), lookWith("unknownSlope")},
        {descriptorWith("textureData"), descriptorWith("unknownTextureData")},
    };
    ASSERT_NE(Reflect::findMetaDescriptor("lookDescriptor"), nullptr) << "the schemas are read before counting";
    for (const auto& [typed, unknown] : typedAndUnknown) {
        for (const bool abbreviate : {true, false}) {
            SCOPED_TRACE(std::string(typed->getTag()) + (abbreviate ? ", abbreviated" : ", in full"));
            const auto allocatedBytes = [abbreviate](const IMetaElement& tree) {
                return TestSupport::countAllocations([&] { metaElementToXml(tree, abbreviate); }).bytes;
            };
            EXPECT_LE(allocatedBytes(*typed), allocatedBytes(*unknown) + 4096);
        }
    }
}

// A document written with abbreviate is for people: where nothing is long it is the full document;
// a long value's shortened text is refused where the schema types the item Blob, and read as
// another String value under a member the schema does not know.
TEST(MetadataXml, AbbreviatedDocumentsAreForPeople)
{
    const SharedPtr<IMetaElement> plain = makeRawPictureTrackDescriptor(false);
    EXPECT_EQ(metaElementToXml(*plain, true), metaElementToXml(*plain, false));

    const Types::Blob longBlob = makeBlob(std::vector<uint8_t>(100, 0x5a));
    SharedPtr<IMetaElement> typed = makeRawPictureTrackDescriptor(false);
    typed->getSubElement("textureGen2", 0)->setPropertyAs("textureData", longBlob);
    const Types::SdkString typedText = metaElementToXml(*typed, true);
    SharedPtr<IMetaElement> result;
    const Result refused = metaElementFromXml(typedText.c_str(), typedText.size(), result);
    EXPECT_EQ(refused.getCode(), 6);
    EXPECT_TRUE(std::string(refused.getMessage()).starts_with("Failed to parse '")) << refused.getMessage();

    SharedPtr<IMetaElement> unknown = makeRawPictureTrackDescriptor(false);
    unknown->setPropertyAs("unknownData", longBlob);
    const Types::SdkString unknownText = metaElementToXml(*unknown, true);
    const SharedPtr<IMetaElement> shortened = read(std::string(unknownText.c_str(), unknownText.size()));
    ASSERT_TRUE(shortened);
    const SharedPtr<IPropertyValue> value = shortened->getProperty("unknownData");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->getTypeCategory(), PropertyTypeCategoryString);
    EXPECT_EQ(propertyValueToString(*value, false), propertyValueToString(*unknown->getProperty("unknownData"), true));
}

// With each of its allocations refused in turn, the writer returns the document of a run that
// nothing refused or throws the out-of-memory Result, never a document cut short (a value's text
// stream that cannot grow drops the rest of the text) nor another exception. The trees hold a
// value of every kind, long enough that its text stream grows, in full and abbreviated.
TEST(MetadataXmlWriterAllocations, EachRefusalGivesTheWholeDocumentOrTheOutOfMemoryResult)
{
    SharedPtr<IMetaElement> descriptor = makeRawPictureTrackDescriptor(false);
    descriptor->setPropertyAs("unknownFloats", makeFloats(80, 0.25f));
    descriptor->setPropertyAs("unknownNumbers", makeUInt16s(80, 7));
    SharedPtr<IMetaElement> frame = makeRawFrameCaptureSet();
    frame->setPropertyAs("unknownText", std::string(600, 't').c_str());
    frame->setPropertyAs("unknownId", Types::UUID());
    const SharedPtr<IMetaElement> trees[] = {descriptor, frame, makeLookDescriptor({"lut3d", "cdl"})};
    ASSERT_NE(Reflect::findMetaDescriptor("lookDescriptor"), nullptr) << "the schemas are read before refusing";
    for (const SharedPtr<IMetaElement>& tree : trees) {
        for (const bool abbreviate : {false, true}) {
            SCOPED_TRACE(std::string(tree->getTag()) + (abbreviate ? ", abbreviated" : ", in full"));
            const Types::SdkString whole = metaElementToXml(*tree, abbreviate);
            size_t shortages = 0;
            bool reached = true;
            for (size_t refused = 1; reached; ++refused) {
                std::optional<Types::SdkString> written;
                try {
                    reached = TestSupport::runWithAllocationRefused(
                        refused, [&] { written.emplace(metaElementToXml(*tree, abbreviate)); });
                } catch (const Result& failure) {
                    EXPECT_TRUE(isOutOfMemory(failure)) << refused << ": " << failure.getMessage();
                    ++shortages;
                    continue;
                } catch (...) {
                    ADD_FAILURE() << "allocation " << refused << " refused: another exception than a Result";
                    continue;
                }
                ASSERT_TRUE(written);
                EXPECT_TRUE(*written == whole) << "allocation " << refused << " refused:\n" << written->c_str();
            }
            EXPECT_GT(shortages, 0u);
        }
    }
}

// Namespace-aware parsers take a colon in an element name for a prefix, which no document here
// declares: the writer refuses such a name wherever it stands, and the reader takes it as written.
TEST(MetadataXml, NamesWithAColonAreReadButNotWritten)
{
    for (const std::string name : {"p:q", "a:b:c", ":a", "a:", "xmlns:p"}) {
        SCOPED_TRACE(name);
        const Failure refusal{7, "Cannot write metadata XML: '" + name +
                                     "' holds a colon, which XML namespaces reserve for prefixes."};
        SharedPtr<IMetaElement> withProperty = makeRawFrameCaptureSet();
        withProperty->setPropertyAs(name, "x");
        EXPECT_EQ(thrownFailure([&] { toXml(*withProperty); }), refusal);
        SharedPtr<IMetaElement> withSubElement = makeLookDescriptor({"cdl"});
        withSubElement->getSubElement("operatorList", 0)->getSubElement("cdl", 0)->addSubElement(name.c_str());
        EXPECT_EQ(thrownFailure([&] { toXml(*withSubElement); }), refusal);
        EXPECT_EQ(thrownFailure([&] { toXml(*createMetaElement(name.c_str())); }), refusal);

        const SharedPtr<IMetaElement> tree = read("<quorRawFrameCaptureSet><" + name + ">1</" + name + "><" + name +
                                                  "><n>2</n></" + name + "></quorRawFrameCaptureSet>");
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree->getRequiredPropertyAs<std::string>(name), "1");
        ASSERT_NE(tree->getSubElement(name.c_str(), 0), nullptr);
        EXPECT_EQ(tree->getSubElement(name.c_str(), 0)->getRequiredPropertyAs<std::string>("n"), "2");
    }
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
        {"every kind of blank XML carries", frame + "<foo>&#10;&#9;&#13;&#32;</foo>" + frameEnd,
         "<foo>&#10;&#9;&#13;&#32;</foo>"},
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

TEST(MetadataXml, FloatTextsDoNotDependOnTheGlobalLocale)
{
    std::string xml;
    SharedPtr<IMetaElement> back;
    Result status;
    {
        const TestSupport::CommaGlobalLocale host;
        SharedPtr<IMetaElement> frame = makeRawFrameCaptureSet();
        xml = toXml(*frame);
        status = fromXml(xml, back);
    }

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
    std::string message;
};

TEST(MetadataXmlReader, Failures)
{
    using namespace std::string_literals;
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
        {"element name with a no-break space",
         "<quorRawFrameCaptureSet><a\xc2\xa0"
         "b>1</a\xc2\xa0"
         "b></quorRawFrameCaptureSet>",
         6,
         "Failed to parse XML string. 'a\xc2\xa0"
         "b' is no XML element name."},
        {"element name starting with a combining mark",
         "<quorRawFrameCaptureSet><n><\xcc\x80x/></n></quorRawFrameCaptureSet>", 6,
         "Failed to parse XML string. '\xcc\x80x' is no XML element name."},
        {"text with a control character", "<quorRawFrameCaptureSet><foo>a\x01</foo></quorRawFrameCaptureSet>", 6,
         "Failed to parse XML string. The text of XML element 'foo' holds a character that XML cannot carry, or bytes "
         "that are no UTF-8, at byte 1."},
        {"CDATA section with bytes that are no UTF-8",
         "<quorRawFrameCaptureSet><cameraKey><![CDATA[ab\xff]]></cameraKey></quorRawFrameCaptureSet>", 6,
         "Failed to parse XML string. The text of XML element 'cameraKey' holds a character that XML cannot carry, or "
         "bytes that are no UTF-8, at byte 2."},
        // Names are quoted up to their first 64 bytes, however long they are.
        {"root of no built-in schema with a 16 MiB name", "<" + std::string(size_t{1} << 24, 'r') + "/>", 5,
         "Unknown XML root element '" + std::string(64, 'r') + "'."},
        // The cut falls on a character boundary: a name's 64th byte that starts a character of
        // two bytes is left out with it.
        {"root of no built-in schema, a character across its 64th byte",
         "<" + std::string(63, 'r') + "\xc3\xa9" + std::string(10, 'r') + "/>", 5,
         "Unknown XML root element '" + std::string(63, 'r') + "'."},
        {"root of no built-in schema, a character of four bytes ending on its 64th",
         "<" + std::string(60, 'r') + "\xf0\x90\x80\x80" + std::string(10, 'r') + "/>", 5,
         "Unknown XML root element '" + std::string(60, 'r') + "\xf0\x90\x80\x80'."},
        {"element after the root, a character across its name's 64th byte",
         "<quorRawFrameCaptureSet/><" + std::string(62, 'x') + "\xe2\x82\xac/>", 6,
         "Failed to parse XML string. XML element '" + std::string(62, 'x') +
             "' at byte 25 follows the end of the root element."},
        {"long element name with a no-break space",
         "<quorRawFrameCaptureSet><a\xc2\xa0" + std::string(100, 'b') + "/></quorRawFrameCaptureSet>", 6,
         "Failed to parse XML string. 'a\xc2\xa0" + std::string(61, 'b') + "' is no XML element name."},
        {"text with a control character in an element of a long name",
         "<quorRawFrameCaptureSet><" + std::string(100, 'f') + ">\x01</" + std::string(100, 'f') +
             "></quorRawFrameCaptureSet>",
         6,
         "Failed to parse XML string. The text of XML element '" + std::string(64, 'f') +
             "' holds a character that XML cannot carry, or bytes that are no UTF-8, at byte 0."},
        // The document is its length bytes: a zero byte, which XML cannot carry, does not end it.
        {"zero byte after the root", "<quorRawFrameCaptureSet/>\0<junk"s, 6,
         "Failed to parse XML string. The document holds a zero byte at byte 25, which XML cannot carry."},
        {"zero byte in a text", "<quorRawFrameCaptureSet><foo>a\0b</foo></quorRawFrameCaptureSet>"s, 6,
         "Failed to parse XML string. The document holds a zero byte at byte 30, which XML cannot carry."},
        {"zero byte first", "\0<quorRawFrameCaptureSet/>"s, 6,
         "Failed to parse XML string. XML parsing error: XML_ERROR_EMPTY_DOCUMENT."},
        // A UTF-16 document is named as one, by its byte order mark (either order) or by the zero
        // bytes after its first characters; UTF-32's little-endian mark starts with UTF-16's.
        {"UTF-32 with a little-endian byte order mark", "\xff\xfe\0\0<\0\0\0q\0\0\0/\0\0\0>\0\0\0"s, 6,
         "Failed to parse XML string. The document is UTF-32 (its byte order mark); metadata XML is read as UTF-8."},
        {"UTF-16 with a little-endian byte order mark", "\xff\xfe<\0q\0/\0>\0"s, 6,
         "Failed to parse XML string. The document is UTF-16 (its byte order mark); metadata XML is read as UTF-8."},
        {"UTF-16 with a big-endian byte order mark", "\xfe\xff\0<\0q\0/\0>"s, 6,
         "Failed to parse XML string. The document is UTF-16 (its byte order mark); metadata XML is read as UTF-8."},
        {"UTF-16 without a byte order mark", "<\0?\0x\0m\0l\0"s, 6,
         "Failed to parse XML string. The document is UTF-16 (a zero byte after each of its first characters); "
         "metadata XML is read as UTF-8."},
    };
    for (const ReaderFailure& c : cases) {
        SCOPED_TRACE(c.behaviour);
        SharedPtr<IMetaElement> result;
        const Result status = fromXml(c.text, result);
        EXPECT_EQ(status.getCode(), c.code);
        EXPECT_EQ(status.getMessage(), c.message);
    }
}

struct CharacterReference {
    const char* behaviour;
    const char* reference;
    const char* text; // null when the document is refused
};

std::string characterReferenceFailure(const std::string& document, const std::string& reference)
{
    return "Failed to parse XML string. The character reference at byte " + std::to_string(document.find(reference)) +
           " is no reference to a character that XML carries.";
}

// A "&#" must start a character reference to a character XML carries: the parser would decode
// the others into characters no document carries, a zero byte that ends the text, nothing, or
// another character, or keep them as text. The others read and are written back.
TEST(MetadataXmlReader, CharacterReferencesToWhatXmlCannotCarryAreRefused)
{
    const std::vector<CharacterReference> cases{
        {"U+0001", "&#1;", nullptr},
        {"U+001F", "&#x1F;", nullptr},
        {"zero", "&#0;", nullptr},
        {"no decimal digits", "&#;", nullptr},
        {"no hexadecimal digits", "&#x;", nullptr},
        {"U+FFFE", "&#xFFFE;", nullptr},
        {"U+FFFF", "&#65535;", nullptr},
        {"surrogate", "&#xD800;", nullptr},
        {"beyond U+10FFFF", "&#x110000;", nullptr},
        {"beyond what four bytes of UTF-8 hold", "&#x200000;", nullptr},
        {"beyond 32 bits, hexadecimal", "&#x100000041;", nullptr},
        {"beyond 32 bits, decimal", "&#4294967361;", nullptr},
        {"no semicolon", "&#65", nullptr},
        {"letters for decimal digits", "&#a;", nullptr},
        {"capital X", "&#X41;", nullptr},
        {"blank before the digits", "&#x 41;", nullptr},
        {"tab", "&#x9;", "a\tz"},
        {"line feed", "&#xA;", "a\nz"},
        {"carriage return", "&#13;", "a\rz"},
        {"U+E000", "&#xE000;", "a\xee\x80\x80z"},
        {"U+FFFD", "&#xfffd;", "a\xef\xbf\xbdz"},
        {"U+10FFFF", "&#x10FFFF;", "a\xf4\x8f\xbf\xbfz"},
        {"leading zeros", "&#x00000000041;", "aAz"},
    };
    for (const CharacterReference& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const std::string document =
            "<quorRawFrameCaptureSet><foo>a" + std::string(c.reference) + "z</foo></quorRawFrameCaptureSet>";
        SharedPtr<IMetaElement> result;
        const Result status = fromXml(document, result);
        if (!c.text) {
            EXPECT_EQ(status.getCode(), 6);
            EXPECT_EQ(status.getMessage(), characterReferenceFailure(document, c.reference));
            continue;
        }
        ASSERT_TRUE(status.isSuccess()) << status.getMessage();
        EXPECT_EQ(result->getRequiredPropertyAs<std::string>("foo"), c.text);
        const std::string xml = toXml(*result);
        const SharedPtr<IMetaElement> back = read(xml);
        ASSERT_TRUE(back);
        expectSameContent(*result, *back);
        EXPECT_EQ(toXml(*back), xml);
    }
}

struct PlacedReference {
    const char* behaviour;
    std::string document;
    bool refused;
};

// References are refused wherever the parser decodes them, texts it passes over and attribute
// values included, and stand as written text where it does not decode them.
TEST(MetadataXmlReader, CharacterReferencesAreCheckedWhereTheParserDecodesThem)
{
    const std::string frame = "<quorRawFrameCaptureSet>";
    const std::string frameEnd = "</quorRawFrameCaptureSet>";
    const std::vector<PlacedReference> cases{
        {"attribute value", frame + "<foo x='&#1;'>a</foo>" + frameEnd, true},
        {"text after a sub element", frame + "<n><m/>&#1;</n>" + frameEnd, true},
        {"after a comment that holds a quote", frame + "<!-- \" --><foo>&#1;</foo>" + frameEnd, true},
        {"after an attribute that holds markup", frame + "<n x='<!--'/><foo>&#1;</foo><!-- -->" + frameEnd, true},
        {"CDATA section", frame + "<foo><![CDATA[&#1;]]></foo>" + frameEnd, false},
        {"comment", frame + "<!-- &#1; --><foo>a</foo>" + frameEnd, false},
        {"declaration", "<?xml version=\"1.0\" x='&#1;'?>" + frame + "<foo>a</foo>" + frameEnd, false},
    };
    for (const PlacedReference& c : cases) {
        SCOPED_TRACE(c.behaviour);
        SharedPtr<IMetaElement> result;
        const Result status = fromXml(c.document, result);
        if (c.refused) {
            EXPECT_EQ(status.getCode(), 6);
            EXPECT_EQ(status.getMessage(), characterReferenceFailure(c.document, "&#1;"));
            continue;
        }
        ASSERT_TRUE(status.isSuccess()) << status.getMessage();
        const SharedPtr<IMetaElement> back = read(toXml(*result));
        ASSERT_TRUE(back);
        expectSameContent(*result, *back);
    }
}

// The UTF-8 bytes of code point, in the encoding's pattern also for surrogates and beyond U+10FFFF.
std::string utf8Bytes(uint32_t codePoint)
{
    const auto byte = [](uint32_t bits) { return static_cast<char>(bits); };
    if (codePoint < 0x80) {
        return std::string(1, byte(codePoint));
    }
    if (codePoint < 0x800) {
        return {byte(0xc0 | codePoint >> 6), byte(0x80 | (codePoint & 0x3f))};
    }
    if (codePoint < 0x10000) {
        return {byte(0xe0 | codePoint >> 12), byte(0x80 | (codePoint >> 6 & 0x3f)), byte(0x80 | (codePoint & 0x3f))};
    }
    return {byte(0xf0 | codePoint >> 18), byte(0x80 | (codePoint >> 12 & 0x3f)), byte(0x80 | (codePoint >> 6 & 0x3f)),
            byte(0x80 | (codePoint & 0x3f))};
}

std::string hexadecimal(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%X", value);
    return text;
}

// Whatever document the reader reads, the writer writes back (but for a name with a colon), and
// the written document reads into the same tree: for each code point at and beside the bounds of XML's characters and name
// characters, as a character reference and as raw bytes in a text, and at the start and inside
// an element name.
TEST(MetadataXml, EveryTreeReadIsWrittenBack)
{
    const uint32_t bounds[] = {
        0x0,    0x9,    0xa,    0xd,    0x20,   '-',    '.',    '0',     '9',     ':',      'A',    'Z',    '_',
        'a',    'z',    0x7f,   0xa0,   0xb7,   0xc0,   0xd6,   0xd8,    0xf6,    0xf8,     0x2ff,  0x300,  0x36f,
        0x370,  0x37d,  0x37f,  0x1fff, 0x200c, 0x200d, 0x203f, 0x2040,  0x2070,  0x218f,   0x2c00, 0x2fef, 0x3001,
        0xd7ff, 0xdfff, 0xe000, 0xf900, 0xfdcf, 0xfdf0, 0xfffd, 0x10000, 0xeffff, 0x10ffff,
    };
    size_t readDocuments = 0;
    for (const uint32_t bound : bounds) {
        for (uint32_t codePoint = bound == 0 ? 0 : bound - 1; codePoint <= bound + 1; ++codePoint) {
            const std::string character = utf8Bytes(codePoint);
            const std::string documents[] = {
                "<quorRawFrameCaptureSet><foo>a&#x" + hexadecimal(codePoint) + ";</foo></quorRawFrameCaptureSet>",
                "<quorRawFrameCaptureSet><foo>a" + character + "</foo></quorRawFrameCaptureSet>",
                "<quorRawFrameCaptureSet><" + character + "x>1</" + character + "x></quorRawFrameCaptureSet>",
                "<quorRawFrameCaptureSet><x" + character + ">1</x" + character + "></quorRawFrameCaptureSet>",
            };
            for (size_t kind = 0; kind < std::size(documents); ++kind) {
                const std::string& document = documents[kind];
                SCOPED_TRACE(testing::Message() << "U+" << hexadecimal(codePoint) << " in " << document);
                SharedPtr<IMetaElement> tree;
                if (!fromXml(document, tree).isSuccess()) {
                    continue;
                }
                ++readDocuments;
                std::string xml;
                const Failure failure = thrownFailure([&] { xml = toXml(*tree); });
                if (codePoint == ':' && kind >= 2) {
                    EXPECT_EQ(failure.code, 7) << "a name with a colon is read but not written";
                    continue;
                }
                EXPECT_EQ(failure, Failure{});
                const SharedPtr<IMetaElement> back = read(xml);
                ASSERT_TRUE(back);
                expectSameContent(*tree, *back);
            }
        }
    }
    EXPECT_GT(readDocuments, 0u);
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

// Each property read is looked for among those before it through an index, at a name compared
// for each, whatever their count; a search through the ones before would compare n * n / 2.
TEST(MetadataXmlReader, ReadingComparesANameOrTwoForEachOfManyProperties)
{
    for (const size_t count : {size_t{5000}, size_t{20000}}) {
        SCOPED_TRACE(count);
        SharedPtr<IMetaElement> result;
        const Result status = fromXml(documentOfDistinctProperties(count), result);
        ASSERT_TRUE(status.isSuccess()) << status.getMessage();
        ASSERT_EQ(result->getPropertyCount(), count);
        EXPECT_LE(propertyNamesCompared(*result), 2 * count);
    }
}

// count attributes a0="1" a1="1" ... as a tag carries them.
std::string attributes(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += " a" + std::to_string(i) + "=\"1\"";
    }
    return text;
}

// A frame whose one unknown item holds a text that makes the document size bytes long.
std::string plainDocumentOfSize(size_t size)
{
    const std::string start = "<quorRawFrameCaptureSet><note>";
    const std::string end = "</note></quorRawFrameCaptureSet>";
    return start + std::string(size - start.size() - end.size(), 'x') + end;
}

// Reads text; what the calling thread allocated meanwhile, and the Result.
Allocations readingAllocations(const std::string& text, Result& status)
{
    return countAllocations([&] {
        SharedPtr<IMetaElement> result;
        status = fromXml(text, result);
    });
}

// The parser looks every attribute up among the ones before it in its tag: a tag of 300000
// attributes (3.5 MB) would keep it busy for minutes. The tag is refused before the parser takes
// its copy of the document (as many bytes as the document), let alone a node of each attribute.
TEST(MetadataXmlReader, TagOfManyAttributesIsRefusedBeforeTheParserReadsIt)
{
    const std::string many = "<quorRawFrameCaptureSet" + attributes(300000) + "></quorRawFrameCaptureSet>";
    Result status;
    const Allocations refused = readingAllocations(many, status);
    EXPECT_EQ(status.getCode(), 6);
    EXPECT_STREQ(status.getMessage(), "Failed to parse XML string. XML element 'quorRawFrameCaptureSet' carries "
                                      "more than 32 attributes.");
    EXPECT_LT(refused.bytes, many.size());
    const Allocations plain = readingAllocations(plainDocumentOfSize(many.size()), status);
    EXPECT_TRUE(status.isSuccess()) << status.getMessage();
    EXPECT_GE(plain.bytes, many.size()) << "the parser's copy of the document";
}

// The parser looks for the ";" of every "&#" as far as the text goes: a text of 60000 "&#a"
// (180 kB) would keep it busy for seconds. The text is refused before the parser takes its copy of
// the document.
TEST(MetadataXmlReader, TextOfManyBrokenReferencesIsRefusedBeforeTheParserReadsIt)
{
    std::string broken = "<quorRawFrameCaptureSet><note>";
    for (int i = 0; i < 60000; ++i) {
        broken += "&#a";
    }
    broken += ";</note></quorRawFrameCaptureSet>";
    Result status;
    const Allocations refused = readingAllocations(broken, status);
    EXPECT_EQ(status.getCode(), 6);
    EXPECT_EQ(status.getMessage(), characterReferenceFailure(broken, "&#a"));
    EXPECT_LT(refused.bytes, broken.size());
    const Allocations plain = readingAllocations(plainDocumentOfSize(broken.size()), status);
    EXPECT_TRUE(status.isSuccess()) << status.getMessage();
    EXPECT_GE(plain.bytes, broken.size()) << "the parser's copy of the document";
}

// With every tag at the limit, a document reads (3000 tags of the fewest bytes a tag at the limit
// takes), and the limit keeps the parser's work on a tag in proportion to its bytes: it looks each
// attribute up among the ones before it, a few comparisons for each byte of the tag at most.
TEST(MetadataXmlReader, TagsAtTheAttributeLimitReadWithinAFewComparisonsForEachByte)
{
    const std::string limit = attributes(kMaxXmlAttributesPerTag);
    EXPECT_LE(kMaxXmlAttributesPerTag * (kMaxXmlAttributesPerTag - 1) / 2, 4 * limit.size());
    std::string full = "<quorRawFrameCaptureSet>";
    for (int i = 0; i < 3000; ++i) {
        full += "<e" + limit + "></e>";
    }
    full += "</quorRawFrameCaptureSet>";
    SharedPtr<IMetaElement> result;
    const Result status = fromXml(full, result);
    EXPECT_TRUE(status.isSuccess()) << status.getMessage();
    EXPECT_EQ(result ? result->getSubElementCount() : 0, 3000u);
}

struct AttributeCase {
    const char* behaviour;
    std::string document;
    const char* refusedElement; // null when the document reads
};

// Attributes are ignored, up to 32 on a tag; quoted texts outside tags are no attributes.
TEST(MetadataXmlReader, AttributesAreIgnoredUpToALimitPerTag)
{
    const std::string frame = "<quorRawFrameCaptureSet";
    const std::string frameEnd = "</quorRawFrameCaptureSet>";
    const std::string quotes(80, '"');
    const std::vector<AttributeCase> cases{
        {"namespace declarations and schema hints",
         frame +
             " xmlns=\"urn:QUOR:Metadata:QuorImageSdk\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
             "    xsi:schemaLocation='urn:QUOR:Metadata:QuorImageSdk frame.xsd'><exposureIndex xsi:type=\"x\">800"
             "</exposureIndex><note xmlns:q=\"q\" q:a='&gt;\"'>1</note>" +
             frameEnd,
         nullptr},
        {"32 attributes on a tag", frame + attributes(32) + "><exposureIndex>800</exposureIndex>" + frameEnd, nullptr},
        {"quotes outside tags",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?pi " + quotes + "?><!DOCTYPE x" + quotes + "><!--" + quotes +
             "-->" + frame + "><note>" + quotes + "<![CDATA[<a" + quotes + ">]]></note><exposureIndex>800" +
             "</exposureIndex>" + frameEnd,
         nullptr},
        {"33 attributes on the root", frame + attributes(33) + ">" + frameEnd, "quorRawFrameCaptureSet"},
        {"33 attributes on an inner element", frame + "><a><b" + attributes(33) + "/></a>" + frameEnd, "b"},
        {"33 attributes on an end tag", frame + "><a></a" + attributes(33) + ">" + frameEnd, "a"},
    };
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        SharedPtr<IMetaElement> result;
        const Result status = fromXml(c.document, result);
        if (c.refusedElement) {
            EXPECT_EQ(status.getCode(), 6);
            EXPECT_EQ(status.getMessage(), "Failed to parse XML string. XML element '" + std::string(c.refusedElement) +
                                               "' carries more than 32 attributes.");
            continue;
        }
        ASSERT_TRUE(status.isSuccess()) << status.getMessage();
        EXPECT_EQ(result->getRequiredPropertyAs<long>("exposureIndex"), 800);
    }
}

struct DocumentCase {
    const char* behaviour;
    std::string document;
    std::string refusal; // empty when the document reads
};

// What reading a document may cost: 80 times its bytes and 1 MiB, counted as the bytes the
// allocator holds for the reader at its peak and 32 more for each block.
size_t readingBound(size_t documentBytes)
{
    return 80 * documentBytes + (size_t{1} << 20);
}

size_t readingCost(const std::string& document, Result& status)
{
    SharedPtr<IMetaElement> result;
    return countAllocations([&] { status = fromXml(document, result); }).peak;
}

std::string memoryRefusal(size_t documentBytes, const std::string& what)
{
    return "Failed to parse XML string. Reading the document would take more than 80 times its " +
           std::to_string(documentBytes) + " bytes in memory: it holds too many " + what + " for its size.";
}

// One kind of content of a generated document: its root, what stands before and after its pieces,
// and its i-th piece.
struct ContentShape {
    const char* name;
    const char* root;
    std::string start;
    std::function<std::string(size_t)> piece;
    std::string end;
};

const std::vector<ContentShape>& contentShapes()
{
    const auto pixel = [](const char* blank) {
        return [blank](size_t i) {
            const std::string b = blank;
            return b + "<pixelCoordinate>" + b + "<xPos>" + std::to_string(i % 5000) + "</xPos>" + b + "<yPos>" +
                   std::to_string(i / 5000) + "</yPos>" + b + "</pixelCoordinate>";
        };
    };
    static const std::vector<ContentShape> shapes{
        {"empty unknown elements", "quorRawFrameCaptureSet", "", [](size_t) { return "<a/>"; }, ""},
        {"unknown elements of distinct names and texts", "quorRawFrameCaptureSet", "",
         [](size_t i) { return "<p" + std::to_string(i) + ">x</p" + std::to_string(i) + ">"; }, ""},
        {"one property again and again", "quorRawFrameCaptureSet", "", [](size_t) { return "<a>1</a>"; }, ""},
        {"nested unknown elements", "quorRawFrameCaptureSet", "<s>", [](size_t) { return "<t><u/></t>"; }, "</s>"},
        {"attributes", "quorRawFrameCaptureSet", "", [](size_t) { return "<a b='1' c='2' d='3'/>"; }, ""},
        {"comments between texts", "quorRawFrameCaptureSet", "<a>", [](size_t) { return "<!---->x"; }, "</a>"},
        {"texts between elements", "quorRawFrameCaptureSet", "", [](size_t) { return "x<a/>"; }, ""},
        {"CDATA sections", "quorRawFrameCaptureSet", "", [](size_t) { return "<a><![CDATA[]]></a>"; }, ""},
        {"processing instructions", "quorRawFrameCaptureSet", "", [](size_t) { return "<?p?>"; }, ""},
        {"long texts", "quorRawFrameCaptureSet", "",
         [](size_t i) {
             const std::string name = "text" + std::to_string(i % 7);
             return "<" + name + ">" + std::string(200, 'x') + "</" + name + ">";
         },
         ""},
        {"a pixel mask without blanks", "userPixelMask", "", pixel(""), ""},
        {"a pixel mask as written", "userPixelMask", "", pixel("\n    "), ""},
        {"blobs of one byte", "quorRawPictureTrackDescriptor", "<tbccForwardDataSets>", [](size_t) { return "0a "; },
         "0a</tbccForwardDataSets>"},
        {"words of half a byte", "quorRawPictureTrackDescriptor", "<tbccForwardDataSets>", [](size_t) { return "0 "; },
         "0a</tbccForwardDataSets>"},
        {"blobs of eight bytes", "quorRawPictureTrackDescriptor", "<imageProcessingModelParametersDataArray>",
         [](size_t) { return "0011223344556677 "; }, "00</imageProcessingModelParametersDataArray>"},
        {"floats", "lookDescriptor", "<operatorList><cdl><SOPNode><Slope>", [](size_t) { return "1 "; },
         "1</Slope></SOPNode></cdl></operatorList>"},
        {"16-bit numbers", "quorRawPictureTrackDescriptor", "<tbccForwardFilterMap>", [](size_t) { return "7 "; },
         "7</tbccForwardFilterMap>"},
    };
    return shapes;
}

// A document of count pieces of each given shape, one shape after the other, under the first one's
// root (under another root, a typed item is an unknown one).
std::string generatedDocument(const std::vector<std::pair<const ContentShape*, size_t>>& parts)
{
    const std::string root = parts.front().first->root;
    std::string document = "<" + root + ">";
    for (const auto& [shape, count] : parts) {
        document += shape->start;
        for (size_t i = 0; i < count; ++i) {
            document += shape->piece(i);
        }
        document += shape->end;
    }
    return document + "</" + root + ">";
}

// Reading takes memory in proportion to the document whatever its shape, whether it is read or
// refused: documents of seeded random mixes of the shapes (elements, attributes, comments, texts,
// masks, blobs, arrays), a few pieces to some ten thousands of each, cost at most 80 times their
// bytes and 1 MiB, counted by the allocator, as documents read and as documents refused.
TEST(MetadataXmlReaderMemory, EveryShapeCostsAtMost80TimesItsBytes)
{
    ASSERT_NE(Reflect::findMetaDescriptor("lookDescriptor"), nullptr) << "the schemas are read before counting";
    const std::vector<ContentShape>& shapes = contentShapes();
    std::mt19937 random(20261215);
    std::uniform_int_distribution<size_t> shapeOf(0, shapes.size() - 1);
    std::uniform_int_distribution<size_t> partsOf(1, 3);
    // Counts spread over four and a half orders of magnitude.
    std::uniform_real_distribution<double> magnitude(0.0, 4.5);
    size_t read = 0;
    size_t refused = 0;
    for (int document = 0; document < 32; ++document) {
        std::vector<std::pair<const ContentShape*, size_t>> parts;
        std::string names;
        // Each shape alone first, in its largest count, then mixes.
        if (document < static_cast<int>(shapes.size())) {
            parts.emplace_back(&shapes[static_cast<size_t>(document)], 60000);
        } else {
            for (size_t part = partsOf(random); part > 0; --part) {
                parts.emplace_back(&shapes[shapeOf(random)], static_cast<size_t>(std::pow(10.0, magnitude(random))));
            }
        }
        for (const auto& [shape, count] : parts) {
            names += std::string(names.empty() ? "" : ", ") + std::to_string(count) + " " + shape->name;
        }
        SCOPED_TRACE(names);
        const std::string text = generatedDocument(parts);
        Result status;
        const size_t cost = readingCost(text, status);
        EXPECT_LE(cost, readingBound(text.size())) << text.size() << " bytes, " << status.getMessage();
        (status.isSuccess() ? read : refused) += 1;
        if (!status.isSuccess() && std::string(status.getMessage()).find("Reading the document") != std::string::npos) {
            EXPECT_EQ(status.getCode(), 6);
        }
    }
    EXPECT_GT(read, 0u);
    EXPECT_GT(refused, 0u);
}

// No count of pieces, members or blobs is capped but by what their bytes pay for: what a document
// holds too many of for its size is refused, naming it, at the stage where it is charged (members
// and blobs as the tree is made, before a BlobArray text is parsed), and a larger count of the same
// content at more bytes a piece is read. Every document the writer writes pays for itself: comments,
// attributes, one-byte blobs and floats in their shortest form are read whatever their count.
TEST(MetadataXmlReaderMemory, DocumentsAreRefusedForWhatTheirBytesDoNotPayFor)
{
    struct Case {
        const char* shape;
        size_t count;
        const char* refusal; // what the document holds too many of; none when it reads
    };
    const Case cases[] = {
        {"texts between elements", 50000, "members (sub elements and properties)"},
        {"empty unknown elements", 50000, "members (sub elements and properties)"},
        {"words of half a byte", 100000, "blobs in its BlobArray texts"},
        {"comments between texts", 200000, nullptr},
        {"attributes", 50000, nullptr},
        {"blobs of one byte", 20000, nullptr},
        {"floats", 100000, nullptr},
        {"blobs of eight bytes", 150000, nullptr},
        {"a pixel mask without blanks", 40000, nullptr},
        {"long texts", 5000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        const auto shape = std::find_if(contentShapes().begin(), contentShapes().end(),
                                        [&](const ContentShape& s) { return std::string(s.name) == c.shape; });
        ASSERT_NE(shape, contentShapes().end());
        const std::string text = generatedDocument({{&*shape, c.count}});
        SharedPtr<IMetaElement> result;
        const Result status = fromXml(text, result);
        EXPECT_EQ(status.getMessage(), c.refusal ? memoryRefusal(text.size(), c.refusal) : std::string());
    }
}

// The writer writes every tree the reader reads, however many members and blobs it holds: a user
// pixel mask of 100,000 pixels (300,000 members) and a BlobArray of 110,000 blobs, which a bound of
// 100,000 pieces of markup and blobs would refuse, are written and read back as they were.
TEST(MetadataXml, LargeTreesAreWrittenAndReadBack)
{
    SharedPtr<IMetaElement> mask = createMetaElement("userPixelMask");
    for (uint32_t i = 0; i < 100000; ++i) {
        IMetaElement& pixel = *mask->addSubElement("pixelCoordinate");
        pixel.setPropertyAs("xPos", i % 4096);
        pixel.setPropertyAs("yPos", i / 4096);
    }
    SharedPtr<IMetaElement> descriptor = makeRawPictureTrackDescriptor(false);
    Types::BlobArray blobs;
    for (size_t i = 0; i < 110000; ++i) {
        blobs.push_back(makeBlob({1, 2, 3, 4, 5, 6, 7, static_cast<uint8_t>(i)}));
    }
    descriptor->setPropertyAs("imageProcessingModelParametersDataArray", blobs);

    const std::string maskXml = toXml(*mask);
    const SharedPtr<IMetaElement> maskBack = read(maskXml);
    ASSERT_TRUE(maskBack);
    ASSERT_EQ(maskBack->getSubElementCount(), 100000u);
    EXPECT_EQ(maskBack->getSubElement(99999)->getRequiredPropertyAs<long>("yPos"), 99999 / 4096);
    EXPECT_EQ(toXml(*maskBack), maskXml);

    const std::string descriptorXml = toXml(*descriptor);
    const SharedPtr<IMetaElement> descriptorBack = read(descriptorXml);
    ASSERT_TRUE(descriptorBack);
    Types::BlobArray blobsBack;
    ASSERT_TRUE(descriptorBack->getPropertyAs("imageProcessingModelParametersDataArray", blobsBack));
    ASSERT_EQ(blobsBack.size(), blobs.size());
    EXPECT_EQ(blobsBack.begin()[109999].data()[7], static_cast<uint8_t>(109999));
    EXPECT_EQ(toXml(*descriptorBack), descriptorXml);
}

// The parser ends any "<!" markup at its first ">": a DOCTYPE whose internal subset or quoted
// literal holds one would have it read the rest of the markup as elements, another document
// than the one XML parsers read. An element after the root's end is no XML either. Every other
// document reads with the root XML parsers see.
TEST(MetadataXmlReader, DocumentsAreReadAsXmlReadsThemOrRefused)
{
    const std::string real = "<quorRawFrameCaptureSet><cameraKey>real</cameraKey></quorRawFrameCaptureSet>";
    const std::string evil = "<quorRawFrameCaptureSet><cameraKey>EVIL</cameraKey></quorRawFrameCaptureSet>";
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const auto subsetAt = [](size_t byte) {
        return "Failed to parse XML string. The DOCTYPE at byte " + std::to_string(byte) +
               " has an internal subset, which the reader does not take.";
    };
    const auto literalAt = [](size_t byte) {
        return "Failed to parse XML string. The DOCTYPE at byte " + std::to_string(byte) +
               " holds a '>' in a quoted literal, which the reader does not take.";
    };
    const auto afterRoot = [](const std::string& name, size_t byte) {
        return "Failed to parse XML string. XML element '" + name + "' at byte " + std::to_string(byte) +
               " follows the end of the root element.";
    };
    const std::vector<DocumentCase> cases{
        {"entity of the internal subset holding markup",
         "<!DOCTYPE quorRawFrameCaptureSet [<!ENTITY n \"a>" + evil + "\">]>" + real, subsetAt(0)},
        {"comment of the internal subset holding markup",
         "<!DOCTYPE quorRawFrameCaptureSet [<!-- a>" + evil + " -->]>" + real, subsetAt(0)},
        {"empty internal subset after the declaration", declaration + "<!DOCTYPE quorRawFrameCaptureSet []>" + real,
         subsetAt(declaration.size())},
        {"internal subset after an external identifier",
         "<!DOCTYPE quorRawFrameCaptureSet SYSTEM \"frame.dtd\" [<!ENTITY n \"a\">]>" + real, subsetAt(0)},
        {"system literal holding markup",
         "<!DOCTYPE quorRawFrameCaptureSet SYSTEM \"a>" + evil + "<!--\">" + real + "<!-- -->", literalAt(0)},
        {"public literal holding markup",
         declaration + "<!DOCTYPE quorRawFrameCaptureSet PUBLIC 'p' 'a>" + evil + "<!--'>" + real + "<!-- -->",
         literalAt(declaration.size())},
        {"second root", real + evil, afterRoot("quorRawFrameCaptureSet", real.size())},
        {"element after an empty root", "<quorRawFrameCaptureSet/><x/>", afterRoot("x", 25)},
        {"element after a comment after the root", real + "<!-- -->\n<x>1</x>", afterRoot("x", real.size() + 9)},
        {"DOCTYPE without internal subset", declaration + "<!DOCTYPE quorRawFrameCaptureSet>\n" + real, ""},
        {"system literal holding a bracket", "<!DOCTYPE quorRawFrameCaptureSet SYSTEM \"frame[1].dtd\">" + real, ""},
        {"public identifier", "<!DOCTYPE quorRawFrameCaptureSet PUBLIC \"-//Q//frame//EN\" 'frame.dtd'>" + real, ""},
        {"comments and processing instructions before the root, comments after it",
         declaration + "<?pi <x/>?>\n<!-- a -->" + real + "\n<!-- <x/> -->\n<!-- b -->\n", ""},
    };
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        SharedPtr<IMetaElement> result;
        const Result status = fromXml(c.document, result);
        if (!c.refusal.empty()) {
            EXPECT_EQ(status.getCode(), 6);
            EXPECT_EQ(status.getMessage(), c.refusal);
            continue;
        }
        ASSERT_TRUE(status.isSuccess()) << status.getMessage();
        EXPECT_EQ(result->getRequiredPropertyAs<std::string>("cameraKey"), "real");
    }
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

// The holder of a value under test in a tree of a built-in schema that types it: a float array
// as the slope of a CDL, any other value as a frame's item of the value's category.
struct ValueHolder {
    SharedPtr<IMetaElement> root;
    IMetaElement* element;
    const char* name;
};

ValueHolder holderOf(const SharedPtr<IPropertyValue>& value)
{
    if (value->getTypeCategory() == PropertyTypeCategoryFloatArray) {
        SharedPtr<IMetaElement> look = makeLookDescriptor({"cdl"});
        IMetaElement* sop =
            look->getSubElement("operatorList", 0)->getSubElement("cdl", 0)->getSubElement("SOPNode", 0);
        return {look, sop, "Slope"};
    }
    SharedPtr<IMetaElement> frame = createMetaElement("quorRawFrameCaptureSet");
    IMetaElement* element = frame.get();
    return {frame, element, value->getTypeCategory() == PropertyTypeCategoryFloat ? "whiteBalanceTint" : "cameraKey"};
}

const IMetaElement* holdingElementOf(const IMetaElement& root)
{
    if (std::string(root.getTag()) == "lookDescriptor") {
        return root.getSubElement("operatorList", 0)->getSubElement("cdl", 0)->getSubElement("SOPNode", 0);
    }
    return &root;
}

struct WrittenValue {
    const char* behaviour;
    SharedPtr<IPropertyValue> value;
    const char* writtenText; // null when the writer refuses the value
};

SharedPtr<IPropertyValue> textValue(std::string_view text)
{
    return makePropertyValue(text);
}

// What the writer writes, the reader reads back with the same text, category and hash; what
// no document can carry is refused by the writer.
TEST(MetadataXml, EveryWrittenValueReadsBackOrIsRefused)
{
    constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const float floats[] = {1.5f, kNotANumber, -kInfinity, kInfinity};
    const std::vector<WrittenValue> cases{
        {"NaN", makePropertyValue(kNotANumber), "NaN"},
        {"NaN with the sign bit", makePropertyValue(-kNotANumber), "NaN"},
        {"infinity", makePropertyValue(kInfinity), "INF"},
        {"negative infinity", makePropertyValue(-kInfinity), "-INF"},
        {"float array of every kind", makePropertyValue(Types::FloatArray(floats, 4)), "1.500000 NaN -INF INF"},
        {"characters XML carries", textValue("\t\x7f \xc2\x85 \xc3\xa9 \xef\xbf\xbd \xf4\x8f\xbf\xbf"),
         "\t\x7f \xc2\x85 \xc3\xa9 \xef\xbf\xbd \xf4\x8f\xbf\xbf"},
        {"U+0001", textValue("a\x01"), nullptr},
        {"zero byte", textValue(std::string_view("a\0", 2)), nullptr},
        {"escape", textValue("a\x1b"), nullptr},
        {"vertical tab and form feed, though blanks", textValue("a\x0b\x0c"), nullptr},
        {"U+FFFE", textValue("a\xef\xbf\xbe"), nullptr},
        {"U+FFFF", textValue("a\xef\xbf\xbf"), nullptr},
        {"lone lead byte at the end", textValue("a\xc3"), nullptr},
        {"lone continuation byte", textValue("a\x80"), nullptr},
        {"overlong form of '/'", textValue("a\xc0\xaf"), nullptr},
        {"surrogate", textValue("a\xed\xa0\x80"), nullptr},
        {"beyond U+10FFFF", textValue("a\xf4\x90\x80\x80"), nullptr},
        {"byte 0xff", textValue("a\xff"), nullptr},
    };
    for (const WrittenValue& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const ValueHolder holder = holderOf(c.value);
        holder.element->setProperty(holder.name, c.value);
        if (!c.writtenText) {
            EXPECT_EQ(thrownFailure([&] { toXml(*holder.root); }),
                      (Failure{7, "Cannot write metadata XML: the text of property '" + std::string(holder.name) +
                                      "' holds a character that XML cannot carry, or bytes that are no UTF-8, at "
                                      "byte 1."}));
            continue;
        }
        const std::string xml = toXml(*holder.root);
        const std::string line = "<" + std::string(holder.name) + ">" + c.writtenText + "</" + holder.name + ">";
        EXPECT_NE(xml.find(line), std::string::npos) << xml;
        const SharedPtr<IMetaElement> back = read(xml);
        ASSERT_TRUE(back);
        const SharedPtr<IPropertyValue> value = holdingElementOf(*back)->getProperty(holder.name);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->getTypeCategory(), c.value->getTypeCategory());
        EXPECT_STREQ(propertyValueToString(*value, false).c_str(), c.writtenText);
        EXPECT_EQ(computeMetaElementHash(*back), computeMetaElementHash(*holder.root));
    }
}

struct NamedMember {
    const char* behaviour;
    std::string name;
    bool written;
};

// Tags and property names stand as element names: one the reader would not take is refused.
TEST(MetadataXml, NamesThatAreNoElementNamesAreRefused)
{
    const std::vector<NamedMember> cases{
        {"underscore, dot, hyphen and digit", "_a.b-1", true},
        {"leading underscore", "_x", true},
        {"hyphen and dot inside", "a-b.c", true},
        {"beyond ASCII", "\xc3\xa9t\xc3\xa9", true},
        {"U+00E9 alone", "\xc3\xa9", true},
        {"middle dot U+00B7 inside",
         "a\xc2\xb7"
         "b",
         true},
        {"combining grave U+0300 after a letter", "a\xcc\x80", true},
        {"U+10000 first", "\xf0\x90\x80\x80", true},
        {"U+EFFFF, the last name character", "a\xf3\xaf\xbf\xbf", true},
        {"blank inside", "a b", false},
        {"empty", "", false},
        {"leading digit", "1a", false},
        {"leading hyphen", "-a", false},
        {"markup", "a<b", false},
        {"control character", "a\x01", false},
        {"no-break space U+00A0 inside",
         "a\xc2\xa0"
         "b",
         false},
        {"middle dot U+00B7 first",
         "\xc2\xb7"
         "a",
         false},
        {"combining grave U+0300 first",
         "\xcc\x80"
         "a",
         false},
        {"Greek question mark U+037E", "a\xcd\xbe", false},
        {"private use U+F0000", "a\xf3\xb0\x80\x80", false},
        {"U+FFFE", "a\xef\xbf\xbe", false},
        {"no UTF-8", "\xff", false},
        {"lone continuation byte", "a\x80", false},
        {"lead byte without its continuation", "a\xc3", false},
        {"overlong form of 'a'", "\xc1\xa1", false},
        {"surrogate", "a\xed\xa0\x80", false},
    };
    for (const NamedMember& c : cases) {
        SCOPED_TRACE(c.behaviour);
        for (const bool asTag : {false, true}) {
            SharedPtr<IMetaElement> frame = createMetaElement("quorRawFrameCaptureSet");
            if (asTag) {
                frame->addSubElement(c.name.c_str());
            } else {
                frame->setPropertyAs(c.name, "x");
            }
            if (!c.written) {
                EXPECT_EQ(thrownFailure([&] { toXml(*frame); }),
                          (Failure{7, "Cannot write metadata XML: '" + c.name + "' is no XML element name."}));
                continue;
            }
            const SharedPtr<IMetaElement> back = read(toXml(*frame));
            ASSERT_TRUE(back);
            expectSameContent(*frame, *back);
        }
    }
}

// The reader nests elements as the parser does: a tag that ends "/>" after its name is an empty
// element whether it starts "<" or "</" (white space may follow the "<"), and any other tag that
// starts "</" ends an element. So "</b/>" at level 98 reads and is written back, at level 99 it is
// refused for its depth, and "</a/>" ends no element.
TEST(MetadataXmlReader, TagsAreNestedAsTheParserNestsThem)
{
    for (const std::string emptyTag : {"<b/>", "</b/>", "< /b/>", "<b />"}) {
        SCOPED_TRACE(emptyTag);
        for (const int level : {98, 99}) {
            SCOPED_TRACE(level);
            const std::string start = "<quorRawFrameCaptureSet>" + nestedStartTags(level - 2);
            std::string document = start + emptyTag;
            for (int i = 0; i < level - 2; ++i) {
                document += "</a>";
            }
            document += "</quorRawFrameCaptureSet>";
            SharedPtr<IMetaElement> tree;
            const Result status = fromXml(document, tree);
            if (level == 99) {
                EXPECT_EQ(status.getCode(), 6);
                EXPECT_EQ(status.getMessage(), "Failed to parse XML string. XML element 'b' at byte " +
                                                   std::to_string(start.size()) +
                                                   " lies 99 levels deep, more than the 98 levels XML is read to.");
                continue;
            }
            ASSERT_TRUE(status.isSuccess()) << status.getMessage();
            const IMetaElement* bottom = tree.get();
            for (int i = 1; i < level - 1; ++i) {
                bottom = bottom->getSubElement("a", 0);
                ASSERT_NE(bottom, nullptr);
            }
            EXPECT_NE(bottom->getSubElement("b", 0), nullptr);
            const SharedPtr<IMetaElement> back = read(toXml(*tree));
            ASSERT_TRUE(back);
            EXPECT_EQ(computeMetaElementHash(*back), computeMetaElementHash(*tree));
        }
    }
    struct Case {
        const char* behaviour;
        std::string document;
        std::string refusal; // empty when the document reads
    };
    const Case cases[] = {
        {"an empty element written </a/> among the root's members",
         "<quorRawFrameCaptureSet></a/><b>1</b></quorRawFrameCaptureSet>", ""},
        {"an end tag with a blank after its <", "<quorRawFrameCaptureSet><a>1< /a><b/>< /quorRawFrameCaptureSet>", ""},
        {"an element after a root written <r/>", "<quorRawFrameCaptureSet/></x/>",
         "Failed to parse XML string. XML element 'x' at byte 25 follows the end of the root element."},
        {"an element after a root ended by an end tag with a blank",
         "<quorRawFrameCaptureSet>< /quorRawFrameCaptureSet><x/>",
         "Failed to parse XML string. XML element 'x' at byte 50 follows the end of the root element."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        SharedPtr<IMetaElement> tree;
        const Result status = fromXml(c.document, tree);
        if (!c.refusal.empty()) {
            EXPECT_EQ(status.getMessage(), c.refusal);
            continue;
        }
        ASSERT_TRUE(status.isSuccess()) << status.getMessage();
        EXPECT_EQ(tree->getSubElementCount(), 1u);
        EXPECT_EQ(tree->getPropertyCount(), 1u);
    }
}

// The writer quotes a name as the reader does, up to its first 64 bytes cut on a character
// boundary, however long the name.
TEST(MetadataXmlWriter, NamesAreQuotedAsTheReaderQuotesThem)
{
    const std::string megabyte(size_t{1} << 20, 'c');
    const struct {
        const char* behaviour;
        std::string name;
        std::string quoted;
        std::string reason;
    } cases[] = {
        {"a 1 MiB name with a blank", "a b" + megabyte, "a b" + std::string(61, 'c'), "is no XML element name."},
        {"a colon past a character across the 64th byte", std::string(63, 'x') + "\xc3\xa9:" + megabyte,
         std::string(63, 'x'), "holds a colon, which XML namespaces reserve for prefixes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        SharedPtr<IMetaElement> frame = createMetaElement("quorRawFrameCaptureSet");
        frame->setPropertyAs(c.name, "x");
        EXPECT_EQ(thrownFailure([&] { toXml(*frame); }),
                  (Failure{7, "Cannot write metadata XML: '" + c.quoted + "' " + c.reason}));
    }
}

// A frame with a chain of sub elements "n" down to level levels (the root is level 1), the
// deepest holding the property "p" when asked.
SharedPtr<IMetaElement> chainOfLevels(size_t levels, bool propertyAtTheBottom)
{
    SharedPtr<IMetaElement> root = createMetaElement("quorRawFrameCaptureSet");
    IMetaElement* bottom = root.get();
    for (size_t level = 2; level <= levels; ++level) {
        bottom = bottom->addSubElement("n");
    }
    if (propertyAtTheBottom) {
        bottom->setPropertyAs("p", "1");
    }
    return root;
}

TEST(MetadataXml, TheDeepestReadableTreeIsWrittenAndOneDeeperIsRefused)
{
    // The reader reads elements down to level 98: a property is an element one level below its
    // holder.
    for (const auto& [levels, property] : {std::pair{98, false}, std::pair{97, true}}) {
        SCOPED_TRACE(levels);
        const SharedPtr<IMetaElement> tree = chainOfLevels(levels, property);
        const SharedPtr<IMetaElement> back = read(toXml(*tree));
        ASSERT_TRUE(back);
        expectSameContent(*tree, *back);
    }
    std::string tooDeep = "<quorRawFrameCaptureSet>" + nestedStartTags(98);
    for (int level = 0; level < 98; ++level) {
        tooDeep += "</a>";
    }
    SharedPtr<IMetaElement> result;
    EXPECT_STREQ(fromXml(tooDeep + "</quorRawFrameCaptureSet>", result).getMessage(),
                 "Failed to parse XML string. XML parsing error: XML_ELEMENT_DEPTH_EXCEEDED.")
        << "a document one level deeper is refused by the reader";

    // The parser takes an empty-element tag one level deeper, which the writer, writing start and
    // end tags, could not write back: the reader refuses it too.
    const std::string emptyTooDeep = "<quorRawFrameCaptureSet>" + nestedStartTags(97) + "<b/>";
    std::string closing;
    for (int level = 0; level < 97; ++level) {
        closing += "</a>";
    }
    EXPECT_STREQ(fromXml(emptyTooDeep + closing + "</quorRawFrameCaptureSet>", result).getMessage(),
                 ("Failed to parse XML string. XML element 'b' at byte " + std::to_string(emptyTooDeep.size() - 4) +
                  " lies 99 levels deep, more than the 98 levels XML is read to.")
                     .c_str());
    const std::string emptyDeepest = "<quorRawFrameCaptureSet>" + nestedStartTags(96) + "<b/>";
    const SharedPtr<IMetaElement> deepest = read(emptyDeepest + closing.substr(4) + "</quorRawFrameCaptureSet>");
    ASSERT_TRUE(deepest);
    EXPECT_EQ(computeMetaElementHash(*read(toXml(*deepest))), computeMetaElementHash(*deepest));

    EXPECT_EQ(thrownFailure([] { toXml(*chainOfLevels(98, true)); }),
              (Failure{5, "Cannot write metadata XML: element 'p' lies 99 levels deep, more than the 98 levels XML is "
                          "read to."}));
    EXPECT_EQ(thrownFailure([] { toXml(*chainOfLevels(99, false)); }),
              (Failure{5, "Cannot write metadata XML: element 'n' lies 99 levels deep, more than the 98 levels XML is "
                          "read to."}));
}

} // namespace
} // namespace QuorImageSdk::Metadata
