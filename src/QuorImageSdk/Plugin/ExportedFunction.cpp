#include "QuorImageSdk/Plugin/detail/ExportedFunction.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <string>

namespace QuorImageSdk::Plugin {

namespace {

// Throws the module's refusal unless the symbol at address, as the loader's symbol table describes
// it, is a function.
void refuseUnlessFunction(const DynamicModule& module, const char* name, void* address)
{
    Dl_info info{};
    void* entry = nullptr;
    if (dladdr1(address, &info, &entry, RTLD_DL_SYMENT) == 0 || !entry || info.dli_saddr != address) {
        throw moduleLoadFailure(module.getPath(),
                                std::string("the loader cannot tell what its export '") + name + "' is");
    }
    const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
    // The type is the low four bits of st_info in both ELF classes.
    if (const unsigned type = symbol->st_info & 0xf; type != STT_FUNC) {
        throw moduleLoadFailure(module.getPath(), std::string("its export '") + name +
                                                      "' is not a function (ELF symbol type " + std::to_string(type) +
                                                      ")");
    }
}

} // namespace

void* exportedFunction(const DynamicModule& module, const char* name)
{
    void* address = module.getSymbol(name);
    refuseUnlessFunction(module, name, address);
    return address;
}

void* findExportedFunction(const DynamicModule& module, const char* name)
{
    void* address = module.findSymbol(name);
    if (address) {
        refuseUnlessFunction(module, name, address);
    }
    return address;
}

} // namespace QuorImageSdk::Plugin
