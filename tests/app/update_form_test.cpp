// The device data update window against the reference service and a misbehaving loopback peer:
// the version check, the download's wire bytes and progress, the swap with the refilled vendor
// list, and that every failure leaves the catalog in use as it was.
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/catalog/device_catalog.h"
#include "app/catalog_version.h"
#include "app/skin.h"
#include "app/update_form.h"
#include "app/wizard_state.h"
#include "platform/registry.h"
#include "tests/platform/loopback_server.h"
#include "tests/service/reference_service.h"
#include "wizard_fixture.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::TLoopbackConnection;
using testing_support::TLoopbackServer;
using Texts = std::vector<std::string>;

// Message texts are compared whole against what the fixture's message handler records.
constexpr char kNoNewVersion[] = "There is no new version of mobile device database on server.";
constexpr char kUpdated[] = "Update successfully!";
constexpr char kDamaged[] =
    "The mobile device data downloaded from the server is damaged. The mobile device data in use "
    "is kept.";

// Removing this file clears the recorded catalog version, and a folder placed at this path makes
// writing it fail.
QString RegistryFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         "/Quobari/registry.ini";
}

// The registry value, or "(none)".
std::string RegistryVersion() {
  return ReadRegistryString("\\Software\\Quobari\\", "alohaver").value_or("(none)");
}

void SetRegistryVersion(const char* version) {
  QFile::remove(RegistryFile());
  if (version) WriteRegistryString("\\Software\\Quobari\\", "alohaver", version);
}

// The path of a request's first line ("GET <path> HTTP/1.0").
std::string RequestPath(const std::string& request) {
  // The path lies between the first and second space: "GET /a.txt HTTP/1.0" gives start 4 and
  // length 10 - 4 = 6, so "/a.txt".
  const size_t start = request.find(' ') + 1;
  return request.substr(start, request.find(' ', start) - start);
}

