/*
 * Checks the application's error report: which messages get a closing dot, and that an exception
 * leaving an event handler becomes one error box with the application title, while EAbort shows
 * nothing.
 */
#include <gtest/gtest.h>
#include <QEvent>
#include <QObject>

#include "app/application.h"
#include "platform/message_box.h"
#include "tessdb/core/exceptions.h"

TEST(ErrorReport, AppendsADotOnlyAfterCharactersAboveTheDot) {
  struct Case {
    const char* message;
    const char* shown;
  };
  // '/' sits just above '.' and so gets a dot, while '-', ',', ')', '!' and the blank lie below it
  // and do not; the byte 0xE9 counts as above.
  const Case cases[] = {
      {"Cannot open file x", "Cannot open file x."},
      {"Value 42", "Value 42."},
      {"Done.", "Done."},
      {"Stop!", "Stop!"},
      {"(a)", "(a)"},
      {"trailing ", "trailing "},
      {"path/", "path/."},
      {"", ""},
      {"a-", "a-"},
      {"a,", "a,"},
      {"x\xe9", "x\xe9."},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorReportText(c.message), c.shown) << c.message;
}

namespace {

// An object whose event handler raises the error it is given.
class Raiser : public QObject {
 public:
  explicit Raiser(std::function<void()> raise) : raise_(std::move(raise)) {}
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) raise_();
    return QObject::event(event);
  }

 private:
  std::function<void()> raise_;
};

// Installs a recording message-box handler and sends one user event synchronously, so the throw
// happens inside dispatch; it then removes the handler and returns what was shown.
std::vector<TMessageBoxRequest> DispatchRaising(std::function<void()> raise) {
  std::vector<TMessageBoxRequest> shown;
  SetMessageBoxHandler([&](const TMessageBoxRequest& request) {
    shown.push_back(request);
    return true;
  });
  Raiser raiser(std::move(raise));
  QEvent event(QEvent::User);
  QCoreApplication::sendEvent(&raiser, &event);
  SetMessageBoxHandler(nullptr);
  return shown;
}

}  // namespace

TEST(ErrorReport, AnErrorLeavingAHandlerIsShownWithTheTitleAndAnErrorIcon) {
  const auto shown = DispatchRaising([] { throw tessdb::EDatabaseError("Cannot open file x"); });
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, TMessageBoxKind::mbError);
  EXPECT_EQ(shown[0].caption, TApplication::Title());
  EXPECT_EQ(shown[0].text, "Cannot open file x.");
}

TEST(ErrorReport, TheSilentAbortIsNotShown) {
  EXPECT_TRUE(DispatchRaising([] { throw tessdb::EAbort(); }).empty());
}
