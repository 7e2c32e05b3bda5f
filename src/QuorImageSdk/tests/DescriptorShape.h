#pragma once

#include "QuorImageSdk/Metadata/IPropertyValue.h"
#include "QuorImageSdk/Metadata/Reflect/IMetaDescriptor.h"

#include <string>

namespace TestSupport {

// Compact text forms that let a table state whole descriptor trees.

// A value with its stored type: "i32:5", "u64:7", "f:0.5", "s:abc", "r:1/2", "b:true", or
// the type name and its text for the other types; "null" for an empty handle.
std::string describeValue(const QuorImageSdk::Metadata::IPropertyValue* value);

// "range(<min>..<max>)", "enum(<v>,<v>)", "length(<min>..<max>)" (the largest size_t shown as
// "max"), or "none".
std::string describeConstraint(const QuorImageSdk::Metadata::Reflect::IMetaDescriptor& descriptor);

// name, then ":<category>" when not 0, "?" optional, "*" multiple, "@<group>" choice group,
// "!" disabled, "=<default>" and "{child,child}" when there are children. Constraints are left
// out (describeConstraint).
std::string describeShape(const QuorImageSdk::Metadata::Reflect::IMetaDescriptor& descriptor);

} // namespace TestSupport
