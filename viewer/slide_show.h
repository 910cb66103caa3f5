// The slide show: the marked entries of the file list, in the order of their slide numbers, shown
// one after another without waiting for keys, each for at least slidePause seconds (counted from
// the moment the previous one was complete, loading included), once or over and over.
#pragma once

#include <cstdint>

namespace viewer {

// Runs one show over the current file list from slide 1 and returns when it ends; the caller
// then brings back its own screen. A key typed during a picture ends the show after it (Enter,
// N, P and Esc at once); a show that is not continuous waits for a key after the last slide.
// continuousShow is off afterwards, whatever it was.
void runSlideShow();

// The entry whose slide number is `number`, searched from the end of the list; -1 when none.
int findSlide(int16_t number);

}  // namespace viewer
