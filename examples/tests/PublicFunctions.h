// The public functions that the SDK's installed headers declare, read from the headers themselves,
// so that a sweep over them learns of a function added later. The reading is a light scan of the
// declarations, not a compiler: it knows namespaces, classes and their access sections, templates,
// function bodies and the qualifiers after a parameter list, which is what the SDK's headers use.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace RoadTest {

struct PublicFunction {
    // "<header path below the include folder> <Class::>name", such as
    // "QuorImageSdk/Metadata/MetadataXml.h metaElementToXml": overloads share one name.
    std::string name;
    // Declared noexcept (or a destructor): no exception can leave it.
    bool noexceptDeclared = false;
};

// The public functions (free functions, and the public members of classes and structs) that a
// header declares, defined there or not; deleted ones are left out. `shownPath` leads the names.
std::vector<PublicFunction> publicFunctionsOf(const std::string& text, const std::string& shownPath);

// The installed headers below `includeFolder`/QuorImageSdk (every .h outside detail/, fuzz/ and
// tests/ folders, as the SDK's install rule takes them), each with its path below `includeFolder`.
std::vector<std::filesystem::path> installedHeaders(const std::filesystem::path& includeFolder);

} // namespace RoadTest
