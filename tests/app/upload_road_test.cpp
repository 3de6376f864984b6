// The whole road of one photo through the main window against the reference service: page 3's
// preview is what page 4 uploads, and Yes hands off to the registration page and page 5.
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/upload_step.h"
#include "app/wizard_state.h"
#include "platform/desktop.h"
#include "tests/platform/loopback_server.h"
#include "tests/service/reference_service.h"
#include "wizard_fixture.h"

namespace {

class UploadRoadTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    SetOpenAddressHandler([this](const std::string& address) { opened_.push_back(address); });
    CreateWindow(folderPath_);
    WalkTo(Page::UploadImage);
    form_->UploadStep->ServiceHost = service_.Host();
    form_->UploadStep->edtHost->setText(
        QString::fromStdString(service_.Address("/uploads/b1.php")));
  }
  void TearDown() override {
    SetOpenAddressHandler(nullptr);
    WizardTest::TearDown();
  }

  testing_support::TReferenceService service_;
  std::vector<std::string> opened_;
};

TEST_F(UploadRoadTest, TheUploadedPhotoIsThePreviewAndYesLeadsToPageFive) {
  form_->SpeedButton2->click();

  // The file that arrived is the saved JPEG, and it is the preview of a 128 x 160 device.
  const std::string saved = testing_support::ReadFileBytes(PhotoFilePath);
  const std::string name = std::filesystem::path(PhotoFilePath).filename().string();
  EXPECT_EQ(testing_support::ReadFileBytes(service_.DataFolder() / "photos" / name), saved)
      << service_.Log();
  EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(saved), "JPEG").size(), QSize(124, 156));

  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0].rfind(service_.Address("/mobilephotoreg.php?id1=1"), 0), 0u) << opened_[0];
  EXPECT_EQ(form_->CurrentPage(), Page::SendToDevice);
  EXPECT_EQ(VisibleButtons(), "S-S");
  EXPECT_FALSE(NavigationAllowed);
}

TEST_F(UploadRoadTest, NoKeepsTheWizardOnPageFour) {
  SetMessageBoxHandler([this](const TMessageBoxRequest& request) {
    messages_.push_back(request);
    return false;
  });
  form_->SpeedButton2->click();

  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].kind, TMessageBoxKind::mbConfirmation);
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(form_->CurrentPage(), Page::UploadImage);
  EXPECT_EQ(VisibleButtons(), "S--");
}

}  // namespace
