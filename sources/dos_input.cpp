#include "platform/dos.h"
#include "sources/byte_input.h"

namespace sources {

int DosInput::getc() { return pc::fileGetc(f_); }
int DosInput::ungetc(int byte) { return pc::fileUngetc(byte, f_); }
size_t DosInput::read(uint8_t* dst, size_t n) { return pc::fileRead(dst, 1, n, f_); }

}  // namespace sources
