/*
 * Turns the fields of an open dataset's current record into output texts. Columns are chosen by
 * AllColumns or NamedColumns and then read once per record by RecordTexts, RecordJson or
 * ColumnNames. The texts can be printed through CsvLine or collected into rows for AlignedTable.
 * Engine texts are Latin-1 and are converted to UTF-8 on the way out.
 */
#include "tools/tessdb/record_output.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "tessdb/core/exceptions.h"
#include "tessdb/core/field_type.h"
#include "tools/tessdb/commands.h"
#include "tools/tessdb/latin1.h"
#include "tools/tessdb/value_text.h"

namespace tessdb_tool {
namespace {

// Characters on the terminal: UTF-8 lead bytes.
size_t DisplayWidth(const std::string& utf8) {
  // Each byte that is not a continuation byte (10xxxxxx) starts a character, so "é" (0xC3 0xA9)
  // counts as 1.
  return static_cast<size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

Columns AllColumns(const tessdb::TDataSet& dataSet) {
  Columns columns;
  // Keeps pointers to the dataset's fields, so the columns are valid only while that dataset is
  // open.
  for (int i = 0; i < dataSet.FieldCount(); ++i) columns.push_back(&dataSet.Fields(i));
  return columns;
}

// Splits on each comma, so "a,,b" looks up an empty name, which the engine's FieldByName then
// refuses.
Columns NamedColumns(const tessdb::TDataSet& dataSet, const std::string& names) {
  Columns columns;
  size_t start = 0;
  for (;;) {
    const size_t end = names.find(',', start);
    const std::string name = names.substr(start, end - start);
    const tessdb::TField* field = &dataSet.FieldByName(Utf8ToLatin1(name, "--columns"));
    // Compares field pointers, so two names that resolve to the same field are caught as a
    // duplicate.
    if (std::find(columns.begin(), columns.end(), field) != columns.end()) {
      throw ToolError("--columns names field '" + name + "' twice");
    }
    columns.push_back(field);
    if (end == std::string::npos) return columns;
    start = end + 1;
  }
}

std::vector<std::string> ColumnNames(const Columns& columns) {
  std::vector<std::string> names;
  for (const tessdb::TField* field : columns) names.push_back(Latin1ToUtf8(field->FieldName()));
  return names;
}

std::vector<std::string> RecordTexts(const Columns& columns) {
  std::vector<std::string> texts;
  texts.reserve(columns.size());
  for (const tessdb::TField* field : columns) texts.push_back(Latin1ToUtf8(FieldText(*field)));
  return texts;
}

nlohmann::ordered_json FieldJson(const tessdb::TField& field) {
  using namespace tessdb;
  const TFieldType type = field.DataType();
  if (IsMemoType(type)) return Latin1ToUtf8(field.AsString());
  const std::string text = FieldText(field);
  // Integer types are parsed from the tool's text form. If that text does not parse, the value
  // stays 0.
  if (IsIntegerType(type) || type == ftLargeint) {
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  }
  if (type == ftFloat || type == ftCurrency) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text that does not parse, or a value that is not finite, is returned as text, so an infinite
    // value comes out as "INF" rather than a number JSON cannot hold.
    if (error != std::errc() || !std::isfinite(value)) return text;
    return value;
  }
  // A Boolean is true only when its text is exactly "True".
  if (type == ftBoolean) return text == "True";
  return Latin1ToUtf8(text);
}

nlohmann::ordered_json RecordJson(const Columns& columns) {
  // ordered_json keeps the keys in column order rather than sorting them.
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const tessdb::TField* field : columns) {
    object[Latin1ToUtf8(field->FieldName())] = FieldJson(*field);
  }
  return object;
}

std::string CsvLine(const std::vector<std::string>& cells) {
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string& cell = cells[i];
    if (i > 0) line += ',';
    const bool quote =
        cell.find_first_of(",\"\r\n") != std::string::npos || (cell.empty() && cells.size() == 1);
    if (!quote) {
      line += cell;
      continue;
    }
    line += '"';
    for (const char c : cell) {
      // Each quote is doubled inside a quoted cell: say "hi" becomes "say ""hi""".
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line + "\r\n";
}

std::string AlignedTable(const std::vector<std::string>& names,
                         const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const std::string& name : names) widths.push_back(DisplayWidth(name));
  for (const auto& row : rows) {
    // Cells past the number of header names are ignored, both here and when rows are printed.
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
      widths[i] = std::max(widths[i], DisplayWidth(row[i]));
    }
  }
  std::string out;
  auto addRow = [&](const std::vector<std::string>& cells) {
    std::string line;
    for (size_t i = 0; i < cells.size() && i < widths.size(); ++i) {
      std::string cell = cells[i];
      for (char& c : cell) {
        // Line breaks and tabs become blanks so a record stays on one line. Each replacement is
        // one byte for one byte, so the width measured above still holds.
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
      }
      line += cell;
      // Pads to the column width plus two blanks, and never after the last cell. With width 5 and
      // cell "ab", 5 blanks follow.
      if (i + 1 < cells.size()) line += std::string(widths[i] - DisplayWidth(cell) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + '\n';
  };
  addRow(names);
  for (const auto& row : rows) addRow(row);
  return out;
}

}  // namespace tessdb_tool
