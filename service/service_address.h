// Where the service lives: its host (with the port when it is not 80) is a setting of the build,
// TESSIVO_SERVICE_HOST, and every exchange of the program builds its address from it here.
#pragma once

#include <string>

namespace service {

// Paths of the service, each appended to "http://" and the host.
inline constexpr char kUploadPath[] = "/uploads/b1.php";
inline constexpr char kRegistrationPath[] = "/mobilephotoreg.php?id1=";
inline constexpr char kCatalogVersionPath[] = "/000jngtirp/alohaversion.txt";
inline constexpr char kCatalogPath[] = "/000jngtirp/tem.alo";
inline constexpr char kNewDevicePath[] = "/000jngtirp/requestnew.php?newmodel=";

// The host the program was built for, for example "127.0.0.1:8080".
const std::string& ServiceHost();

// "http://" + host + path.
std::string ServiceAddress(const std::string& host, const std::string& path);

}  // namespace service
