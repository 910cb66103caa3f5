/*
 * Feeds each libFuzzer input to fuzz::runReader, passing zero as its third argument.
 */
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz::runReader(data, size, 0); }
