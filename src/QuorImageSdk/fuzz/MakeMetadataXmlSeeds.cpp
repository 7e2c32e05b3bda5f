// Writes the seed corpus of the metadata XML target: the documents of the tests' complete trees,
// documents with a DOCTYPE, without and with an internal subset, and one with a name that holds
// a colon, which reads but is not written back.
#include <string>
#include <string_view>
#include <vector>

#include "MetadataTestTrees.h"

#include "SeedCorpus.h"

#include "QuorImageSdk/Metadata/MetadataXml.h"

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
    return TestSupport::writeSeeds(folder, texts);
}
