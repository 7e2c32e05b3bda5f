#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstddef>
#include <string>

namespace TestSupport {

// A metadata tree read from an XML document with the built-in schemas; fails the test when
// the document does not read.
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> readMetadataXml(const std::string& document);

// "<name>text</name>".
std::string xmlProperty(const std::string& name, const std::string& text);

// The hexadecimal text of a blob of size bytes, each byte its index modulo 256.
std::string blobHex(size_t size);

} // namespace TestSupport
