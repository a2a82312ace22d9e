#include "common/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

namespace varno {
namespace {

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int MAX_LINKS = 40;  // as many as the system itself follows

// A signal handler reaches nothing but static storage, so this is the one
// piece of process state: what the handler must remove and say while an
// output's temporary exists. Set and cleared with the stop signals blocked.
struct StopCleanup {
  const char* temporary = nullptr;  // a named temporary to remove, or nullptr
  const char* tail = nullptr;       // " -- NAME not written\n"
  std::size_t tail_size = 0;
  struct sigaction previous[std::size(STOP_SIGNALS)] = {};
  bool handled[std::size(STOP_SIGNALS)] = {};
  bool active = false;
};
StopCleanup stop_cleanup;

void write_all(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(STDERR_FILENO, data, size);
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

extern "C" void on_stop_signal(int signal_number) {
  if (stop_cleanup.temporary) ::unlink(stop_cleanup.temporary);
  static constexpr char HEAD[] = "\nVARNO: Stopped by signal ";
  write_all(HEAD, sizeof HEAD - 1);
  char digits[12];
  std::size_t at = sizeof digits;
  unsigned value = static_cast<unsigned>(signal_number);
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && at > 0);
  write_all(digits + at, sizeof digits - at);
  write_all(stop_cleanup.tail, stop_cleanup.tail_size);
  // End as the signal ends a program: its default action, now.
  ::signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal_number);
}

sigset_t stop_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : STOP_SIGNALS) sigaddset(&set, s);
  return set;
}

// Blocks the stop signals for its lifetime.
class StopSignalsBlocked {
 public:
  StopSignalsBlocked() {
    const sigset_t set = stop_signal_set();
    sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~StopSignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  StopSignalsBlocked(const StopSignalsBlocked&) = delete;
  StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

// The file a chain of symbolic links ends at (the path itself when it is no
// link); a link loop gives up after MAX_LINKS, and opening then fails.
std::string resolve_links(std::string path) {
  for (int hops = 0; hops < MAX_LINKS; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = readlink(path.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<std::size_t>(n) >= link.size()) return path;
    link.resize(static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    if (link.front() == '/' || slash == std::string::npos) {
      path = link;
    } else {
      path.resize(slash + 1);
      path += link;
    }
  }
  return path;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

mode_t current_umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// A name in `folder` that is free now, for the link made at commit.
std::string fresh_name(const std::string& folder, unsigned attempt) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) ^
                                  (static_cast<unsigned long long>(getpid()) << 20) ^ attempt;
  static constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = folder + "/.varno.";
  unsigned long long v = seed * 0x9E3779B97F4A7C15ULL;
  for (int i = 0; i < 10; ++i) {
    name.push_back(DIGITS[v % 36]);
    v /= 36;
  }
  return name;
}

}  // namespace

OutputFile::~OutputFile() {
  if (kind_ != Kind::None) abandon();
}

void OutputFile::adopt(FilePtr stream, const std::string& name) {
  name_ = name;
  stream_ = std::move(stream);
  kind_ = Kind::Direct;
}

bool OutputFile::open(const std::string& path, const std::string& name) {
  name_ = name;
  target_.clear();
  old_file_ = false;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      // Devices and FIFOs hold nothing to keep: written directly.
      stream_ = open_file(path, "w");
      if (!stream_) return false;
      kind_ = Kind::Direct;
      return true;
    }
    // An old file the user may not write is refused, as opening it for
    // writing would be; opening without truncating changes nothing.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    ::close(fd);
    old_file_ = true;
    target_ = resolve_links(path);
    struct stat resolved;
    // A link the system resolves by itself (/dev/stdout on a file) names
    // no path that a rename could replace: such a file is written in place.
    if (stat(target_.c_str(), &resolved) != 0 || resolved.st_dev != st.st_dev ||
        resolved.st_ino != st.st_ino) {
      target_ = path;
      return open_in_place();
    }
  } else if (errno == ENOENT) {
    target_ = resolve_links(path);  // a dangling link gets its target made
  } else {
    return false;
  }
  folder_ = folder_of(target_);
  if (open_temporary()) {
    if (old_file_) {
      // Keep the owner where we may (root, or a group of ours), then the
      // mode, which a change of owner may have cut.
      if (fchown(fileno(stream_.get()), st.st_uid, st.st_gid) != 0) {
        // Not ours to give away: the new file is ours, with the old mode.
      }
      fchmod(fileno(stream_.get()), st.st_mode & 07777);
    }
    StopSignalsBlocked blocked;
    if (!stop_cleanup.active) {
      stop_cleanup.temporary = kind_ == Kind::NamedTemporary ? temporary_.c_str() : nullptr;
      stop_tail_ = " -- " + name_ + " not written\n";
      stop_cleanup.tail = stop_tail_.data();
      stop_cleanup.tail_size = stop_tail_.size();
      struct sigaction action = {};
      action.sa_handler = on_stop_signal;
      sigemptyset(&action.sa_mask);
      for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i) {
        struct sigaction old;
        sigaction(STOP_SIGNALS[i], nullptr, &old);
        // A signal the program was started to ignore stays ignored.
        stop_cleanup.handled[i] = old.sa_handler != SIG_IGN;
        if (stop_cleanup.handled[i]) sigaction(STOP_SIGNALS[i], &action, &stop_cleanup.previous[i]);
      }
      stop_cleanup.active = true;
      signals_held_ = true;
    }
    return true;
  }
  if (errno != EACCES && errno != EPERM && errno != EROFS) return false;
  // The folder refuses new files: the file is written in place, as before.
  return open_in_place();
}

