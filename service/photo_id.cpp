/*
 * Turns a UTC time of day into an eleven-character photo identifier.
 */
#include "service/photo_id.h"

namespace service {

std::string PhotoIdFromSeed(uint32_t seed) {
  std::string id = "1";
  for (int i = 0; i < 10; ++i) {
    seed = seed * 134775813u + 1u;
    // Scales the state to 0..9: state 1 gives 10 >> 32 = 0, digit '0'.
    id += static_cast<char>('0' + ((uint64_t{seed} * 10u) >> 32));
  }
  return id;
}

std::string NewPhotoId(const TClock& utcClock) {
  const TClockReading t = utcClock();
  const uint32_t seed =
      static_cast<uint32_t>(((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond);
  return PhotoIdFromSeed(seed);
}

}  // namespace service
