#include "QuorImageSdk/Plugin/detail/ExportedFunction.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstdint>
#include <string>

namespace QuorImageSdk::Plugin {

namespace {

// Looks for the executable segment of a loaded object that holds an address.
struct CodeSearch {
    uintptr_t address;
    bool found = false;
};

int visitObject(dl_phdr_info* info, size_t, void* data) noexcept
{
    auto* search = static_cast<CodeSearch*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0 && search->address >= start &&
            search->address - start < segment.p_memsz) {
            search->found = true;
            return 1;
        }
    }
    return 0;
}

// Whether address lies in code that the loader mapped executable.
bool isInCode(const void* address) noexcept
{
    CodeSearch search{reinterpret_cast<uintptr_t>(address)};
    dl_iterate_phdr(visitObject, &search);
    return search.found;
}

// Throws the module's refusal unless the symbol at address is a function. A symbol that the
// loader's symbol table names at that address must be a function, or one whose address the loader
// chooses when it is resolved (an indirect function). An address that no exported symbol names is
// what an indirect function resolved to (its implementation is not exported): it must be code.
void refuseUnlessFunction(const DynamicModule& module, const char* name, void* address)
{
    Dl_info info{};
    void* entry = nullptr;
    if (dladdr1(address, &info, &entry, RTLD_DL_SYMENT) == 0 || !entry || info.dli_saddr != address) {
        if (!isInCode(address)) {
            throw moduleLoadFailure(module.getPath(),
                                    std::string("the loader cannot tell what its export '") + name + "' is");
        }
        return;
    }
    const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
    // The type is the low four bits of st_info in both ELF classes.
    if (const unsigned type = symbol->st_info & 0xf; type != STT_FUNC && type != STT_GNU_IFUNC) {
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
