// The four readers of the system's own: each installs its openImage and readRow in the session's
// operation table and sets what the dispatch promises for its format.
#pragma once

#include "sources/decode_session.h"

namespace sources {

void installGifSource(DecodeSession& s);
void installTargaSource(DecodeSession& s);
void installPpmSource(DecodeSession& s);
void installBmpSource(DecodeSession& s);
// Today's files only (sources/modern.h): PNG through libpng.
void installPngSource(DecodeSession& s);
// For the fuzz harness only: chunk checksums are not checked, so mutated inputs reach the pixels.
extern bool pngChecksumsIgnored;

}  // namespace sources
