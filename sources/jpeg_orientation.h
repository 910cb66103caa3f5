// Exif orientation of today's JPEG files, applied once: the picture is decoded as stored, by the
// same road as any other picture, into an image array of the picture pool; then its rows are
// handed on turned or mirrored, as the camera meant, through the real sink. Everything after the
// header (mode choice, shrink, pan, the kept rows, the view keys) sees the turned picture only.
#pragma once

#include <cstdint>

#include "sources/colour_convert.h"
#include "sources/decode_session.h"

struct jpeg_decompress_struct;

namespace sources {

// Reads the first Exif block's orientation from the APP1 segments libjpeg meets while reading
// the header; `orientation` keeps 0 when there is none. Installs a marker processor, so it is
// called before the header is read.
void installExifReader(jpeg_decompress_struct& cinfo, int* orientation);

struct TurnedOutput {
    int orientation = 1;
    uint32_t storedWidth = 0, storedHeight = 0;
    uint32_t bytesPerPixel = 1;
    bool indexRows = false;  // the rows are colormap indices handed on by writeRows
    bool grey = false;
    ImageArray* stored = nullptr;
    void (*writeRows)(DecodeSession&, int, RowSet&) = nullptr;
};

// After selectOutput (which saw the turned size): takes the stored size back into the session,
// announces and realizes the stored picture's array, and sends the decoded rows there.
void startTurning(DecodeSession& s, TurnedOutput& t, int orientation, uint32_t bytesPerPixel, bool indexRows,
                  bool grey);
// After the last stored row: puts the real sink back, the turned size into the session, and hands
// every turned row on, top to bottom.
void finishTurning(DecodeSession& s, TurnedOutput& t);

}  // namespace sources