bool OutputFile::open_in_place() {
  stream_ = open_file(target_, "w");
  if (!stream_) return false;
  struct stat written;
  if (fstat(fileno(stream_.get()), &written) == 0) {
    written_dev_ = written.st_dev;
    written_ino_ = written.st_ino;
  }
  kind_ = Kind::InPlace;
  return true;
}

bool OutputFile::open_temporary() {
  int fd = -1;
  if (try_unnamed_) {
    fd = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, old_file_ ? 0600 : 0666);
    if (fd >= 0) {
      kind_ = Kind::UnnamedTemporary;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return false;
    }
  }
  if (fd < 0) {
    temporary_ = folder_ + "/.varno.XXXXXX";
    fd = mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd < 0) {
      temporary_.clear();
      return false;
    }
    kind_ = Kind::NamedTemporary;
    if (!old_file_) fchmod(fd, 0666 & ~current_umask());
  }
  stream_.reset(fdopen(fd, "w"));
  if (!stream_) {
    const int saved = errno;
    ::close(fd);
    if (kind_ == Kind::NamedTemporary) ::unlink(temporary_.c_str());
    kind_ = Kind::None;
    errno = saved;
    return false;
  }
  return true;
}

bool OutputFile::link_into_place() {
  if (kind_ == Kind::NamedTemporary) return ::rename(temporary_.c_str(), target_.c_str()) == 0;
  // An unnamed temporary gets a name of its own first: a link never
  // replaces a file, a rename does, in one step.
  const std::string self = "/proc/self/fd/" + std::to_string(fileno(stream_.get()));
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    temporary_ = fresh_name(folder_, attempt);
    int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary_.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT)  // no /proc
      linked = ::linkat(fileno(stream_.get()), "", AT_FDCWD, temporary_.c_str(), AT_EMPTY_PATH);
    if (linked == 0) {
      if (::rename(temporary_.c_str(), target_.c_str()) == 0) return true;
      ::unlink(temporary_.c_str());
      return false;
    }
    if (errno != EEXIST) break;
  }
  temporary_.clear();
  return false;
}

bool OutputFile::commit() {
  if (!stream_ || std::fflush(stream_.get()) != 0 || std::ferror(stream_.get())) return false;
  if (kind_ == Kind::UnnamedTemporary || kind_ == Kind::NamedTemporary) {
    StopSignalsBlocked blocked;
    if (!link_into_place()) return false;
    temporary_.clear();
    stop_cleanup.temporary = nullptr;
  }
  // Everything was flushed and is in place: a late complaint of the close
  // could only be about data the file already holds.
  std::fclose(stream_.release());
  kind_ = Kind::None;
  release_signals();
  return true;
}

OutputLeft OutputFile::abandon() {
  OutputLeft left = OutputLeft::NotDeleted;
  StopSignalsBlocked blocked;
  stream_.reset();
  switch (kind_) {
    case Kind::UnnamedTemporary:
    case Kind::NamedTemporary:
      if (kind_ == Kind::NamedTemporary && !temporary_.empty()) ::unlink(temporary_.c_str());
      temporary_.clear();
      left = old_file_ ? OutputLeft::NotReplaced : OutputLeft::Deleted;
      break;
    case Kind::InPlace: {
      // Only the file written is deleted, never one that has taken its name.
      struct stat st;
      if (stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == written_dev_ &&
          st.st_ino == written_ino_ && ::unlink(target_.c_str()) == 0)
        left = OutputLeft::Deleted;
      break;
    }
    case Kind::Direct:
    case Kind::None:
      break;
  }
  kind_ = Kind::None;
  release_signals();
  return left;
}

void OutputFile::release_signals() {
  if (!signals_held_) return;
  StopSignalsBlocked blocked;
  for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i)
    if (stop_cleanup.handled[i]) sigaction(STOP_SIGNALS[i], &stop_cleanup.previous[i], nullptr);
  stop_cleanup = StopCleanup{};
  signals_held_ = false;
}

void remove_unfinished_output() {
  if (stop_cleanup.temporary) ::unlink(stop_cleanup.temporary);
}

}  // namespace varno
