// Writes the seed corpus of the metadata XML target: the documents of the tests' complete trees,
// trees of many short blobs and of a table of NaN, whose documents cost the reader the most for
// their size, documents with a DOCTYPE, without and with an internal subset, one with a name that
// holds a colon, which reads but is not written back, ones of an empty-element tag (written "<b/>"
// and "</b/>") below the deepest level the reader reads, one of a root no schema defines, and recipes of trees whose values no text carries
// (see MetadataTreeRecipe.h).
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "MetadataTestTrees.h"
#include "MetadataTreeRecipe.h"

#include "SeedCorpus.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataXml.h"
#include "QuorImageSdk/Metadata/Reflect/BuiltInSchemas.h"
#include "QuorImageSdk/Types/BlobArray.h"

namespace {

using QuorImageSdk::Metadata::PropertyTypeCategory;
using QuorImageSdk::Metadata::Reflect::IMetaDescriptor;

// The position of name in a list of names.
template <typename Names>
char indexOf(const Names& names, std::string_view name)
{
    size_t index = 0;
    while (names[index] != name) {
        ++index;
    }
    return static_cast<char>(index);
}

// Writes a recipe step by step, following the schema as the recipe's reader does.
class RecipeWriter {
public:
    explicit RecipeWriter(const char* root)
        : m_descriptor(QuorImageSdk::Metadata::Reflect::findMetaDescriptor(root))
    {
        m_bytes += indexOf(TestSupport::kRecipeRoots, root);
    }

    RecipeWriter& subElement(const char* name)
    {
        m_bytes += static_cast<char>(TestSupport::RecipeSubElement);
        m_bytes += memberIndex(name);
        m_descriptor = m_descriptor->findSubDescriptor(name);
        return *this;
    }

    // A property of a category and its value's bytes.
    RecipeWriter& property(const char* name, PropertyTypeCategory category, std::string_view value)
    {
        m_bytes += static_cast<char>(TestSupport::RecipeProperty);
        m_bytes += memberIndex(name);
        m_bytes += static_cast<char>(2 * (category - 1));
        m_bytes += value;
        return *this;
    }

    const std::string& bytes() const { return m_bytes; }

private:
    char memberIndex(std::string_view name) const
    {
        size_t index = 0;
        while (m_descriptor->getSubDescriptor(index)->getName() != name) {
            ++index;
        }
        return static_cast<char>(index);
    }

