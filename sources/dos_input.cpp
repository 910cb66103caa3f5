#include <climits>
#include <cstdio>

#include "platform/dos.h"
#include "sources/byte_input.h"

namespace sources {

int DosInput::getc() { return pc::fileGetc(f_); }
int DosInput::ungetc(int byte) { return pc::fileUngetc(byte, f_); }
size_t DosInput::read(uint8_t* dst, size_t n) { return pc::fileRead(dst, 1, n, f_); }
bool DosInput::skip(size_t n) {
    // A seek past the end succeeds; the next read then finds the end of the file.
    return n <= size_t(LONG_MAX) && pc::fileSeek(f_, long(n), SEEK_CUR) == 0;
}

}  // namespace sources
