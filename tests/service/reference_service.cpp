/*
 * Starts PHP's built-in web server as a child process, serving the reference service on a loopback
 * port chosen by UnusedLoopbackPort. The constructor makes a temporary root with a data folder,
 * passes that folder to the child through TESSIVO_SERVICE_DATA and sends the child's output to
 * server.log. It then polls the port until a connection succeeds. If the child exits or 15 seconds
 * pass first, it kills and reaps the child, removes the root and throws with the log text. The
 * destructor terminates and reaps the child and removes the root; MinimalJpeg and ReadFileBytes
 * build and read test files.
 */
#include "tests/service/reference_service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/platform/loopback_server.h"

// The current process environment, copied into the child's environment below.
extern char** environ;

namespace testing_support {
namespace {

// Returns true once something listens on the loopback port. Each probe uses a new socket, which is
// closed whether or not the connect succeeds.
bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

}  // namespace

// Width and height are each written high byte first, keeping only their low 16 bits. The tail sits
// after the frame header and before the end marker.
std::string MinimalJpeg(int width, int height, const std::string& tail) {
  std::string jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
  const char frame[] = {'\xFF',
                        '\xC0',
                        0,
                        17,
                        8,
                        static_cast<char>(height >> 8),
                        static_cast<char>(height & 0xFF),
                        static_cast<char>(width >> 8),
                        static_cast<char>(width & 0xFF),
                        3,
                        1,
                        0x22,
                        0,
                        2,
                        0x11,
                        1,
                        3,
                        0x11,
                        1};
  jpeg.append(frame, sizeof frame);
  return jpeg + tail + "\xFF\xD9";
}

// A file that cannot be opened gives an empty string, since nothing is inserted from its buffer.
std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

TReferenceService::TReferenceService() {
  std::string pattern = (std::filesystem::temp_directory_path() / "service-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so pattern then holds the created folder's name.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  data_ = root_ / "data";
  std::filesystem::create_directory(data_);

  // The port is free when picked; another process taking it in between makes the wait below fail.
  port_ = UnusedLoopbackPort();
  const std::string listen = "127.0.0.1:" + std::to_string(port_);
  const std::string log = (root_ / "server.log").string();
  // The arguments are the listen address after -S, the document root after -t and a router script
  // that handles every request.
  std::vector<std::string> arguments = {TESSIVO_PHP_EXECUTABLE,
                                        "-S",
                                        listen,
                                        "-t",
                                        TESSIVO_REFERENCE_SERVICE_DIR,
                                        std::string(TESSIVO_REFERENCE_SERVICE_DIR) + "/router.php"};
  std::vector<std::string> environment;
  // Any inherited TESSIVO_SERVICE_DATA is dropped, so the child sees exactly one, pointing at this
  // data folder.
  for (char** entry = environ; *entry; ++entry) {
    if (!std::string(*entry).starts_with("TESSIVO_SERVICE_DATA=")) environment.push_back(*entry);
  }
  environment.push_back("TESSIVO_SERVICE_DATA=" + data_.string());
  // argv and envp point into the strings of arguments and environment, which must not change until
  // posix_spawn has returned.
  std::vector<char*> argv, envp;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Stdin reads /dev/null, stdout truncates or creates server.log, and stderr duplicates stdout,
  // so Log() sees both streams.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // posix_spawn does not search PATH, so argv[0] must be a usable path. It returns an error number
  // rather than setting errno.
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // A constructor that throws runs no destructor, so the folder is removed here.
  if (spawned != 0) {
    pid_ = -1;
    std::filesystem::remove_all(root_);
    throw std::runtime_error(std::string("cannot start ") + TESSIVO_PHP_EXECUTABLE);
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!Accepts(port_)) {
    int status = 0;
    // waitpid with WNOHANG returns the pid only once the child has exited. The log is read before
    // the root is removed.
    if (::waitpid(pid_, &status, WNOHANG) == pid_ || std::chrono::steady_clock::now() > end) {
      const std::string output = Log();
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
      std::filesystem::remove_all(root_);
      throw std::runtime_error("the reference service did not start: " + output);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// SIGTERM is followed by a blocking wait so the child is reaped. The error_code overload keeps
// removal failures from throwing out of the destructor.
TReferenceService::~TReferenceService() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string TReferenceService::Host() const {
  return "127.0.0.1:" + std::to_string(port_);
}

std::string TReferenceService::Log() const {
  return ReadFileBytes(root_ / "server.log");
}

}  // namespace testing_support
