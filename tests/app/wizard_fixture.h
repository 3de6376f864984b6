// A main window created in a fresh program folder that holds a small device catalog (vendors
// Alpha and Beta; models A1 128 x 160 and A2 176 x 220 of Alpha) and a photo (photo.jpg, 400 x 300,
// four plain-coloured quadrants), with every message box recorded instead of shown.
#pragma once

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/catalog/catalog_file.h"
#include "app/form1.h"
#include "app/wizard_page.h"
#include "platform/message_box.h"

class QListWidget;

// Pages print as their numbers in test messages.
inline void PrintTo(Page page, std::ostream* out) {
  *out << "page " << PageIndex(page) + 1;
}

class WizardTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the main window as if the executable lived in `folder`.
  void CreateWindow(const std::string& folder);
  std::string ProgramPath() const { return folderPath_ + "/tessivo"; }

  // Writes the catalog file of the program folder (replacing the standard one).
  void WriteCatalog(const std::vector<std::string>& vendors,
                    const std::vector<TCatalogModel>& models);
  // Selects vendor Alpha and model A1, with the size texts of A1 replaced by the given ones.
  void ChooseModel(const std::string& width, const std::string& height);
  // The texts of a list's items.
  static std::vector<std::string> Items(const QListWidget* list);
  // Goes from page 1 to `page` with the wizard's own buttons (model A1 at 128 x 160, the photo).
  void WalkTo(Page page);
  // The visibility of Previous, Next and "Send another photo".
  std::string VisibleButtons() const;

  QTemporaryDir folder_;
  std::string folderPath_;
  std::unique_ptr<TForm1> form_;
  std::vector<TMessageBoxRequest> messages_;
  std::string picturePath_;
};
