// tessivo-send against the wizard: the command runs as its own process with no display in its
// environment, on the fixture's program folder, and its pictures are compared with the previews
// the wizard's page 3 makes (and page 4 uploads) for the same photo, device and controls.
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/catalog/catalog_file.h"
#include "app/photo_step.h"
#include "app/photo_upload.h"
#include "app/upload_step.h"
#include "app/wizard_state.h"
#include "frame/a_frame.h"
#include "platform/desktop.h"
#include "platform/image_view.h"
#include "tests/platform/loopback_server.h"
#include "tests/platform/test_pictures.h"
#include "tests/service/reference_service.h"
#include "wizard_fixture.h"

namespace {

// exitCode stays -1 when the process does not end normally, for example when it crashes.
struct TSendRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Splits on newlines with getline, so a final newline adds no empty line at the end.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Both sides are decoded from JPEG files, so the comparisons are between decoded pixels.
QImage DecodedJpeg(const std::string& path) {
  QImage picture(QString::fromStdString(path), "JPEG");
  return picture.convertToFormat(QImage::Format_RGB32);
}

class SendCommandTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    // Replaces the desktop opener with one that does nothing while the fixture runs. TearDown
    // removes it again.
    SetOpenAddressHandler([](const std::string&) {});
    photo_ = test_pictures::WriteFile(folderPath_ + "/noise.png",
                                      test_pictures::Encode(test_pictures::Noise(400, 300), "png"));
  }
  void TearDown() override {
    SetOpenAddressHandler(nullptr);
    WizardTest::TearDown();
  }

  // Runs the command on the fixture's folder with no display, no platform choice and no proxy
  // in its environment.
  TSendRun Send(const std::vector<std::string>& args) {
    QStringList arguments{"--folder", QString::fromStdString(folderPath_)};
    for (const std::string& arg : args) arguments << QString::fromStdString(arg);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With these variables removed, the command must run without any display server.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      environment.remove(name);
    }
    // A desktop opener of the test's own, which records what it was given.
    environment.insert("PATH",
                       QString::fromStdString(folderPath_) + "/bin:" + environment.value("PATH"));
    QProcess process;
    process.setProcessEnvironment(environment);
    // TESSIVO_SEND_PATH holds the path of the command under test.
    process.start(TESSIVO_SEND_PATH, arguments);
    // A run that takes more than 60 seconds fails the test. The output read so far is still
    // collected.
    EXPECT_TRUE(process.waitForFinished(60000));
    TSendRun run;
    if (process.exitStatus() == QProcess::NormalExit) run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
  }

  // The picture the command makes with the given controls.
  QImage CommandPicture(const std::vector<std::string>& controls) {
    const std::string output = folderPath_ + "/command.jpg";
    std::vector<std::string> args{"--vendor",    "Alpha",    "--model", "A1",
                                  "--no-upload", "--output", output,    photo_};
    // Here the controls come after the photo path, so options that follow positional arguments
    // must still be read.
    args.insert(args.end(), controls.begin(), controls.end());
    const TSendRun run = Send(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return DecodedJpeg(output);
  }

  // Shows the wizard, walks to page 3 with model A1 of the given size and the photo, and runs
  // the controls there.
  TPhotoStep& WizardPhotoStep(int width, int height) {
    CreateWindow(folderPath_);
    form_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    ChooseModel(std::to_string(width), std::to_string(height));
    form_->Button4->click();
    form_->Edit1->setText(QString::fromStdString(photo_));
    form_->Button4->click();
    EXPECT_EQ(form_->CurrentPage(), Page::EditImage);
    return *form_->PhotoStep;
  }
  // The wizard's preview as the JPEG that page 4 would upload, decoded.
  QImage WizardPicture() {
    const std::string path = folderPath_ + "/wizard.jpg";
    // Saves with the same function that page four uses before upload, so the JPEG encoding matches
    // the command's.
    SavePhotoJpeg(form_->PhotoStep->ImageEnView2->Bitmap(), path);
    return DecodedJpeg(path);
  }
  // Drags the frame with the pointer by (dx, dy), from a point inside it.
  void DragFrame(int dx, int dy) {
    TPhotoStep& step = *form_->PhotoStep;
    const auto onWindow = [&](QPoint point) {
      return step.ImageEnView1->ClientArea()->mapTo(form_.get(), point);
    };
    // The press point is 60, 70 inside the frame's top-left corner, which is inside even the 100 x
    // 120 frame. The two moves give the drag a step halfway.
    const QPoint start(step.AFrame1->Left() + 60, step.AFrame1->Top() + 70);
    QTest::mousePress(form_->windowHandle(), Qt::LeftButton, {}, onWindow(start));
    QTest::mouseMove(form_->windowHandle(), onWindow(start + QPoint(dx / 2, dy / 2)));
    QTest::mouseMove(form_->windowHandle(), onWindow(start + QPoint(dx, dy)));
    QTest::mouseRelease(form_->windowHandle(), Qt::LeftButton, {},
                        onWindow(start + QPoint(dx, dy)));
  }

  std::string photo_;
};

