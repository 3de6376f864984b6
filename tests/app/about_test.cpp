// The About window, the never-shown web-page window, and the skin every window gets once.
#include <gtest/gtest.h>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>

#include "app/form2.h"
#include "app/form6.h"
#include "app/link_label.h"
#include "app/skin.h"
#include "platform/desktop.h"

namespace {

TEST(AboutWindow, ShowsTheProductAndOpensTheMakersSite) {
  std::vector<std::string> opened;
  SetOpenAddressHandler([&](const std::string& address) { opened.push_back(address); });
  TForm6 about;
  EXPECT_EQ(about.GroupBox1->geometry(), QRect(24, 16, 345, 145));
  EXPECT_EQ(about.Label3->text(), "Tessivo");
  EXPECT_TRUE(about.Label3->font().bold());
  EXPECT_EQ(about.Label15->text(), "Version 2.5");
  EXPECT_EQ(about.Label13->text(), "All rights reserved");
  EXPECT_EQ(about.Label14->pos(), QPoint(104, 112));
  EXPECT_TRUE(about.Label14->font().underline());
  EXPECT_EQ(about.Label14->cursor().shape(), Qt::PointingHandCursor);
  about.Label14->OnClick();
  EXPECT_EQ(opened, std::vector<std::string>{MakerAddress()});
  EXPECT_TRUE(MakerAddress().starts_with("http://"));
  SetOpenAddressHandler(nullptr);

  EXPECT_EQ(about.Button1->text(), "&Ok");
  EXPECT_EQ(about.Button1->geometry(), QRect(152, 176, 89, 25));
  about.show();
  about.Button1->click();
  EXPECT_EQ(about.result(), QDialog::Accepted);
  EXPECT_FALSE(about.isVisible());
}

TEST(AboutWindow, CreatingItSkinsEveryUntaggedWindowOnce) {
  TForm2 webPage;  // created before, as at start; skinned by the About window's creation
  QWidget exempt;
  SetTag(&exempt, kNoSkinTag);
  QWidget marked;
  marked.setStyleSheet("QWidget { color: red; }");
  marked.setProperty("TessivoSkinned", true);  // already skinned: left as it is
  TForm6 about;
  EXPECT_TRUE(IsSkinned(&about));
  EXPECT_TRUE(IsSkinned(&webPage));
  EXPECT_FALSE(about.styleSheet().isEmpty());
  EXPECT_EQ(webPage.styleSheet(), about.styleSheet());
  EXPECT_FALSE(IsSkinned(&exempt));
  EXPECT_TRUE(exempt.styleSheet().isEmpty());
  EXPECT_EQ(marked.styleSheet(), "QWidget { color: red; }");
  // The skin keeps every control where and as large as the window placed it.
  EXPECT_EQ(about.Button1->geometry(), QRect(152, 176, 89, 25));
  EXPECT_EQ(about.size(), QSize(389, 213));
}

TEST(WebPageWindow, HasItsLabelAndBrowserAndIsNotShown) {
  TForm2 webPage;
  EXPECT_EQ(webPage.Label1->pos(), QPoint(32, 8));
  EXPECT_EQ(webPage.WebBrowser1->geometry(), QRect(0, 24, 521, 465));
  EXPECT_FALSE(webPage.isVisible());
  webPage.close();
  EXPECT_FALSE(webPage.isVisible());
}

}  // namespace
