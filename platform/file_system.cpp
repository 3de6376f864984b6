/*
 * Wraps POSIX descriptors for positioned reads and writes, read-only mappings and path helpers. It
 * emulates share modes with open-file-description byte locks: Open locks a share byte (read lock
 * for shared, write lock for exclusive), then ClaimDenyWriteBytes marks writers and deny-write
 * opens on two more bytes and checks the opposite byte for holders. Failures throw FileError with
 * the system message or a fixed text. File and FileMapping own their descriptor or mapping,
 * release it in the destructor, and leave the source empty when moved.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

[[noreturn]] void ThrowErrno(int error) {
  throw FileError(std::strerror(error));
}

// One OFD lock request on a single byte; F_UNLCK releases it.
bool SetByteLock(int fd, int64_t offset, short type) {
  // OFD locks belong to the open file description, so two opens in one process conflict like two
  // processes, and closing the descriptor drops its locks.
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = offset;
  request.l_len = 1;
  request.l_pid = 0;  // must be 0 for OFD locks
  while (fcntl(fd, F_OFD_SETLK, &request) == -1) {
    if (errno == EINTR) continue;
    // A held conflicting lock is reported as false rather than thrown.
    if (errno == EAGAIN || errno == EACCES) return false;
    ThrowErrno(errno);
  }
  return true;
}

// True when an open file description other than fd's holds a lock on the byte at offset.
bool OtherHoldsByte(int fd, int64_t offset) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = offset;
  probe.l_len = 1;
  probe.l_pid = 0;
  if (fcntl(fd, F_OFD_GETLK, &probe) == -1) ThrowErrno(errno);
  // GETLK ignores this description's own locks; a write probe conflicts with any read lock, so any
  // other holder changes l_type.
  return probe.l_type != F_UNLCK;
}

// Takes the writer or deny-write byte and fails when an open of the other kind exists.
void ClaimDenyWriteBytes(int fd, bool writer, bool denyWrite) {
  // Writers and deny-write opens each hold a shared read lock on their own byte, which many opens
  // can hold at once.
  if (writer) SetByteLock(fd, kWriterLockOffset, F_RDLCK);
  if (denyWrite) SetByteLock(fd, kDenyWriteLockOffset, F_RDLCK);
  // Example: a deny-write open made while another open writes finds the writer byte held and
  // throws.
  if ((writer && OtherHoldsByte(fd, kDenyWriteLockOffset)) ||
      (denyWrite && OtherHoldsByte(fd, kWriterLockOffset))) {
    throw FileError("The file is in use by another process");
  }
}

int OpenDescriptor(const std::string& path, int flags) {
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor, and with it its locks, out of child processes; 0666 applies
    // only with O_CREAT and is reduced by the umask.
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd == -1 && errno == EINTR);
  return fd;
}

}  // namespace

File File::Open(const std::string& path, FileAccess access, FileShare share) {
  // An exclusive share lock is a write lock, which needs a descriptor open for writing; an
  // exclusive open for reading therefore asks for write access too but never writes.
  const bool writeDescriptor = access == FileAccess::kReadWrite || share == FileShare::kExclusive;
  const int fd = OpenDescriptor(path, writeDescriptor ? O_RDWR : O_RDONLY);
  if (fd == -1 && access == FileAccess::kRead && writeDescriptor &&
      (errno == EACCES || errno == EROFS || errno == EPERM)) {
    throw FileError("Exclusive access needs write permission on the file");
  }
  if (fd == -1) ThrowErrno(errno);
  // If a later step throws, destroying file closes the descriptor and drops the locks already
  // taken.
  File file(fd, access);
  // Chooses TryLockByte's lock type; write locks need a descriptor opened for writing.
  file.lockExclusive_ = writeDescriptor;
  if (!SetByteLock(fd, kShareLockOffset, share == FileShare::kExclusive ? F_WRLCK : F_RDLCK)) {
    throw FileError("The file is in use by another process");
  }
  ClaimDenyWriteBytes(fd, access == FileAccess::kReadWrite, share == FileShare::kDenyWrite);
  return file;
}

File File::CreateNew(const std::string& path) {
  const int fd = OpenDescriptor(path, O_RDWR | O_CREAT | O_EXCL);
  if (fd == -1) ThrowErrno(errno);
  File file(fd, FileAccess::kReadWrite);
  file.lockExclusive_ = true;
  // A newly created file takes the shared share byte and registers as a writer.
  if (!SetByteLock(fd, kShareLockOffset, F_RDLCK)) {
    throw FileError("The file is in use by another process");
  }
  ClaimDenyWriteBytes(fd, true, false);
  return file;
}

File::File(File&& other) noexcept
    : fd_(other.fd_), access_(other.access_), lockExclusive_(other.lockExclusive_) {
  // The moved-from object holds -1, so its destructor closes nothing.
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    access_ = other.access_;
    lockExclusive_ = other.lockExclusive_;
    other.fd_ = -1;
  }
  return *this;
}

File::~File() {
  Close();
}

void File::Close() noexcept {
  if (fd_ != -1) ::close(fd_);
  fd_ = -1;
}

int64_t File::ReadAt(int64_t position, void* buffer, int64_t count) {
  auto* bytes = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const ssize_t n =
        ::pread(fd_, bytes + done, static_cast<size_t>(count - done), position + done);
    if (n == -1) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    // Zero means end of file, so fewer than count bytes may be returned.
    if (n == 0) break;
    done += n;
  }
  return done;
}

void File::WriteAt(int64_t position, const void* buffer, int64_t count) {
  if (!Writable()) ThrowErrno(EBADF);
  const auto* bytes = static_cast<const char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const ssize_t n =
        ::pwrite(fd_, bytes + done, static_cast<size_t>(count - done), position + done);
    if (n == -1) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    done += n;
  }
}

int64_t File::Size() {
  struct stat info {};
  if (::fstat(fd_, &info) == -1) ThrowErrno(errno);
  return info.st_size;
}

void File::Truncate(int64_t size) {
  if (!Writable()) ThrowErrno(EBADF);
  if (::ftruncate(fd_, size) == -1) ThrowErrno(errno);
}

void File::Sync() {
  // EINVAL means the descriptor does not support syncing, which is not treated as a failure.
  if (::fsync(fd_) == -1 && errno != EINVAL) ThrowErrno(errno);
}

bool File::TryLockByte(int64_t offset) {
  return SetByteLock(fd_, offset, lockExclusive_ ? F_WRLCK : F_RDLCK);
}

void File::UnlockByte(int64_t offset) {
  SetByteLock(fd_, offset, F_UNLCK);
}

FileMapping File::Map(int64_t size) {
  if (size <= 0) ThrowErrno(EINVAL);
  // A shared mapping from offset 0, so later writes to the file are visible through it.
  void* data = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, fd_, 0);
  if (data == MAP_FAILED) ThrowErrno(errno);
  return FileMapping(static_cast<const uint8_t*>(data), size);
}

FileMapping::FileMapping(FileMapping&& other) noexcept : data_(other.data_), size_(other.size_) {
  other.data_ = nullptr;
  other.size_ = 0;
}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

FileMapping::~FileMapping() {
  Release();
}

void FileMapping::Release() noexcept {
  if (data_ != nullptr) ::munmap(const_cast<uint8_t*>(data_), static_cast<size_t>(size_));
  data_ = nullptr;
  size_ = 0;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  // Directories count as not existing.
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsReadOnlyFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == -1) ThrowErrno(errno);
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

void SetReadOnlyFile(const std::string& path, bool readOnly) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == -1) ThrowErrno(errno);
  mode_t mode = info.st_mode & 07777;
  // Making a file read-only clears every write bit, while clearing the flag restores only the
  // owner's.
  mode = readOnly ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  if (::chmod(path.c_str(), mode) == -1) ThrowErrno(errno);
}

void SyncFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const int fd = OpenDescriptor(folder, O_RDONLY | O_DIRECTORY);
  // Syncing the folder is best effort; a folder that cannot be opened is skipped.
  if (fd == -1) return;
  ::fsync(fd);
  ::close(fd);
}

void RemoveFile(const std::string& path) {
  // A file that is already missing is not an error.
  if (::unlink(path.c_str()) == -1 && errno != ENOENT) ThrowErrno(errno);
}

void ReplaceFile(const std::string& newFile, const std::string& target) {
  struct stat info {};
  if (::stat(target.c_str(), &info) == -1) ThrowErrno(errno);
  // The target's permission bits are copied onto the new file before rename replaces the target in
  // one step.
  if (::chmod(newFile.c_str(), info.st_mode & 07777) == -1) ThrowErrno(errno);
  if (::rename(newFile.c_str(), target.c_str()) == -1) ThrowErrno(errno);
  SyncFolderOf(target);  // the rename stands either way; this makes it durable
}

void SleepMilliseconds(int milliseconds) {
  if (milliseconds <= 0) return;
  struct timespec wait {
    // Example: 1500 ms becomes {1 s, 500000000 ns}.
    milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L
  };
  // nanosleep writes the remaining time back into wait, so a restart after a signal sleeps only
  // the rest.
  while (::nanosleep(&wait, &wait) == -1 && errno == EINTR) {
  }
}

}  // namespace platform