TEST_F(SendCommandTest, ThePictureIsTheWizardsForTheSameControls) {
  struct TCase {
    const char* name;
    int width;
    int height;
    std::vector<std::string> controls;
    std::function<void(TPhotoStep&)> wizard;
  };
  const auto clicks = [](QToolButton* button, int count) {
    for (int i = 0; i < count; ++i) button->click();
  };
  // The control values match the wizard's steps: 4 zoom-in clicks give 100 + 12 = 112, 14 zoom-out
  // clicks give 100 - 42 = 58, and dragging by -40, -30 moves 68, 58 to 28, 28.
  const std::vector<TCase> cases = {
      {"page-3 defaults", 128, 160, {}, [](TPhotoStep&) {}},
      {"turned by 90",
       128,
       160,
       {"--rotate", "90"},
       [](TPhotoStep& step) { step.ToolButton3->click(); }},
      {"turned by 180",
       128,
       160,
       {"--rotate", "180"},
       [&](TPhotoStep& step) { clicks(step.ToolButton3, 2); }},
      {"turned by 270",
       128,
       160,
       {"--rotate", "270"},
       [](TPhotoStep& step) { step.ToolButton4->click(); }},
      {"zoomed in to 112",
       128,
       160,
       {"--zoom", "112"},
       [&](TPhotoStep& step) { clicks(step.ToolButton1, 4); }},
      {"zoomed out to 58",
       128,
       160,
       {"--zoom", "58"},
       [&](TPhotoStep& step) { clicks(step.ToolButton2, 14); }},
      {"frame dragged to 28,28",
       128,
       160,
       {"--at", "28,28"},
       [this](TPhotoStep&) { DragFrame(-40, -30); }},
      {"all three",
       128,
       160,
       {"--rotate", "90", "--zoom", "112", "--at", "28,28"},
       [&](TPhotoStep& step) {
         step.ToolButton3->click();
         clicks(step.ToolButton1, 4);
         DragFrame(-40, -30);
       }},
      {"a device larger than the view", 240, 320, {}, [](TPhotoStep&) {}},
      {"a larger device, frame dragged to the corner",
       240,
       320,
       {"--at", "0,0"},
       [this](TPhotoStep&) { DragFrame(-68, -58); }},
  };
  // Holds the first case's picture, which every later case must differ from.
  QImage defaults;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The catalog is written again for each case so that model A1 has the case's size, both for
    // the wizard and for the command.
    WriteCatalog({"Alpha", "Beta"},
                 {{"Alpha", "A1", c.width, c.height}, {"Alpha", "A2", 176, 220}});
    TPhotoStep& step = WizardPhotoStep(c.width, c.height);
    c.wizard(step);
    const QImage wizard = WizardPicture();
    const QImage command = CommandPicture(c.controls);
    ASSERT_FALSE(command.isNull());
    EXPECT_EQ(command.size(), wizard.size());
    // Exact equality of the decoded pictures, not only of their sizes.
    EXPECT_TRUE(command == wizard);
    if (defaults.isNull()) {
      defaults = command;
      // The default 128 x 160 device less the 2-pixel border on each side.
      EXPECT_EQ(command.size(), QSize(124, 156));
    } else {
      EXPECT_FALSE(command == defaults) << "the controls changed nothing";
    }
    // A 240 x 320 device would give 236 x 316 inside its border, but the frame is cut to stay
    // within the view.
    if (c.width == 240) {
      EXPECT_LT(command.width(), 236) << "the bounds rule cuts the frame";
      EXPECT_LT(command.height(), 316);
    }
    // Destroys the window so that the next case builds a new one on its own catalog.
    form_.reset();
  }
}

