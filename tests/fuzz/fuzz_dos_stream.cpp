// The four readers through the DOS layer's stream, as the viewer reads a picture: each input is
// written to a file on a drive of the virtual PC and read back through a stream whose buffer size
// comes from the input's length, so buffer refills, push-back and the end of the file meet the
// readers at every place. Run with a low -timeout, a reader or a stream that works per missing
// byte of a cut-short file shows as a slow unit.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/dos.h"
#include "platform/machine.h"
#include "sources/byte_input.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

struct Drive {
    std::string dir, file;
    std::unique_ptr<pc::Machine> machine;

    Drive() {
        char tmpl[] = "/tmp/glimt-fuzz-stream-XXXXXX";
        if (!mkdtemp(tmpl)) abort();
        dir = tmpl;
        file = dir + "/PICTURE.BIN";
        pc::MachineConfig cfg;
        cfg.adapter = "vga";
        cfg.videoKB = 256;
        cfg.drives = "C=" + dir;
        machine = std::make_unique<pc::Machine>(cfg);
        pc::Machine::install(machine.get());
    }
    ~Drive() {
        pc::Machine::install(nullptr);
        unlink(file.c_str());
        rmdir(dir.c_str());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Drive drive;
    FILE* out = fopen(drive.file.c_str(), "wb");
    if (!out) abort();
    if (size && fwrite(data, 1, size, out) != size) abort();
    if (fclose(out) != 0) abort();

    pc::DosFile* f = pc::fileOpen("C:\\PICTURE.BIN", "rb");
    if (!f) abort();
    // From one byte (every read a host read) to past the 512-byte default.
    pc::fileSetBuffer(f, 1 + size % 700);
    sources::DosInput input(f);
    fuzz::runReaderFrom(input);
    pc::fileClose(f);
    return 0;
}
