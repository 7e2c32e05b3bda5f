// Writes the seed corpus of the metadata XML target: the documents of the tests' complete trees.
#include <fstream>
#include <iostream>
#include <string>

#include "MetadataTestTrees.h"

#include "QuorImageSdk/Metadata/MetadataXml.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <corpus directory>\n";
        return 2;
    }
    using namespace QuorImageSdk;
    using namespace QuorImageSdk::Metadata;
    using namespace QuorImageSdk::Metadata::testing;
    const SharedPtr<IMetaElement> trees[] = {
        makeRawPictureTrackDescriptor(true), makeRawPictureTrackDescriptor(false), makeRawFrameCaptureSet(),
        makeCorePictureTrackDescriptor(),    makeCoreFrameCaptureSet(true),        makeCoreFrameCaptureSet(false),
        makeMinimalUncompressedPictureTrackDescriptor(), makeLookDescriptor({"cdl", "matrix"}),
    };
    int index = 0;
    for (const SharedPtr<IMetaElement>& tree : trees) {
        const Types::SdkString text = metaElementToXml(*tree, false);
        std::ofstream out(std::string(argv[1]) + "/seed" + std::to_string(index++), std::ios::binary);
        out.write(text.c_str(), static_cast<std::streamsize>(text.size()));
    }
    return 0;
}
