/*
 * Builds the fourth wizard page and carries out its Upload click, which saves the preview as a
 * JPEG named by a new photo identifier, posts that file and then reads the reply that was gathered
 * in Memo1. UploadPhoto takes every post setting from hidden controls: the form field name is
 * userfile's object name, its text is the file path, and the other two edits give the content type
 * and the upload address. UploadPhoto reads PhotoFilePath, so it must run after the click has set
 * that path. Errors from the post leave through the click and go to RunReportingErrors.
 */
#include "app/upload_step.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include "app/application.h"
#include "app/photo_upload.h"
#include "app/wizard_state.h"
#include "platform/desktop.h"
#include "platform/message_box.h"
#include "service/photo_id.h"
#include "service/service_address.h"
#include "service/upload_reply.h"

namespace {

// Each setting is kept in a hidden edit, and UploadPhoto reads it back from there. The object name
// matters too, because userfile's name becomes the form field name.
QLineEdit* MakeHiddenEdit(QWidget* parent, const char* name, const std::string& text) {
  auto* edit = new QLineEdit(QString::fromLatin1(text), parent);
  edit->setObjectName(name);
  edit->hide();
  return edit;
}

std::string Latin1(const QString& text) {
  return text.toLatin1().toStdString();
}

}  // namespace

// ServiceHost is set before edtHost is built, because the upload address is put together from it
// here, once. Changing ServiceHost later moves only the registration page, not the upload address.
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
  // With no Preview set, the click uploads an empty QImage. An exception from the click is handed
  // to RunReportingErrors.
  QObject::connect(SpeedButton2, &QToolButton::clicked, SpeedButton2, [this] {
    RunReportingErrors([this] { SpeedButton2Click(Preview ? Preview() : QImage()); });
  });
}

void TUploadStep::SpeedButton2Click(const QImage& preview) {
  const std::string id1 = service::NewPhotoId(Clock);
  PhotoFilePath = ProgramFolder + kPathDelimiter + "temp" + kPathDelimiter + id1 + ".jpg";
  // The registration address takes a second identifier: the same one within one millisecond.
  const std::string id2 = service::NewPhotoId(Clock);
  SavePhotoJpeg(preview, PhotoFilePath);
  const std::string title = TApplication::Title();
  // A refused upload returns here. A failed exchange has already thrown out of UploadPhoto.
  if (!UploadPhoto()) {
    ShowMessageBox(TMessageBoxKind::mbPlain, title, "Upload failed, please try again.");
    return;
  }
  if (!ShowMessageBox(TMessageBoxKind::mbConfirmation, title,
                      "You have sent the image to server successfull. Do you want to send it to "
                      "mobile device now?")) {
    return;
  }
  // Declining the confirmation leaves the wizard on this page. OnAccepted runs only after the
  // registration page has been opened.
  OpenAddress(service::ServiceAddress(ServiceHost, service::kRegistrationPath) + id2);
  if (OnAccepted) OnAccepted();
}

bool TUploadStep::UploadPhoto() {
  // Memo1 is cleared so that the verdict reads only this upload's reply.
  Memo1->clear();
  userfile->setText(QString::fromStdString(PhotoFilePath));
  TPhotoPost post;
  post.url = Latin1(edtHost->text());
  post.fieldName = Latin1(userfile->objectName());
  post.filePath = userfile->text().toStdString();
  post.contentType = Latin1(edtMIMEType->text());
  post.connectTimeout = ConnectTimeout;
  post.transferTimeout = TransferTimeout;
  std::string reply;
  // On failure, whatever part of the reply arrived is put into Memo1 before the exception is
  // rethrown.
  try {
    PostPhotoFile(IdHTTP1, post, reply);
  } catch (...) {
    Memo1->appendPlainText(QString::fromLatin1(reply));
    throw;
  }
  Memo1->appendPlainText(QString::fromLatin1(reply));
  // The verdict is read from Memo1's whole text, not from the reply string.
  return service::UploadAccepted(Latin1(Memo1->toPlainText()));
}
