#include "sources/modern.h"

#include <cstdlib>
#include <cstring>

#include "platform/dos.h"
#include "platform/machine.h"

namespace sources {

bool modernFiles() {
    // Tools and decoder tests run without a virtual PC; they read the same entry from the host.
    const char* v = pc::Machine::hasCurrent() ? pc::getEnv("GLIMT_MODERN") : std::getenv("GLIMT_MODERN");
    return v && std::strcmp(v, "on") == 0;
}

}  // namespace sources
