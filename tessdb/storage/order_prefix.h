// The order prefix of a key value: 8 bytes, compared as an unsigned integer, that order values of
// one field type as CompareFieldValues orders them whenever two prefixes differ. Equal prefixes
// say nothing (texts that share their first 8 characters, values that compare unordered): the
// values themselves decide then. A binary search over kept keys thus settles most steps with one
// integer comparison.
//
// Texts: their first 8 bytes (capitals when case is ignored), zero-padded, most significant
// first; a text holds no NUL, so a shorter text sorts first as the collation wants. Numbers, dates
// and times: their value mapped onto the unsigned scale (-0.0 as 0.0; a NaN, which sorts after
// nothing and before nothing, as 0). Booleans: their first byte.
//
// A prefix of 0 is also what the smallest values (the empty text, the lowest integer) and a NaN
// give: a searched key whose prefix is 0 must not be settled by prefixes, since a NaN key compares
// unordered with everything.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tessdb/core/field_type.h"

namespace tessdb {

// value holds size bytes of the stored layout; a text is its characters without the NUL.
uint64_t OrderPrefix(TFieldType type, const uint8_t* value, size_t size, bool caseInsensitive);

}  // namespace tessdb
