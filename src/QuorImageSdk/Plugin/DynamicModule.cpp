#include "QuorImageSdk/Plugin/detail/DynamicModule.h"

#include <dlfcn.h>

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
    dlerror();
    m_impl->handle = dlopen(m_impl->path.c_str(), RTLD_LAZY);
    if (!m_impl->handle) {
        std::ostringstream message;
        message << "Error while loading plugin (" << m_impl->path << "): " << loaderError();
        return Result(ResultCodeInvalidState, message.str().c_str());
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
