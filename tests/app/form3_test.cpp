// The new-device request window: its layout, the request on the wire and at the reference service,
// and the reply tests.
#include <gtest/gtest.h>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/form3.h"
#include "app/skin.h"
#include "platform/message_box.h"
#include "tests/platform/loopback_server.h"
#include "tests/service/reference_service.h"

namespace {

using testing_support::TLoopbackConnection;
using testing_support::TLoopbackServer;

// The exact plain message shown when a reply does not count as success.
constexpr char kFailed[] = "Submission failed! Please try again.";

// Each test gets a new window and a recording message-box handler, so messages_ holds only that
// test's boxes.
class Form3Test : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageBoxHandler([this](const TMessageBoxRequest& request) {
      messages_.push_back(request);
      return true;
    });
    form_ = std::make_unique<TForm3>();
    // Limits, set before each test, on how long connecting and transferring may take.
    form_->ConnectTimeout = std::chrono::milliseconds(3000);
    form_->TransferTimeout = std::chrono::milliseconds(5000);
  }
  void TearDown() override { SetMessageBoxHandler(nullptr); }

  // Points the window at host, types the two texts and presses Submit; the request and any message
  // box happen within the click.
  void Submit(const std::string& host, const char* model, const char* email) {
    form_->ServiceHost = host;
    form_->Edit1->setText(QString::fromLatin1(model));
    form_->Edit2->setText(QString::fromLatin1(email));
    form_->Button1->click();
  }

  // The input state: fields and "&Submit" shown, the success panel hidden.
  bool InInputState() const { return form_->Panel2->isHidden() && !form_->Button1->isHidden(); }

  std::unique_ptr<TForm3> form_;
  std::vector<TMessageBoxRequest> messages_;
};

TEST_F(Form3Test, WindowHasItsLayoutTabOrderAndSkin) {
  EXPECT_EQ(form_->pos(), QPoint(107, 110));
  EXPECT_EQ(form_->Label4->text(), "Vendor name and mobile device model");
  EXPECT_EQ(form_->Label4->pos(), QPoint(72, 48));
  EXPECT_EQ(form_->Edit1->geometry().topLeft(), QPoint(72, 64));
  EXPECT_EQ(form_->Edit1->width(), 321);
  EXPECT_EQ(form_->Label5->text(),
            "Email ( Once we have added the model you request, we will inform you immediately)");
  EXPECT_EQ(form_->Label5->pos(), QPoint(72, 104));
  EXPECT_EQ(form_->Edit2->geometry().topLeft(), QPoint(72, 144));
  EXPECT_EQ(form_->Edit2->width(), 321);
  EXPECT_EQ(form_->Panel1->geometry(), QRect(16, 216, 457, 2));
  EXPECT_EQ(form_->Panel2->geometry(), QRect(16, 8, 465, 201));
  EXPECT_EQ(form_->Label1->text(), "Submit successfully.");
  EXPECT_EQ(form_->Label2->text(),
            "We will add the new model and notify you ASAP. (within 24 hours)");
  EXPECT_EQ(form_->Label3->text(),
            "Please come back and click link 'Update Mobile Device Data' later.");
  EXPECT_EQ(form_->Label3->pos(), QPoint(48, 72));
  EXPECT_EQ(form_->Button1->text(), "&Submit");
  EXPECT_EQ(form_->Button1->geometry(), QRect(192, 240, 129, 41));
  EXPECT_EQ(form_->Button2->text(), "&Done");
  EXPECT_EQ(form_->Button2->geometry(), QRect(344, 240, 129, 41));
  EXPECT_TRUE(IsSkinned(form_.get()));
  // The success panel lies over the input area.
  EXPECT_EQ(form_->childAt(100, 70), form_->Edit1);
  // Shown, Panel2 lies on top at the point that held Edit1.
  form_->Panel2->show();
  EXPECT_NE(form_->childAt(100, 70), form_->Edit1);

  // The tab order: Button1, Edit1, (the panels, which take no focus), Button2, Edit2.
  const std::vector<QWidget*> order = {form_->Button1, form_->Edit1, form_->Button2, form_->Edit2};
  // Walks the focus chain once around from Button1, keeping only widgets that take Tab focus.
  std::vector<QWidget*> chain;
  QWidget* at = form_->Button1;
  do {
    if (at->focusPolicy() & Qt::TabFocus) chain.push_back(at);
    at = at->nextInFocusChain();
  } while (at != form_->Button1);
  EXPECT_EQ(chain, order);
  EXPECT_EQ(form_->Panel1->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(form_->Panel2->focusPolicy(), Qt::NoFocus);

  // Shown, the window is in the input state whatever it showed before.
  form_->Button1->hide();
  // Button1 was hidden just before; showing the window must bring back the input state.
  form_->show();
  EXPECT_TRUE(InInputState());
  form_->Button2->click();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(form_->result(), QDialog::Rejected);
}

TEST_F(Form3Test, TheRequestReachesTheServiceWithTheTextsAsTyped) {
  testing_support::TReferenceService service;
  // The ampersand, equals sign, hash, percent sign and blanks must reach the service's request log
  // unchanged, tab-separated after the model and e-mail fields.
  Submit(service.Host(), "Nokia N95 & co=1 #2 50%", "my mail@example.org");
  EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_[0].text);
  EXPECT_FALSE(form_->Panel2->isHidden());
  EXPECT_TRUE(form_->Button1->isHidden());
  const std::string log = testing_support::ReadFileBytes(service.DataFolder() / "requests.log");
  EXPECT_NE(log.find("\tNokia N95 & co=1 #2 50%\tmy mail@example.org\n"), std::string::npos)
      << log << service.Log();
}

