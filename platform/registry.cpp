/*
 * Stores registry-style string values in an INI file in the user's generic configuration folder,
 * through QSettings. Each call opens the file anew, joins the key and the value name into one
 * slash-separated settings path, and reads or writes there; a write is flushed at once, and a
 * failed flush raises.
 */
#include "platform/registry.h"

#include <QSettings>
#include <QStandardPaths>
#include <stdexcept>

namespace {

QString SettingsFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         "/Quobari/registry.ini";
}

// "\Software\Quobari\" + "alohaver" → "Software/Quobari/alohaver".
QString SettingsKey(const std::string& key, const std::string& name) {
  QString path = QString::fromLatin1(key + "\\" + name);
  path.replace('\\', '/');
  while (path.contains("//")) path.replace("//", "/");
  if (path.startsWith('/')) path.remove(0, 1);
  return path;
}

}  // namespace

std::optional<std::string> ReadRegistryString(const std::string& key, const std::string& name) {
  QSettings settings(SettingsFile(), QSettings::IniFormat);
  const QVariant value = settings.value(SettingsKey(key, name));
  // An invalid QVariant means there is no entry at that path; an entry holding an empty string
  // still comes back as a value.
  if (!value.isValid()) return std::nullopt;
  return value.toString().toLatin1().toStdString();
}

void WriteRegistryString(const std::string& key, const std::string& name,
                         const std::string& value) {
  QSettings settings(SettingsFile(), QSettings::IniFormat);
  settings.setValue(SettingsKey(key, name), QString::fromLatin1(value));
  // sync writes to disk at once, so the status check sees a failed write.
  settings.sync();
  if (settings.status() != QSettings::NoError) {
    throw std::runtime_error("Failed to set data for '" + name + "'");
  }
}
