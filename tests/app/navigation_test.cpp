/*
 * Tests the wizard's page-to-page navigation on the fixture's window: which page each Previous,
 * Next and Send another click reaches, which buttons are shown afterwards, and which checks stop
 * Next. VisibleButtons returns one character for each of Previous (Button3), Next (Button4) and
 * Send another (Button6), with S for shown and - for hidden. Messages that the wizard would show
 * collect in messages_, so a refused step can be checked by its text and kind. NavigationAllowed
 * is expected to be false after each of these moves.
 */
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/wizard_state.h"
#include "wizard_fixture.h"

namespace {

// Texts must match the wizard's messages exactly, since the tests compare them with equality.
const char kVendorMessage[] = "You should select mobile device vendor";
const char kModelMessage[] = "You should select mobile device model";
const char kImageMessage[] = "Image file does not exists";

}  // namespace

TEST_F(WizardTest, StartsOnPageOneWithOnlyNextShown) {
  CreateWindow(folderPath_);
  EXPECT_EQ(form_->CurrentPage(), Page::SelectDevice);
  // Only Next is shown on page one.
  EXPECT_EQ(VisibleButtons(), "-S-");
  EXPECT_FALSE(NavigationAllowed);
  EXPECT_TRUE(messages_.empty());
}

// The model and picture are set first so that each Next in the table passes page one's and page
// two's checks.
TEST_F(WizardTest, NextPreviousAndSendAnotherFollowTheVisibilityTable) {
  CreateWindow(folderPath_);
  ChooseModel("128", "160");
  form_->Edit1->setText(QString::fromStdString(picturePath_));
  // Previous (P), Next (N), Send another (A) → page reached and visible buttons after it.
  struct Step {
    char button;
    Page page;
    const char* visible;
  };
  // Previous on page one stays there. Page four hides Next, so every step from it is a Previous.
  const Step steps[] = {
      {'P', Page::SelectDevice, "-S-"}, {'N', Page::SelectImage, "SS-"},
      {'N', Page::EditImage, "SS-"},    {'N', Page::UploadImage, "S--"},
      {'P', Page::EditImage, "SS-"},    {'N', Page::UploadImage, "S--"},
      {'P', Page::EditImage, "SS-"},    {'P', Page::SelectImage, "SS-"},
      {'P', Page::SelectDevice, "-S-"}, {'N', Page::SelectImage, "SS-"},
  };
  // Any character other than P or N would click Send another.
  for (const auto& step : steps) {
    QPushButton* button = step.button == 'P'   ? form_->Button3
                          : step.button == 'N' ? form_->Button4
                                               : form_->Button6;
    button->click();
    EXPECT_EQ(form_->CurrentPage(), step.page) << step.button;
    EXPECT_EQ(VisibleButtons(), step.visible)
        << step.button << " to page " << PageIndex(step.page) + 1;
    EXPECT_FALSE(NavigationAllowed);
  }
  EXPECT_TRUE(messages_.empty());
}

// Button4 is hidden on page four, but click() still fires it.
TEST_F(WizardTest, PageFiveRowsAndSendAnotherPhotoKeepTheSelections) {
  CreateWindow(folderPath_);
  WalkTo(Page::UploadImage);
  // Page 5 is reached by a confirmed upload; the wizard's own Next does the move here.
  form_->Button4->click();
  EXPECT_EQ(form_->CurrentPage(), Page::SendToDevice);
  EXPECT_EQ(VisibleButtons(), "S-S");
  form_->Button3->click();
  EXPECT_EQ(form_->CurrentPage(), Page::UploadImage);
  EXPECT_EQ(VisibleButtons(), "S--");
  // Moves from page four back to page five, and Send another then returns to page one with the
  // earlier vendor, model and picture still chosen.
  form_->Button4->click();
  form_->Button6->click();
  EXPECT_EQ(form_->CurrentPage(), Page::SelectDevice);
  EXPECT_EQ(VisibleButtons(), "-S-");
  EXPECT_EQ(form_->ListBox1->currentRow(), 0);
  EXPECT_EQ(form_->ListBox2->currentRow(), 0);
  EXPECT_EQ(form_->Edit1->text().toStdString(), picturePath_);
}

// The first Next has no vendor. After row 0 is chosen the second Next has no model, so there is
// one message for each missing choice, in that order.
TEST_F(WizardTest, PageOneNeedsAVendorThenAModel) {
  CreateWindow(folderPath_);
  form_->Button4->click();
  form_->ListBox1->setCurrentRow(0);
  form_->Button4->click();
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[0].text, kVendorMessage);
  EXPECT_EQ(messages_[1].text, kModelMessage);
  EXPECT_EQ(messages_[1].kind, TMessageBoxKind::mbPlain);
  EXPECT_EQ(form_->CurrentPage(), Page::SelectDevice);
  EXPECT_EQ(VisibleButtons(), "-S-");
}

// Spaces and tabs around the size texts are trimmed before parsing: " 176 " gives 176 and "220\t"
// gives 220.
TEST_F(WizardTest, NextOnPageOneStoresTheTrimmedSizeOfTheSelectedModel) {
  CreateWindow(folderPath_);
  ChooseModel(" 176 ", "220\t");
  form_->Button4->click();
  EXPECT_EQ(form_->CurrentPage(), Page::SelectImage);
  EXPECT_EQ(DeviceWidth, 176);
  EXPECT_EQ(DeviceHeight, 220);
}

// The parse failure is reported as an mbError message that quotes the text, and the move is
// cancelled.
TEST_F(WizardTest, AWidthThatIsNotANumberReachesTheErrorReportAndThePageStays) {
  CreateWindow(folderPath_);
  ChooseModel("12a", "160");
  form_->Button4->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].kind, TMessageBoxKind::mbError);
  EXPECT_EQ(messages_[0].text, "'12a' is not a valid integer value.");
  EXPECT_EQ(form_->CurrentPage(), Page::SelectDevice);
  EXPECT_FALSE(NavigationAllowed);
}

TEST_F(WizardTest, PageTwoNeedsAnExistingFile) {
  CreateWindow(folderPath_);
  WalkTo(Page::SelectImage);
  // An empty path, an existing folder that is not a file, and a path with no file behind it are
  // each refused with the same message.
  for (const std::string& path : {std::string(), folderPath_, folderPath_ + "/missing.jpg"}) {
    messages_.clear();
    form_->Edit1->setText(QString::fromStdString(path));
    form_->Button4->click();
    ASSERT_EQ(messages_.size(), 1u) << path;
    EXPECT_EQ(messages_[0].text, kImageMessage);
    EXPECT_EQ(form_->CurrentPage(), Page::SelectImage);
  }
  form_->Edit1->setText(QString::fromStdString(picturePath_));
  form_->Button4->click();
  EXPECT_EQ(form_->CurrentPage(), Page::EditImage);
}
