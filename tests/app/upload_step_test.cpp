// Page 4's upload click against the reference service and a scripted loopback peer: the saved
// JPEG arrives byte-identical, the registration address carries the identifier, and every
// failure ends where it should (message, error report, nothing sent).
#include <gtest/gtest.h>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include <filesystem>

#include "app/upload_step.h"
#include "app/wizard_state.h"
#include "platform/desktop.h"
#include "platform/message_box.h"
#include "service/photo_id.h"
#include "tests/platform/loopback_server.h"
#include "tests/service/reference_service.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::TLoopbackConnection;
using testing_support::TLoopbackServer;

// Compared character for character with the recorded confirmation text, so it must stay exactly as
// the step shows it.
constexpr char kQuestion[] =
    "You have sent the image to server successfull. Do you want to send it to mobile device now?";

// Fills the picture with a gradient so the encoded JPEG is not uniform: red rises across the width
// as x * 255 / width (for width 176, x = 175 gives 253), green repeats every 256 rows and blue
// stays at 90.
QImage Picture(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb(x * 255 / width, y % 256, 90));
  }
  return picture;
}

class UploadStepTest : public ::testing::Test {
 protected:
  // Points ProgramFolder at a fresh temporary directory and creates its temp subfolder, where the
  // step writes the JPEG. Message boxes and opened addresses are recorded instead of shown, and
  // the clock is fixed so the photo identifier can be recomputed.
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    ProgramFolder = folder_.path().toStdString();
    std::filesystem::create_directory(ProgramFolder + "/temp");
    // Every message box is answered with answer_, which a test sets to false to stand for No on
    // the confirmation.
    SetMessageBoxHandler([this](const TMessageBoxRequest& request) {
      messages_.push_back(request);
      return answer_;
    });
    SetOpenAddressHandler([this](const std::string& address) { opened_.push_back(address); });
    step_ = std::make_unique<TUploadStep>(&page_);
    // With the clock fixed, service::NewPhotoId(step_->Clock) in a test yields the same identifier
    // the step used, and two clicks produce the same file name.
    step_->Clock = [] { return service::TClockReading{2026, 12, 9, 12, 34, 56, 789}; };
    step_->OnAccepted = [this] { ++accepted_; };
  }
  // The handlers are process-wide, so clearing them stops later tests from calling into this
  // fixture after it is destroyed.
  void TearDown() override {
    SetMessageBoxHandler(nullptr);
    SetOpenAddressHandler(nullptr);
  }

  // The click as the window runs it: errors go to the default error report.
  void Click(const QImage& picture) {
    // The picture is captured by value, so the callback still holds it after the caller's
    // temporary picture is gone.
    step_->Preview = [picture] { return picture; };
    step_->SpeedButton2->click();
  }

  // Sets ServiceHost and the hidden edtHost address together, in the same shape the first test
  // expects on a fresh step.
  void UseService(const std::string& host) {
    step_->ServiceHost = host;
    step_->edtHost->setText(QString::fromStdString("http://" + host + "/uploads/b1.php"));
  }

  // Returns only the texts of the recorded messages, in order, so a whole message sequence can be
  // compared at once.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& m : messages_) texts.push_back(m.text);
    return texts;
  }

  QTemporaryDir folder_;
  QWidget page_;
  std::unique_ptr<TUploadStep> step_;
  std::vector<TMessageBoxRequest> messages_;
  std::vector<std::string> opened_;
  bool answer_ = true;
  int accepted_ = 0;
};

// Pins the page layout and the defaults of the hidden form fields, and checks that each of the
// four fields stays hidden.
TEST_F(UploadStepTest, PageFourHasItsButtonAndHiddenSettings) {
  EXPECT_EQ(step_->SpeedButton2->text(), "Upload");
  EXPECT_EQ(step_->Panel4->geometry(), QRect(216, 136, 193, 65));
  EXPECT_EQ(step_->SpeedButton2->size(), QSize(177, 49));
  EXPECT_EQ(step_->userfile->objectName(), "userfile");
  EXPECT_EQ(step_->edtMIMEType->text(), "application/octet-stream");
  EXPECT_EQ(step_->edtHost->text().toStdString(),
            "http://" + step_->ServiceHost + "/uploads/b1.php");
  for (QWidget* hidden :
       {static_cast<QWidget*>(step_->userfile), static_cast<QWidget*>(step_->edtMIMEType),
        static_cast<QWidget*>(step_->edtHost), static_cast<QWidget*>(step_->Memo1)}) {
    EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
  }
}