TEST_F(SendCommandTest, UploadsTheWizardsJpegAndPrintsEachPhotosAddress) {
  testing_support::TReferenceService service;
  CreateWindow(folderPath_);
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  ChooseModel("128", "160");
  form_->Button4->click();
  form_->Edit1->setText(QString::fromStdString(photo_));
  form_->Button4->click();
  // Three Next clicks take the wizard from page one to page four.
  form_->Button4->click();
  ASSERT_EQ(form_->CurrentPage(), Page::UploadImage);
  form_->UploadStep->ServiceHost = service.Host();
  form_->UploadStep->edtHost->setText(QString::fromStdString(service.Address("/uploads/b1.php")));
  form_->SpeedButton2->click();
  // PhotoFilePath holds the file the wizard made, and the service stores the upload under that
  // file's name.
  const std::string wizardName = std::filesystem::path(PhotoFilePath).filename().string();
  const QImage wizard = DecodedJpeg(service.DataFolder() / "photos" / wizardName);
  ASSERT_FALSE(wizard.isNull()) << service.Log();

  // Two photos with --json give one JSON line for each photo, in the order they were given.
  const TSendRun run = Send({"--vendor", "Alpha", "--model", "A1", "--service", service.Host(),
                             "--json", photo_, picturePath_});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  std::vector<std::string> ids;
  for (size_t i = 0; i < lines.size(); ++i) {
    const nlohmann::json sent = nlohmann::json::parse(lines[i]);
    const std::string id = sent.at("id");
    ids.push_back(id);
    EXPECT_EQ(sent.at("photo"), i == 0 ? photo_ : picturePath_);
    EXPECT_EQ(sent.at("file"), folderPath_ + "/temp/" + id + ".jpg");
    // The reported size must equal the size of the kept JPEG in the temp folder, and the service
    // must have stored the same bytes.
    EXPECT_EQ(sent.at("size"), std::filesystem::file_size(sent.at("file").get<std::string>()));
    EXPECT_EQ(sent.at("address"), service.Address("/mobilephotoreg.php?id1=" + id));
    EXPECT_EQ(testing_support::ReadFileBytes(service.DataFolder() / "photos" / (id + ".jpg")),
              testing_support::ReadFileBytes(sent.at("file").get<std::string>()));
  }
  EXPECT_NE(ids[0], ids[1]) << "each photo its own identifier";
  // The command's upload of the same photo decodes to exactly the wizard's uploaded picture.
  EXPECT_TRUE(DecodedJpeg(service.DataFolder() / "photos" / (ids[0] + ".jpg")) == wizard);

  // Without --json: photo, identifier, file, size and address, tab-separated.
  const TSendRun plain =
      Send({"--vendor", "Alpha", "--model", "A1", "--service", service.Host(), photo_});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const std::vector<std::string> fields = [&] {
    std::vector<std::string> split;
    std::stringstream stream(Lines(plain.out).at(0));
    for (std::string field; std::getline(stream, field, '\t');) split.push_back(field);
    return split;
  }();
  // The size field is not checked here. The path and address are both derived from the identifier
  // in the second field.
  ASSERT_EQ(fields.size(), 5u) << plain.out;
  EXPECT_EQ(fields[0], photo_);
  EXPECT_EQ(fields[2], folderPath_ + "/temp/" + fields[1] + ".jpg");
  EXPECT_EQ(fields[4], service.Address("/mobilephotoreg.php?id1=" + fields[1]));
}

