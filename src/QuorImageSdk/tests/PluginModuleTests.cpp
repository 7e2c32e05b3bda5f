/*
 * Checks the plug-in module helpers against the shared object loader: folder prefixes and library
 * file names, the platform-to-module table, and DynamicModule's load, symbol lookup and unload.
 * The DynamicModule tests take library paths from a PluginFixtureFolder, load them by full path,
 * and check result codes and message text. A dlopen probe with RTLD_NOLOAD then shows whether a
 * library is still mapped after unload or destruction.
 */
#include "PluginFixtureFolder.h"
#include "ThrownResult.h"

#include "QuorImageSdk/Plugin/detail/DynamicModule.h"
#include "QuorImageSdk/Plugin/detail/ModuleTable.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace QuorImageSdk::Plugin {
namespace {

using TestSupport::PluginFixtureFolder;
using TestSupport::thrownResult;

TEST(PluginModuleFileName, FolderPrefixAndFileName)
{
    struct Case {
        const char* folder;
        const char* prefix;
    };
    // Null and empty folders give no prefix. Any other folder has its backslashes turned into
    // slashes and one slash appended, so "a\\b/c\\" becomes "a/b/c//".
    const Case cases[] = {
        {nullptr, ""}, // the loader searches its own path
        {"", ""},
        {"plugins", "plugins/"},
        {"plugins/", "plugins//"},      // the slash is appended even after one
        {"C:\\plugins", "C:/plugins/"}, // backslashes become slashes
        {"a\\b/c\\", "a/b/c//"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pluginFolderPrefix(c.folder), c.prefix) << (c.folder ? c.folder : "(null)");
    }
    // The file name is the prefix, then "lib", the module name and ".9.0.1.so", joined with
    // nothing in between.
    EXPECT_EQ(moduleFileName("plugins/", "gputransforms"), "plugins/libgputransforms.9.0.1.so");
    EXPECT_EQ(moduleFileName("", "cputransforms"), "libcputransforms.9.0.1.so");
}

TEST(PluginModuleTable, RowsAndNamesInOrderOfTrial)
{
    // The test fixes both the row order and the order of names inside a row, so reordering the
    // table breaks it.
    const auto& table = moduleTable();
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[0].platform, Types::UUID("fa7d96e2-6d19-11ea-bc55-0242ac130003"));
    EXPECT_EQ(table[0].moduleNames, (std::vector<std::string>{"gputransforms"}));
    EXPECT_EQ(table[1].platform, Types::UUID("0c928efa-6d1a-11ea-bc55-0242ac130003"));
    EXPECT_EQ(table[1].moduleNames, (std::vector<std::string>{"opencltransforms"}));
    EXPECT_EQ(table[2].platform, Types::UUID("6a4378d6-6ed5-11ea-bc55-0242ac130003"));
    EXPECT_EQ(table[2].moduleNames, (std::vector<std::string>{"cpufmatransforms", "cputransforms"}));
    EXPECT_EQ(table[3].platform, Types::UUID("0c928efa-6d1a-11ea-bc55-0242ac130004"));
    EXPECT_EQ(table[3].moduleNames, (std::vector<std::string>{"metaltransforms"}));
}

TEST(DynamicModule, MissingFileGivesCode8WithTheLoaderText)
{
    PluginFixtureFolder folder;
    // The file is never created, so load fails, and the message must carry the loader's own "No
    // such file or directory" text after the fixed prefix.
    const std::string path = folder.path() + "/libabsent.9.0.1.so";
    DynamicModule module(path);
    Result result = module.load();
    EXPECT_EQ(result.getCode(), 8);
    const std::string message = result.getMessage();
    const std::string expectedStart = "Error while loading plugin (" + path + "): ";
    EXPECT_EQ(message.substr(0, expectedStart.size()), expectedStart);
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
    // A failed load leaves the module unloaded but keeps the path it was built with.
    EXPECT_FALSE(module.isLoaded());
    EXPECT_EQ(module.getPath(), path);
}

TEST(DynamicModule, MissingSymbolThrowsCode6NamingPathAndSymbol)
{
    PluginFixtureFolder folder;
    const std::string path = folder.add("missing_export", "libmissing.9.0.1.so");
    DynamicModule module(path);
    ASSERT_TRUE(module.load().isSuccess());
    EXPECT_NE(module.getSymbol("quorimagesdkplugin_register"), nullptr);
    // A missing symbol is thrown as a Result rather than returned, so the lambda lets thrownResult
    // capture it.
    const Result result = thrownResult([&] { module.getSymbol("quorimagesdkplugin_unregister"); });
    ASSERT_EQ(result.getCode(), 6);
    const std::string message = result.getMessage();
    const std::string expectedStart = "Error registering dynamic plugin '" + path +
                                      "'. Symbol 'quorimagesdkplugin_unregister' was not found. Error: ";
    EXPECT_EQ(message.substr(0, expectedStart.size()), expectedStart);
    EXPECT_NE(message.find("undefined symbol: quorimagesdkplugin_unregister"), std::string::npos) << message;
    EXPECT_EQ(message.back(), '.');
}

TEST(DynamicModule, UnloadAndDestructionCloseTheLibraryOnce)
{
    PluginFixtureFolder folder;
    const std::string path = folder.add("refusing", "librefusing.9.0.1.so");
    // RTLD_NOLOAD returns a handle only if the library is already mapped, and it adds a reference,
    // so the dlclose keeps the probe itself from holding the library open.
    auto isOpen = [&] {
        void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (handle) {
            dlclose(handle);
        }
        return handle != nullptr;
    };

    // Unloading a module that never loaded does nothing, and symbol lookup on it throws.
    DynamicModule neverLoaded(path);
    neverLoaded.unload();
    EXPECT_THROW(neverLoaded.getSymbol("quorimagesdkplugin_register"), Result);

    {
        DynamicModule module(path);
        ASSERT_TRUE(module.load().isSuccess());
        EXPECT_TRUE(isOpen());
    }
    // Leaving the scope destroys the module, which must close the library it opened.
    EXPECT_FALSE(isOpen());

    DynamicModule module(path);
    ASSERT_TRUE(module.load().isSuccess());
    module.unload();
    // A second unload must not close the library again.
    module.unload();
    EXPECT_FALSE(isOpen());
    EXPECT_FALSE(module.isLoaded());
}

TEST(DynamicModule, PluginFolderPathIsNotAvailable)
{
    EXPECT_EQ(thrownResult([] { getPluginFolderPath(); }),
              Result(9, "getPluginFolderPath not yet implemented on Unixes."));
}

} // namespace
} // namespace QuorImageSdk::Plugin
