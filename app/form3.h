// The new-device request window: the user types a phone's vendor and model and an e-mail address,
// and "&Submit" sends them to the service in one GET. A reply containing "ok" shows the success
// panel over the input area and hides "&Submit"; any other reply shows "Submission failed! Please
// try again." and leaves the input as it was. A failed exchange reaches the error report.
//
// Each value goes into the query percent-encoded where it must be (a space as %20; '&', '=',
// '#', '%', '+', control and non-ASCII bytes and the characters a request target may not hold as
// %XX), so the target is valid and no typed text can add a parameter.
#pragma once

#include <chrono>
#include <string>

#include "app/side_window.h"
#include "platform/http_client.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TForm3 : public TSideWindow {
 public:
  TForm3();

  QLabel* Label4;
  QLineEdit* Edit1;  // vendor and model
  QLabel* Label5;
  QLineEdit* Edit2;  // e-mail address
  QFrame* Panel1;    // separator line
  QFrame* Panel2;    // the success panel, hidden until a request succeeds
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QPushButton* Button1;  // "&Submit"
  QPushButton* Button2;  // "&Done"
  platform::THttpClient NMHTTP1;

  // The service's host; the build's unless changed.
  std::string ServiceHost;
  std::chrono::milliseconds ConnectTimeout{15000};
  std::chrono::milliseconds TransferTimeout{30000};

  void FormCreate();
  void FormShow();
  void Button1Click();

 protected:
  void showEvent(QShowEvent* event) override;
};

extern TForm3* Form3;
