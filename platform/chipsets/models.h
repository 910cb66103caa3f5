// The super-VGA chip-set models by host-option name. The registry asks here for every name but
// the plain VGA.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/chipset.h"

namespace pc {

// nullptr when `name` is not one of the super-VGA models.
std::unique_ptr<Chipset> makeSvgaModel(const std::string& name, uint32_t videoKB);

}  // namespace pc
