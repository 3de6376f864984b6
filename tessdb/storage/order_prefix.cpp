/*
 * Maps one field value to its order prefix: texts pack up to 12 bytes, capitalised when case is
 * ignored, most significant first into high then low; integers, dates and times flip the sign bit;
 * floating values map their bits; booleans keep their first byte; any other type gives a zero
 * prefix.
 */
#include "tessdb/storage/order_prefix.h"

#include <cmath>
#include <cstring>

#include "platform/locale.h"
#include "tessdb/core/value_view.h"

namespace tessdb {
namespace {

constexpr uint64_t kSignBit = uint64_t{1} << 63;

uint64_t IntegerPrefix(int64_t value) {
  // Flipping the sign bit turns signed order into unsigned order: -1 gives 0x7FFF…FF, 0 gives
  // 0x8000…00.
  return static_cast<uint64_t>(value) ^ kSignBit;
}

uint64_t FloatPrefix(double value) {
  if (std::isnan(value)) return 0;
  if (value == 0) value = 0;  // -0.0 equals 0.0
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // Negative values are fully inverted so a larger magnitude sorts lower. Positive values get the
  // sign bit so they sort above every negative value: 1.0 (0x3FF0…) becomes 0xBFF0…
  return (bits & kSignBit) != 0 ? ~bits : bits | kSignBit;
}

}  // namespace

TOrderPrefix OrderPrefix(TFieldType type, const uint8_t* value, size_t size, bool caseInsensitive) {
  if (IsTextBufferType(type)) {
    TOrderPrefix prefix;
    const size_t n = value == nullptr ? 0 : (size < 12 ? size : 12);
    for (size_t i = 0; i < n; ++i) {
      const uint64_t c = caseInsensitive ? CollationCapital(value[i]) : value[i];
      if (i < 8) {
        prefix.high |= c << (56 - 8 * i);
      } else {
        // Byte 9 (i = 8) shifts by 24 and byte 12 by 0, so low holds bytes 9 to 12 in order.
        prefix.low |= static_cast<uint32_t>(c << (88 - 8 * i));
      }
    }
    return prefix;
  }
  const TValueView view{type, value, size};
  switch (type) {
    case ftBoolean:
      return {view.size > 0 && view.data != nullptr ? view.data[0] : 0u};
    case ftSmallint:
    case ftWord:
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime:
    case ftLargeint:
      return {IntegerPrefix(view.AsInteger())};
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
      return {FloatPrefix(view.Read<double>())};
    default:
      return {};
  }
}

}  // namespace tessdb
