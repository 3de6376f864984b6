/*
 * Maps field type codes to value sizes and to names. ValueBufferSize turns a type the file format
 * cannot store into an error, while FieldTypeName and FieldTypeFromName both go through one name
 * table indexed by code.
 */
#include "tessdb/core/field_type.h"

#include <array>

#include "tessdb/core/exceptions.h"
#include "tessdb/core/same_text.h"

namespace tessdb {
namespace {

// Entry i is the name of code i, so the order must follow TFieldType.
constexpr std::array<const char*, kLastFieldType + 1> kTypeNames = {
    "Unknown",    "String",     "Smallint", "Integer",     "Word",      "Boolean",
    "Float",      "Currency",   "BCD",      "Date",        "Time",      "DateTime",
    "Bytes",      "VarBytes",   "AutoInc",  "Blob",        "Memo",      "Graphic",
    "FmtMemo",    "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor",    "FixedChar",
    "WideString", "Largeint",   "ADT",      "Array",       "Reference", "DataSet",
    "OraBlob",    "OraClob",    "Variant",  "Interface",   "IDispatch", "Guid"};

}  // namespace

int32_t ValueBufferSize(TFieldType type, int32_t textLength) {
  // Blob types return 0 before StoredFieldSize is asked, which would otherwise give them the
  // 20-byte descriptor size.
  if (IsBlobType(type)) return 0;
  const auto size = StoredFieldSize(type, textLength);
  if (!size) throw EDatabaseError("General error");
  return *size;
}

std::string FieldTypeName(int code) {
  if (code < 0 || code > kLastFieldType) return "Unknown";
  return kTypeNames[code];
}

std::optional<int> FieldTypeFromName(const std::string& name) {
  std::string bare = name;
  // The prefix is stripped only when something follows it: "ftInteger" becomes "Integer" and gives
  // 3, while "ft" alone is compared whole and finds nothing.
  if (bare.size() > 2 && SameText(bare.substr(0, 2), "ft")) bare = bare.substr(2);
  for (int code = 0; code <= kLastFieldType; ++code) {
    if (SameText(bare, kTypeNames[code])) return code;
  }
  return std::nullopt;
}

}  // namespace tessdb
