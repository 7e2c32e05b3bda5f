// What the writer writes, the reader reads back: trees generated through the public element
// interface over every schema item, written and read back equal (floats as their six-decimal text)
// or refused by the writer as its header says; under a root that no schema defines, the same
// members are written and the reader refuses the document for its root. The seed is printed; QIS_METADATA_SEED replays it.
#include "MetadataTestTrees.h"
#include "RefusedAllocations.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetaElementValidation.h"
#include "QuorImageSdk/Metadata/MetadataXml.h"
#include "QuorImageSdk/Metadata/PropertyCast.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/Reflect/BuiltInSchemas.h"
#include "QuorImageSdk/Types/BlobArray.h"
#include "QuorImageSdk/Types/FloatArray.h"
#include "QuorImageSdk/Types/UInt16Array.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace QuorImageSdk::Metadata {
namespace {

using Reflect::IMetaDescriptor;

std::string toXml(const IMetaElement& root)
{
    const Types::SdkString text = metaElementToXml(root, false);
    return std::string(text.c_str(), text.size());
}

Result fromXml(const std::string& text, SharedPtr<IMetaElement>& result)
{
    return metaElementFromXml(text.data(), text.size(), result);
}

// The float a written float reads back as: its text with six decimals, as the C library prints
// it, read by the C library.
float sixDecimals(float value)
{
    if (!std::isfinite(value)) {
        return value;
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%.6f", static_cast<double>(value));
    return std::strtof(text, nullptr);
}

bool sameFloat(float expected, float actual)
{
    return std::isnan(expected) ? std::isnan(actual) : sixDecimals(expected) == actual;
}

// The seed of a run: QIS_METADATA_SEED when set, else one of its own; printed either way.
uint64_t runSeed()
{
    const char* given = std::getenv("QIS_METADATA_SEED");
    const uint64_t seed = given ? std::strtoull(given, nullptr, 10) : std::random_device()();
    std::printf("metadata round trip seed: %llu (QIS_METADATA_SEED=%llu replays it)\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
    return seed;
}

// How large the generated shapes grow.
struct Scale {
    int trees;
    size_t mostFloats;
    size_t mostBlobs;
    size_t mostNames;
};

// The shortest names, in order: one letter, then longer ones.
std::string shortName(size_t index)
{
    static const char kFirst[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    static const char kRest[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789.-";
    std::string name(1, kFirst[index % 53]);
    for (index /= 53; index > 0; index /= 65) {
        --index;
        name += kRest[index % 65];
    }
    return name;
}

class TreeGenerator {
public:
    TreeGenerator(uint64_t seed, const Scale& scale)
        : m_random(seed)
        , m_scale(scale)
    {
    }

    // A tree of root, every schema item of it filled with a value of its category, with shapes
    // drawn in turn: large arrays, many blobs, many short names, a deep chain. In a largest tree
    // every count is the most of its scale. refusal is the start of the writer's refusal the tree
    // must meet; empty when it must be written.
    SharedPtr<IMetaElement> tree(const char* root, bool largest, std::string& refusal)
    {
        refusal.clear();
        m_tooDeep = false;
        m_refusal = &refusal;
        m_largest = largest;
        SharedPtr<IMetaElement> element = createMetaElement(root);
        fill(*element, *Reflect::findMetaDescriptor(root), 1);
        switch (largest ? 0 : pick(4)) {
        case 0:
            addShortNames(*element);
            break;
        case 1:
            addChain(*element);
            break;
        default:
            break;
        }
        return element;
    }

private:
    size_t pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(m_random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }
    // A count from 0 to most, spread over its orders of magnitude.
    size_t count(size_t most)
    {
        if (m_largest) {
            return most;
        }
        const double magnitude = std::uniform_real_distribution<double>(0.0, std::log10(double(most) + 1))(m_random);
        return std::min(most, static_cast<size_t>(std::pow(10.0, magnitude)) - (chance(0.1) ? 1 : 0));
    }

    void expectRefusal(const std::string& start)
    {
        if (m_refusal->empty()) {
            *m_refusal = start;
        }
    }

    void fill(IMetaElement& element, const IMetaDescriptor& descriptor, size_t level)
    {
        for (size_t i = 0; i < descriptor.getSubDescriptorCount(); ++i) {
            const IMetaDescriptor& member = *descriptor.getSubDescriptor(i);
            if (member.getTypeCategory() == PropertyTypeCategoryElement) {
                // Each sub element once in a largest tree, so that its size stays that of its items.
                for (size_t n = level >= 5 ? 0 : m_largest ? 1 : pick(3); n > 0; --n) {
                    fill(*element.addSubElement(member.getName()), member, level + 1);
                }
            } else if (chance(0.9)) {
                element.setProperty(member.getName(), value(member.getTypeCategory()));
            }
        }
    }

    float anyFloat()
    {
        switch (pick(6)) {
        case 0:
            return std::numeric_limits<float>::quiet_NaN();
        case 1:
            return chance(0.5) ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
        case 2:
            return std::bit_cast<float>(static_cast<uint32_t>(pick(0x800000)) | (chance(0.5) ? 0x80000000u : 0u));
        default:
            return std::bit_cast<float>(static_cast<uint32_t>(m_random()));
        }
    }

    int64_t anyInt()
    {
        static const int64_t kEdges[] = {std::numeric_limits<int64_t>::min(),
                                         std::numeric_limits<int64_t>::max(),
                                         0,
                                         -1,
                                         2147483647,
                                         2147483648,
                                         4294967295,
                                         4294967296};
        return chance(0.5) ? kEdges[pick(std::size(kEdges))] : static_cast<int64_t>(m_random());
    }

    Types::Blob blob(size_t bytes)
    {
        std::vector<uint8_t> data(bytes);
        for (uint8_t& byte : data) {
            byte = static_cast<uint8_t>(m_random());
        }
        return TestSupport::makeBlob(data);
    }

public:
    // The categories of the values made so far.
    const std::set<int>& categories() const { return m_categories; }
    // Whether the last tree holds an element deeper than the reader reads.
    bool tooDeep() const { return m_tooDeep; }

private:
    SharedPtr<IPropertyValue> value(int category)
    {
        m_categories.insert(category);
        switch (category) {
        case PropertyTypeCategoryInt:
            if (chance(0.02)) {
                expectRefusal("Cannot write metadata XML: property '");
                return makePropertyValue(uint64_t{9223372036854775808u} + pick(1000));
            }
            switch (pick(3)) {
            case 0:
                return makePropertyValue(static_cast<uint32_t>(m_random()));
            case 1:
                return makePropertyValue(static_cast<int32_t>(m_random()));
            default:
                return makePropertyValue(anyInt());
            }
        case PropertyTypeCategoryFloat:
            return makePropertyValue(anyFloat());
        case PropertyTypeCategoryRational: {
            const int64_t denominator = anyInt();
            return makePropertyValue(Types::Rational(anyInt() / 2, denominator > 0 ? denominator / 2 + 1 : 7));
        }
        case PropertyTypeCategoryBool:
            return makePropertyValue(chance(0.5));
        case PropertyTypeCategoryString: {
            static const char* const kPieces[] = {"a", " ", "<", "&", ">", "\t", "\r", "\n", "é", "]]>", "x y"};
            std::string text;
            for (size_t n = pick(6); n > 0; --n) {
                text += kPieces[pick(std::size(kPieces))];
            }
            return makePropertyValue(std::string_view(text));
        }
        case PropertyTypeCategoryBlob:
            return makePropertyValue(blob(pick(9)));
        case PropertyTypeCategoryBlobArray: {
            Types::BlobArray blobs;
            const size_t bytes = 1 + pick(8);
            const bool holdsEmpty = chance(0.02);
            if (holdsEmpty) {
                expectRefusal("Cannot write metadata XML: property '");
            }
            for (size_t n = 1 + count(m_scale.mostBlobs); n > 0; --n) {
                blobs.push_back(blob(holdsEmpty && n == 1 ? 0 : bytes));
            }
            return makePropertyValue(blobs);
        }
        case PropertyTypeCategoryFloatArray: {
            const size_t floats = chance(0.05) ? 0 : count(m_scale.mostFloats);
            if (floats == 0) {
                expectRefusal("Cannot write metadata XML: property '");
            }
            // One kind of float for the whole array, as tables of NaN or INF are, or any floats.
            const int kind = static_cast<int>(pick(4));
            const float same = anyFloat();
            std::vector<float> values(floats);
            for (float& v : values) {
                v = kind == 0 ? anyFloat() : same;
            }
            return makePropertyValue(Types::FloatArray(values.data(), values.size()));
        }
        case PropertyTypeCategoryUInt16Array: {
            std::vector<uint16_t> values(count(m_scale.mostFloats));
            for (uint16_t& v : values) {
                v = static_cast<uint16_t>(m_random());
            }
            return makePropertyValue(Types::UInt16Array(values.data(), values.size()));
        }
        case PropertyTypeCategoryUUID: {
            Types::UUID uuid;
            for (size_t i = 0; i < Types::UUID::size(); ++i) {
                uuid[i] = static_cast<uint8_t>(m_random());
            }
            return makePropertyValue(uuid);
        }
        default:
            ADD_FAILURE() << "no value of category " << category;
            return makePropertyValue("");
        }
    }

    // Properties and empty sub elements of the shortest names the root's schema does not know.
    void addShortNames(IMetaElement& root)
    {
        const IMetaDescriptor* descriptor = Reflect::findMetaDescriptor(root.getTag());
        for (size_t i = 0, n = count(m_scale.mostNames); i < n; ++i) {
            const std::string name = shortName(i);
            if (descriptor->findSubDescriptor(name.c_str())) {
                continue;
            }
            if (chance(0.5)) {
                root.setPropertyAs(name.c_str(), chance(0.5) ? "x" : "");
            } else {
                root.addSubElement(name.c_str());
            }
        }
    }

    // A chain of unknown sub elements down to the deepest level the reader reads, or one deeper.
    void addChain(IMetaElement& root)
    {
        const size_t deepest = 98 - pick(3) + (chance(0.3) ? 1 : 0);
        IMetaElement* element = &root;
        for (size_t level = 2; level <= deepest; ++level) {
            element = element->addSubElement("d");
        }
        if (deepest > 98) {
            expectRefusal("Cannot write metadata XML: element 'd' lies 99 levels deep");
            m_tooDeep = true;
        }
    }

    std::mt19937_64 m_random;
    Scale m_scale;
    std::string* m_refusal = nullptr;
    bool m_largest = false;
    bool m_tooDeep = false;
    std::set<int> m_categories;
};

// The categories of the properties a schema item and its members hold.
void addCategoriesOf(const IMetaDescriptor& descriptor, std::set<int>& categories, size_t level)
{
    for (size_t i = 0; i < descriptor.getSubDescriptorCount(); ++i) {
        const IMetaDescriptor& member = *descriptor.getSubDescriptor(i);
        if (member.getTypeCategory() != PropertyTypeCategoryElement) {
            categories.insert(member.getTypeCategory());
        } else if (level < 5) {
            addCategoriesOf(member, categories, level + 1);
        }
    }
}

// The same tag, properties and sub elements (by tag and place among those of the tag), each
// property read back as its schema item's category and equal, floats as their six-decimal text.
void expectReadBack(const IMetaElement& written, const IMetaElement& read, const IMetaDescriptor* descriptor)
{
    ASSERT_STREQ(read.getTag(), written.getTag());
    ASSERT_EQ(read.getPropertyCount(), written.getPropertyCount()) << written.getTag();
    ASSERT_EQ(read.getSubElementCount(), written.getSubElementCount()) << written.getTag();
    const char* name = nullptr;
    SharedPtr<IPropertyValue> value;
    for (size_t i = 0; written.getPropertyAt(i, name, value); ++i) {
        const SharedPtr<IPropertyValue> back = read.getProperty(name);
        ASSERT_TRUE(back) << name;
        const IMetaDescriptor* member = descriptor ? descriptor->findSubDescriptor(name) : nullptr;
        const int category = member ? member->getTypeCategory() : PropertyTypeCategoryString;
        ASSERT_EQ(back->getTypeCategory(), category) << name;
        if (category == PropertyTypeCategoryFloat) {
            float expected = 0;
            float actual = 0;
            ASSERT_TRUE(castPropertyValue(*value, expected) && castPropertyValue(*back, actual));
            EXPECT_TRUE(sameFloat(expected, actual)) << name << ": " << expected << " read as " << actual;
        } else if (category == PropertyTypeCategoryFloatArray) {
            Types::FloatArray expected;
            Types::FloatArray actual;
            ASSERT_TRUE(castPropertyValue(*value, expected) && castPropertyValue(*back, actual));
            ASSERT_EQ(actual.size(), expected.size()) << name;
            for (size_t k = 0; k < expected.size(); ++k) {
                ASSERT_TRUE(sameFloat(expected.data()[k], actual.data()[k]))
                    << name << "[" << k << "]: " << expected.data()[k] << " read as " << actual.data()[k];
            }
        } else {
            EXPECT_TRUE(*back == *value) << name << ": " << propertyValueToString(*back, false).c_str();
        }
    }
    // The read sub elements of each tag in their order, found in one pass.
    std::unordered_map<std::string, std::vector<const IMetaElement*>> readByTag;
    for (size_t i = 0; i < read.getSubElementCount(); ++i) {
        readByTag[read.getSubElement(i)->getTag()].push_back(read.getSubElement(i));
    }
    std::unordered_map<std::string, size_t> seen; // written sub elements of each tag so far
    for (size_t i = 0; i < written.getSubElementCount(); ++i) {
        const IMetaElement& sub = *written.getSubElement(i);
        const size_t nth = seen[sub.getTag()]++;
        const std::vector<const IMetaElement*>& ofTag = readByTag[sub.getTag()];
        ASSERT_LT(nth, ofTag.size()) << sub.getTag();
        const IMetaElement* other = ofTag[nth];
        expectReadBack(sub, *other, descriptor ? descriptor->findSubDescriptor(sub.getTag()) : nullptr);
    }
}

// The tree's members under a root that no schema defines: the writer writes them, refusing only a
// tree deeper than the reader reads, without the xmlns attribute, and the reader refuses the
// document for its root, leaving its result empty.
void expectUnknownRootWrittenAndRefused(const IMetaElement& tree, bool tooDeep)
{
    const SharedPtr<IMetaElement> unknown = tree.clone("fooRoot");
    std::string written;
    std::string thrown;
    try {
        written = toXml(*unknown);
    } catch (const Result& result) {
        thrown = result.getMessage();
    }
    if (tooDeep) {
        EXPECT_EQ(thrown.substr(0, 40), "Cannot write metadata XML: element 'd' l");
        return;
    }
    ASSERT_EQ(thrown, "");
    const std::string rootLine = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<fooRoot>\n";
    EXPECT_EQ(written.substr(0, rootLine.size()), rootLine);
    SharedPtr<IMetaElement> back;
    const Result read = fromXml(written, back);
    EXPECT_EQ(read.getCode(), 5);
    EXPECT_STREQ(read.getMessage(), "Unknown XML root element 'fooRoot'.");
    EXPECT_FALSE(back);
}

void checkGeneratedTrees(const Scale& scale)
{
    const char* const roots[] = {"quorRawPictureTrackDescriptor",
                                 "quorRawFrameCaptureSet",
                                 "quorRawDecoderParameters",
                                 "userPixelMask",
                                 "quorCorePictureTrackDescriptor",
                                 "quorCoreFrameCaptureSet",
                                 "quorCoreDecoderParameters",
                                 "lookDescriptor",
                                 "lut1d",
                                 "uncompressedPictureTrackDescriptor",
                                 "pixelFormatConverterParameters"};
    const uint64_t seed = runSeed();
    TreeGenerator generator(seed, scale);
    for (int i = 0; i < scale.trees; ++i) {
        const char* root = roots[static_cast<size_t>(i) % std::size(roots)];
        ASSERT_NE(Reflect::findMetaDescriptor(root), nullptr) << root;
        SCOPED_TRACE(std::string("tree ") + std::to_string(i) + " of " + root + ", seed " + std::to_string(seed));
        std::string refusal;
        // Each root once with the largest shapes, then at random.
        const SharedPtr<IMetaElement> tree = generator.tree(root, static_cast<size_t>(i) < std::size(roots), refusal);
        std::string written;
        std::string thrown;
        try {
            written = toXml(*tree);
        } catch (const Result& result) {
            thrown = result.getMessage();
        }
        expectUnknownRootWrittenAndRefused(*tree, generator.tooDeep());
        if (!refusal.empty()) {
            EXPECT_EQ(thrown.substr(0, refusal.size()), refusal);
            continue;
        }
        ASSERT_EQ(thrown, "");
        SharedPtr<IMetaElement> back;
        const Result read = fromXml(written, back);
        ASSERT_TRUE(read.isSuccess()) << written.size() << " bytes: " << read.getMessage();
        expectReadBack(*tree, *back, Reflect::findMetaDescriptor(root));
    }
    std::set<int> schemaCategories;
    for (const char* root : roots) {
        addCategoriesOf(*Reflect::findMetaDescriptor(root), schemaCategories, 1);
    }
    EXPECT_EQ(generator.categories(), schemaCategories) << "every category of the schemas' items was generated";
    EXPECT_GE(schemaCategories.size(), 8u) << "the walk of the schemas reached their typed items";
}

SharedPtr<IMetaElement> lookWithSlope(const std::vector<float>& values)
{
    SharedPtr<IMetaElement> look = createMetaElement("lookDescriptor");
    IMetaElement& sop = *look->addSubElement("operatorList")->addSubElement("cdl")->addSubElement("SOPNode");
    sop.setPropertyAs("Slope", Types::FloatArray(values.data(), values.size()));
    return look;
}

SharedPtr<IMetaElement> descriptorWithBlobs(size_t count, size_t bytes)
{
    SharedPtr<IMetaElement> descriptor = createMetaElement("quorRawPictureTrackDescriptor");
    Types::BlobArray blobs;
    for (size_t i = 0; i < count; ++i) {
        blobs.push_back(TestSupport::makeBlob(std::vector<uint8_t>(bytes, static_cast<uint8_t>(i))));
    }
    descriptor->setPropertyAs("imageProcessingModelParametersDataArray", blobs);
    return descriptor;
}

// Trees the writer writes and its reader refused for holding too many numbers, blobs or members for
// their size are read back whatever their count: tables of NaN and INF, a log table starting with
// -INF, many short blobs, the root's properties of the shortest names.
TEST(MetadataXmlRoundTrip, TablesBlobsAndShortMembersAreReadBackWhateverTheirCount)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    std::vector<float> logTable(65536);
    for (size_t i = 0; i < logTable.size(); ++i) {
        logTable[i] = i < 19661 ? -kInf : std::log2(static_cast<float>(i) / 65535.0f);
    }
    SharedPtr<IMetaElement> shortNames = createMetaElement("quorRawFrameCaptureSet");
    for (size_t i = 0; i < 10623; ++i) {
        shortNames->setPropertyAs(shortName(i).c_str(), "x");
    }
    const struct {
        const char* shape;
        SharedPtr<IMetaElement> tree;
    } cases[] = {
        {"20,000 NaN", lookWithSlope(std::vector<float>(20000, kNaN))},
        {"10,000 -INF", lookWithSlope(std::vector<float>(10000, -kInf))},
        {"10,000 INF", lookWithSlope(std::vector<float>(10000, kInf))},
        {"a log table, its first 30 % -INF", lookWithSlope(logTable)},
        {"3,345 one-byte blobs", descriptorWithBlobs(3345, 1)},
        {"27,010 seven-byte blobs", descriptorWithBlobs(27010, 7)},
        {"10,623 properties of the shortest names", shortNames},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        const std::string written = toXml(*c.tree);
        SharedPtr<IMetaElement> back;
        const Result read = fromXml(written, back);
        ASSERT_TRUE(read.isSuccess()) << read.getMessage();
        expectReadBack(*c.tree, *back, Reflect::findMetaDescriptor(c.tree->getTag()));
    }
}

// Documents the schemas allow, in the short text forms XML allows, are read: a lut1d of the 65,536
// floats its schema asks for at the least, written "0 0.5 1 1.5 ...", alone and in a look, and a
// capture set of 40,000 properties written without blanks.
TEST(MetadataXmlRoundTrip, DocumentsInShortFormsAreRead)
{
    std::string table;
    for (size_t i = 0; i < 65536; ++i) {
        table += (i ? " " : "") + std::to_string(i / 2) + (i % 2 ? ".5" : "");
    }
    const std::string lut = "<lut1d xmlns=\"urn:QUOR:Metadata:QuorImageSdk\"><data>" + table + "</data></lut1d>";
    const std::string look =
        "<lookDescriptor><operatorList><lut1d><data>" + table + "</data></lut1d></operatorList></lookDescriptor>";
    for (const std::string& document : {lut, look}) {
        SharedPtr<IMetaElement> tree;
        const Result read = fromXml(document, tree);
        ASSERT_TRUE(read.isSuccess()) << read.getMessage();
        const IMetaElement& lut1d = std::strcmp(tree->getTag(), "lut1d") == 0
                                        ? *tree
                                        : *tree->getSubElement("operatorList", 0)->getSubElement("lut1d", 0);
        Types::FloatArray data;
        ASSERT_TRUE(lut1d.getPropertyAs("data", data));
        ASSERT_EQ(data.size(), 65536u);
        for (size_t i = 0; i < data.size(); ++i) {
            ASSERT_EQ(data.data()[i], static_cast<float>(i) / 2) << i;
        }
    }
    SharedPtr<IMetaElement> lutTree;
    ASSERT_TRUE(fromXml(lut, lutTree).isSuccess());
    EXPECT_NO_THROW(validateMetaElementBySchema(*lutTree));

    std::string members = "<quorRawFrameCaptureSet>";
    for (size_t i = 0; i < 40000; ++i) {
        members += "<p" + std::to_string(i) + ">x</p" + std::to_string(i) + ">";
    }
    members += "</quorRawFrameCaptureSet>";
    EXPECT_EQ(members.size(), 697829u);
    SharedPtr<IMetaElement> tree;
    const Result read = fromXml(members, tree);
    ASSERT_TRUE(read.isSuccess()) << read.getMessage();
    ASSERT_EQ(tree->getPropertyCount(), 40000u);
    EXPECT_EQ(tree->getRequiredPropertyAs<std::string>("p39999"), "x");
}

// Every whole number of an unsigned schema type's range is read as a signed 64-bit number, which
// reads as unsigned long over the whole range, and as unsigned int only up to 2147483647, the
// range of the signed integer as wide: a pixel's column past 2^31, a width of 4,294,967,295.
TEST(MetadataXmlRoundTrip, UnsignedSchemaValuesReadAsUnsigned64BitIntegersWholeRange)
{
    for (const uint32_t value : {0u, 2147483647u, 2147483648u, 3000000000u, 4294967295u}) {
        SCOPED_TRACE(value);
        const std::string text = std::to_string(value);
        SharedPtr<IMetaElement> mask;
        ASSERT_TRUE(fromXml("<userPixelMask><pixelCoordinate><xPos>" + text + "</xPos><yPos>" + text +
                                "</yPos></pixelCoordinate></userPixelMask>",
                            mask)
                        .isSuccess());
        const IMetaElement& pixel = *mask->getSubElement("pixelCoordinate", 0);
        EXPECT_EQ(pixel.getRequiredPropertyAs<int64_t>("xPos"), value);
        EXPECT_EQ(pixel.getRequiredPropertyAs<uint64_t>("yPos"), value);
        uint32_t narrow = 0;
        EXPECT_EQ(pixel.getPropertyAs("xPos", narrow), value <= 2147483647u);
        SharedPtr<IMetaElement> descriptor;
        ASSERT_TRUE(fromXml("<quorRawPictureTrackDescriptor><displayWidth>" + text +
                                "</displayWidth></quorRawPictureTrackDescriptor>",
                            descriptor)
                        .isSuccess());
        EXPECT_EQ(descriptor->getRequiredPropertyAs<uint64_t>("displayWidth"), value);
    }
}

TEST(MetadataXmlRoundTrip, GeneratedTreesReadBackOrAreRefusedByTheWriter)
{
    checkGeneratedTrees({60, 3000, 1000, 300});
}

// The large shapes: arrays of up to 500,000 floats, blobs by the hundred thousand, the shortest
// names by the ten thousand (the release tree).
TEST(MetadataXmlRoundTripLarge, GeneratedTreesReadBackOrAreRefusedByTheWriter)
{
    checkGeneratedTrees({44, 500000, 200000, 20000});
}

// A document of about bytes bytes: start, then piece(0), piece(1) ... while they fit, then end.
std::string documentOf(size_t bytes, const std::string& start, const std::function<std::string(size_t)>& piece,
                       const std::string& end)
{
    std::string document = start;
    for (size_t i = 0; document.size() + end.size() < bytes; ++i) {
        document += piece(i);
    }
    return document + end;
}

std::string repeated(const std::string& piece, size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// The memory reading takes stays within 80 times the document's size and 1 MiB for every shape,
// from 1 KB to 100 MB, read or refused: the peak of what the reader holds, as the allocator counts
// it (each block's usable size and 32 more), printed against the bound.
TEST(MetadataXmlReaderMemoryLarge, PeaksStayWithinTheBoundFrom1KbTo100Mb)
{
    ASSERT_NE(Reflect::findMetaDescriptor("lookDescriptor"), nullptr) << "the schemas are read before counting";
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string raw = declaration + "<quorRawPictureTrackDescriptor xmlns=\"urn:QUOR:Metadata:QuorImageSdk\">\n";
    const std::string rawEnd = "</quorRawPictureTrackDescriptor>\n";
    const std::string frame = declaration + "<quorRawFrameCaptureSet xmlns=\"urn:QUOR:Metadata:QuorImageSdk\">\n";
    const std::string frameEnd = "</quorRawFrameCaptureSet>\n";
    const std::string slope = "<lookDescriptor><operatorList><cdl><SOPNode><Slope>";
    const std::string slopeEnd = "0</Slope></SOPNode></cdl></operatorList></lookDescriptor>";
    const auto blobs = [&](size_t bytes, size_t blobBytes) {
        return documentOf(
            bytes, raw + "    <imageProcessingModelParametersDataArray>",
            [blobBytes](size_t i) {
                std::string word;
                for (size_t k = 0; k < blobBytes; ++k) {
                    word += "0123456789abcdef"[(i + k) % 16];
                    word += "0123456789abcdef"[(i / 16 + k) % 16];
                }
                return word + " ";
            },
            "00</imageProcessingModelParametersDataArray>\n" + rawEnd);
    };
    const auto pixel = [](const char* blank) {
        return [blank](size_t i) {
            const std::string b = blank;
            return b + "<pixelCoordinate>" + b + "  <xPos>" + std::to_string(i % 4096) + "</xPos>" + b + "  <yPos>" +
                   std::to_string(i / 4096) + "</yPos>" + b + "</pixelCoordinate>";
        };
    };
    const auto floats = [&](size_t bytes, const std::string& word) {
        return documentOf(
            bytes, slope, [word](size_t) { return word + " "; }, slopeEnd);
    };
    std::string deep = frame;
    for (int level = 2; level <= 98; ++level) {
        deep += "<d>";
    }
    for (int level = 2; level <= 98; ++level) {
        deep += "</d>";
    }
    deep += frameEnd;
    const struct {
        const char* shape;
        std::string document;
    } cases[] = {
        {"one-byte blobs", blobs(1000, 1)},
        {"one-byte blobs", blobs(10000000, 1)},
        {"2^17 + 1 one-byte blobs, one past a power of two",
         raw + "<tbccForwardDataSets>" + repeated("0a ", 131072) + "0a</tbccForwardDataSets>\n" + rawEnd},
        {"two-byte blobs", blobs(3000000, 2)},
        {"eight-byte blobs", blobs(20000000, 8)},
        {"properties of the shortest names as written", documentOf(
                                                            5000000, frame,
                                                            [](size_t i) {
                                                                const std::string name = shortName(i);
                                                                return "    <" + name + ">x</" + name + ">\n";
                                                            },
                                                            frameEnd)},
        {"40,000 properties without blanks", documentOf(
                                                 697829, "<quorRawFrameCaptureSet>",
                                                 [](size_t i) {
                                                     const std::string n = "p" + std::to_string(i);
                                                     return "<" + n + ">x</" + n + ">";
                                                 },
                                                 "</quorRawFrameCaptureSet>")},
        {"empty sub elements as written",
         documentOf(
             2000000, frame, [](size_t) { return std::string("    <a>\n    </a>\n"); }, frameEnd)},
        {"a table of NaN", floats(1000000, "NaN")},
        {"a table of -INF", floats(3000000, "-INF")},
        {"short floats",
         documentOf(
             200000, "<lut1d><data>", [](size_t i) { return std::to_string(i / 2) + (i % 2 ? ".5 " : " "); },
             "0</data></lut1d>")},
        {"floats as written", floats(100000000, "0.123456")},
        {"a pixel mask as written", documentOf(10000000, "<userPixelMask>", pixel("\n    "), "</userPixelMask>")},
        {"a pixel mask without blanks", documentOf(6000000, "<userPixelMask>", pixel(""), "</userPixelMask>")},
        {"16-bit numbers",
         documentOf(
             5000000, raw + "<tbccForwardFilterMap>", [](size_t i) { return std::to_string(i % 10) + " "; },
             "7</tbccForwardFilterMap>" + rawEnd)},
        {"long texts", documentOf(
                           2000000, frame,
                           [](size_t i) {
                               const std::string name = "text" + std::to_string(i % 7);
                               return "<" + name + ">" + std::string(200, 'x') + "</" + name + ">";
                           },
                           frameEnd)},
        {"comments between texts",
         documentOf(
             1000000, frame + "<a>", [](size_t) { return std::string("<!---->x"); }, "</a>" + frameEnd)},
        {"attributes", documentOf(
                           1000000, frame, [](size_t) { return std::string("<a b='1' c='2' d='3'/>"); }, frameEnd)},
        {"a chain 98 levels deep", deep},
        {"empty elements without blanks (refused)",
         documentOf(
             2000000, frame, [](size_t) { return std::string("<a/>"); }, frameEnd)},
        {"words of half a byte (refused)",
         documentOf(
             2000000, raw + "<tbccForwardDataSets>", [](size_t) { return std::string("0 "); },
             "0a</tbccForwardDataSets>" + rawEnd)},
    };
    std::printf("%-46s %12s %14s %14s %8s  %s\n", "shape", "bytes", "peak", "bound", "peak/size", "read");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        SharedPtr<IMetaElement> tree;
        Result status;
        const size_t peak = TestSupport::countAllocations([&] { status = fromXml(c.document, tree); }).peak;
        const size_t bound = 80 * c.document.size() + (size_t{1} << 20);
        std::printf("%-46s %12zu %14zu %14zu %8.1f  %s\n", c.shape, c.document.size(), peak, bound,
                    static_cast<double>(peak) / static_cast<double>(c.document.size()),
                    status.isSuccess() ? "read" : status.getMessage());
        EXPECT_LE(peak, bound);
        EXPECT_EQ(status.isSuccess(), std::string_view(c.shape).find("(refused)") == std::string_view::npos)
            << status.getMessage();
    }
}

} // namespace
} // namespace QuorImageSdk::Metadata
