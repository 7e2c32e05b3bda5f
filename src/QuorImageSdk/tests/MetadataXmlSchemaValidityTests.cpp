#include "MetadataTestTrees.h"
#include "TemporaryFolder.h"

#include "QuorImageSdk/Metadata/MetadataXml.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace QuorImageSdk::Metadata {
namespace {

using namespace TestSupport;

bool xmllintInstalled()
{
    return std::system("xmllint --version > /dev/null 2>&1") == 0;
}

// What xmllint reports when it validates the document against the schema file; empty when
// the document is valid.
std::string xmllintComplaints(const std::string& schemaFile, const std::string& document)
{
    const TestSupport::TemporaryFolder folder("qis-metadata-");
    const std::filesystem::path file = folder.path() / "document.xml";
    std::ofstream(file, std::ios::binary) << document;
    const std::string command = "xmllint --noout --schema '" + schemaFile + "' '" + file.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return "xmllint did not start";
    }
    std::string output;
    char buffer[512];
    while (const size_t count = std::fread(buffer, 1, sizeof(buffer), pipe)) {
        output.append(buffer, count);
    }
    return pclose(pipe) == 0 ? std::string() : output;
}

struct WrittenTree {
    SharedPtr<IMetaElement> tree;
    const char* schemaFile;
};

// A client that validates what the SDK writes, against the SDK's own schemas, accepts it: the
// order of a sequence, choices included, is what such a validator checks and the SDK's reader
// does not.
TEST(MetadataXmlWriter, WrittenTreesPassAStandardSchemaValidator)
{
    if (!xmllintInstalled()) {
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    }
    const std::string schemas = QIS_SDK_SCHEMA_DIR;
    const std::vector<WrittenTree> trees{
        {makeRawPictureTrackDescriptor(true), "QuorRawPictureTrackDescriptor.xsd"},
        {makeRawPictureTrackDescriptor(false), "QuorRawPictureTrackDescriptor.xsd"},
        {makeRawFrameCaptureSet(), "QuorRawPictureTrackDescriptor.xsd"},
        {makeCorePictureTrackDescriptor(), "QuorCorePictureTrackDescriptor.xsd"},
        {makeCoreFrameCaptureSet(true), "QuorCorePictureTrackDescriptor.xsd"},
        {makeMinimalUncompressedPictureTrackDescriptor(), "UncompressedPicture.xsd"},
        {makeLookDescriptor({"lut3d", "cdl"}), "ColorTransforms.xsd"},
    };
    for (const WrittenTree& written : trees) {
        const Types::SdkString xml = metaElementToXml(*written.tree, false);
        const std::string document(xml.c_str(), xml.size());
        SCOPED_TRACE(document);
        EXPECT_EQ(xmllintComplaints(schemas + "/" + written.schemaFile, document), "") << written.tree->getTag();
    }
}

} // namespace
} // namespace QuorImageSdk::Metadata
