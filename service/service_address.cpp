#include "service/service_address.h"

// The build passes the host to this file only (service/CMakeLists.txt).
#ifndef TESSIVO_SERVICE_HOST
#error "TESSIVO_SERVICE_HOST must name the service host"
#endif

namespace service {

const std::string& ServiceHost() {
  static const std::string host = TESSIVO_SERVICE_HOST;
  return host;
}

std::string ServiceAddress(const std::string& host, const std::string& path) {
  return "http://" + host + path;
}

}  // namespace service
