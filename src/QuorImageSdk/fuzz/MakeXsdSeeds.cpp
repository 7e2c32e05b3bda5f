// Writes the seed corpus of the XSD reader target: the seven embedded schema texts.
#include <fstream>
#include <iostream>
#include <string>

#include "QuorImageSdk/Metadata/Schemas/BuiltInSchemaTexts.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <corpus directory>\n";
        return 2;
    }
    int index = 0;
    for (const auto& schema : QuorImageSdk::Metadata::Schemas::builtInSchemaTexts()) {
        std::ofstream out(std::string(argv[1]) + "/seed" + std::to_string(index++), std::ios::binary);
        out.write(schema.text, static_cast<std::streamsize>(schema.length));
    }
    return 0;
}
