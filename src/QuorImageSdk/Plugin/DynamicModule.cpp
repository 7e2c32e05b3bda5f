#include "QuorImageSdk/Plugin/detail/DynamicModule.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <sstream>
#include <utility>

namespace QuorImageSdk::Plugin {

namespace {

// The loader's pending error text, or the empty text.
const char* loaderError() noexcept
{
    const char* text = dlerror();
    return text ? text : "";
}

// Whether the loader may be given the file at path. Opening a FIFO or a device would block or read
// endlessly, so only regular files (after following links) are. A path without a slash is the
// loader's to look up in its own folders, and a path that cannot be examined is left to the
// loader, which reports why it cannot open it.
bool isLoadablePath(const std::string& path) noexcept
{
    struct stat status {};
    return path.find('/') == std::string::npos || stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

Result loadFailure(const std::string& path, const char* reason)
{
    std::ostringstream message;
    message << "Error while loading plugin (" << path << "): " << reason;
    return Result(ResultCodeInvalidState, message.str().c_str());
}

} // namespace

struct DynamicModule::Impl {
    void* handle = nullptr;
    std::string path;
};

DynamicModule::DynamicModule(std::string path)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->path = std::move(path);
}

DynamicModule::~DynamicModule()
{
    unload();
}

Result DynamicModule::load()
{
    if (m_impl->handle) {
        return Result::success();
    }
    if (!isLoadablePath(m_impl->path)) {
        return loadFailure(m_impl->path, "not a regular file");
    }
    dlerror();
    m_impl->handle = dlopen(m_impl->path.c_str(), RTLD_LAZY);
    if (!m_impl->handle) {
        return loadFailure(m_impl->path, loaderError());
    }
    return Result::success();
}

void* DynamicModule::getSymbol(const char* name) const
{
    // A null handle would make the loader search the whole process.
    if (!m_impl->handle) {
        std::ostringstream message;
        message << "Plugin '" << m_impl->path << "' is not loaded.";
        throw Result(ResultCodeInvalidState, message.str().c_str());
    }
    dlerror();
    void* address = dlsym(m_impl->handle, name);
    if (!address) {
        std::ostringstream message;
        message << "Error registering dynamic plugin '" << m_impl->path << "'. Symbol '" << name
                << "' was not found. Error: " << loaderError() << ".";
        throw Result(ResultCodeInvalidFormat, message.str().c_str());
    }
    return address;
}

void DynamicModule::unload() noexcept
{
    if (m_impl->handle) {
        dlclose(std::exchange(m_impl->handle, nullptr));
    }
}

bool DynamicModule::isLoaded() const noexcept
{
    return m_impl->handle != nullptr;
}

const std::string& DynamicModule::getPath() const noexcept
{
    return m_impl->path;
}

std::string getPluginFolderPath()
{
    throw Result(ResultCodeNotImplemented, "getPluginFolderPath not yet implemented on Unixes.");
}

} // namespace QuorImageSdk::Plugin
