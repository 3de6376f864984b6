/*
 * Builds the About window: a group box of labels at fixed positions, a blue underlined link
 * showing the maker's address, and an Ok button that accepts the dialog. A click on the link
 * passes the same address to OpenAddress under the error report. Skinning happens at the end of
 * construction.
 */
#include "app/form6.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/application.h"
#include "app/link_label.h"
#include "app/skin.h"
#include "platform/desktop.h"
#include "service/service_address.h"

TForm6* Form6 = nullptr;

namespace {

QLabel* MakeLabel(QWidget* parent, const char* caption, int left, int top, bool bold = false,
                  int pointSize = 0) {
  auto* label = new QLabel(QString::fromLatin1(caption), parent);
  QFont font = label->font();
  font.setBold(bold);
  // A point size of 0, the default, keeps the size the label inherits from its parent.
  if (pointSize > 0) font.setPointSize(pointSize);
  label->setFont(font);
  label->move(left, top);
  label->adjustSize();
  return label;
}

}  // namespace

std::string MakerAddress() {
  // The root path on the service host; it is computed again at each click, so it follows the host
  // at that moment.
  return service::ServiceAddress(service::ServiceHost(), "/");
}

TForm6::TForm6() : TSideWindow("About", 389, 213) {
  GroupBox1 = new QGroupBox(this);
  GroupBox1->setGeometry(24, 16, 345, 145);
  Label3 = MakeLabel(GroupBox1, "Tessivo", 64, 24, true, 10);  // height -13
  Label15 = MakeLabel(GroupBox1, "Version 2.5", 128, 48, true);
  Label12 = MakeLabel(GroupBox1, "Copyright (C) 2026 the Tessivo developers", 80, 72);
  Label13 = MakeLabel(GroupBox1, "All rights reserved", 126, 88);
  Label14 = new TLinkLabel(GroupBox1, MakerAddress(), QColor(0, 0, 255));
  Label14->move(104, 112);
  Label14->OnClick = [this] { RunReportingErrors([this] { Label14Click(); }); };
  Button1 = new QPushButton("&Ok", this);
  Button1->setGeometry(152, 176, 89, 25);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  FormCreate();
}

void TForm6::FormCreate() {
  ApplySkin();
}

void TForm6::Label14Click() {
  OpenAddress(MakerAddress());
}
