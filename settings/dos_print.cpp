/*
 * Formats a printf-style message into a string sized by a first measuring pass, then puts a
 * carriage return before each line feed that lacks one and writes the result to the console.
 */
#include "settings/dos_print.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/console.h"

namespace settings {

void dosPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);

    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        // The check looks at the formatted text, so "a\nb" becomes "a\r\nb" while "a\r\nb" passes
        // unchanged.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
        out.push_back(text[i]);
    }
    pc::cputs(out.c_str());
}

}  // namespace settings
