// Messages the programs print as a DOS program's standard output does: a line feed becomes
// carriage return and line feed (text-mode output), and the text goes to the console.
#pragma once

namespace settings {

void dosPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace settings
