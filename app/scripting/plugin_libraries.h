// The plug-in libraries named in the profile: loaded with dlopen the first
// time a name is looked up, their two exports (include/tessary_plugin.h)
// found by name, unloaded when the list goes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tessary_plugin.h"

namespace tess::app {

struct PluginLibrary {
    std::string file;
    void *handle = nullptr;  // null until loaded
    TessaryPluginCompile compile = nullptr;
    TessaryPluginExecute execute = nullptr;
};

// What went wrong with a library, for the program to tell the user.
enum class PluginProblem { load_failed, no_contract };
using PluginReport = std::function<void(PluginProblem, const std::string &file, const std::string &detail)>;

class PluginLibraries {
public:
    PluginLibraries() = default;
    ~PluginLibraries();
    PluginLibraries(const PluginLibraries &) = delete;
    PluginLibraries &operator=(const PluginLibraries &) = delete;

    // Follows the profile's list: entries whose file changed are unloaded.
    void follow(const std::vector<std::string> &files);
    // The first library, in list order, that has the function: the
    // library's position and its number (0 to 255); false when none has.
    // A library that fails to load is reported and tried again next time;
    // one without the two exports is reported once and skipped.
    bool lookup(TessParserEnv *env, const char *name, int16_t argc, int &library, int &number,
                const PluginReport &report);
    // Runs library's function number: its result, or 0 when the library
    // is not loaded or has no contract.
    int16_t execute(TessParserEnv *env, int library, uint16_t number);
    void unload_all();

private:
    bool load(PluginLibrary &lib, const PluginReport &report);
    std::vector<PluginLibrary> libraries_;
};

}  // namespace tess::app
