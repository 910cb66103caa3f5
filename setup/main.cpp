// cardprep: the video setup program. The host runner builds the virtual PC and hands over to it.
#include <cstdlib>
#include <cstring>

#include "frontends/host/host.h"
#include "setup/setup.h"

int main(int argc, char** argv) {
    // Quiet mode (the viewer's "cardprep -quiet") shows nothing, so it needs no window or terminal
    // of its own unless a front-end is asked for by name.
    bool quiet = false, displayNamed = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) == 0) {
            if (std::strncmp(argv[i], "--display", 9) == 0) displayNamed = true;
            continue;
        }
        quiet = argv[i][0] == '-';
        break;
    }
    if (quiet && !displayNamed) setenv("GLIMT_DISPLAY", "headless", 1);
    return frontend::hostMain(argc, argv, "cardprep", setup::programMain);
}
