// Speedstar 24X: a Paradise-compatible chip (same bank and lock registers, see paradise.h) with
// a hi-colour DAC and its own BIOS mode list, true colour included.
#include "platform/chipsets/model_list.h"
#include "platform/chipsets/paradise.h"

namespace pc {

std::unique_ptr<Chipset> makeSpeedstar(uint32_t kb) {
    return std::make_unique<ParadiseFamily>("speedstar", kb,
                                            std::vector<BiosMode>{
                                                graphicsMode(0x5E, 640, 400, 8, 640),
                                                graphicsMode(0x5F, 640, 480, 8, 640),
                                                graphicsMode(0x5C, 800, 600, 8, 800),
                                                graphicsMode(0x60, 1024, 768, 8, 1024),
                                                graphicsMode(0x62, 640, 480, 15, 1280),
                                                graphicsMode(0x63, 800, 600, 15, 1600),
                                                graphicsMode(0x72, 640, 480, 24, 1920),
                                            });
}

}  // namespace pc
