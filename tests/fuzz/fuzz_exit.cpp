// The reader harnesses have no virtual PC, so no signal or run limit can ask the program to end
// inside a decode; reaching this would mean the decoder invented such a request.
#include <cstdlib>

#include "platform/pc.h"

namespace pc {

void exitProgram(int) { std::abort(); }

}  // namespace pc
