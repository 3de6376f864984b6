/*
 * Builds the new-device request window at fixed pixel positions and wires its two buttons. Submit
 * sends the two boxes' text, converted to Latin-1, through NMHTTP1 to ServiceHost, using the
 * window's connect and reply timeouts. A true result lays the filled success panel over the input
 * area and hides Submit; a false one shows a message and changes nothing. Every handler runs
 * inside RunReportingErrors, so an exception goes to the program's error report. A show requested
 * by the program hides the panel again, so each opening starts at the input area.
 */
#include "app/form3.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "app/application.h"
#include "app/catalog_exchange.h"
#include "app/skin.h"
#include "platform/message_box.h"
#include "service/new_device_request.h"
#include "service/service_address.h"

TForm3* Form3 = nullptr;

namespace {

QLabel* MakeLabel(QWidget* parent, const char* caption, int left, int top) {
  auto* label = new QLabel(QString::fromLatin1(caption), parent);
  label->move(left, top);
  label->adjustSize();
  return label;
}

QLineEdit* MakeEdit(QWidget* parent, int left, int top, int width) {
  auto* edit = new QLineEdit(parent);
  // Every box is 21 pixels high; only position and width vary.
  edit->setGeometry(left, top, width, 21);
  return edit;
}

QPushButton* MakeButton(QWidget* parent, const char* caption, int left, int top) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setGeometry(left, top, 129, 41);
  // Without auto-default, a button does not become the dialog's default when it gets focus, so
  // Enter in a box does not press Submit or Done.
  button->setAutoDefault(false);
  return button;
}

std::string Latin1(const QString& text) {
  // Qt turns any character Latin-1 cannot hold into '?', so such text reaches the request altered.
  return text.toLatin1().toStdString();
}

}  // namespace

TForm3::TForm3()
    : TSideWindow("Submit new mobile device", 504, 309), ServiceHost(service::ServiceHost()) {
  move(107, 110);  // its designed place on the screen, not the centre
  Label4 = MakeLabel(this, "Vendor name and mobile device model", 72, 48);
  Edit1 = MakeEdit(this, 72, 64, 321);
  // A long text, wrapped over the lines down to the e-mail box at the width of the boxes.
  Label5 = new QLabel(
      "Email ( Once we have added the model you request, we will inform you immediately)", this);
  Label5->setWordWrap(true);
  Label5->setGeometry(72, 104, 321, 36);
  Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Edit2 = MakeEdit(this, 72, 144, 321);
  Panel1 = new QFrame(this);
  Panel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  Panel1->setGeometry(16, 216, 457, 2);
  // Created after the input controls, so that it lies over them when shown.
  Panel2 = new QFrame(this);
  Panel2->setFrameStyle(QFrame::NoFrame);
  // Filling its background hides the labels and boxes under it; without this they would show
  // through the success text.
  Panel2->setAutoFillBackground(true);
  Panel2->setGeometry(16, 8, 465, 201);
  Label1 = MakeLabel(Panel2, "Submit successfully.", 48, 24);
  Label2 =
      MakeLabel(Panel2, "We will add the new model and notify you ASAP. (within 24 hours)", 48, 48);
  Label3 = MakeLabel(Panel2, "Please come back and click link 'Update Mobile Device Data' later.",
                     48, 72);
  Panel2->hide();
  Button1 = MakeButton(this, "&Submit", 192, 240);
  Button2 = MakeButton(this, "&Done", 344, 240);
  // The window's tab order is Button1, Edit1, Panel1, Panel2, Button2, Edit2; the panels take no
  // focus, so the keys move through the other four.
  setTabOrder(Button1, Edit1);
  setTabOrder(Edit1, Button2);
  setTabOrder(Button2, Edit2);
  connect(Button1, &QPushButton::clicked, this,
          [this] { RunReportingErrors([this] { Button1Click(); }); });
  // Done only rejects the dialog: it sends nothing and does not clear the boxes.
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  // Skinning at the end of construction also goes through the error report.
  RunReportingErrors([this] { FormCreate(); });
}

void TForm3::FormCreate() {
  ApplySkin();
}

void TForm3::showEvent(QShowEvent* event) {
  TSideWindow::showEvent(event);
  // Only shows the program asks for reset the window; a spontaneous show from the window system,
  // such as a restore, keeps the success panel.
  if (!event->spontaneous()) RunReportingErrors([this] { FormShow(); });
}

void TForm3::FormShow() {
  // The boxes keep their text; only the panel and Submit are put back.
  Panel2->hide();
  Button1->show();
}

void TForm3::Button1Click() {
  TExchangeTimeouts timeouts;
  timeouts.connect = ConnectTimeout;
  timeouts.reply = TransferTimeout;
  if (SendNewDeviceRequest(NMHTTP1, ServiceHost, Latin1(Edit1->text()), Latin1(Edit2->text()),
                           timeouts)) {
    Panel2->show();
    Button1->hide();
  } else {
    ShowMessageBox(TMessageBoxKind::mbPlain, TApplication::Title(),
                   "Submission failed! Please try again.");
  }
}
