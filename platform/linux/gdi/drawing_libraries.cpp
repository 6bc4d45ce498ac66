/*
 * Loads pixman, FreeType and fontconfig at run time with dlopen and fills a table of their
 * function pointers once per process. The file names come from build macros, and the function list
 * from the header's X-macros, so a function added there is looked up here too. A missing library
 * or symbol ends the process with a message on stderr.
 */
#include "platform/linux/gdi/drawing_libraries.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace platform::gdi {
namespace {

[[noreturn]] void cannot_draw(const char* what) {
    std::fprintf(stderr, "sonbrix: the drawing libraries cannot be loaded: %s\n", what);
    std::abort();
}

void* open_library(const char* file_name) {
    // RTLD_NOW resolves every symbol at open, so a failure shows here rather than at some later
    // call. RTLD_LOCAL keeps the libraries' symbols out of the global namespace.
    void* const library = dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) cannot_draw(dlerror());
    return library;
}

template <class Function>
void find(void* library, const char* name, Function& function) {
    // A null symbol is treated as missing, and the process aborts.
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) cannot_draw(name);
}

DrawingLibraries open_drawing_libraries() {
    DrawingLibraries libraries{};
    void* const pixman = open_library(SONBRIX_PIXMAN_LIBRARY);
    void* const freetype = open_library(SONBRIX_FREETYPE_LIBRARY);
    void* const fontconfig = open_library(SONBRIX_FONTCONFIG_LIBRARY);
#define SONBRIX_FIND(library, name) find(library, #name, libraries.name);
#define SONBRIX_FIND_PIXMAN(name) SONBRIX_FIND(pixman, name)
#define SONBRIX_FIND_FREETYPE(name) SONBRIX_FIND(freetype, name)
#define SONBRIX_FIND_FONTCONFIG(name) SONBRIX_FIND(fontconfig, name)
    SONBRIX_PIXMAN_FUNCTIONS(SONBRIX_FIND_PIXMAN)
    SONBRIX_FREETYPE_FUNCTIONS(SONBRIX_FIND_FREETYPE)
    SONBRIX_FONTCONFIG_FUNCTIONS(SONBRIX_FIND_FONTCONFIG)
#undef SONBRIX_FIND_FONTCONFIG
#undef SONBRIX_FIND_FREETYPE
#undef SONBRIX_FIND_PIXMAN
#undef SONBRIX_FIND
    return libraries;
}

}  // namespace

const DrawingLibraries& drawing_libraries() {
    // A function-local static is initialised once, even with concurrent first calls. The handles
    // are never closed.
    static DrawingLibraries const libraries = open_drawing_libraries();
    return libraries;
}

}  // namespace platform::gdi