TEST_F(UploadStepTest, AnAcceptedUploadOpensTheRegistrationPageOnYes) {
  testing_support::TReferenceService service;
  UseService(service.Host());
  Click(Picture(176, 208));

  // Recomputes the identifier from the same fixed clock, so the saved path and the registration
  // address can be predicted exactly.
  const std::string id = service::NewPhotoId(step_->Clock);
  EXPECT_EQ(PhotoFilePath, ProgramFolder + "/temp/" + id + ".jpg");
  EXPECT_EQ(step_->userfile->text().toStdString(), PhotoFilePath);
  const std::string saved = ReadFileBytes(PhotoFilePath);
  // Decoding the saved bytes as JPEG must give the picture's 176 x 208 size. The service's copy
  // must then match those bytes exactly.
  EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(saved), "JPEG").size(), QSize(176, 208));
  EXPECT_EQ(ReadFileBytes(service.DataFolder() / "photos" / (id + ".jpg")), saved) << service.Log();
  EXPECT_NE(step_->Memo1->toPlainText().toStdString().find("success!"), std::string::npos);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].kind, TMessageBoxKind::mbConfirmation);
  EXPECT_EQ(messages_[0].text, kQuestion);
  const std::vector<std::string> expected = {"http://" + service.Host() +
                                             "/mobilephotoreg.php?id1=" + id};
  EXPECT_EQ(opened_, expected);
  EXPECT_EQ(accepted_, 1);
  // The opened page shows the uploaded photo.
  platform::THttpClient browser;
  // Fetches the opened address as a browser would and checks that the page embeds this
  // identifier's photo at 176 x 208.
  platform::THttpRequest request;
  request.url = opened_[0];
  std::string page;
  platform::THttpEvents events;
  events.OnData = [&page](std::string_view data) { page += data; };
  EXPECT_EQ(browser.Perform(request, events), 200);
  EXPECT_NE(page.find("src=\"/photo.php?id=" + id + "\" width=\"176\" height=\"208\""),
            std::string::npos)
      << page;

  // On No nothing is opened and the wizard stays; a second click in the same millisecond
  // replaces the file of the first.
  answer_ = false;
  // The clock is unchanged, so the second photo gets the same name and overwrites the first. The
  // temp folder still holds exactly one file, and that file now decodes as 64 x 32.
  Click(Picture(64, 32));
  EXPECT_EQ(QImage(QString::fromStdString(PhotoFilePath)).size(), QSize(64, 32));
  const std::filesystem::directory_iterator files(ProgramFolder + "/temp");
  EXPECT_EQ(std::distance(begin(files), end(files)), 1);
  EXPECT_EQ(opened_.size(), 1u);
  EXPECT_EQ(accepted_, 1);
}

TEST_F(UploadStepTest, ARefusedUploadShowsTheMessage) {
  // The reply has a 200 status, but its body never contains the exact text "success!", only near
  // misses. The step must still treat it as refused: a plain failure message, the body copied to
  // Memo1, nothing opened.
  TLoopbackServer refusing([](TLoopbackConnection& c) {
    c.Send(TLoopbackServer::Reply("HTTP/1.1 200 OK", "Upload refused: Success! success"));
  });
  UseService("127.0.0.1:" + std::to_string(refusing.Port()));
  Click(Picture(8, 8));
  EXPECT_EQ(Texts(), std::vector<std::string>{"Upload failed, please try again."});
  EXPECT_EQ(messages_[0].kind, TMessageBoxKind::mbPlain);
  EXPECT_EQ(step_->Memo1->toPlainText(), "Upload refused: Success! success");
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(accepted_, 0);
}

TEST_F(UploadStepTest, FailedExchangesReachTheErrorReportWithWhatArrivedInMemo1) {
  // An error status with a body.
  TLoopbackServer failing([](TLoopbackConnection& c) {
    c.Send(TLoopbackServer::Reply("HTTP/1.1 500 Internal Server Error", "the disk is full"));
  });
  UseService("127.0.0.1:" + std::to_string(failing.Port()));
  Click(Picture(8, 8));
  EXPECT_EQ(Texts(), std::vector<std::string>{"HTTP/1.1 500 Internal Server Error."});
  EXPECT_EQ(messages_[0].kind, TMessageBoxKind::mbError);
  EXPECT_EQ(step_->Memo1->toPlainText(), "the disk is full");

  // A refused connection.
  messages_.clear();
  // Nothing listens on this port, so the connection is refused and nothing arrives for Memo1.
  UseService("127.0.0.1:" + std::to_string(testing_support::UnusedLoopbackPort()));
  Click(Picture(8, 8));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].kind, TMessageBoxKind::mbError);
  EXPECT_EQ(step_->Memo1->toPlainText(), "");

  // A service that never answers ends at the time-out.
  messages_.clear();
  // The silent peer holds the connection open for up to 10 seconds. The 300 ms transfer time-out
  // makes the step give up first, reporting a message that contains "timed out".
  TLoopbackServer silent([](TLoopbackConnection& c) { c.WaitForPeerClose(10000); });
  UseService("127.0.0.1:" + std::to_string(silent.Port()));
  step_->TransferTimeout = std::chrono::milliseconds(300);
  Click(Picture(8, 8));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].text.find("timed out"), std::string::npos) << messages_[0].text;
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(accepted_, 0);
}

// Removing the temp folder makes the JPEG write fail. The error names the intended PhotoFilePath,
// and the peer receiving no request shows the upload is skipped.
TEST_F(UploadStepTest, AJpegThatCannotBeWrittenSendsNothing) {
  TLoopbackServer peer([](TLoopbackConnection& c) {
    c.Send(TLoopbackServer::Reply("HTTP/1.1 200 OK", "upload success!"));
  });
  UseService("127.0.0.1:" + std::to_string(peer.Port()));
  std::filesystem::remove(ProgramFolder + "/temp");
  Click(Picture(8, 8));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].kind, TMessageBoxKind::mbError);
  EXPECT_TRUE(messages_[0].text.starts_with("Cannot create file \"" + PhotoFilePath + "\"."))
      << messages_[0].text;
  EXPECT_TRUE(peer.Requests().empty());
}

}  // namespace