TEST_F(SendCommandTest, OpenHandsEachAddressToTheDesktopAndNothingIsOpenedWithoutIt) {
  testing_support::TReferenceService service;
  std::filesystem::create_directories(folderPath_ + "/bin");
  const std::string opened = folderPath_ + "/opened.txt";
  // The stub appends its first argument and a newline to opened.txt. It is found because Send puts
  // the folder's bin first in PATH.
  test_pictures::WriteFile(folderPath_ + "/bin/xdg-open",
                           QByteArray::fromStdString("#!/bin/sh\necho \"$1\" >>" + opened + "\n"));
  // Gives the owner read, write and execute rights so the script can be run.
  std::filesystem::permissions(folderPath_ + "/bin/xdg-open", std::filesystem::perms::owner_all);
  const std::vector<std::string> args{"--vendor",  "Alpha",        "--model", "A1",
                                      "--service", service.Host(), "--json",  photo_};
  TSendRun run = Send(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Gives an opener that was started time to write before the file is checked for being empty.
  QTest::qWait(300);
  EXPECT_EQ(testing_support::ReadFileBytes(opened), "");

  std::vector<std::string> opening = args;
  opening.push_back("--open");
  run = Send(opening);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string address = nlohmann::json::parse(run.out).at("address");
  // The opener can finish after the command exits, so the test waits for the file to be written.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !testing_support::ReadFileBytes(opened).empty(); }));
  EXPECT_EQ(testing_support::ReadFileBytes(opened), address + "\n");
}

TEST_F(SendCommandTest, FailuresGiveTheirExitStatusAndOneLineEach) {
  // Answers with status 200 and a refusal in the body. The expected message shows that the line
  // break and the following space come out as one space.
  testing_support::TLoopbackServer refusing([](testing_support::TLoopbackConnection& connection) {
    connection.Send(testing_support::TLoopbackServer::Reply("HTTP/1.1 200 OK",
                                                            "Upload refused:\r\n disk full\n"));
  });
  const std::string refusingHost = "127.0.0.1:" + std::to_string(refusing.Port());
  const std::string unreadable = folderPath_ + "/broken.jpg";
  test_pictures::WriteFile(unreadable, "not a picture");
  struct TCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string message;  // a part of the one error line
  };
  // Each message is a part of the single error line. An upload refusal exits with 2, and the other
  // failures here exit with 1.
  const std::vector<TCase> cases = {
      {"unknown vendor",
       {"--vendor", "Gamma", "--model", "A1", photo_},
       1,
       "unknown vendor \"Gamma\"; the vendors are: Alpha, Beta"},
      {"unknown model",
       {"--vendor", "Alpha", "--model", "A9", photo_},
       1,
       "unknown model \"A9\" of Alpha; its models are: A1, A2"},
      {"unreadable photo",
       {"--vendor", "Alpha", "--model", "A1", "--no-upload", unreadable},
       1,
       unreadable + ": Cannot read the picture"},
      {"missing photo",
       {"--vendor", "Alpha", "--model", "A1", "--no-upload", "/nowhere.jpg"},
       1,
       "/nowhere.jpg: Cannot read the picture"},
      {"refused upload",
       {"--vendor", "Alpha", "--model", "A1", "--service", refusingHost, photo_},
       2,
       ": the service refused the photo: Upload refused: disk full"},
      {"dead service",
       {"--vendor", "Alpha", "--model", "A1", "--service", "127.0.0.1:1", photo_},
       1,
       photo_ + ": "},
      {"no photo", {"--vendor", "Alpha", "--model", "A1"}, 1, "no photo given"},
      {"a bad option value",
       {"--vendor", "Alpha", "--model", "A1", "--rotate", "45", photo_},
       1,
       "--rotate"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TSendRun run = Send(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    // The one stderr line must start with the command's name and a colon.
    EXPECT_EQ(run.err.rfind("tessivo-send: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }

  // One photo that fails does not stop the next; the status is the failure's.
  const TSendRun mixed =
      Send({"--vendor", "Alpha", "--model", "A1", "--no-upload", unreadable, photo_});
  // The good photo still gives its one output line and the bad one its error line.
  EXPECT_EQ(mixed.exitCode, 1);
  EXPECT_EQ(Lines(mixed.out).size(), 1u) << mixed.out;
  EXPECT_EQ(Lines(mixed.err).size(), 1u) << mixed.err;

  // A damaged catalog: the engine's message.
  test_pictures::WriteFile(folderPath_ + "/aloha.alo", QByteArray(4096, 'x'));
  const TSendRun damaged = Send({"--vendor", "Alpha", "--model", "A1", photo_});
  EXPECT_EQ(damaged.exitCode, 1);
  EXPECT_EQ(damaged.err,
            "tessivo-send: Database file '" + folderPath_ + "/aloha.alo' is a invalid TessDB\n");
}

TEST_F(SendCommandTest, ListsTheCatalogsVendorsAndAVendorsModels) {
  TSendRun run = Send({"--list-vendors"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Alpha\nBeta\n");
  run = Send({"--list-models", "Alpha"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Each model is listed as its name, width and height, separated by tabs.
  EXPECT_EQ(run.out, "A1\t128\t160\nA2\t176\t220\n");
  run = Send({"--list-models", "Beta", "--json"});
  // Beta has no models, so the JSON listing is an empty array.
  EXPECT_EQ(run.out, "[]\n");
}

}  // namespace

namespace {

// The update and the new-device request through the command, against the reference service: the
// same exchanges as the update and request windows.
TEST_F(SendCommandTest, UpdatesTheCatalogAndSendsANewDeviceRequest) {
  testing_support::TReferenceService service;
  const auto published = service.DataFolder() / "catalog";
  std::filesystem::create_directories(published);
  const std::string made = folderPath_ + "/made.alo";
  WriteCatalogFile(made, {"Delta", "Gamma"}, {{"Gamma", "G1", 240, 320}});
  std::filesystem::copy_file(made, published / "tem.alo");
  // The version file ends in CR LF. The later JSON reports "7.1", so the line ending is dropped.
  std::ofstream(published / "alohaversion.txt", std::ios::binary) << "7.1\r\n";

  // The update downloads tem.alo, puts its bytes in place as aloha.alo and removes the download
  // from the program folder.
  TSendRun run = Send({"--service", service.Host(), "--update-catalog"});
  EXPECT_EQ(run.exitCode, 0) << run.err << service.Log();
  EXPECT_EQ(run.out, "Update successfully!\n");
  EXPECT_EQ(testing_support::ReadFileBytes(folderPath_ + "/aloha.alo"),
            testing_support::ReadFileBytes(made));
  EXPECT_FALSE(std::filesystem::exists(folderPath_ + "/tem.alo"));
  run = Send({"--list-vendors"});
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"Delta", "Gamma"}));
  // The version is recorded: once more there is nothing newer.
  run = Send({"--service", service.Host(), "--update-catalog", "--json"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out),
            nlohmann::json({{"updated", false}, {"version", "7.1"}}));

  // A damaged publication under a newer version keeps the catalog in use.
  std::ofstream(published / "tem.alo", std::ios::binary | std::ios::trunc) << "not a catalog";
  std::ofstream(published / "alohaversion.txt", std::ios::binary | std::ios::trunc) << "7.2";
  run = Send({"--service", service.Host(), "--update-catalog"});
  // The newer version leads to a download, but the damaged file is refused with exit status 1, and
  // aloha.alo keeps the earlier bytes.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("is damaged"), std::string::npos) << run.err;
  EXPECT_EQ(testing_support::ReadFileBytes(folderPath_ + "/aloha.alo"),
            testing_support::ReadFileBytes(made));

  run = Send({"--service", service.Host(), "--request", "Nokia N95 & co", "--email", "me@x.org"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Submit successfully.\n");
  const std::string log = testing_support::ReadFileBytes(service.DataFolder() / "requests.log");
  // The service log holds the device text and the address tab-separated, and the ampersand reaches
  // it unchanged.
  EXPECT_NE(log.find("\tNokia N95 & co\tme@x.org\n"), std::string::npos) << log;
}

TEST_F(SendCommandTest, AnUnacknowledgedRequestExitsWithTwo) {
  // Acknowledges with a plain OK body, which the command does not take as a successful submission.
  testing_support::TLoopbackServer server([](testing_support::TLoopbackConnection& c) {
    c.Send(testing_support::TLoopbackServer::Reply("HTTP/1.1 200 OK", "OK"));
  });
  const TSendRun run =
      Send({"--service", "127.0.0.1:" + std::to_string(server.Port()), "--request", "Nokia N95"});
  // An unacknowledged request exits with 2, the same status as a refused upload.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "tessivo-send: Submission failed! Please try again.\n");
}

}  // namespace
