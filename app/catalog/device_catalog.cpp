/*
 * Reads the catalog through one database object and two table objects that share its file and
 * password. OpenCatalog must run before any fill or walk. The walks move the tables' cursors, so
 * each walk leaves its table wherever it stopped. The fill methods only clear the lists and give
 * the walk a callback that adds each record's text.
 */
#include "app/catalog/device_catalog.h"

#include <QListWidget>

namespace {

constexpr char kCatalogPassword[] = "qelvon";

void AddItem(QListWidget& list, const std::string& text) {
  list.addItem(QString::fromLatin1(text));
}

// Binds a table to the catalog database and opens it on the given table and index.
void OpenTable(tessdb::TTessTable& table, const std::string& path, const char* tableName,
               const char* indexName) {
  table.SetDatabaseName(path);
  table.SetPassword(kCatalogPassword);
  table.SetTableName(tableName);
  table.SetIndexName(indexName);
  // Name, password, table and index are all set before Open, so the table opens on that index and
  // the walks see records in its order.
  table.Open();
}

}  // namespace

TDeviceCatalog::TDeviceCatalog() {
  TessDatabase1.SetName("TessDatabase1");
  TessTable1.SetName("TessTable1");
  TessTable2.SetName("TessTable2");
}

void TDeviceCatalog::OpenCatalog(const std::string& path) {
  try {
    // Closing first lets OpenCatalog also switch an open catalog over to another file. A failed
    // close is ignored, so the reopen is still tried.
    TessDatabase1.Close();
  } catch (...) {
    // A database that does not close cleanly is reopened all the same.
  }
  TessDatabase1.SetDatabaseName(path);
  TessDatabase1.Open();
  OpenTable(TessTable1, path, "cellphone", "nameindex");
  OpenTable(TessTable2, path, "cellphoneconfig", "typeindex");
}

void TDeviceCatalog::CloseCatalog() {
  TessDatabase1.Close();
}

void TDeviceCatalog::FillVendorList(QListWidget& vendors) {
  vendors.clear();
  WalkVendors([&vendors](const std::string& name) { AddItem(vendors, name); });
}

void TDeviceCatalog::WalkVendors(const std::function<void(const std::string& name)>& visit) {
  TessTable1.First();
  // The loop counts records instead of testing for the end, so it visits exactly RecordCount
  // records from the first; an empty table gives no visits.
  const int count = TessTable1.RecordCount();
  for (int i = 0; i < count; ++i) {
    visit(TessTable1.FieldByName("name").AsString());
    TessTable1.Next();
  }
}

void TDeviceCatalog::FillModelList(const std::string& vendor, QListWidget& models,
                                   QListWidget& widths, QListWidget& heights) {
  models.clear();
  widths.clear();
  heights.clear();
  WalkModels(vendor,
             [&](const std::string& type, const std::string& width, const std::string& height) {
               AddItem(models, type);
               AddItem(widths, width);
               AddItem(heights, height);
             });
}

void TDeviceCatalog::WalkModels(
    const std::string& vendor,
    const std::function<void(const std::string& type, const std::string& width,
                             const std::string& height)>& visit) {
  // The filter limits the model table to records whose name equals the vendor, and FindFirst and
  // FindNext then step only through those matches.
  TessTable2.SetFilter("name='" + vendor + "'");
  if (!TessTable2.FindFirst()) return;
  const auto visitModel = [&] {
    visit(TessTable2.FieldByName("type").AsString(), TessTable2.FieldByName("width").AsString(),
          TessTable2.FieldByName("height").AsString());
  };
  // The first match is visited before the loop. The loop then visits each further match and ends
  // when Eof is set or FindNext finds no more. Example: a vendor with three models gives one visit
  // here and two in the loop.
  visitModel();
  while (!TessTable2.Eof()) {
    if (!TessTable2.FindNext()) return;
    visitModel();
  }
}
