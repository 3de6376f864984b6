// The table of the crash-safety tests: Phones with Name String(12), Num Integer, Id AutoInc and
// Note Memo; ByNum on Num and ByName on Name (unique, case-insensitive). Every kind of area a
// change writes (tab items, data areas, blobs, two index chains, the auto-increment counter).
#pragma once

#include "tests/tessdb/storage/table_fixture.h"

namespace tessdb::testing {

inline TTableDefinition PhonesTable() {
  TTableDefinition table;
  table.name = "Phones";
  table.fields = {MakeField("Name", ftString, 12), MakeField("Num", ftInteger),
                  MakeField("Id", ftAutoInc), MakeField("Note", ftMemo)};
  table.indexes = {MakeIndex("ByNum", 0, {1}),
                   MakeIndex("ByName", tiUnique | tiCaseInsensitive, {0})};
  return table;
}

}  // namespace tessdb::testing