// Each test starts from a main window on a two-vendor catalog with version 1.2 recorded, plus a
// replacement catalog with other vendors; RunUpdate drives one update window to its end.
class UpdateFormTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    // Recorded before any update window is created, since a TupdateForm reads CatalogVersion when
    // it is built.
    SetRegistryVersion("1.2");
    CreateWindow(folderPath_);
    ASSERT_EQ(Items(form_->ListBox1), (Texts{"Alpha", "Beta"}));
    oldCatalog_ = ReadFileBytes(CatalogPath());
    // Two vendors with one model under Gamma, made with the password the window opens; the same
    // layout under another password counts as damaged.
    newCatalog_ = CatalogBytes({"Delta", "Gamma"}, {{"Gamma", "G1", 240, 320}}, "qelvon");
  }
  void TearDown() override {
    QFile::remove(RegistryFile());
    WizardTest::TearDown();
  }

  // aloha.alo is the catalog the main window has open; tem.alo is the download's file, which must
  // not remain afterwards.
  std::string CatalogPath() const { return folderPath_ + "/aloha.alo"; }
  std::string DownloadPath() const { return folderPath_ + "/tem.alo"; }

  // Writes a real catalog through WriteCatalogFile and returns its bytes, then removes the file so
  // it is never taken for the catalog in use or a download.
  std::string CatalogBytes(const std::vector<std::string>& vendors,
                           const std::vector<TCatalogModel>& models, const std::string& password) {
    const std::string path = folderPath_ + "/made.alo";
    WriteCatalogFile(path, vendors, models, password);
    const std::string bytes = ReadFileBytes(path);
    std::filesystem::remove(path);
    return bytes;
  }

  // A peer publishing `version`; the catalog request is answered by `catalog`.
  std::unique_ptr<TLoopbackServer> Publish(const std::string& version,
                                           std::function<void(TLoopbackConnection&)> catalog) {
    return std::make_unique<TLoopbackServer>([version, catalog](TLoopbackConnection& c) {
      // The version text is requested at this path; every other request, the catalog download
      // included, goes to `catalog`.
      if (RequestPath(c.Request()) == "/000jngtirp/alohaversion.txt") {
        c.Send(TLoopbackServer::Reply("HTTP/1.1 200 OK", version));
      } else {
        catalog(c);
      }
    });
  }
  static std::string Host(const TLoopbackServer& server) {
    return "127.0.0.1:" + std::to_string(server.Port());
  }

  // Opens the window as the link does and waits until it closes by itself. `whileOpen` runs on
  // every change of the progress bar's position.
  void RunUpdate(const std::string& host, std::function<void(TupdateForm&)> whileOpen = {}) {
    update_ = std::make_unique<TupdateForm>();
    update_->ServiceHost = host;
    // Short limits, so a peer that accepts but never answers ends the run well inside the 20
    // second watchdog below.
    update_->ConnectTimeout = std::chrono::milliseconds(3000);
    update_->VersionTimeout = std::chrono::milliseconds(5000);
    update_->DownloadStallTimeout = std::chrono::seconds(5);
    // The maximum is captured with each value, so a test can tell whether it was set before the
    // first bytes counted.
    QObject::connect(update_->ProgressBar1, &QProgressBar::valueChanged, [this, whileOpen](int v) {
      positions_.push_back(v);
      maximums_.push_back(update_->ProgressBar1->maximum());
      if (whileOpen) whileOpen(*update_);
    });
    bool stuck = false;
    // If the window never closes, done(0) ends exec and the test fails instead of hanging; with
    // the window as context, the timer is dropped when the next RunUpdate replaces update_.
    QTimer::singleShot(20000, update_.get(), [&] {
      stuck = true;
      update_->done(0);
    });
    // Blocks in a nested event loop until the window closes; all requests, progress and messages
    // happen inside it.
    update_->exec();
    ASSERT_FALSE(stuck) << "the update window did not close by itself";
  }

  Texts Messages() const {
    Texts texts;
    for (const auto& m : messages_) texts.push_back(m.text);
    return texts;
  }

  // The catalog in use is the old one, it still opens and its vendors are listed; nothing was
  // recorded and no download is left behind.
  void ExpectOldCatalogKept() {
    EXPECT_EQ(ReadFileBytes(CatalogPath()), oldCatalog_);
    // tem.alo must be gone after every outcome, failed ones included.
    EXPECT_FALSE(std::filesystem::exists(DownloadPath()));
    EXPECT_EQ(RegistryVersion(), "1.2");
    EXPECT_EQ(Items(form_->ListBox1), (Texts{"Alpha", "Beta"}));
    // Selecting Alpha makes the main window read Alpha's models from the open catalog, so the file
    // must still open, not only match in bytes.
    form_->ListBox1->setCurrentRow(0);
    EXPECT_EQ(Items(form_->ListBox2), (Texts{"A1", "A2"})) << "the catalog still answers";
  }

  // The new catalog is in place, open, and listed.
  void ExpectNewCatalogInstalled() {
    EXPECT_EQ(ReadFileBytes(CatalogPath()), newCatalog_);
    EXPECT_FALSE(std::filesystem::exists(DownloadPath()));
    EXPECT_EQ(Items(form_->ListBox1), (Texts{"Delta", "Gamma"}));
    // Row 1 is Gamma, the only vendor given a model in newCatalog_.
    form_->ListBox1->setCurrentRow(1);
    EXPECT_EQ(Items(form_->ListBox2), (Texts{"G1"}));
  }

  // Kept after RunUpdate returns, so tests can inspect the finished window's header and bar.
  std::unique_ptr<TupdateForm> update_;
  std::string oldCatalog_;
  std::string newCatalog_;
  std::vector<int> positions_;
  std::vector<int> maximums_;
};

TEST_F(UpdateFormTest, WindowHasItsControlsAndIsSkinned) {
  TupdateForm window;
  EXPECT_EQ(window.ProgressBar1->geometry(), QRect(24, 40, 369, 17));
  EXPECT_EQ(window.ProgressBar1->minimum(), 0);
  EXPECT_EQ(window.ProgressBar1->maximum(), 100);
  EXPECT_EQ(window.ProgressBar1->value(), 1);
  EXPECT_EQ(window.Button1->text(), "&Done");
  EXPECT_EQ(window.Button1->geometry(), QRect(320, 80, 73, 33));
  // Both timers are set to 1 ms but idle; creating the window starts no request.
  for (const QTimer* timer : {window.Timer1, window.Timer2}) {
    EXPECT_EQ(timer->interval(), 1);
    EXPECT_FALSE(timer->isActive());
  }
  EXPECT_TRUE(IsSkinned(&window));
  EXPECT_EQ(CatalogVersion, "1.2") << "read from the registry on creation";
  window.Button1->click();  // idle: nothing happens
  EXPECT_TRUE(messages_.empty());
}

