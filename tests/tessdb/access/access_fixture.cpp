/*
 * Builds small database files for the access-layer tests. Each writer function creates an empty
 * database image in a memory stream. It adds table definitions made from field and index entries,
 * optionally appends rows, and writes the image to a new file in the temporary folder, returning
 * the path. The steps run in a fixed order: the database is created first, then every table is
 * added before any record goes in, and records are appended with the same password the database
 * was created with. Vendor and Model turn typed values into the row form the record appender
 * takes.
 */
#include "tests/tessdb/access/access_fixture.h"

#include "tessdb/core/field_type.h"
#include "tessdb/storage/file_format.h"

namespace tessdb::testing {
namespace {

// The type code is kept as a single byte. Size 0 is left for the fixed-width types, and only the
// string fields pass a size. processMode stays 0 for every field built here.
TFieldEntry MakeField(const std::string& name, int type, int32_t size = 0) {
  TFieldEntry field;
  field.name = name;
  field.typeCode = static_cast<uint8_t>(type);
  field.declaredSize = size;
  field.processMode = 0;
  return field;
}

// keyFields holds zero-based field positions, so {1} keys on the second field of the table.
// options is a bit set built from tiPrimary, tiUnique, tiDescending and tiCaseInsensitive.
TIndexEntry MakeIndex(const std::string& name, uint8_t options, TIntegerAry keyFields) {
  TIndexEntry index;
  index.name = name;
  index.options = options;
  index.keyFields = std::move(keyFields);
  return index;
}

// An unencrypted database keeps the default-constructed settings. The encrypted case sets cipher,
// mode and kPassword together, and AppendRecords must later be given the same password.
TNewDatabase Settings(bool encrypted) {
  TNewDatabase settings;
  if (encrypted) {
    settings.encrypted = true;
    settings.cipher = "Blowfish";
    settings.mode = 1;
    settings.password = kPassword;
  }
  return settings;
}

}  // namespace

TRecordValues Vendor(const std::string& name, const std::string& country) {
  return {name, country};
}

TRecordValues Model(const std::string& vendor, const std::string& type, int32_t width,
                    int32_t height) {
  // The two integer columns go through StoredBytes, while the string columns are passed as plain
  // text.
  return {vendor, type, StoredBytes(width), StoredBytes(height)};
}

CatalogRows DefaultCatalog() {
  CatalogRows rows;
  // Vendors are stored out of name order, so physical order and nameindex order differ. The vendor
  // stored first is physical record 0, which the bookmark test relies on.
  rows.vendors = {Vendor("Nokia", "FI"), Vendor("Alcatel", "FR"), Vendor("Siemens", "DE"),
                  Vendor("Motorola", "US"), Vendor("Ericsson", "SE")};
  // Of the eight models, three have width 101, three have width 96 and two are 48 high. The filter
  // and descending-index tests count on these numbers.
  rows.models = {Model("Nokia", "3310", 84, 48),    Model("Siemens", "C35", 101, 64),
                 Model("Nokia", "6210", 96, 60),    Model("Motorola", "V50", 96, 32),
                 Model("Nokia", "8210", 84, 48),    Model("Alcatel", "OT 301", 96, 64),
                 Model("Ericsson", "T28", 101, 33), Model("Siemens", "S35", 101, 80)};
  return rows;
}

std::string WriteCatalog(const TempDir& dir, const std::string& fileName, bool encrypted,
                         const CatalogRows& rows) {
  TMemoryStream image;
  CreateDatabase(image, Settings(encrypted));
  // On vendors, nameindex is both primary and unique, so a duplicate name fails on Post. On
  // models, the primary typeindex is not unique and nameindex allows repeated names.
  TTableDefinition vendors{"cellphone",
                           {MakeField("name", ftString, 20), MakeField("country", ftString, 10)},
                           {MakeIndex("nameindex", tiPrimary | tiUnique, {0})}};
  TTableDefinition models{"cellphoneconfig",
                          {MakeField("name", ftString, 20), MakeField("type", ftString, 20),
                           MakeField("width", ftInteger), MakeField("height", ftInteger)},
                          {MakeIndex("typeindex", tiPrimary, {1}), MakeIndex("nameindex", 0, {0}),
                           MakeIndex("widthdesc", tiDescending, {2})}};
  AddTable(image, vendors);
  AddTable(image, models);
  // notes has no index, so it can only be read in physical order. Its three rows are stored out of
  // alphabetical order.
  AddTable(image, TTableDefinition{"notes", {MakeField("text", ftString, 10)}, {}});
  // Records of an unencrypted database are appended with an empty password.
  const std::string password = encrypted ? kPassword : "";
  AppendRecords(image, password, "cellphone", rows.vendors);
  AppendRecords(image, password, "cellphoneconfig", rows.models);
  AppendRecords(image, password, "notes", {{"c"}, {"a"}, {"b"}});
  const std::string path = dir.File(fileName);
  WriteNewFile(path, image);
  return path;
}

std::string WriteKinds(const TempDir& dir, const std::string& fileName) {
  TMemoryStream image;
  CreateDatabase(image, Settings(false));
  // kinds has one field per type code, keyed by an AutoInc field, and holds no records; tests
  // append their own.
  AddTable(image,
           TTableDefinition{
               "kinds",
               {MakeField("id", ftAutoInc), MakeField("s", ftString, 8), MakeField("i", ftInteger),
                MakeField("sm", ftSmallint), MakeField("w", ftWord), MakeField("b", ftBoolean),
                MakeField("f", ftFloat), MakeField("d", ftDate), MakeField("t", ftTime),
                MakeField("dt", ftDateTime), MakeField("big", ftLargeint),
                MakeField("memo", ftMemo), MakeField("data", ftBlob)},
               {MakeIndex("byid", tiPrimary | tiUnique, {0}), MakeIndex("bys", 0, {1})}});
  const std::string path = dir.File(fileName);
  WriteNewFile(path, image);
  return path;
}

std::string WriteParts(const TempDir& dir, const std::string& fileName, bool encrypted) {
  TMemoryStream image;
  CreateDatabase(image, Settings(encrypted));
  // None of the indexes on parts is unique. bykindsize keys on kind first and then size.
  AddTable(image,
           TTableDefinition{
               "parts",
               {MakeField("name", ftString, 12), MakeField("kind", ftString, 16),
                MakeField("size", ftInteger), MakeField("id", ftAutoInc)},
               {MakeIndex("byname", tiCaseInsensitive, {0}), MakeIndex("bysize", tiDescending, {2}),
                MakeIndex("bykindsize", 0, {1, 2})}});
  const std::string path = dir.File(fileName);
  WriteNewFile(path, image);
  return path;
}

}  // namespace tessdb::testing
