// Filtering and searching on a table: Filter/Filtered/FilterOptions, OnFilterRecord,
// OnFilterProgress, FindFirst/FindNext, Locate/Lookup and a master/detail range.
#include <gtest/gtest.h>

#include "tessdb/access/data_source.h"
#include "tessdb/access/tess_table.h"
#include "tessdb/core/exceptions.h"
#include "tests/tessdb/access/access_fixture.h"
#include "tests/tessdb/access/catalog_test.h"
#include "tests/tessdb/storage/table_fixture.h"

namespace tessdb {
namespace {

using testing::MessageOf;

using testing::TempDir;

// models_ is opened on the primary typeindex for every test. Its name becomes the prefix of error
// messages such as "TessTable2: Record not found".
class SearchTest : public testing::CatalogTest {
 protected:
  void SetUp() override {
    CatalogTest::SetUp();
    models_.SetName("TessTable2");
    Open(models_, "cellphoneconfig", "typeindex");
  }

  std::string Type() { return models_.FieldByName("type").AsString(); }

  // The program's model search: FindFirst, then FindNext while not Eof.
  std::vector<std::string> FindAll() {
    // A FindNext that fails leaves the cursor on the last match without setting Eof. In practice
    // the break, not the Eof test, ends this loop.
    std::vector<std::string> types;
    if (!models_.FindFirst()) return types;
    types.push_back(Type());
    while (!models_.Eof()) {
      if (!models_.FindNext()) break;
      types.push_back(Type());
    }
    return types;
  }

