/*
 * Builds XML text for test metadata and reads it back into metadata trees.
 */
#include "CicTestMetadata.h"

#include "QuorImageSdk/Metadata/MetadataXml.h"

#include <gtest/gtest.h>

namespace TestSupport {

QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> readMetadataXml(const std::string& document)
{
    QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> tree;
    const QuorImageSdk::Result result =
        QuorImageSdk::Metadata::metaElementFromXml(document.c_str(), document.size(), tree);
    // EXPECT_TRUE does not stop the test, so tree is returned even after a failed read. The
    // message shows the result and at most the first 400 characters of the document.
    EXPECT_TRUE(result.isSuccess()) << result << "\n" << document.substr(0, 400);
    return tree;
}

std::string xmlProperty(const std::string& name, const std::string& text)
{
    // Text is inserted without escaping, so it must already be valid XML content.
    return "<" + name + ">" + text + "</" + name + ">";
}

std::string blobHex(size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * size);
    for (size_t i = 0; i < size; ++i) {
        // The two digits are the low byte of the index, so values wrap every 256 bytes: index 257
        // gives "01".
        text += kDigits[(i >> 4) & 0xF];
        text += kDigits[i & 0xF];
    }
    return text;
}

} // namespace TestSupport
