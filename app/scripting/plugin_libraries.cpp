/*
 * Keeps a list of plug-in libraries in step with a list of file names, and finds and runs the
 * functions they export. A slot's position in the list is the library number that lookup hands out
 * and execute takes back, so follow rewrites slots in place. Opening waits for the first lookup
 * that reaches a slot; execute loads nothing, so it depends on an earlier lookup.
 */
#include "app/scripting/plugin_libraries.h"

#include <dlfcn.h>

namespace tess::app {

PluginLibraries::~PluginLibraries() { unload_all(); }

void PluginLibraries::unload_all() {
    for (PluginLibrary &lib : libraries_) {
        if (lib.handle)
            dlclose(lib.handle);
        lib = PluginLibrary{lib.file};
    }
    libraries_.clear();
}

void PluginLibraries::follow(const std::vector<std::string> &files) {
    // Slots are compared by position: going from a, b to b alone closes both, and slot 0 then
    // holds b, not yet loaded.
    for (size_t i = 0; i < libraries_.size(); ++i) {
        if (i < files.size() && libraries_[i].file == files[i])
            continue;
        if (libraries_[i].handle)
            dlclose(libraries_[i].handle);
        libraries_[i] = PluginLibrary{i < files.size() ? files[i] : std::string()};
    }
    libraries_.resize(files.size());
    for (size_t i = 0; i < files.size(); ++i)
        libraries_[i].file = files[i];
}

bool PluginLibraries::load(PluginLibrary &lib, const PluginReport &report) {
    // Clears an older error, so the text read below belongs to this dlopen.
    dlerror();
    void *handle = dlopen(lib.file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        report(PluginProblem::load_failed, lib.file, why ? why : "");
        return false;
    }
    // Kept even when the exports are missing: the non-null handle stops lookup from loading and
    // reporting the file again.
    lib.handle = handle;
    lib.compile = reinterpret_cast<TessaryPluginCompile>(dlsym(handle, TESSARY_PLUGIN_COMPILE_NAME));
    lib.execute = reinterpret_cast<TessaryPluginExecute>(dlsym(handle, TESSARY_PLUGIN_EXECUTE_NAME));
    if (!lib.compile || !lib.execute) {
        // Half a contract is none: neither export is called.
        lib.compile = nullptr;
        lib.execute = nullptr;
        report(PluginProblem::no_contract, lib.file,
               std::string(TESSARY_PLUGIN_COMPILE_NAME) + ", " + TESSARY_PLUGIN_EXECUTE_NAME);
    }
    return true;
}

bool PluginLibraries::lookup(TessParserEnv *env, const char *name, int16_t argc, int &library, int &number,
                             const PluginReport &report) {
    for (size_t k = 0; k < libraries_.size(); ++k) {
        PluginLibrary &lib = libraries_[k];
        if (lib.file.empty())
            continue;
        if (!lib.handle && !load(lib, report))
            continue;
        if (!lib.compile)
            continue;
        const int16_t found = lib.compile(env, name, argc);
        if (found >= 0) {
            library = int(k);
            // Only the low byte is the number: 261 gives 5.
            number = found & 0xFF;
            return true;
        }
    }
    return false;
}

int16_t PluginLibraries::execute(TessParserEnv *env, int library, uint16_t number) {
    if (library < 0 || size_t(library) >= libraries_.size())
        return 0;
    const PluginLibrary &lib = libraries_[size_t(library)];
    if (!lib.handle || !lib.execute)
        return 0;
    return lib.execute(env, number);
}

}  // namespace tess::app
