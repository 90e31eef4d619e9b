#include "platform/text_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// Closes the descriptor however the read ends.
struct FileDescriptor {
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::optional<std::string> read_text_file(const std::string& path, std::string& text,
                                          std::size_t max_bytes) {
  // Without O_NONBLOCK, opening a pipe would wait for a writer forever.
  const FileDescriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) return path + ": cannot be read: " + std::strerror(errno);
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return path + ": cannot be read: " + std::strerror(errno);
  if (!S_ISREG(info.st_mode)) {
    return path + ": not a regular file (" +
           (S_ISDIR(info.st_mode)    ? "a folder"
            : S_ISFIFO(info.st_mode) ? "a pipe"
                                     : "a device") +
           ")";
  }
  const std::string too_long = path + ": longer than " + std::to_string(max_bytes) + " bytes";
  if (static_cast<unsigned long long>(info.st_size) > max_bytes) return too_long;
  // One byte more than allowed tells a file that grew since fstat.
  std::string read(max_bytes + 1, '\0');
  std::size_t filled = 0;
  while (filled < read.size()) {
    const ssize_t got = ::read(file.fd, read.data() + filled, read.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return path + ": cannot be read: " + std::strerror(errno);
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > max_bytes) return too_long;
  read.resize(filled);
  text = std::move(read);
  return std::nullopt;
}

}  // namespace engine
