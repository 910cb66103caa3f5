/*
 * Returns every display record to its start-up default, copies the built-in mode catalogue back,
 * and points video BIOS calls at pc::int10.
 */
#include "display/display_state.h"

#include "display/card_driver.h"
#include "display/mode_catalogue.h"
#include "display/palette.h"
#include "display/screen_writer.h"
#include "display/view_geometry.h"

namespace display {

void resetState() {
    cardDriver = {};
    screenState = {};
    viewGeometry = {};
    palette = {};
    screenWriter = {};
    modeCatalogue = builtInCatalogue();
    videoBios = pc::int10;
}

}  // namespace display