TEST_F(UpdateFormTest, ThePublishedCatalogReplacesTheOneInUse) {
  testing_support::TReferenceService service;
  const auto published = service.DataFolder() / "catalog";
  std::filesystem::create_directories(published);
  // The version ends in CRLF, yet 1.3 is recorded without it, so the published text is trimmed
  // before comparing and storing.
  std::ofstream(published / "tem.alo", std::ios::binary) << newCatalog_;
  std::ofstream(published / "alohaversion.txt", std::ios::binary) << "1.3\r\n";

  RunUpdate(service.Host());
  EXPECT_EQ(Messages(), Texts{kUpdated}) << service.Log();
  EXPECT_EQ(messages_[0].kind, TMessageBoxKind::mbPlain);
  EXPECT_EQ(RegistryVersion(), "1.3");
  ExpectNewCatalogInstalled();
  // With a Content-Length, the maximum is the catalog size and the last position reaches it, so
  // every body byte was counted.
  EXPECT_EQ(maximums_.back(), static_cast<int>(newCatalog_.size()));
  EXPECT_EQ(positions_.back(), static_cast<int>(newCatalog_.size()));

  // Once more: the versions are equal now.
  messages_.clear();
  // This time 1.3 is both published and recorded, so the run stops after the version request.
  RunUpdate(service.Host());
  EXPECT_EQ(Messages(), Texts{kNoNewVersion});
  ExpectNewCatalogInstalled();
}

TEST_F(UpdateFormTest, OnlyAnExactlyEqualVersionTextMeansNoNewVersion) {
  const struct {
    const char* registry;  // nullptr: no value
    const char* published;
    bool downloads;
    const char* recorded;
  } cases[] = {
      {"1.2", "1.2\r\n", false, "1.2"}, {"1.2", " \t1.2 \n", false, "1.2"},
      {"1.2 ", "1.2", true, "1.2"},     {nullptr, "1", true, "1"},
      {"1.2", "1.1", true, "1.1"},  // not ordered: any difference is new
      {"v2", "V2", true, "V2"},
  };
  // In these cases, whitespace around the published text is dropped before comparing, the recorded
  // text is compared as stored (a trailing space makes it differ), case matters, and a missing
  // value differs from "1".
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.registry ? c.registry : "(none)") + " / " + c.published);
    // Restores and reopens the old catalog, because a downloading case replaced it in the previous
    // round.
    std::filesystem::remove(CatalogPath());
    std::ofstream(CatalogPath(), std::ios::binary) << oldCatalog_;
    form_->OpenCatalog(CatalogPath());
    form_->FillVendorList();
    SetRegistryVersion(c.registry);
    messages_.clear();
    const std::string catalog = newCatalog_;
    auto server = Publish(c.published, [&catalog](TLoopbackConnection& connection) {
      connection.Send(TLoopbackServer::Reply("HTTP/1.1 200 OK", catalog));
    });
    RunUpdate(Host(*server));
    // One request is the version check alone; two means the catalog was fetched too.
    const size_t requests = server->Requests().size();
    if (c.downloads) {
      EXPECT_EQ(requests, 2u);
      EXPECT_EQ(Messages(), Texts{kUpdated});
      ExpectNewCatalogInstalled();
    } else {
      EXPECT_EQ(requests, 1u);
      EXPECT_EQ(Messages(), Texts{kNoNewVersion});
      EXPECT_EQ(ReadFileBytes(CatalogPath()), oldCatalog_);
    }
    EXPECT_EQ(RegistryVersion(), c.recorded);
  }
}

