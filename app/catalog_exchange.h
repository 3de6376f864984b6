// The service exchanges of the catalog update and of the new-device request, shared by the update
// and request windows and by tessivo-send: one version request, one download, one way of putting
// a downloaded catalog in place, one request for a missing model.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/http_client.h"

struct TExchangeTimeouts {
  std::chrono::milliseconds connect{15000};
  // A short text reply (the version, the request's answer) in all.
  std::chrono::milliseconds reply{30000};
  // A download ends when no byte arrives for this long (it has no limit in all).
  std::chrono::seconds stall{30};
};

// The catalog version the service publishes, trimmed of blanks and control characters.
std::string FetchCatalogVersion(platform::THttpClient& client, const std::string& host,
                                const TExchangeTimeouts& timeouts);

// Downloads the published catalog into the file at path (created or emptied first; an error when
// it cannot be). `events` see the reply as it arrives (their OnData after the bytes are written).
// True when the whole document arrived and is on disk; a failed, aborted or refused download
// deletes the file and returns false.
bool DownloadCatalogFile(platform::THttpClient& client, const std::string& host,
                         const std::string& path, const platform::THttpEvents& events,
                         const TExchangeTimeouts& timeouts);

enum class TInstallOutcome { kInstalled, kDamaged };

// Puts the downloaded catalog in place of the one at catalogPath by one rename, after checking
// that it opens as a catalog (format, password, both tables); a damaged download is deleted and
// the catalog in use kept. `releaseCatalog` runs just before the rename (the program closes its
// catalog). A failed rename deletes the download and raises; the old catalog is still in place.
TInstallOutcome InstallCatalogFile(const std::string& downloadPath, const std::string& catalogPath,
                                   const std::function<void()>& releaseCatalog);

// Asks the service to add a model to the catalog; true when it acknowledged the request.
bool SendNewDeviceRequest(platform::THttpClient& client, const std::string& host,
                          const std::string& model, const std::string& email,
                          const TExchangeTimeouts& timeouts);
