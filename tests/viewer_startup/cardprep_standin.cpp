// Stands in for the setup program in the viewer's tests: it notes its arguments and writes a
// configuration into the directory it was started in, as "cardprep -quiet" does.
#include <fstream>
#include <vector>

#include "settings/config_file.h"

int main(int argc, char** argv) {
    std::ofstream args("cardprep-args.txt");
    for (int i = 1; i < argc; ++i) args << argv[i] << "\n";

    std::vector<display::VideoMode> catalogue{{19, 320, 200, display::depth8, 0x13, 0, 320}, {-1, 0, 0, 0, 0, 0, 0}};
    settings::resetState();
    settings::setSetupDefaults(false);
    settings::state.selectedRows[0] = 0;
    settings::MemorySink sink;
    settings::LeWriter out(sink);
    settings::writeConfiguration(out, catalogue);
    std::ofstream("glimt.cfg", std::ios::binary)
        .write(reinterpret_cast<const char*>(sink.bytes.data()), std::streamsize(sink.bytes.size()));
    return 0;
}
