/*
 * Converts between host time, "local seconds", calendar fields and the DOS packed forms. It also
 * runs a clock whose elapsed time is either read from the steady clock or kept as a counter that
 * only delay and advance move.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace pc {

namespace {
int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

int64_t localSecondsFromHost(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    // timegm reads the local fields as if they were UTC, so 12:00 local in a UTC+2 zone becomes
    // the seconds of 12:00 UTC.
    return int64_t(timegm(&tm));
}

DateTime dateTimeFromLocalSeconds(int64_t localSeconds) {
    std::time_t t = std::time_t(localSeconds);
    std::tm tm{};
    // gmtime_r undoes that shift with no zone applied.
    gmtime_r(&t, &tm);
    return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0};
}

int64_t localSecondsFromDateTime(const DateTime& d) {
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = d.hour;
    tm.tm_min = d.minute;
    tm.tm_sec = d.second;
    return int64_t(timegm(&tm));
}

uint16_t dosPackedDate(const DateTime& d) {
    // Month and day are masked to their 4-bit and 5-bit fields, with no range check.
    int year = d.year < 1980 ? 1980 : d.year > 2107 ? 2107 : d.year;
    return uint16_t(((year - 1980) << 9) | ((d.month & 15) << 5) | (d.day & 31));
}

uint16_t dosPackedTime(const DateTime& d) {
    // Seconds are stored in two-second steps: 59 is stored as 29 and reads back as 58.
    return uint16_t(((d.hour & 31) << 11) | ((d.minute & 63) << 5) | ((d.second / 2) & 31));
}

DateTime dateTimeFromDosPacked(uint16_t date, uint16_t time) {
    return DateTime{1980 + (date >> 9), (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2, 0};
}

Clock::Clock(bool isVirtual, int64_t startLocalSeconds)
    : virtual_(isVirtual),
      startLocalMs_((startLocalSeconds < 0 ? localSecondsFromHost(std::time(nullptr)) : startLocalSeconds) * 1000),
      realStartMs_(steadyMs()) {}

// The steady clock is not moved when the host's wall clock changes.
int64_t Clock::elapsedMs() const { return virtual_ ? virtualMs_ : steadyMs() - realStartMs_; }

// Truncated to 32 bits, the count wraps.
uint32_t Clock::millis() const { return uint32_t(elapsedMs()); }

DateTime Clock::now() const {
    int64_t ms = startLocalMs_ + elapsedMs();
    DateTime d = dateTimeFromLocalSeconds(ms / 1000);
    // 1234 ms past the start gives 234 % 1000, and so 23 hundredths.
    d.hundredths = int(ms % 1000) / 10;
    return d;
}

void Clock::delay(uint32_t ms) {
    if (virtual_)
        advance(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Clock::advance(uint32_t ms) {
    // On a real clock this does nothing.
    if (virtual_) virtualMs_ += ms;
}

}  // namespace pc