    const IMetaDescriptor* m_descriptor;
    std::string m_bytes;
};

// The bytes of a value in the machine's order.
template <typename T>
std::string bytesOf(T value)
{
    std::string bytes(sizeof(T), '\0');
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// A descriptor of 4,000 one-byte blobs.
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> shortBlobs()
{
    auto descriptor = TestSupport::makeRawPictureTrackDescriptor(false);
    QuorImageSdk::Types::BlobArray blobs;
    for (size_t i = 0; i < 4000; ++i) {
        blobs.push_back(TestSupport::makeBlob({static_cast<uint8_t>(i)}));
    }
    descriptor->setPropertyAs("imageProcessingModelParametersDataArray", blobs);
    return descriptor;
}

// A look whose slope is a table of 12,000 NaN.
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> nanTable()
{
    auto look = QuorImageSdk::Metadata::createMetaElement("lookDescriptor");
    look->addSubElement("operatorList")
        ->addSubElement("cdl")
        ->addSubElement("SOPNode")
        ->setPropertyAs("Slope", TestSupport::makeFloats(12000, std::numeric_limits<float>::quiet_NaN()));
    return look;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = TestSupport::corpusFolder(argc, argv);
    using namespace QuorImageSdk;
    using namespace QuorImageSdk::Metadata;
    using namespace TestSupport;
    const SharedPtr<IMetaElement> trees[] = {
        makeRawPictureTrackDescriptor(true),
        makeRawPictureTrackDescriptor(false),
        makeRawFrameCaptureSet(),
        makeCorePictureTrackDescriptor(),
        makeCoreFrameCaptureSet(true),
        makeCoreFrameCaptureSet(false),
        makeMinimalUncompressedPictureTrackDescriptor(),
        makeLookDescriptor({"cdl", "matrix"}),
        shortBlobs(),
        nanTable(),
    };
    std::vector<Types::SdkString> documents;
    for (const SharedPtr<IMetaElement>& tree : trees) {
        documents.push_back(metaElementToXml(*tree, false));
    }
    std::vector<std::string_view> texts;
    for (const Types::SdkString& document : documents) {
        texts.emplace_back(document.c_str(), document.size());
    }
    texts.emplace_back("<?xml version=\"1.0\"?>\n<!DOCTYPE quorRawFrameCaptureSet SYSTEM \"frame[1].dtd\">\n"
                       "<quorRawFrameCaptureSet><cameraKey>real</cameraKey></quorRawFrameCaptureSet>\n<!-- -->\n");
    texts.emplace_back("<!DOCTYPE quorRawFrameCaptureSet [<!ENTITY n \"a><quorRawFrameCaptureSet><cameraKey>EVIL"
                       "</cameraKey></quorRawFrameCaptureSet>\">]><quorRawFrameCaptureSet><cameraKey>real</cameraKey>"
                       "</quorRawFrameCaptureSet>");
    texts.emplace_back("<quorRawFrameCaptureSet><p:q>1</p:q></quorRawFrameCaptureSet>");
    std::string tooDeep = "<quorRawFrameCaptureSet>";
    for (int level = 2; level < 99; ++level) {
        tooDeep += "<a>";
    }
    tooDeep += "<b/>";
    for (int level = 2; level < 99; ++level) {
        tooDeep += "</a>";
    }
    tooDeep += "</quorRawFrameCaptureSet>";
    texts.emplace_back(tooDeep);
    // The same depth with the empty element written "</b/>", which the parser reads as "<b/>", and
    // one at the root's level followed by a member.
    const size_t emptyTag = tooDeep.find("<b/>");
    const std::string tooDeepWithSlash = tooDeep.substr(0, emptyTag) + "</b/>" + tooDeep.substr(emptyTag + 4);
    texts.emplace_back(tooDeepWithSlash);
    texts.emplace_back("<quorRawFrameCaptureSet></a/><b>1</b></quorRawFrameCaptureSet>");
    // A document of a root no schema defines, as the writer writes one.
    texts.emplace_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<fooRoot>\n    <a>1</a>\n    <b>\n    </b>\n"
                       "</fooRoot>\n");

    const auto exposureIndex = [](PropertyTypeCategory category, const std::string& value) {
        return RecipeWriter("quorRawFrameCaptureSet").property("exposureIndex", category, value).bytes();
    };
    const auto dataSets = [](const std::string& value) {
        return RecipeWriter("quorRawPictureTrackDescriptor")
            .property("tbccForwardDataSets", PropertyTypeCategoryBlobArray, value)
            .bytes();
    };
    const std::string recipes[] = {
        // Int values of types 5 (uint32) and 7 (uint64): 800, and one beyond the signed range.
        exposureIndex(PropertyTypeCategoryInt, "\x05" + bytesOf<uint64_t>(800)),
        exposureIndex(PropertyTypeCategoryInt, "\x07" + bytesOf<uint64_t>(uint64_t{1} << 63)),
        exposureIndex(PropertyTypeCategoryString, std::string(1, '\x03') + "abc"),
        exposureIndex(PropertyTypeCategoryString, std::string(1, '\0')),
        exposureIndex(PropertyTypeCategoryFloat, bytesOf(1.5f)),
        // Two Blobs: an empty one and one byte ab, then the other way round.
        dataSets(std::string("\x02\x00\x01\xab", 4)),
        dataSets(std::string("\x02\x01\xab\x00", 4)),
        RecipeWriter("lookDescriptor")
            .subElement("operatorList")
            .subElement("cdl")
            .subElement("SOPNode")
            .property("Slope", PropertyTypeCategoryFloatArray, std::string(1, '\0'))
            .bytes(),
    };
    texts.insert(texts.end(), std::begin(recipes), std::end(recipes));
    return TestSupport::writeSeeds(folder, texts);
}
