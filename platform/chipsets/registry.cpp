// makeChipset and chipsetNames: the adapters the host option --adapter knows.
#include "platform/chipset.h"
#include "platform/chipsets/models.h"
#include "platform/chipsets/plain_vga.h"

namespace pc {

// Built once on the first call and returned by reference, so callers share one list for the life
// of the program.
const std::vector<std::string>& chipsetNames() {
    static const std::vector<std::string> names = {
        "vga",     "ahead-a", "ahead-b",   "ati",    "chips",  "everex", "oak",  "genoa", "ncr",       "paradise",
        "trident", "tseng",   "tseng4000", "video7", "cirrus", "compaq", "vesa", "s3",    "speedstar", "realtek",
    };
    return names;
}

std::unique_ptr<Chipset> makeChipset(const std::string& name, uint32_t videoKB) {
    // The plain VGA ignores videoKB; every other name, unknown ones included, is left to
    // makeSvgaModel.
    if (name == "vga") return std::make_unique<PlainVga>();
    return makeSvgaModel(name, videoKB);
}

}  // namespace pc
