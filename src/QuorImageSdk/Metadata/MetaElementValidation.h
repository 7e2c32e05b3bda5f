#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Metadata/Reflect/IMetaDescriptor.h"
#include "QuorImageSdk/Types/Result.h"

namespace QuorImageSdk::Metadata {

// Checks a metadata tree against a descriptor tree and returns success or the first violation
// (ResultCodeInvalidFormat for structure and type, ResultCodeInvalidValue or
// ResultCodeInvalidFormat from a value's constraint), naming the item and its parent. Every sub
// element and property must be declared (or fall under a multiple "__any__" wildcard, which accepts
// it unchecked), enabled, not repeated within its choice unless multiple, of the declared category
// and within its constraint; every required item (or a member of its choice) must be present. Sub
// elements are checked depth first before the element's own properties. Without strict, optional
// items are accepted unchecked. Throws ResultCodeInvalidValue when a property meets a descriptor of
// a category without a name (an element).
Result validateMetaElement(const IMetaElement& element, const Reflect::IMetaDescriptor& descriptor, bool strict);

// validateMetaElement, strict, against the built-in schema of the element's tag; ResultCodeOperationNotSupported
// when no built-in schema defines that tag.
Result validateMetaElementBySchema(const IMetaElement& element);

} // namespace QuorImageSdk::Metadata
