/*
 * Turns a JSON schema text into the engine's table definitions and refuses anything unexpected
 * with a message that locates it, such as "Table 'parts', field 'id': ...". ParseSchema walks the
 * tables and passes each field through ParseField, then each index through ParseIndex. ParseIndex
 * resolves key names against the fields already parsed for that table, so fields must come first.
 * Where, CheckKeys, NameOf and ArrayOf apply the same key, name and array checks at every level.
 * Names are converted to Latin-1 and fail if they hold characters a database file cannot.
 */
#include "tools/tessdb/schema.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "tessdb/core/field_type.h"
#include "tessdb/core/same_text.h"
#include "tools/tessdb/commands.h"
#include "tools/tessdb/input_file.h"
#include "tools/tessdb/latin1.h"

namespace tessdb_tool {
namespace {

using nlohmann::json;

// "<kind> '<name>'" when the object has a text name, else "<kind> <number>".
std::string Where(const std::string& prefix, const json& object, size_t number) {
  // A non-object value or one without a text name falls back to its position.
  if (object.is_object()) {
    const auto name = object.find("name");
    if (name != object.end() && name->is_string())
      return prefix + " '" + name->get<std::string>() + "'";
  }
  // Positions count from 1: the first unnamed field of table 'parts' is "Table 'parts', field 1".
  return prefix + " " + std::to_string(number + 1);
}

// Any key outside the allowed set fails, so a misspelt key is never silently ignored.
void CheckKeys(const json& object, const std::set<std::string>& allowed, const std::string& where) {
  if (!object.is_object()) throw ToolError(where + ": expected a JSON object");
  for (const auto& [key, value] : object.items()) {
    if (!allowed.count(key)) throw ToolError(where + ": unknown key '" + key + "'");
  }
}

std::string NameOf(const json& object, const std::string& where) {
  const auto found = object.find("name");
  if (found == object.end() || !found->is_string())
    throw ToolError(where + ": \"name\" text missing");
  // The error names where the name is, since the name itself may be what cannot be converted.
  return Utf8ToLatin1(found->get<std::string>(), where + ": the name");
}

const json& ArrayOf(const json& object, const char* key, const std::string& where, bool required) {
  // Returned by reference when an optional array is absent, so callers iterate over nothing. Being
  // static, it outlives the call.
  static const json empty = json::array();
  const auto found = object.find(key);
  if (found == object.end()) {
    if (required) throw ToolError(where + ": \"" + key + "\" array missing");
    return empty;
  }
  if (!found->is_array()) throw ToolError(where + ": \"" + key + "\" must be an array");
  return *found;
}

tessdb::TFieldEntry ParseField(const json& value, const std::string& tableWhere, size_t number) {
  const std::string where = Where(tableWhere + ", field", value, number);
  CheckKeys(value, {"name", "type", "size", "processed"}, where);
  tessdb::TFieldEntry field;
  field.name = NameOf(value, where);

  const auto type = value.find("type");
  if (type == value.end()) throw ToolError(where + ": \"type\" missing");
  // A type is a name known to FieldTypeFromName or a raw code 0..255.
  if (type->is_string()) {
    const std::optional<int> code = tessdb::FieldTypeFromName(type->get<std::string>());
    if (!code) throw ToolError(where + ": unknown type '" + type->get<std::string>() + "'");
    field.typeCode = static_cast<uint8_t>(*code);
  } else if (type->is_number_integer() && type->get<int64_t>() >= 0 &&
             type->get<int64_t>() <= 255) {
    field.typeCode = static_cast<uint8_t>(type->get<int64_t>());
  } else {
    throw ToolError(where + ": \"type\" must be a type name or a code 0..255");
  }

  const auto size = value.find("size");
  if (size != value.end()) {
    // A size above INT32_MAX is refused, so the cast below keeps the value.
    if (!size->is_number_integer() || size->get<int64_t>() < 0 ||
        size->get<int64_t>() > INT32_MAX) {
      throw ToolError(where + ": \"size\" must be a whole number from 0");
    }
    field.declaredSize = static_cast<int32_t>(size->get<int64_t>());
  }
  // declaredSize stays 0 when "size" is absent, so only an explicit nonzero size on another type
  // is refused.
  if (!tessdb::IsStringType(field.typeCode) && field.declaredSize != 0) {
    throw ToolError(where + ": \"size\" applies only to String and FixedChar fields");
  }
  // String types need an explicit size: {"type": "String"} without "size" fails.
  if (tessdb::IsStringType(field.typeCode) && field.declaredSize < 1) {
    throw ToolError(where + ": a " + tessdb::FieldTypeName(field.typeCode) +
                    " field needs a \"size\" of 1 or more");
  }

  const auto processed = value.find("processed");
  if (processed != value.end() && !processed->is_boolean()) {
    throw ToolError(where + ": \"processed\" must be true or false");
  }
  // An absent "processed" means true, and true is stored as mode 0, false as mode 1.
  field.processMode = (processed == value.end() || processed->get<bool>()) ? 0 : 1;
  return field;
}

uint8_t ParseOptions(const json& options, const std::string& where) {
  uint8_t bits = 0;
  for (const json& option : options) {
    // Non-text options are shown as JSON in the error, so 5 gives "unknown option 5". Repeating an
    // option just sets the same bit again.
    const std::string name = option.is_string() ? option.get<std::string>() : option.dump();
    if (name == "primary") {
      bits |= tessdb::tiPrimary;
    } else if (name == "unique") {
      bits |= tessdb::tiUnique;
    } else if (name == "descending") {
      bits |= tessdb::tiDescending;
    } else if (name == "case_insensitive") {
      bits |= tessdb::tiCaseInsensitive;
    } else {
      throw ToolError(where + ": unknown option " + name);
    }
  }
  return bits;
}

tessdb::TIndexEntry ParseIndex(const json& value, const tessdb::TTableDefinition& table,
                               const std::string& tableWhere, size_t number) {
  const std::string where = Where(tableWhere + ", index", value, number);
  CheckKeys(value, {"name", "fields", "options"}, where);
  tessdb::TIndexEntry index;
  index.name = NameOf(value, where);
  for (const json& key : ArrayOf(value, "fields", where, /*required=*/true)) {
    if (!key.is_string()) throw ToolError(where + ": key fields are given by name");
    const std::string name = Utf8ToLatin1(key.get<std::string>(), where + ": a key field");
    // Key names are compared with the engine's SameText against the fields of this table only.
    const auto found =
        std::find_if(table.fields.begin(), table.fields.end(),
                     [&](const tessdb::TFieldEntry& f) { return tessdb::SameText(f.name, name); });
    if (found == table.fields.end())
      throw ToolError(where + ": no field '" + key.get<std::string>() + "'");
    // Blob-type fields are refused as keys, with their type named in the message.
    if (tessdb::IsBlobType(found->typeCode)) {
      throw ToolError(where + ": field '" + key.get<std::string>() + "' is a " +
                      tessdb::FieldTypeName(found->typeCode) + " field and cannot be a key");
    }
    // A key is stored as the field's position in the table's field list.
    index.keyFields.push_back(static_cast<int32_t>(found - table.fields.begin()));
  }
  // "options" may be absent, which yields no option bits.
  index.options = ParseOptions(ArrayOf(value, "options", where, /*required=*/false), where);
  return index;
}

}  // namespace

// Malformed JSON fails with the parser's own message after a fixed prefix.
std::vector<tessdb::TTableDefinition> ParseSchema(const std::string& jsonText) {
  json root;
  try {
    root = json::parse(jsonText);
  } catch (const json::parse_error& error) {
    throw ToolError(std::string("Schema is not valid JSON: ") + error.what());
  }
  // The output of `info --json` is a schema too: what it says beyond the definitions is ignored.
  CheckKeys(root,
            {"tables", "version", "compressed", "compression", "level", "encrypted", "cipher",
             "mode", "verify_writes", "password_ok"},
            "Schema");
  // The order of tables, fields and indexes follows the JSON.
  std::vector<tessdb::TTableDefinition> tables;
  const json& tableValues = ArrayOf(root, "tables", "Schema", /*required=*/true);
  for (size_t t = 0; t < tableValues.size(); ++t) {
    const json& value = tableValues[t];
    const std::string where = Where("Table", value, t);
    // "records" is accepted so `info --json` output reads back, but it is ignored.
    CheckKeys(value, {"name", "records", "fields", "indexes"}, where);
    tessdb::TTableDefinition table;
    table.name = NameOf(value, where);
    const json& fields = ArrayOf(value, "fields", where, /*required=*/true);
    // An empty "fields" array is refused, while a missing one already failed in ArrayOf.
    if (fields.empty()) throw ToolError(where + ": a table needs at least one field");
    for (size_t f = 0; f < fields.size(); ++f)
      table.fields.push_back(ParseField(fields[f], where, f));
    const json& indexes = ArrayOf(value, "indexes", where, /*required=*/false);
    // At most one index per table may carry "primary". The second fails, named by its own position
    // or name.
    bool hasPrimary = false;
    for (size_t i = 0; i < indexes.size(); ++i) {
      table.indexes.push_back(ParseIndex(indexes[i], table, where, i));
      if (table.indexes.back().options & tessdb::tiPrimary) {
        if (hasPrimary) {
          throw ToolError(Where(where + ", index", indexes[i], i) +
                          ": the table has a primary index already");
        }
        hasPrimary = true;
      }
    }
    tables.push_back(std::move(table));
  }
  return tables;
}

// Reading failures name "schema file", the path and the operating system's reason.
std::vector<tessdb::TTableDefinition> ReadSchemaFile(const std::string& path) {
  return ParseSchema(ReadInputFile(path, "schema file"));
}

}  // namespace tessdb_tool
