/*
 * A side window that checks the service's catalog version when first shown and installs a new
 * catalog when that version differs from the recorded one. FormShow either reports that there is
 * nothing new and starts Timer1, whose tick closes the window, or records the remote version and
 * starts Timer2. Timer2's tick downloads into a separate file, installs it over the catalog,
 * reopens the main window's catalog and closes. Both timers only defer the work until the event
 * loop runs again after the show. During the download, the HTTP events drive the progress bar, and
 * Done or Escape abort the transfer.
 */
#include "app/update_form.h"

#include <QCoreApplication>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>
#include <limits>

#include "app/application.h"
#include "app/catalog_exchange.h"
#include "app/catalog_version.h"
#include "app/form1.h"
#include "app/skin.h"
#include "app/wizard_state.h"
#include "platform/message_box.h"
#include "service/catalog_update.h"
#include "service/service_address.h"
#include "tessdb/core/exceptions.h"

TupdateForm* updateForm = nullptr;

namespace {

constexpr char kNoNewVersion[] = "There is no new version of mobile device database on server.";
constexpr char kUpdated[] = "Update successfully!";
constexpr char kDamagedDownload[] =
    "The mobile device data downloaded from the server is damaged. The mobile device data in use "
    "is kept.";

void ShowMessage(const std::string& text) {
  ShowMessageBox(TMessageBoxKind::mbPlain, TApplication::Title(), text);
}

// The main window's catalog, opened anew on the file at path, and its vendor list refilled.
void ReopenCatalog(const std::string& path) {
  if (!Form1) return;
  Form1->OpenCatalog(path);
  Form1->FillVendorList();
}

}  // namespace

// Every slot runs through RunReportingErrors, so an exception in a handler is reported rather than
// leaving the event loop.
TupdateForm::TupdateForm()
    : TSideWindow("Updating mobile device data", 411, 137), ServiceHost(service::ServiceHost()) {
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setGeometry(24, 40, 369, 17);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(1);
  ProgressBar1->setTextVisible(false);
  Button1 = new QPushButton("&Done", this);
  Button1->setGeometry(320, 80, 73, 33);
  Button1->setAutoDefault(false);
  Timer1 = new QTimer(this);
  // A one-millisecond interval: the timer only postpones its work until control is back in the
  // event loop.
  Timer1->setInterval(1);
  Timer2 = new QTimer(this);
  Timer2->setInterval(1);
  connect(Button1, &QPushButton::clicked, this,
          [this] { RunReportingErrors([this] { Button1Click(); }); });
  connect(Timer1, &QTimer::timeout, this,
          [this] { RunReportingErrors([this] { Timer1Timer(); }); });
  connect(Timer2, &QTimer::timeout, this,
          [this] { RunReportingErrors([this] { Timer2Timer(); }); });
  RunReportingErrors([this] { FormCreate(); });
}

void TupdateForm::FormCreate() {
  ApplySkin();
  ReadCatalogVersion();
}

void TupdateForm::showEvent(QShowEvent* event) {
  TSideWindow::showEvent(event);
  if (event->spontaneous()) return;  // shown again after being minimised
  try {
    FormShow();
  } catch (...) {
    // The check failed (the report says why): the window has nothing more to do.
    Timer1->start();
    TApplication::HandleException(std::current_exception());
  }
}

void TupdateForm::FormShow() {
  const std::string local = CatalogVersion;
  const std::string remote = FetchCatalogVersion(HttpCli1, ServiceHost, Timeouts());
  if (local == remote) {
    ShowMessage(kNoNewVersion);
    Timer1->start();
    return;
  }
  // Kept in memory here; it reaches storage only through WriteCatalogVersion after a successful
  // install.
  CatalogVersion = remote;
  Timer2->start();
}

void TupdateForm::Timer1Timer() {
  Timer1->stop();
  close();
}

void TupdateForm::Timer2Timer() {
  Timer2->stop();
  const std::string downloadPath = ProgramFolder + kPathDelimiter + "tem.alo";
  const std::string catalogPath = ProgramFolder + kPathDelimiter + "aloha.alo";
  // The window closes whatever happens; an error reaches the report first.
  RunReportingErrors([&] {
    // A download that returns false skips the install, and the window still closes.
    if (DownloadCatalog(downloadPath)) InstallCatalog(downloadPath, catalogPath);
  });
  close();
}

TExchangeTimeouts TupdateForm::Timeouts() const {
  TExchangeTimeouts timeouts;
  timeouts.connect = ConnectTimeout;
  timeouts.reply = VersionTimeout;
  timeouts.stall = DownloadStallTimeout;
  return timeouts;
}

bool TupdateForm::DownloadCatalog(const std::string& path) {
  platform::THttpEvents events;
  events.OnHeaderLine = [this](std::string_view line) {
    if (line.starts_with("HTTP/")) rcvdHeader_.clear();  // a new reply begins
    rcvdHeader_ += line;
  };
  events.OnHeaderEnd = [this] { HttpCli1HeaderEnd(); };
  events.OnData = [this](std::string_view data) {
    rcvdCount_ += static_cast<int64_t>(data.size());
    HttpCli1DocData();
  };
  // Pumping events keeps the window painting and lets Done or Escape reach Abort while the
  // download blocks.
  events.OnIdle = [] {
    QCoreApplication::processEvents();
    return true;
  };
  rcvdHeader_.clear();
  rcvdCount_ = 0;
  return DownloadCatalogFile(HttpCli1, ServiceHost, path, events, Timeouts());
}

void TupdateForm::InstallCatalog(const std::string& downloadPath, const std::string& catalogPath) {
  TInstallOutcome outcome;
  try {
    // Gives InstallCatalogFile a way to close the main window's catalog itself, at the point it
    // chooses.
    outcome = InstallCatalogFile(downloadPath, catalogPath, [] {
      if (Form1) Form1->CloseCatalog();
    });
  } catch (...) {
    try {
      ReopenCatalog(catalogPath);  // the old catalog, still in place
    } catch (const std::exception&) {
      // The report names the failed rename, the cause of both.
    }
    throw;
  }
  // A damaged file writes no version and skips the reopen here.
  if (outcome == TInstallOutcome::kDamaged) {
    ShowMessage(kDamagedDownload);
    return;
  }
  try {
    WriteCatalogVersion();
    ShowMessage(kUpdated);
  } catch (const std::exception&) {
    // The registry keeps the old version; the new catalog is in place all the same.
  }
  ReopenCatalog(catalogPath);
}

void TupdateForm::HttpCli1HeaderEnd() {
  // Only the last reply's header is read, since OnHeaderLine clears rcvdHeader_ at each status
  // line, e.g. after a redirect.
  ProgressBar1->setMaximum(service::ContentLengthOf(rcvdHeader_));
}

void TupdateForm::HttpCli1DocData() {
  // rcvdCount_ is 64-bit; clamping keeps the bar's int from wrapping on downloads above 2 GiB.
  ProgressBar1->setValue(
      static_cast<int>(std::min<int64_t>(rcvdCount_, std::numeric_limits<int>::max())));
}

void TupdateForm::Button1Click() {
  HttpCli1.Abort();
}

void TupdateForm::reject() {
  // Escape or closing during a download only aborts it; Timer2Timer closes the window once the
  // download returns.
  if (HttpCli1.Busy()) {
    HttpCli1.Abort();
    return;
  }
  Timer2->stop();  // closed before the download began: it never begins
  TSideWindow::reject();
}
