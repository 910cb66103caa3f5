#include "display/view_geometry.h"

#include <algorithm>

#include "display/card_driver.h"
#include "display/palette.h"
#include "display/screen_writer.h"

namespace display {

ViewGeometry viewGeometry;

int32_t zoomFactor(const ViewGeometry& g) { return 5 - std::clamp<int32_t>(g.zoomStep, 0, 4); }
int32_t shrinkFactor(const ViewGeometry& g) { return std::clamp<int32_t>(g.shrink, 1, 7); }
int32_t lastReadColumn(const ViewGeometry& g) {
    return g.firstColumn + ((g.usedWidth - 1) / zoomFactor(g)) * shrinkFactor(g);
}

namespace {

int32_t pixelBytes(int depth) {
    switch (depth) {
        case depth15:
        case depth16: return 2;
        case depth24: return 3;
        default: return 1;
    }
}

// The line buffer must hold what writeRow builds for this geometry: a packed line, or four planes
// of lineStride bytes of which the last holds the accumulators' words. A stride reported by the
// VESA BIOS may be wider than the mode list said, so the size is checked here for every geometry.
size_t lineBytesNeeded(const ViewGeometry& g, int depth) {
    if (depth != depth4) return size_t(std::max(g.screenRowBytes, 0));
    size_t words = size_t((g.usedWidth + 15) / 16) * 2;
    return size_t(3) * cardDriver.lineStride + std::max<size_t>(words, size_t(g.usedWidth + 7) / 8);
}

}  // namespace

void computeViewGeometry() {
    deriveAdjustment();
    ViewGeometry& g = viewGeometry;
    const int depth = screenState.currentDepth;
    g.screenWidth = screenState.screenWidth;
    g.screenHeight = screenState.screenHeight;
    g.bytesPerPixel = pixelBytes(depth);
    g.zoomStep = std::clamp<int32_t>(g.zoomStep, 0, 4);
    g.shrink = std::clamp<int32_t>(g.shrink, 1, 7);
    const int32_t Z = zoomFactor(g), S = shrinkFactor(g);
    const int32_t W = std::max<int32_t>(g.screenWidth, 0), H = std::max<int32_t>(g.screenHeight, 0);
    const int32_t PW = std::max<int32_t>(g.pictureWidth, 0), PH = std::max<int32_t>(g.pictureHeight, 0);

    // Columns: fill the screen, or centre a picture narrower than the screen.
    g.screenX0 = 0;
    g.usedWidth = W - W % Z;
    g.visibleColumns = g.usedWidth * S / Z;
    if (g.visibleColumns > PW) {
        g.visibleColumns = PW;
        g.usedWidth = (PW / S) * Z;
        g.screenX0 = (W - g.usedWidth) >> 1;
        g.centreX = PW >> 1;
    }
    g.firstColumn = g.centreX - (g.visibleColumns >> 1);
    if (g.firstColumn < 0) g.firstColumn = -g.firstColumn;
    g.endColumn = g.firstColumn + g.visibleColumns;
    if (g.endColumn > PW) {
        int32_t r = std::max<int32_t>(PW - g.firstColumn, 0);
        g.visibleColumns = r - r % Z;
        g.endColumn = g.firstColumn + g.visibleColumns;
        g.usedWidth = (g.visibleColumns / S) * Z;
    }
    g.screenXEnd = g.screenX0 + g.usedWidth;
    if (g.screenXEnd > W) {
        g.usedWidth = W - g.screenX0;
        g.screenXEnd = W;
    }

    // Rows: the same, but the first row is rounded down to a multiple of Z and the fitted height
    // is (PH x Z) / S.
    g.screenY0 = 0;
    g.usedHeight = H - H % Z;
    g.visibleRows = g.usedHeight * S / Z;
    if (g.visibleRows > PH) {
        g.visibleRows = PH;
        g.usedHeight = (PH * Z) / S;
        g.screenY0 = (H - g.usedHeight) >> 1;
        g.centreY = PH >> 1;
    }
    g.firstRow = g.centreY - (g.visibleRows >> 1);
    if (g.firstRow < 0) g.firstRow = -g.firstRow;
    g.firstRow -= g.firstRow % Z;
    g.endRow = g.firstRow + g.visibleRows;
    if (g.endRow > PH) {
        int32_t r = std::max<int32_t>(PH - g.firstRow, 0);
        g.visibleRows = r - r % Z;
        g.endRow = g.firstRow + g.visibleRows;
        g.usedHeight = (g.visibleRows / S) * Z;
    }
    g.screenYEnd = g.screenY0 + g.usedHeight;

    g.pictureRowBytes = PW * g.bytesPerPixel;
    g.screenRowBytes = g.usedWidth * g.bytesPerPixel;

    // A pan position outside the picture would make the writer read past a row. The fitted height
    // may be 0 (fewer picture rows than the shrink) while row 0 is still shown, so it is no test.
    g.drawable = W > 0 && H > 0 && g.usedWidth > 0 && g.visibleRows > 0 && g.screenX0 >= 0 && g.firstColumn >= 0 &&
                 lastReadColumn(g) < PW && g.firstRow >= 0;

    std::vector<uint8_t>& buffer = screenWriter.Lbuffer;
    size_t needed = g.drawable ? lineBytesNeeded(g, depth) : 0;
    if (buffer.size() < needed) buffer.resize(needed);
}

}  // namespace display
