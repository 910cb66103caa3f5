// The switch for today's picture files: progressive and arithmetic-coded JPEG, PNG and the Exif
// orientation are read only when the program's DOS environment holds GLIMT_MODERN=on (the host
// option --modern sets it). Off, every source behaves exactly as it always has.
#pragma once

namespace sources {

bool modernFiles();

}  // namespace sources
