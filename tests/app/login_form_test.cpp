/*
 * Drives the database login dialog as a user would and checks its layout, its result and its role
 * as the engine's password prompt. AnswerLoginDialog queues a zero-delay timer before the code
 * that opens the modal dialog runs. When the dialog's own event loop is running, the timer finds
 * the dialog, types into it and presses OK or Cancel. Tests that install the prompt with
 * InstallLoginPrompt reset it with SetLoginPrompt(nullptr) at the end, so later tests again see no
 * prompt. The table tests open the fixture's catalog with no password, so the installed dialog is
 * what supplies one.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/application.h"
#include "app/login_form.h"
#include "tessdb/access/login_prompt.h"
#include "tessdb/access/tess_table.h"
#include "wizard_fixture.h"

namespace {

// Answers the next login dialog: types the text and presses the button.
void AnswerLoginDialog(const char* password, bool ok) {
  // A zero-delay single shot runs only once control reaches an event loop, which is the modal
  // dialog's loop, so this must be called before the blocking call that shows the dialog.
  QTimer::singleShot(0, [password, ok] {
    auto* form = dynamic_cast<TTessDBLoginForm*>(QApplication::activeModalWidget());
    // A failed ASSERT only returns from this lambda, so the dialog is left open instead of being
    // answered.
    ASSERT_NE(form, nullptr);
    QTest::keyClicks(form->PasswordEdit, password);
    (ok ? form->OkButton : form->CancelButton)->click();
  });
}

}  // namespace

// The expected sizes and positions are exact pixel values, so any change to the form's layout must
// be matched here.
TEST(LoginForm, HasTheDialogLayout) {
  TTessDBLoginForm form("/data/aloha.alo");
  EXPECT_EQ(form.windowTitle(), "Database Login");
  EXPECT_EQ(form.size(), QSize(281, 154));
  EXPECT_EQ(form.BackPanel->geometry(), QRect(8, 8, 265, 75));
  EXPECT_EQ(form.DatabaseLabel->text(), "Database:");
  EXPECT_EQ(form.DatabaseLabel->pos(), QPoint(12, 15));
  EXPECT_EQ(form.PasswordLabel->text(), "Password:");
  EXPECT_EQ(form.PasswordLabel->pos(), QPoint(12, 45));
  EXPECT_EQ(form.DatabaseEdit->text(), "/data/aloha.alo");
  EXPECT_TRUE(form.DatabaseEdit->isReadOnly());
  EXPECT_EQ(form.DatabaseEdit->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(form.DatabaseEdit->geometry().topLeft(), QPoint(86, 12));
  EXPECT_EQ(form.PasswordEdit->geometry().topLeft(), QPoint(86, 42));
  EXPECT_EQ(form.PasswordEdit->height(), 21);
  EXPECT_EQ(form.PasswordEdit->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(form.PasswordEdit->text().isEmpty());
  EXPECT_EQ(form.OkButton->text(), "&OK");
  EXPECT_EQ(form.OkButton->pos(), QPoint(109, 94));
  EXPECT_TRUE(form.OkButton->isDefault());
  EXPECT_EQ(form.CancelButton->text(), "&Cancel");
  EXPECT_EQ(form.CancelButton->pos(), QPoint(191, 94));
}

// ShowLoginDialog blocks until the queued answer presses a button: OK gives the typed text and
// Cancel gives std::nullopt.
TEST(LoginForm, OkYieldsTheTypedPasswordAndCancelYieldsNothing) {
  AnswerLoginDialog("qelvon", true);
  EXPECT_EQ(ShowLoginDialog("/data/aloha.alo"), std::optional<std::string>("qelvon"));
  AnswerLoginDialog("qelvon", false);
  EXPECT_EQ(ShowLoginDialog("/data/aloha.alo"), std::nullopt);
}

TEST(LoginForm, InstalledAsTheEnginePrompt) {
  // With no prompt installed, the engine behaves as if the user cancelled.
  EXPECT_EQ(tessdb::PromptForPassword("x"), std::nullopt) << "no prompt installed: cancel";
  InstallLoginPrompt();
  AnswerLoginDialog("secret", true);
  EXPECT_EQ(tessdb::PromptForPassword("/data/aloha.alo"), std::optional<std::string>("secret"));
  // Removes the dialog as the prompt so that the next test starts with none installed.
  tessdb::SetLoginPrompt(nullptr);
}

namespace {

// A catalog table opened with no password given, as a program that leaves it to the user.
class LoginThroughTable : public WizardTest {
 protected:
  // Open is called with no password set, so the engine has to ask the installed prompt for one.
  void OpenModels(tessdb::TTessTable& table) {
    table.SetDatabaseName(folderPath_ + "/aloha.alo");
    table.SetTableName("cellphoneconfig");
    table.Open();
  }
};

}  // namespace

TEST_F(LoginThroughTable, OkWithTheRightPasswordOpensTheTable) {
  InstallLoginPrompt();
  tessdb::TTessTable table;
  AnswerLoginDialog("qelvon", true);
  RunReportingErrors([&] { OpenModels(table); });
  EXPECT_TRUE(messages_.empty());
  ASSERT_TRUE(table.Active());
  // The count of 2 is the number of rows the fixture's catalog puts in this table.
  EXPECT_EQ(table.RecordCount(), 2);
  tessdb::SetLoginPrompt(nullptr);
}

// Cancelling the prompt leaves the table closed, but nothing reaches the error report.
TEST_F(LoginThroughTable, CancelAbortsWithoutAnErrorReport) {
  InstallLoginPrompt();
  tessdb::TTessTable table;
  AnswerLoginDialog("", false);
  RunReportingErrors([&] { OpenModels(table); });
  EXPECT_TRUE(messages_.empty());
  EXPECT_FALSE(table.Active());
  tessdb::SetLoginPrompt(nullptr);
}
