// The setup program's catalogue of every mode it knows: the built-in rows for the twenty card
// kinds, free rows that receive custom modes, and a closing row.
#pragma once

#include <array>

#include "display/video_mode.h"

namespace display {

constexpr int kBuiltInModes = 175;
constexpr int kFreeCatalogueRows = 6;
constexpr int kCatalogueRows = kBuiltInModes + kFreeCatalogueRows + 1;  // with the closing row

using ModeCatalogue = std::array<VideoMode, kCatalogueRows>;

// The catalogue as the program starts with it (custom rows empty).
const ModeCatalogue& builtInCatalogue();

// The setup program's working copy; custom modes are written into its free rows.
// Reset with `modeCatalogue = builtInCatalogue();`.
extern ModeCatalogue modeCatalogue;

}  // namespace display
