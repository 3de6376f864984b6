/*
 * Tests the field type helpers: StoredFieldSize turns a type code and declared size into the bytes
 * the field takes in a record, or no value when the type has no stored form, and FieldTypeName and
 * FieldTypeFromName convert between codes and names.
 */
#include "tessdb/core/field_type.h"

#include <gtest/gtest.h>

namespace tessdb {
namespace {

TEST(FieldType, StoredSizesFollowTheFileFormat) {
  struct Case {
    int code;
    int declared;
    std::optional<int> size;
  };
  // Only ftString depends on the declared size: 40 gives 41, one byte more. The blob-like types
  // all take 20 bytes. Unsupported types, including the unnamed code 36, give no value.
  const Case cases[] = {{ftString, 40, 41},
                        {ftFixedChar, 0, 1},
                        {ftSmallint, 0, 2},
                        {ftInteger, 0, 4},
                        {ftWord, 0, 2},
                        {ftBoolean, 0, 2},
                        {ftFloat, 0, 8},
                        {ftCurrency, 0, 8},
                        {ftDate, 0, 4},
                        {ftTime, 0, 4},
                        {ftDateTime, 0, 8},
                        {ftAutoInc, 0, 4},
                        {ftBlob, 0, 20},
                        {ftTypedBinary, 0, 20},
                        {ftOraBlob, 0, 20},
                        {ftOraClob, 0, 20},
                        {ftLargeint, 0, 8},
                        {ftUnknown, 0, std::nullopt},
                        {ftBCD, 0, std::nullopt},
                        {ftBytes, 0, std::nullopt},
                        {ftCursor, 0, std::nullopt},
                        {ftWideString, 10, std::nullopt},
                        {ftADT, 0, std::nullopt},
                        {ftGuid, 0, std::nullopt},
                        {36, 0, std::nullopt}};
  // Streaming the code names the failing case.
  for (const auto& c : cases) EXPECT_EQ(StoredFieldSize(c.code, c.declared), c.size) << c.code;
}

TEST(FieldType, NamesRoundTripInAnyCaseWithOrWithoutPrefix) {
  EXPECT_EQ(FieldTypeName(ftString), "String");
  EXPECT_EQ(FieldTypeFromName("string"), ftString);
  // The "ft" prefix is optional and case is ignored.
  EXPECT_EQ(FieldTypeFromName("ftAutoInc"), ftAutoInc);
  EXPECT_EQ(FieldTypeFromName("LARGEINT"), ftLargeint);
  // An unknown name gives no value rather than an error.
  EXPECT_EQ(FieldTypeFromName("Text"), std::nullopt);
  // Every code up to kLastFieldType must have a name that parses back to that same code, so no two
  // codes may share a name.
  for (int code = 0; code <= kLastFieldType; ++code)
    EXPECT_EQ(FieldTypeFromName(FieldTypeName(code)), code);
}

}  // namespace
}  // namespace tessdb
