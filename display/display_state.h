// The display module's records (card driver, screen, view geometry, palette, screen writer, mode
// catalogue) and the one call that puts them all back to their start-up values.
#pragma once

namespace display {

// Every record of this module as at start-up; the line buffer then has to be sized again with
// sizeLineBuffer. The video BIOS pointer goes back to pc::int10.
void resetState();

}  // namespace display