TEST_F(UpdateFormTest, RequestsAreSentAsTheClientsOfTheWindowSendThem) {
  const std::string catalog = newCatalog_;
  auto server = Publish("2", [&catalog](TLoopbackConnection& c) {
    c.Send(TLoopbackServer::Reply("HTTP/1.1 200 OK", catalog));
  });
  RunUpdate(Host(*server));
  const Texts requests = server->Requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string host = "Host: " + Host(*server) + "\r\n";
  // Compared byte for byte, so the header order, HTTP/1.0 and every CRLF are part of what the
  // window must send.
  EXPECT_EQ(requests[0], "GET /000jngtirp/alohaversion.txt HTTP/1.0\r\n" + host + "\r\n");
  EXPECT_EQ(requests[1], "GET /000jngtirp/tem.alo HTTP/1.0\r\n" + host +
                             "User-Agent: Mozilla/3.0 (compatible)\r\n"
                             "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
                             "\r\n");
}

TEST_F(UpdateFormTest, ProgressFollowsTheAnnouncedLengthAndTheBytesReceived) {
  const std::string catalog = newCatalog_;
  const size_t half = catalog.size() / 2;
  // The length announced in lower case and the body in two pieces.
  auto server = Publish("2", [&catalog, half](TLoopbackConnection& c) {
    // The header name is lower case, so the length must be found regardless of case; the body
    // comes in two writes 100 ms apart, so progress shows an intermediate count.
    c.Send("HTTP/1.0 200 OK\r\ncontent-length: " + std::to_string(catalog.size()) +
           "\r\nConnection: close\r\n\r\n" + catalog.substr(0, half));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    c.Send(catalog.substr(half));
  });
  RunUpdate(Host(*server));
  const int size = static_cast<int>(catalog.size());
  ASSERT_GE(positions_.size(), 2u);
  // front() is the maximum at the first value change, so it came from the header before any body
  // bytes.
  EXPECT_EQ(maximums_.front(), size) << "the maximum is set before the first data";
  EXPECT_EQ(positions_.back(), size);
  // The first write ends at exactly half, so the bar must report that count before the rest
  // arrives.
  EXPECT_TRUE(std::find(positions_.begin(), positions_.end(), static_cast<int>(half)) !=
              positions_.end());
  EXPECT_TRUE(std::is_sorted(positions_.begin(), positions_.end()));
  // RcvdHeader holds the header lines joined with their CRLFs removed and without the blank line
  // ending the header.
  EXPECT_EQ(update_->RcvdHeader(),
            "HTTP/1.0 200 OKcontent-length: " + std::to_string(size) + "Connection: close");
  ExpectNewCatalogInstalled();
}

TEST_F(UpdateFormTest, WithoutALengthTheBarHasNoMaximumAndTheDownloadStillCompletes) {
  const std::string catalog = newCatalog_;
  auto server = Publish("2", [&catalog](TLoopbackConnection& c) {
    c.Send("HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n" + catalog);
  });
  RunUpdate(Host(*server));
  // No announced length leaves the maximum at 0; with minimum 0 too, QProgressBar shows a busy
  // indicator.
  EXPECT_EQ(update_->ProgressBar1->maximum(), 0);
  EXPECT_EQ(Messages(), Texts{kUpdated});
  ExpectNewCatalogInstalled();
}

TEST_F(UpdateFormTest, AFailedDownloadKeepsTheCatalogInUse) {
  // Well formed, but built with another password, so only opening it tells it apart.
  const std::string wrongPassword = CatalogBytes({"Evil"}, {}, "guess");
  const struct {
    const char* name;
    std::function<void(TLoopbackConnection&)> answer;
    const char* message;  // nullptr: none
  } cases[] = {
      {"not found",
       [](TLoopbackConnection& c) {
         c.Send(TLoopbackServer::Reply("HTTP/1.1 404 Not Found", "Not found"));
       },
       nullptr},
      {"dropped mid-body",
       [this](TLoopbackConnection& c) {
         // Content-Length promises the whole catalog but only 100 bytes come before the reply
         // ends, so the download is short and ends silently.
         c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(newCatalog_.size()) +
                "\r\n\r\n" + newCatalog_.substr(0, 100));
       },
       nullptr},
      {"not a catalog",
       [](TLoopbackConnection& c) {
         c.Send(TLoopbackServer::Reply("HTTP/1.1 200 OK", "<html>Moved</html>"));
       },
       kDamaged},
      {"cut catalog without a length",
       [this](TLoopbackConnection& c) {
         // With no length, the end of the connection ends the body, so the cut file is taken as
         // complete and fails only when opened as a catalog.
         c.Send("HTTP/1.0 200 OK\r\n\r\n" + newCatalog_.substr(0, newCatalog_.size() / 2));
       },
       kDamaged},
      {"wrong password",
       [&wrongPassword](TLoopbackConnection& c) {
         c.Send(TLoopbackServer::Reply("HTTP/1.1 200 OK", wrongPassword));
       },
       kDamaged},
  };
  // HTTP errors and short bodies with a declared length end silently; a body received whole that
  // does not open as a catalog raises kDamaged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    auto server = Publish("2", c.answer);
    RunUpdate(Host(*server));
    EXPECT_EQ(Messages(), c.message ? Texts{c.message} : Texts{});
    ExpectOldCatalogKept();
  }
}

