#include "app/update_form.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <limits>

#include "app/application.h"
#include "app/catalog/device_catalog.h"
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

// Whether the file opens as a device catalog: its format, the catalog password and both tables.
bool OpensAsCatalog(const std::string& path) {
  try {
    TDeviceCatalog probe;
    probe.OpenCatalog(path);
    probe.CloseCatalog();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Makes the renaming of an entry of the folder durable.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The main window's catalog, opened anew on the file at path, and its vendor list refilled.
void ReopenCatalog(const std::string& path) {
  if (!Form1) return;
  Form1->OpenCatalog(path);
  Form1->FillVendorList();
}

}  // namespace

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
  platform::THttpRequest request;
  request.url = service::ServiceAddress(ServiceHost, service::kCatalogVersionPath);
  request.http10 = true;
  request.connectTimeout = ConnectTimeout;
  request.transferTimeout = VersionTimeout;
  const std::string remote =
      service::TrimmedVersionText(platform::PerformForText(HttpCli1, request));
  if (local == remote) {
    ShowMessage(kNoNewVersion);
    Timer1->start();
    return;
  }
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
    if (DownloadCatalog(downloadPath)) InstallCatalog(downloadPath, catalogPath);
  });
  close();
}

bool TupdateForm::DownloadCatalog(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw tessdb::Exception("Cannot create file \"" + path + "\". " +
                            file.errorString().toStdString());
  }
  platform::THttpRequest request;
  request.url = service::ServiceAddress(ServiceHost, service::kCatalogPath);
  request.headers = {"User-Agent: Mozilla/3.0 (compatible)",
                     "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*"};
  request.http10 = true;
  request.connectTimeout = ConnectTimeout;
  request.transferTimeout = std::chrono::milliseconds(0);
  request.stallTimeout = DownloadStallTimeout;
  platform::THttpEvents events;
  events.OnHeaderLine = [this](std::string_view line) {
    if (line.starts_with("HTTP/")) rcvdHeader_.clear();  // a new reply begins
    rcvdHeader_ += line;
  };
  events.OnHeaderEnd = [this] { HttpCli1HeaderEnd(); };
  events.OnData = [this, &file](std::string_view data) {
    if (file.write(data.data(), static_cast<qint64>(data.size())) !=
        static_cast<qint64>(data.size())) {
      throw tessdb::Exception(file.errorString().toStdString());
    }
    rcvdCount_ += static_cast<int64_t>(data.size());
    HttpCli1DocData();
  };
  events.OnIdle = [] {
    QCoreApplication::processEvents();
    return true;
  };
  rcvdHeader_.clear();
  rcvdCount_ = 0;
  bool complete = false;
  try {
    HttpCli1.Perform(request, events);
    complete = file.flush() && ::fsync(file.handle()) == 0;
  } catch (const std::exception&) {
    // A failed, aborted or refused download is silent.
  }
  file.close();
  if (!complete) file.remove();
  return complete;
}

void TupdateForm::InstallCatalog(const std::string& downloadPath, const std::string& catalogPath) {
  if (!OpensAsCatalog(downloadPath)) {
    QFile::remove(QString::fromStdString(downloadPath));
    ShowMessage(kDamagedDownload);
    return;
  }
  if (Form1) Form1->CloseCatalog();
  try {
    // One rename replaces the old file: at every moment one of the two catalogs is there.
    std::filesystem::rename(downloadPath, catalogPath);
  } catch (...) {
    QFile::remove(QString::fromStdString(downloadPath));
    try {
      ReopenCatalog(catalogPath);  // the old catalog, still in place
    } catch (const std::exception&) {
      // The report names the failed rename, the cause of both.
    }
    throw;
  }
  SyncFolder(ProgramFolder.empty() ? "." : ProgramFolder);
  try {
    WriteCatalogVersion();
    ShowMessage(kUpdated);
  } catch (const std::exception&) {
    // The registry keeps the old version; the new catalog is in place all the same.
  }
  ReopenCatalog(catalogPath);
}

void TupdateForm::HttpCli1HeaderEnd() {
  ProgressBar1->setMaximum(service::ContentLengthOf(rcvdHeader_));
}

void TupdateForm::HttpCli1DocData() {
  ProgressBar1->setValue(
      static_cast<int>(std::min<int64_t>(rcvdCount_, std::numeric_limits<int>::max())));
}

void TupdateForm::Button1Click() {
  HttpCli1.Abort();
}

void TupdateForm::reject() {
  if (HttpCli1.Busy()) {
    HttpCli1.Abort();
    return;
  }
  Timer2->stop();  // closed before the download began: it never begins
  TSideWindow::reject();
}