  TTessTable models_;
};

// The Find methods use the Filter text without Filtered, so RecordCount stays at all 8, and a
// failing search leaves Found false. FindLast and FindPrior search backwards in type order: the
// width > 96 filter passes the three width-101 models, and the last two of them are found in turn.
TEST_F(SearchTest, FindWalksAllMatchesWithoutRestrictingTheView) {
  models_.SetFilter("name='Nokia'");
  EXPECT_EQ(models_.RecordCount(), 8);
  EXPECT_EQ(FindAll(), (std::vector<std::string>{"3310", "6210", "8210"}));
  EXPECT_EQ(Type(), "8210");  // the last FindNext found nothing and left the cursor here
  EXPECT_FALSE(models_.Eof());
  EXPECT_FALSE(models_.Found());

  models_.SetFilter("name='Siemens'");
  EXPECT_EQ(FindAll(), (std::vector<std::string>{"C35", "S35"}));
  models_.SetRecNo(2);
  models_.SetFilter("name='Sagem'");
  EXPECT_FALSE(models_.FindFirst());
  EXPECT_EQ(Type(), "6210");  // no match: the record current before stays current
  EXPECT_FALSE(models_.Eof());

  models_.SetFilter("");
  EXPECT_TRUE(models_.FindFirst());
  EXPECT_EQ(Type(), "3310");
  EXPECT_TRUE(models_.FindNext());
  EXPECT_EQ(Type(), "6210");
  models_.SetFilter("width > 96");
  EXPECT_TRUE(models_.FindLast());
  EXPECT_EQ(Type(), "T28");
  EXPECT_TRUE(models_.FindPrior());
  EXPECT_EQ(Type(), "S35");
}

// A search that goes on remembers which records pass; every change of the table, through the
// dataset or through another file object (as another process changes it), shows in the next one.
TEST_F(SearchTest, RepeatedSearchesFollowEveryChange) {
  // After an append through the dataset, and after a change made through a separate file object on
  // the same file, the pass results remembered from earlier searches are out of date. The next
  // FindAll must show both changes.
  models_.SetFilter("name='Nokia'");
  const std::vector<std::string> nokia{"3310", "6210", "8210"};
  EXPECT_EQ(FindAll(), nokia);
  EXPECT_EQ(FindAll(), nokia);
  models_.SetFilter("name='Siemens'");
  EXPECT_EQ(FindAll(), (std::vector<std::string>{"C35", "S35"}));
  models_.SetFilter("name='Nokia'");
  EXPECT_EQ(FindAll(), nokia);

  models_.AppendRecord({"Nokia", "5110", "84", "48"});
  EXPECT_EQ(FindAll(), (std::vector<std::string>{"3310", "5110", "6210", "8210"}));

  // This second file object changes the table without the dataset knowing. It sets the first field
  // of one record, matched by its second field, to the vendor name being searched for.
  TTessDBFileIO fileIO;
  fileIO.Open(path_, mtDisk, false, false);
  TTessTableIO other(fileIO, "cellphoneconfig");
  other.Open();
  const auto buffers = testing::NewBuffers(other);
  // ReadRecord and ModifyRecord take positions in the list that GetList(0) returns, so p is passed
  // to both.
  const TRecordList& records = other.GetList(0);
  for (int p = 0; p < static_cast<int>(records.size()); ++p) {
    other.ReadRecord(*buffers, records, p);
    if ((*buffers)[1].Text() != "S35") continue;
    (*buffers)[0].SetText("Nokia");
    other.ModifyRecord(*buffers, p, nullptr, false);
  }
  EXPECT_EQ(FindAll(), (std::vector<std::string>{"3310", "5110", "6210", "8210", "S35"}));
  EXPECT_EQ(FindAll(), (std::vector<std::string>{"3310", "5110", "6210", "8210", "S35"}));
}

// A record whose test raises does so only when a search reaches it, remembered or not.
TEST_F(SearchTest, ARecordWhoseTestRaisesDoesSoWhenTheSearchReachesIt) {
  // height - 48 is zero for two models, so testing either one divides by zero. From record 4 the
  // search passes only records 5 and 6; records 7 and 8, at heights 33 and 32, give negative
  // results without raising. From record 1 the first match is record 2, at height 60, and the next
  // step tests a 48-high record and raises EZeroDivide.
  models_.SetFilter("100 / (height - 48) > 0");  // 3310 and 8210 are 48 high
  models_.SetRecNo(4);
  ASSERT_EQ(Type(), "C35");
  EXPECT_TRUE(models_.FindNext());
  EXPECT_EQ(Type(), "OT 301");
  EXPECT_TRUE(models_.FindNext());
  EXPECT_EQ(Type(), "S35");
  EXPECT_FALSE(models_.FindNext());
  models_.SetRecNo(1);
  EXPECT_TRUE(models_.FindNext());
  EXPECT_EQ(Type(), "6210");
  EXPECT_THROW(models_.FindNext(), EZeroDivide);
}

// Comparison is case-sensitive unless foCaseInsensitive is set. A trailing * in a literal matches
// by prefix, and foNoPartialCompare turns that off, so the same text then matches nothing.
TEST_F(SearchTest, FilterOptions) {
  models_.SetFilter("name='nokia'");
  EXPECT_FALSE(models_.FindFirst());
  models_.SetFilterOptions(foCaseInsensitive);
  EXPECT_EQ(FindAll().size(), 3u);
  models_.SetFilterOptions(0);
  models_.SetFilter("name='Mot*'");
  EXPECT_EQ(FindAll(), (std::vector<std::string>{"V50"}));
  models_.SetFilterOptions(foNoPartialCompare);
  EXPECT_TRUE(FindAll().empty());
}

// On an open table, an unparsable filter or an unknown field raises at once and keeps the previous
// filter. On a closed table the text is stored unparsed. It fails on the first FindFirst, or on
// Open when Filtered is set, and that failed Open leaves the table inactive.
TEST_F(SearchTest, FilterErrorsOnOpenAndClosedTables) {
  models_.SetFilter("name='Nokia'");
  EXPECT_EQ(MessageOf([&] { models_.SetFilter("name='Nokia"); }), "Unterminated string constant");
  EXPECT_EQ(models_.Filter(), "name='Nokia'");
  EXPECT_EQ(MessageOf([&] { models_.SetFilter("price > 3"); }),
            "TessTable2: Field 'price' not found");
  EXPECT_EQ(FindAll().size(), 3u);

  models_.Close();
  models_.SetFilter("name = = 'x'");  // stored unparsed
  EXPECT_EQ(models_.Filter(), "name = = 'x'");
  models_.Open();
  EXPECT_EQ(MessageOf([&] { models_.FindFirst(); }), "Expression expected but '=' found");
  models_.Close();
  models_.SetFiltered(true);
  EXPECT_EQ(MessageOf([&] { models_.Open(); }), "Expression expected but '=' found");
  EXPECT_FALSE(models_.Active());
}

// Filtered builds a view. Changing Filter rebuilds it from the whole index order, not from the
// current view, so width 96 and then width 101 each give 3 records. An empty view leaves Eof true,
// and FindFirst raises instead of returning false. Heights under 50 are 48, 48, 33 and 32, which
// makes the 4 records after the later open.
TEST_F(SearchTest, FilteredBuildsAndDropsTheView) {
  models_.SetFilter("width = 96");
  models_.SetFiltered(true);
  EXPECT_EQ(models_.RecordCount(), 3);
  EXPECT_EQ(Type(), "6210");
  EXPECT_TRUE(models_.Bof());
  models_.SetFilter("width = 101");  // rebuilt from the whole index order
  EXPECT_EQ(models_.RecordCount(), 3);
  EXPECT_EQ(Type(), "C35");
  models_.SetFilter("width = 1");
  EXPECT_EQ(models_.RecordCount(), 0);
  EXPECT_TRUE(models_.Eof());
  EXPECT_EQ(MessageOf([&] { models_.FindFirst(); }), "TessTable2: Record not found");
  models_.SetFiltered(false);
  EXPECT_EQ(models_.RecordCount(), 8);
  EXPECT_EQ(Type(), "3310");

  models_.Close();
  models_.SetFilter("height < 50");
  models_.SetFiltered(true);
  models_.Open();  // built as the open completes
  EXPECT_EQ(models_.RecordCount(), 4);
}

// With width = 96, three records stay in the view. Refresh then drops the position, moving RecNo
// from 2 back to 1.
TEST_F(SearchTest, RefreshOfAFilteredViewStartsAtTheFirstRecord) {
  models_.SetFilter("width = 96");
  models_.SetFiltered(true);
  models_.SetRecNo(2);
  EXPECT_EQ(Type(), "OT 301");
  models_.Refresh();  // the view is built again, which always ends on its first record
  EXPECT_EQ(models_.RecordCount(), 3);
  EXPECT_EQ(Type(), "6210");
  EXPECT_EQ(models_.RecNo(), 1);
}

// A record must pass both the expression and the handler. With the expression cleared, the handler
// alone rejects one model, leaving 7 of 8.
TEST_F(SearchTest, OnFilterRecordRejectsWhateverTheExpressionSays) {
  models_.OnFilterRecord = [](TDataSet& dataSet, bool& accept) {
    accept = dataSet.FieldByName("type").AsString() != "6210";
  };
  models_.SetFilter("name='Nokia'");
  EXPECT_EQ(FindAll(), (std::vector<std::string>{"3310", "8210"}));
  models_.SetFiltered(true);
  EXPECT_EQ(models_.RecordCount(), 2);
  models_.SetFilter("");
  EXPECT_EQ(models_.RecordCount(), 7);
}

// Dropping the last vendor leaves four, one of them with country FR. Progress is reported once per
// record as i * 100 / 4 for i = 0 to 3, so 100 never appears.
TEST_F(SearchTest, FilterProgressOnAFourRecordView) {
  testing::CatalogRows rows = testing::DefaultCatalog();
  rows.vendors.pop_back();
  const std::string path = testing::WriteCatalog(dir_, "four.alo", false, rows);
  TTessTable vendors;
  vendors.SetDatabaseName(path);
  vendors.SetTableName("cellphone");
  vendors.Open();
  std::vector<int> reported;
  vendors.OnFilterProgress = [&](TTessTable&, int percent) { reported.push_back(percent); };
  vendors.SetFilter("country <> 'FR'");
  vendors.SetFiltered(true);
  EXPECT_EQ(reported, (std::vector<int>{0, 25, 50, 75}));
  EXPECT_EQ(vendors.RecordCount(), 3);
}

// On an empty table both FindFirst and FindNext raise rather than return false.
TEST(SearchEmpty, FindFirstOnAnEmptyTable) {
  TempDir dir;
  const std::string path = testing::WriteCatalog(dir, "empty.alo", false, {});
  TTessTable table;
  table.SetName("TessTable2");
  table.SetDatabaseName(path);
  table.SetTableName("cellphoneconfig");
  table.Open();
  table.SetFilter("name='Nokia'");
  EXPECT_EQ(MessageOf([&] { table.FindFirst(); }), "TessTable2: Record not found");
  EXPECT_EQ(MessageOf([&] { table.FindNext(); }), "TessTable2: Record not found");
}

// Each case starts from First. When nothing matches, the cursor stays on the first record in name
// order, since the empty index name picks the primary nameindex. The field list is separated by
// semicolons and the values match the fields in order.
TEST_F(SearchTest, LocateWithAndWithoutAMatchingIndex) {
  TTessTable vendors;
  Open(vendors, "cellphone", "");
  struct Case {
    const char* fields;
    std::vector<std::string> values;
    TLocateOptions options;
    const char* found;  // name of the record found, "" for none
  };
  const std::vector<Case> cases = {
      {"name", {"Nokia"}, 0, "Nokia"},                  // through nameindex
      {"name", {"Mot"}, loPartialKey, "Motorola"},      // partial key on the index
      {"name", {"Mot"}, 0, ""},                         // whole key only
      {"NAME", {"nokia"}, loCaseInsensitive, "Nokia"},  // no such index: scan
      {"name", {"sie"}, loCaseInsensitive | loPartialKey, "Siemens"},
      {"country", {"SE"}, 0, "Ericsson"},  // scan
      {"country;name", {"US", "Motorola"}, 0, "Motorola"},
      {"country;name", {"US", "Nokia"}, 0, ""},
  };
  for (const Case& c : cases) {
    vendors.First();
    const bool found = vendors.Locate(c.fields, c.values, c.options);
    // found must be true exactly when the case names a record. The streamed text identifies the
    // failing case.
    EXPECT_EQ(found, *c.found != '\0') << c.fields << " " << c.values[0];
    EXPECT_EQ(vendors.FieldByName("name").AsString(), *c.found ? c.found : "Alcatel");
  }
  // models_ is ordered by typeindex, yet a two-field search and a width search still locate a
  // record. Of the two width-84 models, the one first in type order is found.
  EXPECT_TRUE(models_.Locate("name;type", {"Siemens", "S35"}));
  EXPECT_EQ(models_.FieldByName("height").AsInteger(), 80);
  EXPECT_TRUE(models_.Locate("width", {"84"}));
  EXPECT_EQ(Type(), "3310");
  EXPECT_EQ(MessageOf([&] { models_.Locate("nope", {"x"}); }),
            "TessTable2: Field 'nope' not found");
}

// Locate returns only records in the filtered view. In the width-96 view, taken in type order, the
// located record is third.
TEST_F(SearchTest, LocateRespectsTheView) {
  models_.SetFilter("width = 96");
  models_.SetFiltered(true);
  EXPECT_FALSE(models_.Locate("type", {"3310"}));  // the index finds it, the view lacks it
  EXPECT_TRUE(models_.Locate("type", {"V50"}));
  EXPECT_EQ(models_.RecNo(), 3);
}

// Lookup returns the semicolon-listed result fields as texts, in the order given. It leaves the
// cursor and RecNo where they were, whether or not it finds a match, and no match gives an empty
// optional.
TEST_F(SearchTest, LookupDoesNotMoveTheCursor) {
  models_.SetRecNo(4);
  const auto values = models_.Lookup("type", {"S35"}, "name;height");
  ASSERT_TRUE(values.has_value());
  EXPECT_EQ(*values, (std::vector<std::string>{"Siemens", "80"}));
  EXPECT_EQ(Type(), "C35");
  EXPECT_EQ(models_.RecNo(), 4);
  EXPECT_FALSE(models_.Lookup("type", {"X1"}, "name").has_value());
  EXPECT_EQ(Type(), "C35");
}

// With nameindex active, the master link limits models_ to records whose name equals the master's
// current name, and the range follows the master cursor. The first vendor in name order has one
// model, the vendor reached by Locate has three, and the next vendor has two.
TEST_F(SearchTest, MasterDetailRange) {
  TTessTable vendors;
  Open(vendors, "cellphone", "nameindex");
  TDataSource source;
  source.SetDataSet(&vendors);
  models_.SetIndexName("nameindex");
  models_.SetMasterFields("name");
  models_.SetMasterSource(&source);
  EXPECT_TRUE(models_.RangeActive());
  EXPECT_EQ(models_.RecordCount(), 1);  // Alcatel
  EXPECT_EQ(Type(), "OT 301");
  ASSERT_TRUE(vendors.Locate("name", {"Nokia"}));
  EXPECT_EQ(models_.RecordCount(), 3);
  std::vector<std::string> types;
  for (models_.First(); !models_.Eof(); models_.Next()) types.push_back(Type());
  EXPECT_EQ(types, (std::vector<std::string>{"3310", "6210", "8210"}));
  vendors.Next();
  EXPECT_EQ(models_.RecordCount(), 2);  // Siemens
  EXPECT_EQ(models_.FieldByName("name").AsString(), "Siemens");

  // A filter applies inside the range; dropping it keeps the range.
  models_.SetFilter("height > 70");
  // The filter applies inside the range: of the two models in range, only one is over 70 high.
  models_.SetFiltered(true);
  EXPECT_EQ(models_.RecordCount(), 1);
  models_.SetFiltered(false);
  EXPECT_EQ(models_.RecordCount(), 2);

  // Disabling the source lifts the range, so all 8 models show again.
  source.SetEnabled(false);
  EXPECT_FALSE(models_.RangeActive());
  EXPECT_EQ(models_.RecordCount(), 8);

  TDataSource back;
  back.SetDataSet(&models_);
  source.SetEnabled(true);
  // A data source over models_ cannot become the master of vendors while models_ is a detail of
  // vendors.
  EXPECT_EQ(MessageOf([&] { vendors.SetMasterSource(&back); }),
            "Circular datalinks are not allowed");
}

// notes has no index to take a range from, so master moves leave the detail's count, position and
// record unchanged.
TEST_F(SearchTest, MasterLinkWithoutAnIndexLeavesTheDetailAlone) {
  TTessTable vendors;
  Open(vendors, "cellphone", "nameindex");
  TDataSource source;
  source.SetDataSet(&vendors);
  TTessTable notes;  // physical order: no index to take a range from
  Open(notes, "notes", "");
  notes.SetMasterFields("name");
  notes.SetMasterSource(&source);
  notes.SetRecNo(2);
  vendors.Next();
  EXPECT_FALSE(notes.RangeActive());
  EXPECT_EQ(notes.RecordCount(), 3);
  EXPECT_EQ(notes.RecNo(), 2);
  EXPECT_EQ(notes.FieldByName("text").AsString(), "a");
}

}  // namespace
}  // namespace tessdb
