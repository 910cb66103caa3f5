// The harnesses have no virtual PC: the switch for today's files comes from the host's environment.
#include <cstdlib>
#include <cstring>

#include "sources/modern.h"

namespace sources {

bool modernFiles() {
    const char* v = std::getenv("GLIMT_MODERN");
    return v && std::strcmp(v, "on") == 0;
}

}  // namespace sources
