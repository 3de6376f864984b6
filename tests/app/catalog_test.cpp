/*
 * Tests the wizard's catalog pages against a catalog file written by the fixture. They cover how
 * the vendor list is filled and how a vendor click fills the model, width and height lists. They
 * also cover the vendor lookup rules for blanks, a star and a quote, the errors for an empty model
 * table and a missing file, and the step from device choice to image pages.
 */
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/wizard_state.h"
#include "wizard_fixture.h"

using Texts = std::vector<std::string>;

TEST_F(WizardTest, StartListsTheVendorsInNameOrder) {
  // Catalog rows are vendor, model, width and height; vendors are listed by name whatever order
  // they were written in.
  WriteCatalog({"Beta", "Alpha"}, {{"Alpha", "A1", 128, 160}});
  CreateWindow(folderPath_);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(Items(form_->ListBox1), (Texts{"Alpha", "Beta"}));
  EXPECT_TRUE(form_->ListBox1->selectedItems().isEmpty());
}

TEST_F(WizardTest, AVendorClickListsItsModelsInTypeOrderWithTheirSizes) {
  WriteCatalog({"Alpha", "Beta"},
               {{"Alpha", "A2", 176, 220}, {"Beta", "B1", 96, 65}, {"Alpha", "A1", 128, 160}});
  CreateWindow(folderPath_);
  form_->ListBox1->setCurrentRow(0);
  // The three lists stay parallel: row k of ListBox3 and ListBox4 holds the width and height of
  // the model in row k of ListBox2.
  EXPECT_EQ(Items(form_->ListBox2), (Texts{"A1", "A2"}));
  EXPECT_EQ(Items(form_->ListBox3), (Texts{"128", "176"}));
  EXPECT_EQ(Items(form_->ListBox4), (Texts{"160", "220"}));
  form_->ListBox1->setCurrentRow(1);
  EXPECT_EQ(Items(form_->ListBox2), (Texts{"B1"}));
  EXPECT_TRUE(messages_.empty());
}

// Uses the fixture's default catalog, whose first vendor has two models and whose second has none,
// as the ASSERT checks.
TEST_F(WizardTest, AVendorWithoutModelsEmptiesTheThreeLists) {
  CreateWindow(folderPath_);
  form_->ListBox1->setCurrentRow(0);
  ASSERT_EQ(form_->ListBox2->count(), 2);
  form_->ListBox1->setCurrentRow(1);
  EXPECT_EQ(form_->ListBox2->count(), 0);
  EXPECT_EQ(form_->ListBox3->count(), 0);
  EXPECT_EQ(form_->ListBox4->count(), 0);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(WizardTest, RefillingAfterReopeningListsEachVendorOnce) {
  CreateWindow(folderPath_);
  // Refilling after reopening must replace the list rather than append to it, so each vendor
  // appears once.
  form_->CloseCatalog();
  form_->OpenCatalog(folderPath_ + "/aloha.alo");
  form_->FillVendorList();
  EXPECT_EQ(Items(form_->ListBox1), (Texts{"Alpha", "Beta"}));
}

TEST_F(WizardTest, AnEmptyVendorTableGivesAnEmptyList) {
  WriteCatalog({}, {{"Alpha", "A1", 128, 160}});
  CreateWindow(folderPath_);
  EXPECT_EQ(form_->ListBox1->count(), 0);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(WizardTest, AVendorIsLookedUpWithoutItsSurroundingBlanks) {
  // Stored with blanks around it, yet the model search matches models filed under "Alpha".
  WriteCatalog({" Alpha "}, {{"Alpha", "A1", 128, 160}});
  CreateWindow(folderPath_);
  EXPECT_EQ(Items(form_->ListBox1), (Texts{" Alpha "})) << "listed as stored";
  form_->ListBox1->setCurrentRow(0);
  EXPECT_EQ(Items(form_->ListBox2), (Texts{"A1"}));
}

TEST_F(WizardTest, AStarInAVendorComparesThePartBeforeItAsAPrefix) {
  WriteCatalog({"Al*", "Alpha"}, {{"Alps", "P9", 1, 2},
                                  {"Alpha", "A1", 128, 160},
                                  {"Beta", "B1", 3, 4},
                                  {"alpha", "a0", 5, 6}});
  CreateWindow(folderPath_);
  // Row 0 is "Al*", so its models are those whose vendor starts with "Al": Alps and Alpha but not
  // Beta.
  form_->ListBox1->setCurrentRow(0);
  // Case-sensitive: "alpha" is not listed; both Al... vendors are, in type order.
  EXPECT_EQ(Items(form_->ListBox2), (Texts{"A1", "P9"}));
}

TEST_F(WizardTest, AVendorWithAQuoteReachesTheErrorReportAndKeepsTheVendors) {
  WriteCatalog({"Alpha", "O'Neil"}, {{"Alpha", "A1", 128, 160}});
  CreateWindow(folderPath_);
  // The quote breaks the model lookup, which reports one error box; the vendor list is kept and
  // the model list stays empty.
  form_->ListBox1->setCurrentRow(1);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].kind, TMessageBoxKind::mbError);
  EXPECT_EQ(Items(form_->ListBox1), (Texts{"Alpha", "O'Neil"}));
  EXPECT_EQ(form_->ListBox2->count(), 0);
}

TEST_F(WizardTest, AnEmptyModelTableMakesTheFirstSearchFail) {
  WriteCatalog({"Alpha"}, {});
  CreateWindow(folderPath_);
  // With no models at all, selecting a vendor reports the table's record-not-found error as its
  // text.
  form_->ListBox1->setCurrentRow(0);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, "TessTable2: Record not found.");
}

TEST_F(WizardTest, AMissingCatalogIsReportedAndTheWindowOpensWithAnEmptyList) {
  const std::string path = folderPath_ + "/aloha.alo";
  // The catalog is deleted first; the window still opens and can be shown with an empty vendor
  // list.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
  CreateWindow(folderPath_);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].kind, TMessageBoxKind::mbError);
  EXPECT_EQ(messages_[0].text, "Cannot open file " + path + ".");
  form_->show();
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(form_->ListBox1->count(), 0);
}

TEST_F(WizardTest, TheRoadFromPageOneToPageThreeWithARealCatalog) {
  CreateWindow(folderPath_);
  form_->ListBox1->setCurrentRow(0);
  // Picks the second model of the first vendor, whose size the test expects as 176 by 220; Button4
  // then carries that size into DeviceWidth and DeviceHeight.
  form_->ListBox2->setCurrentRow(1);
  form_->Button4->click();
  EXPECT_EQ(form_->CurrentPage(), Page::SelectImage);
  EXPECT_EQ(DeviceWidth, 176);
  EXPECT_EQ(DeviceHeight, 220);
  form_->Edit1->setText(QString::fromStdString(picturePath_));
  // A picture path in Edit1 lets the second Button4 press move on to editing without any message.
  form_->Button4->click();
  EXPECT_EQ(form_->CurrentPage(), Page::EditImage);
  EXPECT_TRUE(messages_.empty());
}