// The peer sends 64 bytes of an announced body, then waits up to 15 s for the window to hang up;
// each round clicks Done or closes the window once the bar shows 64.
TEST_F(UpdateFormTest, DoneOrClosingTheWindowAbortsASlowDownload) {
  const std::string catalog = newCatalog_;
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Done");
    messages_.clear();
    auto server = Publish("2", [&catalog](TLoopbackConnection& c) {
      c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(catalog.size()) + "\r\n\r\n" +
             catalog.substr(0, 64));
      c.WaitForPeerClose(15000);
    });
    const auto start = std::chrono::steady_clock::now();
    bool clicked = false;
    RunUpdate(Host(*server), [&](TupdateForm& window) {
      // Acts only the first time the bar reaches 64, the last bytes sent before the peer stalls.
      if (clicked || window.ProgressBar1->value() != 64) return;
      clicked = true;
      // Clicked while the download waits, as the user would.
      QTimer::singleShot(50, &window, [&window, closeBox] {
        if (closeBox) {
          window.close();
        } else {
          window.Button1->click();
        }
      });
    });
    EXPECT_TRUE(clicked);
    // Well under both the peer's 15 s wait and the 5 s stall limit, so the abort ended the
    // download, not a timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(Messages(), Texts{});
    ExpectOldCatalogKept();
  }
}

TEST_F(UpdateFormTest, ARegistryThatCannotBeWrittenStillGetsTheCatalogSwapped) {
  const std::string catalog = newCatalog_;
  auto server = Publish("2", [&catalog](TLoopbackConnection& c) {
    c.Send(TLoopbackServer::Reply("HTTP/1.1 200 OK", catalog));
  });
  // The settings file cannot be replaced while a folder stands at its place.
  QFile::remove(RegistryFile());
  // Writing the new version then fails; the catalog swap must still complete without any message.
  ASSERT_TRUE(QDir().mkpath(RegistryFile()));
  RunUpdate(Host(*server));
  // Removed here, because TearDown removes only a file and would leave this folder behind.
  QDir(RegistryFile()).removeRecursively();
  EXPECT_EQ(Messages(), Texts{});
  ExpectNewCatalogInstalled();
}

TEST_F(UpdateFormTest, AFailedVersionRequestReachesTheErrorReportAndDownloadsNothing) {
  // A port nothing listens on, so the version request fails at connect and exactly one error is
  // reported.
  RunUpdate("127.0.0.1:" + std::to_string(testing_support::UnusedLoopbackPort()));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].kind, TMessageBoxKind::mbError);
  ExpectOldCatalogKept();
}

TEST_F(UpdateFormTest, ADownloadThatCannotBeCreatedReachesTheErrorReport) {
  auto server = Publish("2", [](TLoopbackConnection& c) {
    c.Send(TLoopbackServer::Reply("HTTP/1.1 200 OK", "never asked"));
  });
  // A folder at tem.alo's path makes creating the download file fail after the version check.
  ASSERT_TRUE(QDir().mkdir(QString::fromStdString(DownloadPath())));
  RunUpdate(Host(*server));
  QDir().rmdir(QString::fromStdString(DownloadPath()));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].kind, TMessageBoxKind::mbError);
  EXPECT_TRUE(messages_[0].text.starts_with("Cannot create file \"" + DownloadPath() + "\"."))
      << messages_[0].text;
  // Only the version request went out, so the file is created before the catalog is requested.
  EXPECT_EQ(server->Requests().size(), 1u);
  ExpectOldCatalogKept();
}

}  // namespace
