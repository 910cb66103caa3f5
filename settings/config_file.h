// glimt.cfg: the configuration file the setup program writes and both programs read.
//
// Layout (16-bit little-endian words): the version word 30, the letter "k", the fourteen settings
// words, a spare word, the mask lines (each ended by a line feed, closed by an empty line), the
// start-path line, mode records of eight words (catalogue row, then the seven VideoMode words),
// and the end marker -1.
//
// The loaders never trust the file beyond its version check: a value outside its range keeps the
// value held before loading, a record that is cut off or unsound is dropped, and reading stops
// at the end of the data wherever it falls.
#pragma once

#include <cstdint>
#include <span>

#include "display/video_mode.h"
#include "settings/le_stream.h"
#include "settings/settings.h"

namespace settings {

constexpr int16_t kConfigVersion = 30;
constexpr uint8_t kConfigLetter = 'k';
constexpr const char* kConfigName = "glimt.cfg";
constexpr const char* kShortConfigName = "glimt.cf";  // the viewer's last resort
constexpr const char* kSaveTempName = "GLIMT.$$$";

// A damaged or hand-made file may hold mode records no adapter can show (a size of 0, an unknown
// depth or card); they are left out, and the loaders say so.
constexpr const char* kSkippedRecords = "%d unusable mode record(s) in %s skipped\n";

// Results of loading.
constexpr int16_t kConfigNone = 0;
constexpr int16_t kConfigStandard = 1;
constexpr int16_t kConfigNamed = 2;

// The viewer's loader. `name` may be null or empty. Prints "%s file is wrong version\n" for a
// file that fails the version check, and kSkippedRecords when mode records were left out.
int16_t loadConfiguration(const char* name);

// The setup program's loader: sets the setup defaults first (all but textMode, textColumns,
// textRows and maxFiles, which the caller sets from the BIOS just before), restores custom
// modes into the free rows of `catalogue` and fills `state.selectedRows`.
int16_t loadSetupConfiguration(const char* name, std::span<display::VideoMode> catalogue, bool startedWithFiftyLines);

// Writes the current values to `state.configPath` through a temporary file in the same
// directory, so a failed save leaves the old file whole. Prints "Error saving the file.\r\n"
// and returns false when the file could not be written.
bool saveConfiguration(std::span<const display::VideoMode> catalogue);

// The byte layer under the loaders and the saver.
bool readVersion(LeReader& in);
// Both return the number of mode records they left out as unusable.
int readViewerBody(LeReader& in);
int readSetupBody(LeReader& in, std::span<display::VideoMode> catalogue);
void writeConfiguration(LeWriter& out, std::span<const display::VideoMode> catalogue);

// The defaults of a setup program that finds no file (the BIOS-derived words and maxFiles are
// left as they are).
void setSetupDefaults(bool startedWithFiftyLines);

}  // namespace settings
