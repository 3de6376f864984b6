/*
 * Checks that while NavigationAllowed is false the page control refuses every page change, by a
 * mouse click on another tab or by keyboard switching. Each refusal raises exactly one guard
 * message and keeps the page. A click on the current tab is silent, and once NavigationAllowed is
 * set a tab click switches pages.
 */
#include <QTabBar>
#include <QTest>

#include "app/page_control.h"
#include "app/wizard_state.h"
#include "wizard_fixture.h"

namespace {
// Compared character for character with the raised message, including the space before the final
// period.
const char kGuardMessage[] = "Please click button \"<<Previous\" or \"Next>>\" .";
}

TEST_F(WizardTest, ClickingAnotherTabShowsTheGuardMessageAndKeepsThePage) {
  CreateWindow(folderPath_);
  form_->show();
  WalkTo(Page::SelectImage);
  QTabBar* tabs = form_->PageControl1->tabBar();
  // Tabs before and after the current one, including the first and the last, so neither direction
  // gets through.
  for (int tab : {0, 2, 4}) {
    messages_.clear();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    ASSERT_EQ(messages_.size(), 1u) << tab;
    EXPECT_EQ(messages_[0].text, kGuardMessage);
    EXPECT_EQ(form_->CurrentPage(), Page::SelectImage);
  }
  messages_.clear();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  EXPECT_TRUE(messages_.empty()) << "a click on the page shown is no change";
}

TEST_F(WizardTest, KeyboardPageSwitchingIsRefusedTheSameWay) {
  CreateWindow(folderPath_);
  form_->show();
  WalkTo(Page::EditImage);
  struct Key {
    QWidget* target;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const Key keys[] = {
      {form_->PageControl1, Qt::Key_Tab, Qt::ControlModifier},
      {form_->PageControl1, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
      {form_->PageControl1, Qt::Key_PageDown, Qt::ControlModifier},
      {form_->PageControl1->tabBar(), Qt::Key_Right, Qt::NoModifier},
      {form_->PageControl1->tabBar(), Qt::Key_Left, Qt::NoModifier},
      {form_->PageControl1->tabBar(), Qt::Key_Home, Qt::NoModifier},
  };
  for (const auto& key : keys) {
    messages_.clear();
    QTest::keyClick(key.target, key.key, key.modifiers);
    ASSERT_EQ(messages_.size(), 1u) << key.key;
    EXPECT_EQ(messages_[0].text, kGuardMessage);
    EXPECT_EQ(form_->CurrentPage(), Page::EditImage);
  }
}

TEST_F(WizardTest, TheGuardLetsChangesThroughWhileNavigationIsAllowed) {
  CreateWindow(folderPath_);
  form_->show();
  // Set directly instead of walking the wizard, so the form stays on its first page and the click
  // on tab 3 jumps over two pages.
  NavigationAllowed = true;
  QTabBar* tabs = form_->PageControl1->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
  EXPECT_EQ(form_->CurrentPage(), Page::UploadImage);
  EXPECT_TRUE(messages_.empty());
}
