// The PNG reader under libFuzzer, with today's files switched on (the harness has no virtual PC,
// so the switch is read from the host's environment): dispatch, header and every row.
#include <cstdlib>

#include "sources/readers.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("GLIMT_MODERN", "on", 1);
    sources::pngChecksumsIgnored = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz::runReader(data, size, 0x89); }
