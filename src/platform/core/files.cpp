/*
 * Reads whole files and replaces them by way of a temporary file and a rename, so a reader of the
 * destination finds the old bytes or the new, not a mixture. Stage writes and syncs the temporary
 * file, and Commit renames it into place and syncs the folder. Between the two a Staged owns the
 * temporary file through its temp_ name: non-empty means there is a file to commit or delete.
 * System errors are turned into return values, and failed writes are also logged.
 */
#include "platform/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/log.h"

namespace fs = std::filesystem;

namespace Files {

namespace {

bool WriteFully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take only part of the bytes: if 4096 of 10000 go out, the next round offers the
    // remaining 5904.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Opens a fresh temporary file beside `path`; O_EXCL keeps two writers from sharing one.
int OpenTemp(const std::string& path, std::string& tempPath) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // For "a.json" in process 42 this gives "a.json.tmp-42-0", then "-1" and so on. The counter is
    // atomic because several threads may stage at once.
    tempPath = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name already taken is worth another try; other errors go straight back with errno set
    // for the caller's message.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Makes the rename itself durable; a folder that cannot be synced is not worth failing for.
void SyncFolder(const fs::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool Fail(const std::string& path, const std::string& reason) {
  Log::Error("Could not write " + path + ": " + reason);
  return false;
}

}  // namespace

std::optional<std::string> ReadAll(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes;
  // The size is just a hint for the allocation. The loop reads until end of file, so a file that
  // grows or reports size 0 is still read whole.
  bytes.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

Staged::Staged(Staged&& other) noexcept : path_(std::move(other.path_)), temp_(std::move(other.temp_)) {
  // A moved-from string has unspecified contents. Were the name to remain, the source's destructor
  // would delete the file this object now owns.
  other.temp_.clear();
}

Staged& Staged::operator=(Staged&& other) noexcept {
  if (this != &other) {
    // The temporary file held so far would lose its only owner here, so it is deleted first.
    if (ok()) ::unlink(temp_.c_str());
    path_ = std::move(other.path_);
    temp_ = std::move(other.temp_);
    other.temp_.clear();
  }
  return *this;
}

Staged::~Staged() {
  if (ok()) ::unlink(temp_.c_str());
}

Staged Stage(const std::string& path, std::string_view bytes) {
  Staged staged;
  staged.path_ = path;
  if (path.empty()) {
    Fail(path, "empty path");
    return staged;
  }
  const fs::path folder = fs::path(path).parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
      Fail(path, "cannot create folder " + folder.string() + ": " + ec.message());
      return staged;
    }
  }
  std::string tempPath;
  int fd = OpenTemp(path, tempPath);
  if (fd < 0) {
    Fail(path, std::strerror(errno));
    return staged;
  }
  // The data and the size that finds it; the rename that follows is made durable by the folder's sync.
  bool ok = WriteFully(fd, bytes) && ::fdatasync(fd) == 0;
  // Saved at once, since the close below may overwrite errno. A failed close counts only when the
  // write and sync went well, so the first cause is the one logged.
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tempPath.c_str());
    Fail(path, std::strerror(err));
    return staged;
  }
  // From here the result is ok; every earlier return leaves temp_ empty, which is what Commit
  // skips.
  staged.temp_ = std::move(tempPath);
  return staged;
}

bool Commit(std::initializer_list<Staged*> files) {
  bool all = true;
  std::vector<fs::path> folders;
  for (Staged* f : files) {
    // The pointers must not be null. A skipped or failed file does not stop the later ones, and
    // renames already done are not undone.
    if (!f->ok()) {
      all = false;
      continue;
    }
    if (::rename(f->temp_.c_str(), f->path_.c_str()) != 0) {
      const int err = errno;
      ::unlink(f->temp_.c_str());
      f->temp_.clear();
      all = Fail(f->path_, std::strerror(err));
      continue;
    }
    // The temporary name no longer exists, so the destructor must have nothing to unlink.
    f->temp_.clear();
    const fs::path folder = fs::path(f->path_).parent_path();
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  // Each folder's sync waits on the disk: side by side they cost about one.
  std::vector<std::thread> helpers;
  // Folder 0 is left to the calling thread, so three folders start two helpers and one folder
  // starts none. If a thread cannot be started, its folder is synced here instead.
  for (std::size_t i = 1; i < folders.size(); ++i) try {
      helpers.emplace_back(SyncFolder, folders[i]);
    } catch (const std::system_error&) {
      SyncFolder(folders[i]);
    }
  if (!folders.empty()) SyncFolder(folders[0]);
  for (std::thread& t : helpers) t.join();
  return all;
}

bool WriteAtomic(const std::string& path, std::string_view bytes) {
  Staged staged = Stage(path, bytes);
  return Commit({&staged});
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool MakeDirs(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The answer comes from this test alone, so an existing folder counts as success and a plain
  // file of that name as failure.
  return fs::is_directory(dir, ec);
}

bool Move(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
}

std::vector<std::string> ListDirs(const std::string& dir) {
  std::vector<std::string> dirs;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec so that an entry whose type cannot be read is skipped without ending the
    // listing.
    std::error_code typeError;
    if (it->is_directory(typeError)) dirs.push_back(it->path().string());
  }
  std::sort(dirs.begin(), dirs.end());
  return dirs;
}

}  // namespace Files
