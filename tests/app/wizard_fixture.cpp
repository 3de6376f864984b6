/*
 * Each wizard test gets a fresh temporary folder holding a JPEG photo and a two-vendor catalog,
 * with message boxes recorded and answered yes. Helpers create the main window in that folder,
 * pick a model with replaced size texts, and step through pages with the wizard's Next button.
 */
#include "wizard_fixture.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/page_control.h"
#include "app/wizard_state.h"
#include "tests/platform/test_pictures.h"

void WizardTest::SetUp() {
  ASSERT_TRUE(folder_.isValid());
  folderPath_ = folder_.path().toStdString();
  // Returning true answers yes to every question a test triggers.
  SetMessageBoxHandler([this](const TMessageBoxRequest& request) {
    messages_.push_back(request);
    return true;
  });
  picturePath_ =
      test_pictures::WriteFile(folderPath_ + "/photo.jpg",
                               test_pictures::Encode(test_pictures::Quadrants(400, 300), "jpeg"));
  WriteCatalog({"Alpha", "Beta"}, {{"Alpha", "A1", 128, 160}, {"Alpha", "A2", 176, 220}});
}

void WizardTest::WriteCatalog(const std::vector<std::string>& vendors,
                              const std::vector<TCatalogModel>& models) {
  const std::string path = folderPath_ + "/aloha.alo";
  // Any earlier catalog is removed first, so a test's own call replaces the one SetUp wrote.
  QFile::remove(QString::fromStdString(path));
  WriteCatalogFile(path, vendors, models);
}

std::vector<std::string> WizardTest::Items(const QListWidget* list) {
  std::vector<std::string> items;
  for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
  return items;
}

void WizardTest::TearDown() {
  // The window is destroyed while the handler is still installed, so any message it raises on the
  // way out is still recorded.
  form_.reset();
  SetMessageBoxHandler(nullptr);
  NavigationAllowed = false;
}

void WizardTest::CreateWindow(const std::string& folder) {
  // The program path is folder + "/tessivo", and the global Form1 points at the fixture-owned
  // window.
  form_ = std::make_unique<TForm1>(folder + "/tessivo");
  Form1 = form_.get();
}

void WizardTest::ChooseModel(const std::string& width, const std::string& height) {
  // Selecting Alpha fills the model list. The size texts are replaced before the model row is
  // selected, so that selection sees the replaced sizes.
  form_->ListBox1->setCurrentRow(0);
  ASSERT_EQ(form_->ListBox2->count(), 2) << "the models of Alpha";
  form_->ListBox3->item(0)->setText(QString::fromStdString(width));
  form_->ListBox4->item(0)->setText(QString::fromStdString(height));
  form_->ListBox2->setCurrentRow(0);
}

void WizardTest::WalkTo(Page page) {
  ChooseModel("128", "160");
  form_->Edit1->setText(QString::fromStdString(picturePath_));
  while (form_->CurrentPage() < page) form_->Button4->click();
  ASSERT_EQ(form_->CurrentPage(), page);
}

std::string WizardTest::VisibleButtons() const {
  std::string row;
  for (const QPushButton* button : {form_->Button3, form_->Button4, form_->Button6}) {
    // Builds 'S' for shown and '-' for hidden in the order Previous, Next, Send another photo, for
    // example "-S-".
    row += button->isVisibleTo(form_.get()) ? 'S' : '-';
  }
  return row;
}
