// Field values as the tool's texts, the forms `import` reads and `dump` and `find` write:
// integers in decimal, floats with '.' in the fewest digits that read back exactly, Booleans
// "True"/"False" (read in any case, or 1/0), dates "YYYY-MM-DD", times "HH:MM:SS[.zzz]", date-times
// "YYYY-MM-DD HH:MM:SS[.zzz]", blob and memo fields in base64, text fields as their bytes.
// Independent of the user's locale.
#pragma once

#include <string>

#include "tessdb/access/field.h"

namespace tessdb_tool {

// The current record's value of field.
std::string FieldText(const tessdb::TField& field);
// Writes text into field (the dataset in insert or edit state); an empty text leaves the field's
// value as it is, except that a date, time or date-time field gets EmptyCellText. A text that is no
// value of the field's type, or longer than a text field's size, raises EConvertError.
void SetFieldText(tessdb::TField& field, const std::string& text);
// Writes text into field like SetFieldText, except that an empty text stores the field's empty
// value: 0, False, an empty text or blob, or EmptyCellText for the date and time types.
void SetFieldTextOrEmpty(tessdb::TField& field, const std::string& text);
// The blob types whose bytes are text (memos): JSON and SQLite show them as text, not base64.
bool IsMemoType(tessdb::TFieldType type);
// What an empty text stores in a field of the type: "1899-12-30", "00:00:00" and
// "1899-12-30 00:00:00" for a date, a time and a date-time, "" for the types that keep a new
// record's initial value (0, False, empty text or blob).
std::string EmptyCellText(tessdb::TFieldType type);
// The text as a value the engine's Locate accepts for field (its AsString form).
std::string LocateText(const tessdb::TField& field, const std::string& text);

std::string Base64Encode(const std::string& bytes);
// Raises EConvertError for a text that is not base64.
std::string Base64Decode(const std::string& text);

}  // namespace tessdb_tool
