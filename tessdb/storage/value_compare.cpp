/*
 * Implements the shared comparison rule. CompareValueViews picks the rule from the two value
 * types, in this order: texts by locale collation with an optional length cap, then Booleans by
 * their first byte, then any date-time side on time stamps, then two whole numbers as integers,
 * and everything else as floats. CompareFieldValues wraps two raw stored buffers of one field type
 * into views and cuts texts at their first NUL. It takes the partial length from the key text and
 * turns an unordered result into +1, so callers always get a plain sign.
 */
#include "tessdb/storage/value_compare.h"

#include <cstring>

#include "platform/locale.h"
#include "tessdb/core/field_type.h"

namespace tessdb {
namespace {

// Tests ==, < and > in turn so that a NaN operand, for which all three are false, falls through to
// crUnordered; for integer operands one of the first three always holds.
template <typename T>
TCompareResult CompareOrdered(T left, T right) {
  if (left == right) return crEqual;
  if (left < right) return crLess;
  if (left > right) return crGreater;
  return crUnordered;
}

// Maps any sign from the locale comparison onto the three ordered results; for example -7 gives
// crLess.
TCompareResult FromSign(int sign) {
  return sign < 0 ? crLess : sign > 0 ? crGreater : crEqual;
}

// Counts up to the first NUL but never past size, so a buffer with no terminator is read only
// within its bounds; a null pointer counts as empty text.
size_t TextLength(const void* data, size_t size) {
  if (data == nullptr) return 0;
  return strnlen(static_cast<const char*>(data), size);
}

}  // namespace

TCompareResult CompareValueViews(const TValueView& left, const TValueView& right,
                                 int32_t partialLength, bool caseInsensitive) {
  if (IsTextType(left.type) && IsTextType(right.type)) {
    size_t leftLength = left.size;
    size_t rightLength = right.size;
    // Example: partialLength 3 with texts of 5 and 2 characters compares 3 and 2 characters.
    if (partialLength >= 0) {
      const size_t limit = static_cast<size_t>(partialLength);
      if (leftLength > limit) leftLength = limit;
      if (rightLength > limit) rightLength = limit;
    }
    return FromSign(CompareLocaleText(reinterpret_cast<const char*>(left.data), leftLength,
                                      reinterpret_cast<const char*>(right.data), rightLength,
                                      caseInsensitive));
  }
  if (left.type == ftBoolean && right.type == ftBoolean) {
    // An empty Boolean buffer reads as 0, so it equals a stored zero byte.
    const uint8_t a = left.size > 0 ? left.data[0] : 0;
    const uint8_t b = right.size > 0 ? right.data[0] : 0;
    return CompareOrdered(a, b);
  }
  // Checked before the whole-number rule, so a date-time against a number still compares on the
  // time-stamp scale.
  if (IsDateTimeType(left.type) || IsDateTimeType(right.type))
    return CompareOrdered(left.AsTimeStamp(), right.AsTimeStamp());
  // Two whole numbers compare as integers; a whole number against a float, or any other mix, goes
  // through AsFloat.
  if (IsWholeNumberType(left.type) && IsWholeNumberType(right.type))
    return CompareOrdered(left.AsInteger(), right.AsInteger());
  return CompareOrdered(left.AsFloat(), right.AsFloat());
}

int CompareFieldValues(TFieldType type, const void* key, size_t keySize, const void* stored,
                       size_t storedSize, bool partial, bool caseInsensitive) {
  ValueBufferSize(type, 0);  // raises "General error" for a type without a value size
  TValueView keyView{type, static_cast<const uint8_t*>(key), keySize};
  TValueView storedView{type, static_cast<const uint8_t*>(stored), storedSize};
  int32_t partialLength = -1;
  if (IsTextType(type)) {
    keyView.size = TextLength(key, keySize);
    storedView.size = TextLength(stored, storedSize);
    // Only types accepted by IsTextBufferType take the partial rule: with key "Al" of 2
    // characters, stored "Alpha" is cut to "Al" and compares equal.
    if (partial && IsTextBufferType(type)) partialLength = static_cast<int32_t>(keyView.size);
  }
  const TCompareResult result =
      CompareValueViews(keyView, storedView, partialLength, caseInsensitive);
  // An unordered pair is neither equal nor less: it sorts after.
  return result == crUnordered ? 1 : result;
}

}  // namespace tessdb
