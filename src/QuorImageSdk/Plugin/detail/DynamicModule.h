#pragma once

#include "QuorImageSdk/Types/Result.h"

#include <memory>
#include <string>

namespace QuorImageSdk::Plugin {

// One shared library, opened by load and closed by unload or destruction. Used by one thread
// at a time.
class DynamicModule {
public:
    // Stores the path; does not load.
    explicit DynamicModule(std::string path);
    // Closes the library when it is still open.
    ~DynamicModule();
    DynamicModule(const DynamicModule&) = delete;
    DynamicModule& operator=(const DynamicModule&) = delete;

    // Checks the file without mapping it, and reads its build ID: ResultCodeInvalidState with "not
    // a regular file" when the path (after following links) names a FIFO, device, folder or socket,
    // and with the reason when a path with a slash names a file that is not a complete ELF shared
    // object for this machine (one cut short would crash the loader).
    Result examine();
    // Opens the library lazily binding its symbols, after examine when that has not succeeded
    // yet, with its failures; ResultCodeInvalidState with the loader's error text when it cannot
    // be opened, and without calling the loader once a failed load has left its module half-loaded
    // in the process (HalfLoadedObjects.h). A second call on an open library does nothing.
    Result load();
    // The address of an exported symbol, never null: throws ResultCodeInvalidFormat when the symbol is missing
    // and ResultCodeInvalidState when the library is not open.
    void* getSymbol(const char* name) const;
    // The address of an exported symbol; null when the library is not open or does not export it.
    void* findSymbol(const char* name) const noexcept;
    // Closes the library when it is open; a second call does nothing.
    void unload() noexcept;
    bool isLoaded() const noexcept;
    const std::string& getPath() const noexcept;
    // The build ID that examine read, in hexadecimal: empty before, for a file without one, and
    // for a path without a slash (which the loader looks up itself).
    const std::string& getBuildId() const noexcept;
    // Whether examine found this module and other at one file (one device and inode), under
    // the same name or another, such as a symbolic link; false when either has not been examined or
    // has a path without a slash.
    bool isSameFileAs(const DynamicModule& other) const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// ResultCodeInvalidState with "Error while loading plugin (PATH): REASON", the text of every refusal
// to load a module file.
Result moduleLoadFailure(const std::string& path, const std::string& reason);

// The folder of the running plug-in; not available on this platform: always throws ResultCodeNotImplemented.
std::string getPluginFolderPath();

} // namespace QuorImageSdk::Plugin
