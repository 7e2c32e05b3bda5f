/*
 * Builds test schema texts, reads them into a schema object with the reader's thrown Result turned
 * into a return value, and renders a descriptor map as text.
 */
#include "XsdTestSchemas.h"

#include "DescriptorShape.h"
#include "ThrownResult.h"

#include "QuorImageSdk/Metadata/Reflect/detail/XsdReader.h"

namespace TestSupport {

using namespace QuorImageSdk;
using namespace QuorImageSdk::Metadata::Reflect;

std::string wrapSchema(const std::string& body)
{
    return "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:test\">\n" + body +
           "\n</xs:schema>\n";
}

Result readSchemaInto(XsdSchema::Impl& schema, const std::string& text)
{
    return TestSupport::thrownResult([&] { readSchemaText(schema, text.data(), text.size()); });
}

std::string describeDescriptors(const XsdDescriptorMap& descriptors)
{
    std::string text;
    for (const auto& [name, descriptor] : descriptors) {
        // The separator goes before every entry but the first, so an empty map gives an empty
        // string.
        text += text.empty() ? "" : ";";
        text += describeShape(descriptor);
    }
    return text;
}

} // namespace TestSupport
