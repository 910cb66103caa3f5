/*
 * Finds a super-VGA model by name in a fixed table and builds it with the given memory size.
 */
#include "platform/chipsets/models.h"

#include "platform/chipsets/model_list.h"

namespace pc {

std::unique_ptr<Chipset> makeSvgaModel(const std::string& name, uint32_t videoKB) {
    using Maker = std::unique_ptr<Chipset> (*)(uint32_t);
    // Built once on the first call; names are compared in table order, so the first match wins.
    static const struct {
        const char* name;
        Maker make;
    } kModels[] = {
        {"ahead-a", makeAheadA},  {"ahead-b", makeAheadB}, {"ati", makeAti},
        {"chips", makeChips},     {"everex", makeEverex},  {"oak", makeOak},
        {"genoa", makeGenoa},     {"ncr", makeNcr},        {"paradise", makeParadise},
        {"trident", makeTrident}, {"tseng", makeTseng},    {"tseng4000", makeTseng4000},
        {"video7", makeVideo7},   {"cirrus", makeCirrus},  {"compaq", makeCompaq},
        {"vesa", makeVesa},       {"s3", makeS3},          {"speedstar", makeSpeedstar},
        {"realtek", makeRealTek},
    };
    for (const auto& m : kModels)
        if (name == m.name) return m.make(videoKB);
    // Unknown names, including a case mismatch, give nullptr.
    return nullptr;
}

}  // namespace pc
