// The device data update window. Shown, it asks the service for the published catalog version;
// when that differs from CatalogVersion it downloads the catalog as tem.alo beside the program,
// with a progress bar driven by the reply's header and data, and puts it in place of aloha.alo.
//
// The download keeps handling the program's events while it waits, so the bar moves and "&Done"
// (or closing the window) aborts it. A download that fails, is aborted or refused is silent: the
// partial tem.alo is deleted and nothing else changes. A complete download replaces the catalog
// only when it opens as a catalog (password and both tables), by one rename over aloha.alo, so no
// moment and no failure leaves the program without a catalog; only then is the new version
// recorded and "Update successfully!" shown. The main window's catalog is reopened and its vendor
// list refilled.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "app/catalog_exchange.h"
#include "app/side_window.h"
#include "platform/http_client.h"

class QProgressBar;
class QPushButton;
class QTimer;

class TupdateForm : public TSideWindow {
 public:
  TupdateForm();

  QProgressBar* ProgressBar1;
  QPushButton* Button1;            // "&Done": aborts a running download
  QTimer* Timer1;                  // closes the window
  QTimer* Timer2;                  // runs the download
  platform::THttpClient HttpCli1;  // the version request and the download

  // The service's host; the build's unless changed.
  std::string ServiceHost;
  std::chrono::milliseconds ConnectTimeout{15000};
  std::chrono::milliseconds VersionTimeout{30000};
  // A download ends when no byte arrives for this long; "&Done" ends it at any time.
  std::chrono::seconds DownloadStallTimeout{30};

  void FormCreate();
  void FormShow();
  void Timer1Timer();
  void Timer2Timer();
  void HttpCli1HeaderEnd();
  void HttpCli1DocData();
  void Button1Click();

  // Closing the window (its close box or Escape) while downloading aborts the download; the
  // window then closes once the download has ended.
  void reject() override;

  // The received header lines of the download's reply joined with nothing between them, status
  // line included, and the count of its document bytes so far.
  const std::string& RcvdHeader() const { return rcvdHeader_; }
  int64_t RcvdCount() const { return rcvdCount_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TExchangeTimeouts Timeouts() const;
  // Downloads into path; true when the whole document arrived and was written.
  bool DownloadCatalog(const std::string& path);
  // Puts the downloaded catalog in place of the one in use.
  void InstallCatalog(const std::string& downloadPath, const std::string& catalogPath);

  std::string rcvdHeader_;
  int64_t rcvdCount_ = 0;
};

extern TupdateForm* updateForm;
