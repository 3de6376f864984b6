/*
 * Builds the database login dialog, with a read-only path and a masked password box above OK and
 * Cancel. ShowLoginDialog is handed to tessdb as its login prompt.
 */
#include "app/login_form.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>

#include "app/form_style.h"
#include "tessdb/access/login_prompt.h"

namespace {

constexpr int kWidth = 281;
constexpr int kHeight = 154;

// Masks each character of a password edit with '*'.
class AsteriskStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

}  // namespace

TTessDBLoginForm::TTessDBLoginForm(const std::string& databasePath) {
  setWindowTitle("Database Login");
  setFixedSize(kWidth, kHeight);
  setLayoutDirection(QApplication::layoutDirection());
  CentreOnDesktop(this);

  BackPanel = new QFrame(this);
  BackPanel->setGeometry(8, 8, kWidth - 16, 75);
  BackPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  BackPanel->setLineWidth(2);

  DatabaseLabel = new QLabel("Database:", BackPanel);
  DatabaseLabel->move(12, 15);
  DatabaseLabel->adjustSize();
  PasswordLabel = new QLabel("Password:", BackPanel);
  PasswordLabel->move(12, 45);
  PasswordLabel->adjustSize();

  // The edits end a fixed margin inside the panel's contents: 265 wide less a 2-pixel frame on
  // each side gives 261, so each edit is 163 wide.
  const int editWidth = BackPanel->contentsRect().width() - 98;
  DatabaseEdit = new QLineEdit(QString::fromLatin1(databasePath), BackPanel);
  DatabaseEdit->setGeometry(86, 12, editWidth, 21);
  DatabaseEdit->setReadOnly(true);
  // The path is shown but cannot be edited or tabbed into; its base takes the button colour, so it
  // looks like a face rather than a field.
  DatabaseEdit->setFocusPolicy(Qt::NoFocus);
  QPalette face = DatabaseEdit->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  DatabaseEdit->setPalette(face);

  PasswordEdit = new QLineEdit(BackPanel);
  PasswordEdit->setGeometry(86, 42, editWidth, 21);
  PasswordEdit->setEchoMode(QLineEdit::Password);
  auto* asterisks = new AsteriskStyle;
  // QWidget::setStyle does not take ownership, so parenting ties the style's lifetime to the edit.
  asterisks->setParent(PasswordEdit);
  PasswordEdit->setStyle(asterisks);

  OkButton = new QPushButton("&OK", this);
  OkButton->setGeometry(109, 94, 75, 25);
  // As the default button, OK answers Enter in the password box.
  OkButton->setDefault(true);
  CancelButton = new QPushButton("&Cancel", this);
  CancelButton->setGeometry(191, 94, 75, 25);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

  // Focus set before the dialog shows takes effect when it opens, so typing goes straight to the
  // password.
  PasswordEdit->setFocus();
}

std::optional<std::string> ShowLoginDialog(const std::string& databasePath) {
  TTessDBLoginForm form(databasePath);
  // Cancel, Escape or closing the window gives nullopt; OK with an empty box gives an empty
  // string, not nullopt.
  if (form.exec() != QDialog::Accepted) return std::nullopt;
  // Characters outside Latin-1 come back as '?'.
  return form.PasswordEdit->text().toLatin1().toStdString();
}

void InstallLoginPrompt() {
  tessdb::SetLoginPrompt(ShowLoginDialog);
}