TEST_F(Form3Test, TheTargetOnTheWireEncodesEachValueOnce) {
  // The loopback server answers each request with status 200 and body ok, and records each raw
  // request.
  TLoopbackServer server(
      [](TLoopbackConnection& c) { c.Send(TLoopbackServer::Reply("HTTP/1.1 200 OK", "ok")); });
  const std::string host = "127.0.0.1:" + std::to_string(server.Port());
  // Blanks become %20, & and = are encoded so that a model text cannot add a parameter, @ stays as
  // typed, and empty texts give empty values.
  const struct {
    const char* model;
    const char* email;
    const char* query;
  } cases[] = {
      {"Nokia N95", "a@b.org", "newmodel=Nokia%20N95&email=a@b.org"},
      {"  N95", "a@b.org", "newmodel=%20%20N95&email=a@b.org"},
      {"N95", "my mail@b.org", "newmodel=N95&email=my%20mail@b.org"},
      {"A&email=evil", "a@b.org", "newmodel=A%26email%3Devil&email=a@b.org"},
      {"", "", "newmodel=&email="},
  };
  for (const auto& c : cases) Submit(host, c.model, c.email);
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), std::size(cases));
  for (size_t i = 0; i < requests.size(); ++i) {
    // Each request is an HTTP/1.0 GET whose only header is Host with host and port.
    EXPECT_EQ(requests[i], std::string("GET /000jngtirp/requestnew.php?") + cases[i].query +
                               " HTTP/1.0\r\nHost: " + host + "\r\n\r\n");
  }
}

TEST_F(Form3Test, OnlyAReplyHoldingOkCountsAsSuccess) {
  const struct {
    const char* reply;
    bool success;
  } cases[] = {{"Book not found", true}, {"OK", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    const std::string reply = c.reply;
    TLoopbackServer server([&reply](TLoopbackConnection& connection) {
      connection.Send(TLoopbackServer::Reply("HTTP/1.1 200 OK", reply));
    });
    messages_.clear();
    // Resets to the input state before each case, since an earlier success hid Button1 and showed
    // Panel2.
    form_->Panel2->hide();
    form_->Button1->show();
    Submit("127.0.0.1:" + std::to_string(server.Port()), "N95", "a@b.org");
    if (c.success) {
      EXPECT_TRUE(messages_.empty());
      EXPECT_FALSE(form_->Panel2->isHidden());
      EXPECT_TRUE(form_->Button1->isHidden());
    } else {
      // A failure shows one plain box and returns to the input state with the typed texts kept.
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_EQ(messages_[0].kind, TMessageBoxKind::mbPlain);
      EXPECT_EQ(messages_[0].text, kFailed);
      EXPECT_TRUE(InInputState());
      EXPECT_EQ(form_->Edit1->text(), "N95");
    }
  }
}

TEST_F(Form3Test, ARefusedConnectionReachesTheErrorReportInTheInputState) {
  // No server listens on that port, so the connection is refused; the error reaches the error
  // report as an mbError box and the typed e-mail stays.
  Submit("127.0.0.1:" + std::to_string(testing_support::UnusedLoopbackPort()), "N95", "a@b.org");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].kind, TMessageBoxKind::mbError);
  EXPECT_TRUE(InInputState());
  EXPECT_EQ(form_->Edit2->text(), "a@b.org");
}

}  // namespace
