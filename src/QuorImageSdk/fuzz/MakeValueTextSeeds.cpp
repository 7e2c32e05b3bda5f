// Writes the seed corpus of the value text target: the written texts of one value of every typed
// category, made with the tests' builders.
#include <string>
#include <string_view>
#include <vector>

#include "MetadataTestTrees.h"

#include "SeedCorpus.h"

#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Types/BlobArray.h"

int main(int argc, char** argv)
{
    const std::string folder = TestSupport::corpusFolder(argc, argv);
    using namespace QuorImageSdk;
    using namespace QuorImageSdk::Metadata;
    using namespace TestSupport;
    Types::BlobArray blobs;
    blobs.push_back(makeBlob({0x00, 0xff}));
    blobs.push_back(makeBlob({0x12, 0x34, 0xab}));
    // One value for each typed category. -9223372036854775807 is one above the 64-bit minimum, and
    // Rational(3, 0) keeps its zero denominator.
    const SharedPtr<IPropertyValue> values[] = {
        makePropertyValue(-9223372036854775807L),
        makePropertyValue(-0.75f),
        makePropertyValue(Types::Rational(-2, 3)),
        makePropertyValue(Types::Rational(3, 0)),
        makePropertyValue(true),
        makePropertyValue(makeBlob({0xde, 0xad, 0xbe, 0xef})),
        makePropertyValue(blobs),
        makePropertyValue(makeFloats(3, 1.5f)),
        makePropertyValue(makeUInt16s(4, 65533)),
        makePropertyValue(Types::UUID("0d6a7f3e-8b1c-4d2e-9f0a-1b2c3d4e5f60")),
    };
    std::vector<Types::SdkString> written;
    for (const SharedPtr<IPropertyValue>& value : values) {
        written.push_back(propertyValueToString(*value, false));
    }
    // These views point into the strings of written, which is complete before the first view is
    // taken and stays alive until writeSeeds returns.
    std::vector<std::string_view> texts;
    for (const Types::SdkString& text : written) {
        texts.emplace_back(text.c_str(), text.size());
    }
    return TestSupport::writeSeeds(folder, texts);
}
