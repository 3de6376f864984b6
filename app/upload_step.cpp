#include "app/upload_step.h"

#include <QFrame>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include "app/application.h"
#include "app/wizard_state.h"
#include "platform/desktop.h"
#include "platform/message_box.h"
#include "service/multipart_form_data.h"
#include "service/photo_id.h"
#include "service/service_address.h"
#include "service/upload_reply.h"
#include "tessdb/core/exceptions.h"

namespace {

QLineEdit* MakeHiddenEdit(QWidget* parent, const char* name, const std::string& text) {
  auto* edit = new QLineEdit(QString::fromLatin1(text), parent);
  edit->setObjectName(name);
  edit->hide();
  return edit;
}

std::string Latin1(const QString& text) {
  return text.toLatin1().toStdString();
}

// Writes the picture as a JPEG file of quality 80, replacing a file of that name.
void SaveJpeg(const QImage& picture, const std::string& path) {
  QImageWriter writer(QString::fromStdString(path), "jpeg");
  writer.setQuality(80);
  if (!writer.write(picture)) {
    throw tessdb::Exception("Cannot create file \"" + path + "\". " + Latin1(writer.errorString()));
  }
}

}  // namespace

TUploadStep::TUploadStep(QWidget* page) : ServiceHost(service::ServiceHost()) {
  Label3 =
      new QLabel("Click the button 'Upload' to upload the image you edited to the server", page);
  Label3->move(40, 96);
  Label3->adjustSize();
  auto* panel = new QFrame(page);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setGeometry(216, 136, 193, 65);
  Panel4 = panel;
  SpeedButton2 = new QToolButton(Panel4);
  SpeedButton2->setText("Upload");
  SpeedButton2->setAutoRaise(true);  // flat
  SpeedButton2->setGeometry(8, 8, 177, 49);
  userfile = MakeHiddenEdit(page, "userfile", "");
  edtMIMEType = MakeHiddenEdit(page, "edtMIMEType", "application/octet-stream");
  edtHost =
      MakeHiddenEdit(page, "edtHost", service::ServiceAddress(ServiceHost, service::kUploadPath));
  Memo1 = new QPlainTextEdit(page);
  Memo1->setObjectName("Memo1");
  Memo1->hide();
  QObject::connect(SpeedButton2, &QToolButton::clicked, SpeedButton2, [this] {
    RunReportingErrors([this] { SpeedButton2Click(Preview ? Preview() : QImage()); });
  });
}

void TUploadStep::SpeedButton2Click(const QImage& preview) {
  const std::string id1 = service::NewPhotoId(Clock);
  PhotoFilePath = ProgramFolder + kPathDelimiter + "temp" + kPathDelimiter + id1 + ".jpg";
  // The registration address takes a second identifier: the same one within one millisecond.
  const std::string id2 = service::NewPhotoId(Clock);
  SaveJpeg(preview, PhotoFilePath);
  const std::string title = TApplication::Title();
  if (!UploadPhoto()) {
    ShowMessageBox(TMessageBoxKind::mbPlain, title, "Upload failed, please try again.");
    return;
  }
  if (!ShowMessageBox(TMessageBoxKind::mbConfirmation, title,
                      "You have sent the image to server successfull. Do you want to send it to "
                      "mobile device now?")) {
    return;
  }
  OpenAddress(service::ServiceAddress(ServiceHost, service::kRegistrationPath) + id2);
  if (OnAccepted) OnAccepted();
}

bool TUploadStep::UploadPhoto() {
  Memo1->clear();
  userfile->setText(QString::fromStdString(PhotoFilePath));
  service::TMultiPartFormDataStream body;
  std::string reply;
  platform::THttpRequest request;
  request.method = "POST";
  request.url = Latin1(edtHost->text());
  request.headers = {"Accept: text/html, */*", "User-Agent: Mozilla/3.0 (compatible; Indy Library)",
                     "Content-Type: " + body.ContentTypeHeader()};
  request.connectTimeout = ConnectTimeout;
  request.transferTimeout = TransferTimeout;
  body.AppendFilePart(Latin1(userfile->objectName()), userfile->text().toStdString(),
                      Latin1(edtMIMEType->text()));
  body.FinishBody();
  request.body = std::string_view(reinterpret_cast<const char*>(body.Memory()),
                                  static_cast<size_t>(body.Size()));
  platform::THttpEvents events;
  events.OnData = [&reply](std::string_view data) { reply += data; };
  try {
    IdHTTP1.Perform(request, events);
  } catch (...) {
    Memo1->appendPlainText(QString::fromLatin1(reply));
    throw;
  }
  Memo1->appendPlainText(QString::fromLatin1(reply));
  return service::UploadAccepted(Latin1(Memo1->toPlainText()));
}
