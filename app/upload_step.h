// Page 4 of the wizard, the upload: one click saves the preview of the photo step as a JPEG file
// named by a fresh photo identifier in the program's temp folder, posts it to the service as a
// multipart/form-data body, and, when the reply says "success!" and the user agrees, opens the
// service's registration page for the photo in the browser and lets the wizard move to page 5.
//
// The POST blocks the window, bounded by its time-outs. A failed exchange (no connection, a
// time-out, an error status) leaves through the click as an error, after the reply's bytes that
// arrived were put into Memo1; a refused upload shows "Upload failed, please try again.".
// Saved JPEG files are never deleted.
#pragma once

#include <QImage>
#include <chrono>
#include <functional>
#include <string>

#include "platform/http_client.h"
#include "service/clock.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QWidget;

class TUploadStep {
 public:
  // Builds the page's controls on `page` (the wizard's fourth sheet).
  explicit TUploadStep(QWidget* page);

  QLabel* Label3;
  QWidget* Panel4;
  QToolButton* SpeedButton2;  // "Upload"
  // Hidden: the upload's settings and its reply.
  QLineEdit* userfile;     // its name is the form field's; its text the path being uploaded
  QLineEdit* edtMIMEType;  // content type of the file part
  QLineEdit* edtHost;      // the upload address
  QPlainTextEdit* Memo1;   // the reply's text
  platform::THttpClient IdHTTP1;

  // The picture the click uploads: the photo step's preview.
  std::function<QImage()> Preview;
  // Run after the user agreed to send the photo on: the wizard shows page 5.
  std::function<void()> OnAccepted;
  // Host of the registration page; the build's service host unless changed.
  std::string ServiceHost;
  // Clock of the photo identifiers (UTC).
  service::TClock Clock = service::UtcClock;
  std::chrono::milliseconds ConnectTimeout{15000};
  std::chrono::milliseconds TransferTimeout{120000};

  // The Upload button's work, with the picture to upload.
  void SpeedButton2Click(const QImage& preview);
  // Posts the file named by PhotoFilePath; true when the service accepted it.
  bool UploadPhoto();
};
