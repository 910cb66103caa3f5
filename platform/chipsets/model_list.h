// Constructors of the super-VGA models, one per file of this folder.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/chipset.h"

namespace pc {

// Each maker builds one model for the given video memory in KB and hands ownership to the caller
// through the unique_ptr. makeSvgaModel reaches them through its name table, so a new model needs
// its maker declared here and its name added there.
std::unique_ptr<Chipset> makeAheadA(uint32_t kb);
std::unique_ptr<Chipset> makeAheadB(uint32_t kb);
std::unique_ptr<Chipset> makeAti(uint32_t kb);
std::unique_ptr<Chipset> makeChips(uint32_t kb);
std::unique_ptr<Chipset> makeEverex(uint32_t kb);
std::unique_ptr<Chipset> makeOak(uint32_t kb);
std::unique_ptr<Chipset> makeGenoa(uint32_t kb);
std::unique_ptr<Chipset> makeNcr(uint32_t kb);
std::unique_ptr<Chipset> makeParadise(uint32_t kb);
std::unique_ptr<Chipset> makeTrident(uint32_t kb);
std::unique_ptr<Chipset> makeTseng(uint32_t kb);
std::unique_ptr<Chipset> makeTseng4000(uint32_t kb);
std::unique_ptr<Chipset> makeVideo7(uint32_t kb);
std::unique_ptr<Chipset> makeCirrus(uint32_t kb);
std::unique_ptr<Chipset> makeCompaq(uint32_t kb);
std::unique_ptr<Chipset> makeVesa(uint32_t kb);
std::unique_ptr<Chipset> makeS3(uint32_t kb);
std::unique_ptr<Chipset> makeSpeedstar(uint32_t kb);
std::unique_ptr<Chipset> makeRealTek(uint32_t kb);

}  // namespace pc
