// SDL's offscreen driver loads Mesa's EGL and software rasteriser, whose threads keep memory for
// the life of the process and which are unloaded at exit, so the leak checker would report their
// allocations as lost (and, once unloaded, without a name to tell them by). In sanitizer builds
// the libraries are kept loaded and leaks inside them are not reported; everything else is.
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

#include <initializer_list>

namespace {
const bool kGraphicsLibrariesPinned = [] {
    for (const char* lib : {"libEGL.so.1", "libEGL_mesa.so.0", "libGL.so.1", "libGLX_mesa.so.0",
                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
    return true;
}();
}  // namespace

extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libEGL_mesa.so\nleak:libGLX_mesa.so\nleak:libEGL.so\nleak:libGL.so\n"
           "leak:libGLdispatch.so\n";
}
#endif
