// The order prefix of a key value: 12 bytes, compared as two unsigned integers, that order values
// of one field type as CompareFieldValues orders them whenever two prefixes differ. Equal prefixes
// say nothing (texts that share their first 12 characters, values that compare unordered): the
// values themselves decide then. A binary search over kept keys thus settles most steps with one
// or two integer comparisons.
//
// Texts: their first 12 bytes (capitals when case is ignored), zero-padded, most significant
// first; a text holds no NUL, so a shorter text sorts first as the collation wants. Numbers, dates
// and times: their value mapped onto the unsigned scale (-0.0 as 0.0; a NaN, which sorts after
// nothing and before nothing, as 0), in high. Booleans: their first byte, in high.
//
// A high part of 0 is also what the smallest values (the empty text, the lowest integer) and a NaN
// give: a searched key whose high part is 0 must not be settled by prefixes, since a NaN key
// compares unordered with everything.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>

#include "tessdb/core/field_type.h"

namespace tessdb {

struct TOrderPrefix {
  uint64_t high = 0;
  uint32_t low = 0;  // a text's bytes 9 to 12; 0 for other types

  friend auto operator<=>(const TOrderPrefix&, const TOrderPrefix&) = default;
  // Prefixes may settle a comparison with this searched key.
  bool Settles() const { return high != 0; }
  // A text prefix holds the whole of a text shorter than 12 bytes (its last byte is padding).
  bool HoldsShortText() const { return high != 0 && (low & 0xFF) == 0; }
};

// value holds size bytes of the stored layout; a text is its characters without the NUL.
TOrderPrefix OrderPrefix(TFieldType type, const uint8_t* value, size_t size, bool caseInsensitive);

}  // namespace tessdb
