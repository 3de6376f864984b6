// The About window: the product's name and version, a legal notice, and a link to the maker's
// web site. Skins the program's windows when created.
#pragma once

#include <string>

#include "app/side_window.h"

class QGroupBox;
class QLabel;
class QPushButton;
class TLinkLabel;

class TForm6 : public TSideWindow {
 public:
  TForm6();

  QGroupBox* GroupBox1;
  QLabel* Label3;        // product name
  QLabel* Label15;       // version
  QLabel* Label12;       // legal notice
  QLabel* Label13;       // "All rights reserved"
  TLinkLabel* Label14;   // the maker's web address
  QPushButton* Button1;  // "&Ok"

  void FormCreate();
  void Label14Click();
};

// The maker's web site, which the About window links to.
std::string MakerAddress();

extern TForm6* Form6;
