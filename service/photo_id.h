// Identifiers of uploaded photos: "1" followed by ten decimal digits, drawn from a linear
// congruential generator reseeded from the UTC time of day on every call. Two calls within one
// millisecond therefore give the same identifier, which the upload relies on: the name of the
// saved file and the identifier of the registration address come from two calls.
#pragma once

#include <cstdint>
#include <string>

#include "service/clock.h"

namespace service {

// The identifier drawn from a seed: ten times seed := seed * 134775813 + 1 (mod 2^32), each time
// appending the digit (seed * 10) >> 32.
std::string PhotoIdFromSeed(uint32_t seed);

// Seeds with the milliseconds since midnight of the clock's reading, which must be UTC.
std::string NewPhotoId(const TClock& utcClock = UtcClock);

}  // namespace service
