// The transforms' parameter elements as metadata XML: no built-in schema defines their tags, so
// the writer writes each without a namespace, its members in their own order, and the reader
// refuses the document for its root.
#include "QuorImageSdkTransforms/Common/TransformTraits.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataXml.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/Reflect/BuiltInSchemas.h"

#include <gtest/gtest.h>

#include <string>

namespace QuorImageSdkTransforms::Common {
namespace {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using QuorImageSdk::Metadata::IPropertyValue;

// The parameter element of every transform that has one, with its defaults when it has them, is
// written, in full and abbreviated; the reader refuses it as a root no schema defines.
TEST(TransformParametersXml, EveryTransformsParameterElementIsWrittenAndItsDocumentRefused)
{
    size_t written = 0;
    for (uint32_t kind = 0; kind < kTransformKindCount; ++kind) {
        const TransformTraits& traits = transformTraits(static_cast<TransformKind>(kind));
        SCOPED_TRACE(traits.transformId());
        if (!traits.parametersTag) {
            EXPECT_FALSE(traits.hasDefaults);
            continue;
        }
        const char* tag = traits.parametersTag();
        EXPECT_EQ(QuorImageSdk::Metadata::Reflect::findMetaDescriptor(tag), nullptr);
        const SharedPtr<IMetaElement> parameters =
            traits.hasDefaults ? makeDefaultParameters(traits) : QuorImageSdk::Metadata::createMetaElement(tag);
        ASSERT_TRUE(parameters);
        EXPECT_EQ(parameters->getPropertyCount(), traits.defaults.size());
        std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + std::string(tag) + ">\n";
        const char* name = nullptr;
        SharedPtr<IPropertyValue> value;
        for (size_t i = 0; parameters->getPropertyAt(i, name, value); ++i) {
            const QuorImageSdk::Types::SdkString text = QuorImageSdk::Metadata::propertyValueToString(*value, false);
            expected += "    <" + std::string(name) + ">" + text.c_str() + "</" + name + ">\n";
        }
        expected += "</" + std::string(tag) + ">\n";
        for (const bool abbreviate : {false, true}) {
            std::string document;
            ASSERT_NO_THROW({
                const QuorImageSdk::Types::SdkString xml =
                    QuorImageSdk::Metadata::metaElementToXml(*parameters, abbreviate);
                document.assign(xml.c_str(), xml.size());
            });
            EXPECT_EQ(document, expected);
        }
        SharedPtr<IMetaElement> read;
        const Result refusal = QuorImageSdk::Metadata::metaElementFromXml(expected.data(), expected.size(), read);
        EXPECT_EQ(refusal.getCode(), QuorImageSdk::ResultCodeInvalidArgument);
        EXPECT_EQ(std::string(refusal.getMessage()), "Unknown XML root element '" + std::string(tag) + "'.");
        ++written;
    }
    EXPECT_EQ(written, kTransformKindCount - 1) << "every transform but BufferScaler has a parameter element";
}

} // namespace
} // namespace QuorImageSdkTransforms::Common
