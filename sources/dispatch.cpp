// First-byte dispatch, the non-JPEG row driver and the abort-key poll.
#include "sources/byte_input.h"
#include "sources/decode_session.h"
#include "sources/jpeg_decoder.h"
#include "sources/modern.h"
#include "sources/readers.h"

namespace sources {

void sourceKindOf(DecodeSession& s) {
    globals.sourceKind = SourceKind::jpeg;
    int c = s.input->getc();
    if (c < 0) failWith(s, "Empty input file");
    switch (c) {
        case 0x00:
            globals.sourceKind = SourceKind::targa;
            installTargaSource(s);
            break;
        case 'B':
            globals.sourceKind = SourceKind::bmp;
            installBmpSource(s);
            break;
        case 'G':
            globals.sourceKind = SourceKind::gif;
            installGifSource(s);
            break;
        case 'P':
            globals.sourceKind = SourceKind::ppm;
            installPpmSource(s);
            break;
        case 0x89:
            // The PNG signature's first byte; without today's files it is the JPEG decoder's.
            if (modernFiles()) {
                globals.sourceKind = SourceKind::png;
                installPngSource(s);
            } else {
                installJpegSource(s);
            }
            break;
        default:
            // Everything else is the JPEG decoder's, which reads through its own path.
            installJpegSource(s);
            break;
    }
    if (s.input->ungetc(c) < 0) failWith(s, "ungetc failed");
}

void decodeOtherSource(DecodeSession& s) {
    DecodeOps& ops = *s.ops;
    DecodeServices& sv = *s.services;
    ops.openImage(s);
    ops.selectOutput(s);
    ops.startPicture(s);
    if (s.hasColormap) ops.setColormap(s, s.colormapSize, s.colormap);

    RowSet rows;
    int components = s.componentCount < 1 ? 1 : (s.componentCount > 3 ? 3 : s.componentCount);
    for (int c = 0; c < components; ++c) rows.component[c] = sv.allocRows(s, s.width + 1, 1);
    for (int c = components; c < 3; ++c) rows.component[c] = rows.component[0];
    sv.realizeArrays(s, 0, 0, 0);

    // The row count is the full height: counting it in a signed 16-bit number would deliver no
    // rows at all for pictures of 32768 rows or more.
    for (uint32_t r = 0; r < s.height; ++r) {
        pollAbortKeys(s, "E");
        ops.readRow(s, rows);
        ops.writeRows(s, 1, rows);
    }
    ops.endPicture(s);
    sv.releaseAll(s);
}

void pollAbortKeys(DecodeSession& s, const char* escMessage) {
    if (!s.keyboard || !s.keyboard->keyWaiting()) return;
    globals.keyWasPressed = 1;
    uint16_t key = s.keyboard->readKey();
    switch (key & 0xFF) {
        case '\r':
        case 'N':
        case 'n': globals.viewDirection = 1; failWith(s, "");
        case 'P':
        case 'p': globals.viewDirection = -1; failWith(s, "");
        case 0x1B: failWith(s, escMessage);
        default: break;  // any other key is dropped
    }
}

}  // namespace sources
