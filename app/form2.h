// The web-page window: created at start and never shown; "Send another photo" asks it to close,
// which changes nothing. It is not skinned.
#pragma once

#include "app/side_window.h"

class QLabel;
class QTextBrowser;

class TForm2 : public TSideWindow {
 public:
  TForm2();

  QLabel* Label1;
  QTextBrowser* WebBrowser1;
};

extern TForm2* Form2;
