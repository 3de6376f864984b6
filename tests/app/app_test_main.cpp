// GUI tests run headless: the application object exists before any test, on the offscreen
// platform, and the settings store (the registry value) lives in a configuration folder of this
// process alone, so that tests running side by side never see each other's values.
#include <gtest/gtest.h>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const QTemporaryDir configuration;
  if (!configuration.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", configuration.path().toLocal8Bit());
  ::testing::InitGoogleTest(&argc, argv);
  TApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
