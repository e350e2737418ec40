/*
 * Replaces files through a temporary, so that a failed write leaves the old contents in place.
 * begin_replacing opens the temporary in the target's folder, replacing_write fills it, and
 * commit_replacing renames it over the target or, after an error, removes it. Devices and FIFOs
 * are written directly and have no temporary. Replacing_File carries the stream and the first
 * error between the calls, and a successful begin must be followed by commit_replacing or
 * abandon_replacing. The other functions check beforehand whether a path can be written, copy
 * files through the same steps, or clear temporaries left by processes that have ended.
 */
#include "korv_io_replace.h"
#include "korv_io_units.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace korv::io {
namespace {

// The limit is the number of bytes one file takes before its write fails, and a negative limit
// means no fault. With kill set, the process ends at that point instead of reporting an error.
struct Write_Fault {
  long long limit = -1;
  bool kill = false;
};

std::once_flag fault_from_environment;
Write_Fault fault;
// Atomic, so that threads of one process writing the same target get different temporary names.
std::atomic<unsigned> temporary_count{0};

void read_fault_environment() {
  const char* v = std::getenv("KORV_TEST_WRITE_FAULT");
  if (v == nullptr || *v == '\0') return;
  bool kill = false;
  if (std::strncmp(v, "kill:", 5) == 0) {
    kill = true;
    v += 5;
  }
  char* end = nullptr;
  const long long n = std::strtoll(v, &end, 10);
  // "300" gives a limit of 300 with an error, "kill:300" the same limit with a kill. Text such as
  // "12x", a negative number or no digits at all leaves the fault unset.
  if (end != v && *end == '\0' && n >= 0) fault = {n, kill};
}

const Write_Fault& current_fault() {
  std::call_once(fault_from_environment, read_fault_environment);
  return fault;
}

std::string reason_text(const char* what, const std::string& name, int err) {
  return std::string(what) + " " + name + ": " + std::strerror(err);
}

// The file a name stands for: a symbolic link's target (relative targets
// taken from the link's folder).
std::string resolved_target(const std::string& path) {
  std::string name = path;
  // The bound ends a circle of links; after 40 steps the name reached so far is returned.
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    // Some file systems, such as /proc, report size 0 for a link, so PATH_MAX bytes are offered
    // instead. The resize below cuts the text to what was read.
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    const ssize_t n = ::readlink(name.c_str(), link.data(), link.size());
    if (n <= 0) return name;
    link.resize(static_cast<size_t>(n));
    if (link.front() != '/') {
      const size_t slash = name.rfind('/');
      // A link /a/b that holds "c" becomes /a/c.
      if (slash != std::string::npos) link = name.substr(0, slash + 1) + link;
    }
    name = link;
  }
  return name;
}

// A hidden name beside target, unique to this process and call.
std::string temporary_name(const std::string& target) {
  const size_t slash = target.rfind('/');
  // The target's own folder is used because rename cannot move a file to another file system.
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.size() > 120) name.resize(120);  // room for the suffix within a name's 255 bytes
  return folder + "." + name + "." + std::to_string(static_cast<long>(::getpid())) + "-" +
         std::to_string(temporary_count.fetch_add(1)) + ".tmp";
}

}  // namespace

void set_write_fault(long long limit, bool kill) {
  // The environment is read first, so that a later first call of current_fault cannot overwrite
  // the values set here.
  std::call_once(fault_from_environment, read_fault_environment);
  fault = {limit, kill};
}

