// The machine's clock: real time, or virtual time that delays advance at once (headless runs).
//
// Wall-clock times are kept as "local seconds": seconds since 1970-01-01 00:00 counted on the
// local calendar, as if the local zone were UTC. DOS has no time zones, so what the programs see
// is exactly the local date and time, and a virtual start time given on the command line comes
// back unchanged whatever zone the host is in.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/pc.h"

namespace pc {

class Clock {
public:
    // `startLocalSeconds` < 0: start at the host's current local time.
    Clock(bool isVirtual, int64_t startLocalSeconds);
    bool isVirtual() const { return virtual_; }
    uint32_t millis() const;  // since the machine started; wraps after 49 days like the BIOS's
    DateTime now() const;
    void delay(uint32_t ms);    // real: sleeps; virtual: advances
    void advance(uint32_t ms);  // virtual only; a real clock cannot be moved

private:
    int64_t elapsedMs() const;
    bool virtual_;
    int64_t startLocalMs_;
    int64_t virtualMs_ = 0;
    int64_t realStartMs_;
};

// Local seconds of a host time (zone and daylight saving applied).
int64_t localSecondsFromHost(std::time_t t);
// Calendar fields of local seconds.
DateTime dateTimeFromLocalSeconds(int64_t localSeconds);
// Local seconds of calendar fields (seconds may be 0..59; no range checks beyond timegm's).
int64_t localSecondsFromDateTime(const DateTime& d);

// DOS packed forms, as directory entries and the date/time calls carry them. Years before 1980
// are stored as 1980 and years after 2107 as 2107, the limits of the seven-bit field.
uint16_t dosPackedDate(const DateTime& d);  // (year - 1980) << 9 | month << 5 | day
uint16_t dosPackedTime(const DateTime& d);  // hour << 11 | minute << 5 | second / 2
DateTime dateTimeFromDosPacked(uint16_t date, uint16_t time);

}  // namespace pc
