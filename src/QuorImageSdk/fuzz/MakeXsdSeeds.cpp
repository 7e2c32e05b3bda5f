// Writes the seed corpus of the XSD reader target: the seven embedded schema texts.
#include <string>
#include <string_view>
#include <vector>

#include "SeedCorpus.h"

#include "QuorImageSdk/Metadata/Schemas/detail/BuiltInSchemaTexts.h"

int main(int argc, char** argv)
{
    std::vector<std::string_view> texts;
    for (const auto& schema : QuorImageSdk::Metadata::Schemas::builtInSchemaTexts()) {
        texts.emplace_back(schema.text, schema.length);
    }
    return TestSupport::writeSeeds(TestSupport::corpusFolder(argc, argv), texts);
}