bool begin_replacing(Replacing_File& file, std::string_view path, bool readable, std::string& reason) {
  file = Replacing_File{};
  const Write_Fault& f = current_fault();
  // The fault is copied into the file, so a later set_write_fault does not change one already
  // begun.
  file.fault_limit = f.limit;
  file.fault_kill = f.kill;
  const std::string name(path);
  if (name.empty()) {
    reason = "cannot write a file without a name";
    return false;
  }
  // Renaming over a link would replace the link itself; with the resolved name the link stays and
  // the file behind it is replaced.
  file.target = resolved_target(name);
  struct stat st {};
  const bool exists = ::stat(file.target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    reason = "cannot write " + name + ": it is a folder";
    return false;
  }
  if (exists && S_ISFIFO(st.st_mode)) {
    // A FIFO: written where it is while a program reads it; without one its
    // open would wait for ever (a settings file that is a FIFO), refused.
    const int fd = ::open(file.target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      reason = errno == ENXIO ? "cannot write " + name + ": a FIFO that no program reads, not a regular file"
                              : reason_text("cannot write", name, errno);
      return false;
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.fp = ::fdopen(fd, "w");
    if (file.fp == nullptr) {
      reason = reason_text("cannot write", name, errno);
      ::close(fd);
      return false;
    }
    // The temporary name stays empty, which tells commit_replacing and abandon_replacing that
    // there is nothing to rename or unlink.
    return true;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a socket: written where it is.
    file.fp = std::fopen(file.target.c_str(), readable ? "w+" : "w");
    if (file.fp == nullptr) {
      reason = reason_text("cannot write", name, errno);
      return false;
    }
    return true;
  }
  int fd = -1;
  // O_EXCL refuses a name that exists, perhaps left by an earlier process with the same pid, and
  // the next attempt takes a new count. Other errors would only repeat, so they end the loop.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    file.temporary = temporary_name(file.target);
    fd = ::open(file.temporary.c_str(), O_CREAT | O_EXCL | (readable ? O_RDWR : O_WRONLY) | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    reason = reason_text("cannot write", name, errno);
    file.temporary.clear();
    return false;
  }
  // The rename puts a new file in place of the old one, so the old permission bits are carried
  // over. A target that did not exist keeps 0666 less the umask.
  if (exists) (void)::fchmod(fd, st.st_mode & 07777);
  file.fp = ::fdopen(fd, readable ? "w+" : "w");
  if (file.fp == nullptr) {
    reason = reason_text("cannot write", name, errno);
    ::close(fd);
    ::unlink(file.temporary.c_str());
    file.temporary.clear();
    return false;
  }
  return true;
}

bool replacing_write(Replacing_File& file, std::string_view bytes) {
  if (file.fp == nullptr) return false;
  // The first error sticks: no later piece is written after a gap, and commit_replacing reports
  // that error.
  if (file.error != 0) return false;
  size_t n = bytes.size();
  bool faulted = false;
  // With a limit of 100, 90 bytes written and 20 more offered, 110 exceeds 100, so 10 bytes are
  // written and the error becomes ENOSPC. Reaching exactly 100 is no fault.
  if (file.fault_limit >= 0 && file.written + static_cast<long long>(n) > file.fault_limit) {
    if (file.fault_kill) {
      // What reached the file so far, then the end a killed program meets.
      (void)std::fwrite(bytes.data(), 1, static_cast<size_t>(file.fault_limit - file.written), file.fp);
      std::fflush(file.fp);
      ::kill(::getpid(), SIGKILL);
    }
    n = static_cast<size_t>(file.fault_limit - file.written);
    faulted = true;
  }
  if (n > 0 && std::fwrite(bytes.data(), 1, n, file.fp) != n) {
    // The error must not be 0, which stands for success, so EIO fills in when errno is unset.
    file.error = errno != 0 ? errno : EIO;
    return false;
  }
  file.written += static_cast<long long>(n);
  if (faulted) {
    file.error = ENOSPC;
    return false;
  }
  return true;
}

bool commit_replacing(Replacing_File& file, std::string& reason) {
  if (file.fp == nullptr) {
    reason = "cannot write " + file.target + ": not open";
    return false;
  }
  const std::string shown = file.target;
  // Bytes may still be in the stream's buffer, so a full disk can show only at this flush or at
  // the close.
  if (file.error == 0 && std::fflush(file.fp) != 0) file.error = errno != 0 ? errno : EIO;
  if (file.error == 0 && std::ferror(file.fp) != 0) file.error = EIO;
  // The stream is closed even after an error, and before the rename, so that a failed close still
  // leaves the old target alone.
  const int closed = std::fclose(file.fp);
  file.fp = nullptr;
  if (file.error == 0 && closed != 0) file.error = errno != 0 ? errno : EIO;
  if (file.error != 0) {
    if (!file.temporary.empty()) ::unlink(file.temporary.c_str());
    reason = reason_text("cannot write", shown, file.error);
    file.temporary.clear();
    return false;
  }
  if (!file.temporary.empty() && std::rename(file.temporary.c_str(), file.target.c_str()) != 0) {
    // Saved first, since unlink may change errno.
    const int err = errno;
    ::unlink(file.temporary.c_str());
    file.temporary.clear();
    reason = reason_text("cannot replace", shown, err);
    return false;
  }
  file.temporary.clear();
  return true;
}

std::string write_refusal(std::string_view path) {
  // A FIFO is not opened: its open waits for a reader.
  struct stat st {};
  const std::string name(path);
  if (::stat(name.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
    return "cannot write " + name + ": a FIFO or a socket, not a regular file";
  Replacing_File file;
  std::string reason;
  // A trial run: for a regular or new target it creates a temporary and removes it again without
  // touching the target. An empty result means the path can be written.
  if (!begin_replacing(file, path, false, reason)) return reason;
  abandon_replacing(file);
  return {};
}

// Clearing both fields makes a second call, or one after commit_replacing, do nothing.
void abandon_replacing(Replacing_File& file) {
  if (file.fp != nullptr) std::fclose(file.fp);
  file.fp = nullptr;
  if (!file.temporary.empty()) ::unlink(file.temporary.c_str());
  file.temporary.clear();
}

bool write_file_replacing(std::string_view path, std::string_view text, std::string& reason) {
  Replacing_File file;
  if (!begin_replacing(file, path, false, reason)) return false;
  // Written in pieces, so that a fault limit cuts the file where a disk would.
  constexpr size_t piece = 1 << 16;
  for (size_t at = 0; at < text.size(); at += piece) {
    // A failure only leaves the loop, because commit_replacing must still close the file, remove
    // the temporary and fill in the reason. Empty text skips the loop and gives an empty file.
    if (!replacing_write(file, text.substr(at, piece))) break;
  }
  return commit_replacing(file, reason);
}

bool may_replace(std::string_view path, std::string& reason) {
  const std::string target = resolved_target(std::string(path));
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  // Rename asks for write permission on the folder, not the file, so without this check a
  // read-only file could be replaced. A missing or non-regular target passes above and is left to
  // begin_replacing.
  if (::access(target.c_str(), W_OK) == 0) return true;
  reason = reason_text("cannot replace", std::string(path), errno);
  return false;
}

void remove_stale_temporaries(std::string_view path) {
  namespace fs = std::filesystem;
  const std::string target = resolved_target(std::string(path));
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty()) return;
  // The same cut as in temporary_name; without it the temporaries of longer names would not match.
  if (name.size() > 120) name.resize(120);
  const std::string head = "." + name + ".";
  std::error_code ec;
  // A folder that cannot be opened sets ec and gives an empty range.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string f = entry.path().filename().string();
    if (f.size() <= head.size() + 4 || f.compare(0, head.size(), head) != 0 || !f.ends_with(".tmp")) continue;
    // ".<name>.<pid>-<n>.tmp"
    const std::string id = f.substr(head.size(), f.size() - head.size() - 4);
    const size_t dash = id.find('-');
    // For out.txt, ".out.txt.4711-3.tmp" gives "4711-3" and goes on. Ids such as "4711-", "-3" or
    // "a-1" belong to other files and are skipped.
    if (dash == 0 || dash == std::string::npos || dash + 1 == id.size() ||
        id.find_first_not_of("0123456789-") != std::string::npos || id.find('-', dash + 1) != std::string::npos)
      continue;
    const long pid = std::strtol(id.c_str(), nullptr, 10);
    // Signal 0 sends nothing and only asks whether the process exists; EPERM means it does, under
    // another user. This process counts as running too, so its own temporaries stay.
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;  // its writer runs
    std::error_code gone;
    fs::remove(entry.path(), gone);
  }
}

bool copy_file_replacing(std::string_view from, std::string_view to, std::string& reason) {
  const std::string source(from);
  // A FIFO would wait for a writer for ever, a device never end: refused
  // before they are opened.
  if (std::string why = input_file_refusal(source); !why.empty()) {
    reason = "cannot read " + source + ": " + why;
    return false;
  }
  std::FILE* in = std::fopen(source.c_str(), "rb");
  if (in == nullptr) {
    reason = reason_text("cannot read", source, errno);
    return false;
  }
  // The whole source is held in memory before the target is begun, so a failed read leaves the
  // target alone.
  std::string bytes;
  char buffer[1 << 16];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    reason = "cannot read " + source + ": a read failed";
    return false;
  }
  // Compared after the read, so an unreadable source is reported even when both names mean one
  // file.
  if (same_file(from, to)) return true;
  return write_file_replacing(to, bytes, reason);
}

bool same_file(std::string_view a, std::string_view b) {
  const std::string pa(a), pb(b);
  struct stat sa {}, sb {};
  // Device and inode together identify a file, so hard links and symbolic links to it count as the
  // same.
  if (::stat(pa.c_str(), &sa) == 0 && ::stat(pb.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  std::error_code ea, eb;
  // When either path cannot be examined, the names are compared instead; weakly_canonical accepts
  // a path whose last parts do not exist. If that fails too, the plain text decides.
  const auto na = std::filesystem::weakly_canonical(std::filesystem::absolute(pa, ea), ea);
  const auto nb = std::filesystem::weakly_canonical(std::filesystem::absolute(pb, eb), eb);
  if (ea || eb) return pa == pb;
  return na == nb;
}

bool may_open_for_writing(std::string_view path) {
  if (path.empty()) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path p{std::string(path)};
  if (fs::exists(p, ec)) return !fs::is_directory(p, ec) && ::access(p.c_str(), W_OK) == 0;
  // A new file needs a writable folder; a bare name such as "out.txt" has no parent part and is
  // checked against the current one.
  const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
  return ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace korv::io
