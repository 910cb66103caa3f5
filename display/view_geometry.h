// Where a picture lands on the screen: the window of the picture that is shown (pan position,
// shrink, zoom) and the window of the screen it fills. The view keys change the inputs and call
// computeViewGeometry after each key; the screen writer and the colour rewrite read the results.
#pragma once

#include <cstdint>

namespace display {

// One instance (`viewGeometry`); reset with `viewGeometry = {};`. The fields are 32-bit: a picture
// side of 32767 zoomed five times, or a screen height times seven, does not fit in 16 bits.
struct ViewGeometry {
    int32_t screenWidth = 0, screenHeight = 0;
    int32_t bytesPerPixel = 1;
    // Inputs set by picture viewing and the view keys.
    int32_t zoomStep = 4;  // 0..4: each shown picture pixel covers Z = 5 - zoomStep screen pixels
    int32_t shrink = 1;    // 1..7: every S-th picture row and column is shown
    int32_t pictureWidth = 0, pictureHeight = 0;
    int32_t centreX = 0, centreY = 0;
    // Derived.
    int32_t firstColumn = 0, firstRow = 0;
    int32_t endColumn = 0, endRow = 0;
    int32_t visibleColumns = 0, visibleRows = 0;
    int32_t screenX0 = 0, screenY0 = 0;
    int32_t usedWidth = 0, usedHeight = 0;
    int32_t screenXEnd = 0, screenYEnd = 0;
    int32_t pictureRowBytes = 0;
    int32_t screenRowBytes = 0;
    // False when the inputs leave nothing to draw (an empty picture, a pan position outside the
    // picture): the writer then draws nothing rather than reading outside a row.
    bool drawable = false;
};

extern ViewGeometry viewGeometry;

// Z and S as computeViewGeometry uses them (inputs outside their ranges are clamped).
int32_t zoomFactor(const ViewGeometry& g);
int32_t shrinkFactor(const ViewGeometry& g);
// The last picture column a row's screen line reads: the first shown one plus the columns the zoom
// and shrink step over.
int32_t lastReadColumn(const ViewGeometry& g);

// Derives gain and the three biases of the colour adjustment, then the geometry for the screen of
// the current mode (screenState) and the picture. Also makes sure the line buffer holds a line of
// the new geometry.
void computeViewGeometry();

}  // namespace display
