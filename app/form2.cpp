/*
 * Builds the send window: a fixed instruction label at the top, and a text browser filling the
 * area below it.
 */
#include "app/form2.h"

#include <QLabel>
#include <QTextBrowser>

TForm2* Form2 = nullptr;

TForm2::TForm2() : TSideWindow("Send Photo To Mobile Device", 523, 504) {
  Label1 = new QLabel(
      "Please follow the instruction of the window to send the photo to receiver's mobile device.",
      this);
  Label1->move(32, 8);
  Label1->adjustSize();
  WebBrowser1 = new QTextBrowser(this);
  WebBrowser1->setGeometry(0, 24, 521, 465);
}
