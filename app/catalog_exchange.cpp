/*
 * Carries out the service exchanges over an HTTP client supplied by the caller. The version
 * request and the new-device request each read one short text reply. The download streams its
 * reply into a file, and the install checks that file by opening it as a catalog before renaming
 * it over the catalog in use. DownloadCatalogFile and then InstallCatalogFile are meant to run on
 * the same download path; the install either puts the file in place or deletes it.
 */
#include "app/catalog_exchange.h"

#include <unistd.h>

#include <QFile>
#include <filesystem>

#include "app/catalog/device_catalog.h"
#include "platform/file_system.h"
#include "service/catalog_update.h"
#include "service/new_device_request.h"
#include "service/service_address.h"
#include "tessdb/core/exceptions.h"

namespace {

// Whether the file opens as a device catalog: its format, the catalog password and both tables.
bool OpensAsCatalog(const std::string& path) {
  try {
    // The probe is a catalog object of its own, apart from the one the program has open.
    TDeviceCatalog probe;
    probe.OpenCatalog(path);
    probe.CloseCatalog();
    return true;
  } catch (const std::exception&) {
    // Any standard exception while opening means the file is not a catalog, whether from bad
    // format, a wrong password or a missing table.
    return false;
  }
}

}  // namespace

std::string FetchCatalogVersion(platform::THttpClient& client, const std::string& host,
                                const TExchangeTimeouts& timeouts) {
  platform::THttpRequest request;
  request.url = service::ServiceAddress(host, service::kCatalogVersionPath);
  request.http10 = true;
  request.connectTimeout = timeouts.connect;
  request.transferTimeout = timeouts.reply;
  return service::TrimmedVersionText(platform::PerformForText(client, request));
}

bool DownloadCatalogFile(platform::THttpClient& client, const std::string& host,
                         const std::string& path, const platform::THttpEvents& events,
                         const TExchangeTimeouts& timeouts) {
  QFile file(QString::fromStdString(path));
  // Truncate empties a file left over from an earlier download, so none of its old bytes remain
  // past the end of the new reply.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw tessdb::Exception("Cannot create file \"" + path + "\". " +
                            file.errorString().toStdString());
  }
  platform::THttpRequest request;
  request.url = service::ServiceAddress(host, service::kCatalogPath);
  request.headers = {"User-Agent: Mozilla/3.0 (compatible)",
                     "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*"};
  request.http10 = true;
  request.connectTimeout = timeouts.connect;
  // The download sets no overall transfer limit and relies on stallTimeout instead: it ends only
  // when no data arrives for timeouts.stall.
  request.transferTimeout = std::chrono::milliseconds(0);
  request.stallTimeout = timeouts.stall;
  platform::THttpEvents writing = events;
  // This wraps the caller's OnData: each chunk is written first, and a short write throws. The
  // throw stops the transfer and is caught below, so the download counts as failed.
  writing.OnData = [&file, &events](std::string_view data) {
    if (file.write(data.data(), static_cast<qint64>(data.size())) !=
        static_cast<qint64>(data.size())) {
      throw tessdb::Exception(file.errorString().toStdString());
    }
    if (events.OnData) events.OnData(data);
  };
  bool complete = false;
  try {
    client.Perform(request, writing);
    // complete is true only when the transfer ended without an exception and both flush and fsync
    // succeeded, so a true result means the bytes have reached the disk.
    complete = file.flush() && ::fsync(file.handle()) == 0;
  } catch (const std::exception&) {
    // A failed, aborted or refused download is silent.
  }
  file.close();
  // The file is closed before it is removed, so no partial catalog remains at path.
  if (!complete) file.remove();
  return complete;
}

TInstallOutcome InstallCatalogFile(const std::string& downloadPath, const std::string& catalogPath,
                                   const std::function<void()>& releaseCatalog) {
  if (!OpensAsCatalog(downloadPath)) {
    QFile::remove(QString::fromStdString(downloadPath));
    return TInstallOutcome::kDamaged;
  }
  // releaseCatalog runs only after the check has passed, so a damaged download never closes the
  // catalog in use.
  if (releaseCatalog) releaseCatalog();
  try {
    // One rename replaces the old file: at every moment one of the two catalogs is there.
    std::filesystem::rename(downloadPath, catalogPath);
  } catch (...) {
    QFile::remove(QString::fromStdString(downloadPath));
    throw;
  }
  // Syncing the folder makes the rename itself durable, not only the file's contents.
  platform::SyncFolderOf(catalogPath);
  return TInstallOutcome::kInstalled;
}

bool SendNewDeviceRequest(platform::THttpClient& client, const std::string& host,
                          const std::string& model, const std::string& email,
                          const TExchangeTimeouts& timeouts) {
  platform::THttpRequest request;
  request.url = service::ServiceAddress(host, service::NewDeviceRequestTarget(model, email));
  request.http10 = true;
  request.connectTimeout = timeouts.connect;
  request.transferTimeout = timeouts.reply;
  return service::NewDeviceRequestAcknowledged(platform::PerformForText(client, request));
}
