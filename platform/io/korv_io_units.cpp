#include "korv_io_units.h"
#include "korv_io_units_device.h"
#include "korv_io_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <sstream>
#include <map>
#include <memory>
#include <utility>

namespace korv::io {
namespace {

enum class Kind { File, MemoryIn, MemoryOut, StdStream, Device };

struct Unit {
  Kind kind = Kind::File;
  std::FILE* fp = nullptr;
  bool can_read = true;
  bool can_write = true;
  bool scratch = false;
  std::string name;
  std::string text;  // memory contents
  size_t pos = 0;    // read position in text
  char* buf = nullptr;  // record buffer of getline
  size_t bufsize = 0;
  UnitDevice device;    // Device: its functions; text the record begun by write_text
  bool replacing = false;  // File written anew: through replace, renamed at close
  Replacing_File replace;
  bool whole_numbers = false;  // a listing: no field of stars (set_unit_whole_numbers)
};

int write_bytes(Unit& u, std::string_view bytes) {
  if (u.replacing) return replacing_write(u.replace, bytes) ? io_ok : io_write_error;
  return std::fwrite(bytes.data(), 1, bytes.size(), u.fp) == bytes.size() ? io_ok : io_write_error;
}

// Ends a file unit: a file written anew takes its name now, or is dropped
// (the old file left as it was) when a write failed or drop is set.
int end_file_unit(Unit& u, bool drop, std::string* why = nullptr) {
  if (!u.fp) return io_ok;
  if (u.replacing) {
    u.fp = nullptr;
    if (drop) {
      abandon_replacing(u.replace);
      return io_ok;
    }
    std::string reason;
    if (commit_replacing(u.replace, reason)) return io_ok;
    if (why) *why = reason;
    return io_write_error;
  }
  const int closed = std::fclose(u.fp);
  u.fp = nullptr;
  if (closed == 0) return io_ok;
  if (why) *why = "cannot write " + u.name + ": " + std::strerror(errno);
  return io_write_error;
}

Unit standard_unit(std::FILE* fp, bool input, const char* name) {
  Unit u;
  u.kind = Kind::StdStream;
  u.fp = fp;
  u.can_read = input;
  u.can_write = !input;
  u.name = name;
  return u;
}

struct UnitTable {
  std::map<int, Unit> units;
  UnitTable() {
    units[stdin_unit] = standard_unit(stdin, true, "stdin");
    units[stdout_unit] = standard_unit(stdout, false, "stdout");
    units[stderr_unit] = standard_unit(stderr, false, "stderr");
  }
  ~UnitTable() {
    // A program that ends without closing its files still leaves them whole.
    for (auto& [n, u] : units) {
      if (u.kind == Kind::File && u.fp) {
        end_file_unit(u, false);
        if (u.scratch) std::remove(u.name.c_str());
      } else if (u.kind == Kind::StdStream && u.fp) {
        std::fflush(u.fp);
      }
      std::free(u.buf);
    }
  }
};

UnitTable& table() {
  static UnitTable t;
  return t;
}

Unit* find(int unit) {
  auto& m = table().units;
  auto it = m.find(unit);
  return it == m.end() ? nullptr : &it->second;
}

// The next record of fp (locked by the caller) into line, without its '\n'.
// With the GNU C library the stream's buffer is scanned for the line end
// and taken a piece at a time (as the gnulib freadptr/freadseek modules
// do); elsewhere, and to refill the buffer, one character at a time.  Every
// byte up to the line end is kept, NUL bytes too, for the caller to judge.
int read_record_locked(std::FILE* fp, std::string& line) {
  bool any = false;
  for (;;) {
#if defined(__GLIBC__)
    const char* p = fp->_IO_read_ptr;
    const char* e = fp->_IO_read_end;
    if (p < e) {
      any = true;
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(e - p)));
      const size_t take = static_cast<size_t>((nl ? nl : e) - p);
      if (take > max_record_length - line.size()) {
        line.clear();
        return io_record_too_long;
      }
      line.append(p, take);
      fp->_IO_read_ptr = const_cast<char*>(nl ? nl + 1 : e);
      if (nl) return io_ok;
      continue;
    }
#endif
    const int c = getc_unlocked(fp);
    if (c == EOF) break;
    any = true;
    if (c == '\n') return io_ok;
    if (line.size() >= max_record_length) {
      line.clear();
      return io_record_too_long;
    }
    line.push_back(static_cast<char>(c));
  }
  if (std::ferror(fp) != 0) {
    std::clearerr(fp);
    line.clear();
    return io_read_error;
  }
  return any ? io_ok : io_end;
}

}  // namespace

static int close_unit_reason(int unit, bool remove, std::string& reason);

bool file_exists(std::string_view path) {
  struct stat st {};
  const std::string p(path);
  return ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

namespace {

// Anything but a folder and a regular file: a FIFO or a socket, whose open
// for reading waits or fails, a device (a terminal, /dev/zero), whose read
// may wait for a person or never end.  None holds a file to read.
bool not_a_file(mode_t mode) { return !S_ISREG(mode) && !S_ISDIR(mode); }

}  // namespace

std::string input_file_refusal(std::string_view path) {
  const std::string p(path);
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return errno == ENOENT ? std::string() : std::string(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return "a folder, not a regular file";
  if (S_ISFIFO(st.st_mode)) return "a FIFO, not a regular file";
  if (S_ISSOCK(st.st_mode)) return "a socket, not a regular file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device, not a regular file";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  // A regular file that cannot be opened or whose first byte cannot be read
  // ("Permission denied", "Input/output error").
  const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  char first = 0;
  const bool unreadable = ::pread(fd, &first, 1, 0) < 0;
  const int error = errno;
  ::close(fd);
  return unreadable ? std::string(std::strerror(error)) : std::string();
}

bool directory_exists(std::string_view path) {
  struct stat st {};
  const std::string p(path);
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

char path_separator() {
#ifdef _WIN32
  return '\\';
#else
  return '/';
#endif
}

int open_unit(int unit, std::string_view path, const OpenSpec& how) {
  if (unit < 0) return io_bad_unit;
  close_unit(unit);
  Unit u;
  u.kind = Kind::File;
  u.can_read = how.action != FileAction::Write;
  u.can_write = how.action != FileAction::Read;
  if (how.status == FileStatus::Scratch) {
    char tmpl[] = "/tmp/korv_scratch_XXXXXX";
    const int fd = ::mkstemp(tmpl);
    if (fd < 0) return io_open_failed;
    u.fp = ::fdopen(fd, "w+");
    u.name = tmpl;
    u.scratch = true;
    u.can_read = u.can_write = true;
  } else {
    u.name = std::string(path);
    const bool exists = file_exists(u.name);
    if (how.status == FileStatus::Old && !exists) return io_no_file;
    struct stat st {};
    if (exists && u.can_read && ::stat(u.name.c_str(), &st) == 0 && not_a_file(st.st_mode)) return io_not_regular;
    if (how.status == FileStatus::New && exists) return io_file_exists;
    const char* mode = "r";
    bool anew = false;
    if (how.action == FileAction::Read) {
      mode = "r";
    } else if (how.position == FilePosition::Append && how.status != FileStatus::Replace) {
      // A replaced file starts empty, so appending to it is writing anew.
      mode = how.action == FileAction::Write ? "a" : "a+";
    } else if (how.status == FileStatus::Replace || how.status == FileStatus::New || !exists) {
      anew = true;
    } else if (how.action == FileAction::Write) {
      // Existing file opened for writing at its start: a sequential write
      // ends the file there, as a new record stream does.
      anew = true;
    } else {
      mode = "r+";
    }
    // A FIFO is written in place by the replacing writer, which never waits
    // for a reader that is not there.
    struct stat fifo {};
    if (exists && !anew && ::stat(u.name.c_str(), &fifo) == 0 && S_ISFIFO(fifo.st_mode)) anew = true;
    if (anew) {
      std::string reason;
      if (!begin_replacing(u.replace, u.name, how.action != FileAction::Write, reason)) return io_open_failed;
      u.replacing = true;
      u.fp = u.replace.fp;
    } else {
      u.fp = std::fopen(u.name.c_str(), mode);
    }
  }
  if (!u.fp) return io_open_failed;
  table().units[unit] = std::move(u);
  return io_ok;
}

int open_unit_text(int unit, std::string_view contents) {
  if (unit < 0) return io_bad_unit;
  close_unit(unit);
  Unit u;
  u.kind = Kind::MemoryIn;
  u.can_write = false;
  u.name = "(text)";
  u.text = std::string(contents);
  table().units[unit] = std::move(u);
  return io_ok;
}

int open_unit_device(int unit, UnitDevice device) {
  if (unit < 0) return io_bad_unit;
  close_unit(unit);
  Unit u;
  u.kind = Kind::Device;
  u.can_read = static_cast<bool>(device.read);
  u.can_write = static_cast<bool>(device.write);
  u.name = device.name;
  u.device = std::move(device);
  table().units[unit] = std::move(u);
  return io_ok;
}

int reconnect_standard_unit(int unit) {
  std::FILE* fp = unit == stdin_unit ? stdin : unit == stdout_unit ? stdout : unit == stderr_unit ? stderr : nullptr;
  if (!fp) return io_bad_unit;
  close_unit(unit);
  table().units[unit] =
      standard_unit(fp, unit == stdin_unit, unit == stdin_unit ? "stdin" : unit == stdout_unit ? "stdout" : "stderr");
  return io_ok;
}

int open_unit_memory(int unit) {
  if (unit < 0) return io_bad_unit;
  close_unit(unit);
  Unit u;
  u.kind = Kind::MemoryOut;
  u.can_read = false;
  u.name = "(memory)";
  table().units[unit] = std::move(u);
  return io_ok;
}

std::string memory_contents(int unit) {
  Unit* u = find(unit);
  return (u && u->kind == Kind::MemoryOut) ? u->text : std::string();
}

int close_unit(int unit, bool remove) {
  std::string reason;
  return close_unit_reason(unit, remove, reason);
}

int close_unit(int unit, std::string& reason) { return close_unit_reason(unit, false, reason); }

static int close_unit_reason(int unit, bool remove, std::string& reason) {
  reason.clear();
  auto& m = table().units;
  auto it = m.find(unit);
  if (it == m.end()) return io_ok;
  Unit& u = it->second;
  int st = io_ok;
  if (u.kind == Kind::File && u.fp) {
    st = end_file_unit(u, remove, &reason);
    if (remove || u.scratch) std::remove(u.name.c_str());
  } else if (u.kind == Kind::StdStream && u.fp) {
    std::fflush(u.fp);
  } else if (u.kind == Kind::Device && !u.text.empty() && u.device.write) {
    if (u.device.write(u.text) != io_ok) {
      st = io_write_error;
      reason = "cannot write " + u.name;
    }
  }
  std::free(u.buf);
  m.erase(it);
  return st;
}

void abandon_unit(int unit) {
  auto& m = table().units;
  auto it = m.find(unit);
  if (it == m.end()) return;
  Unit& u = it->second;
  if (u.kind == Kind::File && u.fp) {
    if (u.replacing) {
      end_file_unit(u, true);
    } else {
      std::fclose(u.fp);
      u.fp = nullptr;
    }
    if (u.scratch) std::remove(u.name.c_str());
  }
  std::free(u.buf);
  m.erase(it);
}

bool unit_connected(int unit) { return find(unit) != nullptr; }

std::string unit_name(int unit) {
  Unit* u = find(unit);
  return u ? u->name : std::string();
}

int read_line(int unit, std::string& line) {
  Unit* u = find(unit);
  if (!u) return io_not_connected;
  if (!u->can_read) return io_wrong_direction;
  line.clear();
  if (u->kind == Kind::MemoryIn) {
    if (u->pos >= u->text.size()) return io_end;
    const size_t nl = u->text.find('\n', u->pos);
    const size_t end = nl == std::string::npos ? u->text.size() : nl;
    line.assign(u->text, u->pos, end - u->pos);
    u->pos = nl == std::string::npos ? u->text.size() : nl + 1;
  } else if (u->kind == Kind::Device) {
    const int st = u->device.read(line);
    if (st != io_ok) {
      line.clear();
      return st;
    }
  } else {
    // One locked read of the record, at most max_record_length characters:
    // a file without line ends cannot take all memory.
    ::flockfile(u->fp);
    const int st = read_record_locked(u->fp, line);
    ::funlockfile(u->fp);
    if (st != io_ok) return st;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return io_ok;
}

int write_line(int unit, std::string_view line) {
  Unit* u = find(unit);
  if (!u) return io_not_connected;
  if (!u->can_write) return io_write_error;
  if (u->kind == Kind::MemoryOut) {
    u->text.append(line);
    u->text.push_back('\n');
    return io_ok;
  }
  if (u->kind == Kind::Device) {
    std::string record = std::move(u->text);
    u->text.clear();
    record.append(line);
    return u->device.write(record);
  }
  if (u->replacing && u->replace.fault_limit < 0 && u->replace.error == 0) {
    // No test hook: straight to the stream, as a file written in place.
    if (std::fwrite(line.data(), 1, line.size(), u->fp) != line.size() || std::fputc('\n', u->fp) == EOF) {
      u->replace.error = errno != 0 ? errno : EIO;
      return io_write_error;
    }
    u->replace.written += static_cast<long long>(line.size()) + 1;
    return io_ok;
  }
  if (write_bytes(*u, line) != io_ok || write_bytes(*u, "\n") != io_ok) return io_write_error;
  return io_ok;
}

int write_text(int unit, std::string_view text) {
  Unit* u = find(unit);
  if (!u) return io_not_connected;
  if (!u->can_write) return io_write_error;
  if (u->kind == Kind::MemoryOut || u->kind == Kind::Device) {
    u->text.append(text);
    return io_ok;
  }
  return write_bytes(*u, text);
}

int rewind_unit(int unit) {
  Unit* u = find(unit);
  if (!u) return io_not_connected;
  if (u->kind == Kind::Device) {
    return io_ok;  // a device has no start to go back to
  } else if (u->kind == Kind::MemoryIn) {
    u->pos = 0;
  } else if (u->kind == Kind::MemoryOut) {
    u->text.clear();
  } else if (u->fp) {
    std::rewind(u->fp);
  }
  return io_ok;
}

int flush_unit(int unit) {
  Unit* u = find(unit);
  if (!u) return io_not_connected;
  if (u->fp && std::fflush(u->fp) != 0) return io_write_error;
  return io_ok;
}

void set_unit_whole_numbers(int unit, bool on) {
  if (Unit* u = find(unit)) u->whole_numbers = on;
}

bool unit_whole_numbers(int unit) {
  const Unit* u = find(unit);
  return u && u->whole_numbers;
}

bool unit_is_terminal(int unit) {
  Unit* u = find(unit);
  if (!u || !u->fp) return false;
  return ::isatty(::fileno(u->fp)) == 1;
}

int get_line(std::istream& in, std::string& line) {
  line.clear();
  std::istream::sentry ok(in, true);
  if (!ok) return io_end;
  // In blocks of istream::getline, which scans the stream's buffer for the
  // line end: a block that fills the buffer sets failbit without the line
  // end (a line that exactly fills it does not, ISO C++ [istream.unformatted]).
  char block[16384];
  for (bool any = false;;) {
    in.getline(block, sizeof block);
    const auto n = static_cast<size_t>(in.gcount());
    const bool full = in.fail() && !in.eof() && !in.bad() && n + 1 == sizeof block;
    const bool ended = !in.fail() && !in.eof();  // the '\n' was taken, not stored
    line.append(block, ended ? n - 1 : n);
    if (n > 0) any = true;
    if (line.size() > max_record_length) {
      line.clear();
      in.clear(std::ios::failbit);
      return io_record_too_long;
    }
    if (ended) return io_ok;
    if (full) {
      in.clear();
      continue;
    }
    // The end of the stream.
    in.clear(any ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
    return any ? io_ok : io_end;
  }
}

int read_file_text(std::string_view path, std::string& text) {
  text.clear();
  const std::string name(path);
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return errno == ENOENT ? io_no_file : io_open_failed;
  if (S_ISDIR(st.st_mode)) return io_open_failed;
  if (not_a_file(st.st_mode)) return io_not_regular;
  std::FILE* fp = std::fopen(name.c_str(), "rb");
  if (!fp) return io_open_failed;
  // What was opened may not be what was looked at (a name given a pipe in
  // between): that is read under the bounds of a stream.
  struct stat opened {};
  const bool regular = ::fstat(::fileno(fp), &opened) == 0 && S_ISREG(opened.st_mode);
  size_t run = 0;  // characters since the last line end
  char buf[65536];
  int status = io_ok;
  for (;;) {
    const size_t n = std::fread(buf, 1, sizeof buf, fp);
    if (n == 0) {
      if (std::ferror(fp) != 0) status = io_read_error;
      break;
    }
    const size_t nl = std::string_view(buf, n).rfind('\n');
    run = nl == std::string_view::npos ? run + n : n - nl - 1;
    if (run > max_record_length) {
      status = io_record_too_long;
      break;
    }
    if (!regular && text.size() + n > max_stream_length) {
      status = io_file_too_long;
      break;
    }
    text.append(buf, n);
  }
  std::fclose(fp);
  if (status != io_ok) text.clear();
  return status;
}

int read_file_records(std::string_view path, const std::function<bool(std::string_view record)>& take,
                      bool cut_long) {
  const std::string name(path);
  struct stat before {};
  if (::stat(name.c_str(), &before) == 0 && not_a_file(before.st_mode)) return io_not_regular;
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? io_no_file : io_open_failed;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return io_open_failed;
  }
  // A device or a pipe put in the file's place after the look above is
  // taken up to max_stream_length, as read_file_text takes it.
  const bool regular = S_ISREG(st.st_mode);
  size_t total = 0;
  // A record that runs over a block end is gathered in part; the others
  // are given to take straight from the block.
  std::string part;
  bool any = false;       // a byte read since the last line end
  bool dropping = false;  // the rest of a record cut at max_record_length
  char buf[65536];
  int status = io_ok;
  auto give = [&take](std::string_view r) {
    if (!r.empty() && r.back() == '\r') r.remove_suffix(1);
    return take(r);
  };
  for (bool more = true; more;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) continue;
      status = io_read_error;
      break;
    }
    if (got == 0) {
      if (any && !give(part)) more = false;
      break;
    }
    total += static_cast<size_t>(got);
    if (!regular && total > max_stream_length) {
      status = io_file_too_long;
      break;
    }
    const char* p = buf;
    const char* const e = buf + got;
    while (more && p < e) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(e - p)));
      const size_t take_n = static_cast<size_t>((nl ? nl : e) - p);
      if (dropping || take_n > max_record_length - part.size()) {
        if (!cut_long) {
          status = io_record_too_long;
          more = false;
          break;
        }
        if (!dropping) part.append(p, max_record_length - part.size());
        any = true;
        dropping = nl == nullptr;
        if (dropping) break;
        more = give(part);
        part.clear();
        any = false;
        p = nl + 1;
        continue;
      }
      if (!nl) {
        part.append(p, take_n);
        any = true;
        break;
      }
      if (part.empty()) {
        more = give(std::string_view(p, take_n));
      } else {
        part.append(p, take_n);
        more = give(part);
        part.clear();
      }
      any = false;
      p = nl + 1;
    }
  }
  ::close(fd);
  return status;
}

int read_own_file(std::string_view path, size_t max_length, std::string& text, std::string& reason) {
  text.clear();
  reason.clear();
  const std::string name(path);
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) {
    if (errno == ENOENT) return io_no_file;
    reason = std::strerror(errno);
    return io_open_failed;
  }
  auto too_long = [&](unsigned long long bytes) {
    reason = std::to_string(bytes) + " bytes, more than the " + std::to_string(max_length) + " such a file can hold";
    text.clear();
    return io_file_too_long;
  };
  if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > max_length)
    return too_long(static_cast<unsigned long long>(st.st_size));
  reason = input_file_refusal(name);
  if (!reason.empty()) return S_ISDIR(st.st_mode) || S_ISREG(st.st_mode) ? io_open_failed : io_not_regular;
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return io_open_failed;
  }
  // What was opened may not be what was looked at; whatever it is, no more
  // than max_length + 1 bytes are read.
  char buf[65536];
  int status = io_ok;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        reason = "not a regular file";
        status = io_not_regular;
      } else {
        reason = std::strerror(errno);
        status = io_read_error;
      }
      break;
    }
    if (n == 0) break;
    if (text.size() + static_cast<size_t>(n) > max_length) {
      const unsigned long long seen = text.size() + static_cast<size_t>(n);
      ::close(fd);
      return too_long(seen);
    }
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (status != io_ok) text.clear();
  return status;
}

bool read_settings_file(std::string_view path, std::string& text, std::string& note) {
  note.clear();
  std::string reason;
  const int status = read_own_file(path, max_settings_length, text, reason);
  if (status == io_ok) return true;
  if (status != io_no_file)
    note = "Settings file " + std::string(path) + " ignored (" + reason + "): the defaults are used";
  return false;
}

bool read_settings_file(std::string_view path, std::string& text) {
  std::string note;
  const bool ok = read_settings_file(path, text, note);
  if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
  return ok;
}

bool write_settings_file(std::string_view path, std::string_view text, std::string& reason) {
  reason.clear();
  const std::string name(path);
  struct stat target {};
  if (::stat(name.c_str(), &target) == 0) {
    std::string why;
    if (!S_ISREG(target.st_mode))
      why = input_file_refusal(name);
    else if (static_cast<unsigned long long>(target.st_size) > max_settings_length)
      why = std::to_string(static_cast<unsigned long long>(target.st_size)) + " bytes, more than the " +
            std::to_string(max_settings_length) + " such a file can hold";
    if (!why.empty()) {
      reason = "cannot write " + name + ": " + why + ": left as it is";
      return false;
    }
  }
  return write_file_replacing(path, text, reason);
}

bool open_settings_stream(std::string_view path, std::istringstream& in) {
  std::string text;
  const bool ok = read_settings_file(path, text);
  in.clear();
  in.str(std::move(text));
  if (!ok) in.setstate(std::ios::failbit);
  return ok;
}

int open_own_stream(std::string_view path, size_t max_length, std::istringstream& in, std::string& reason) {
  std::string text;
  const int status = read_own_file(path, max_length, text, reason);
  in.clear();
  in.str(std::move(text));
  if (status != io_ok) in.setstate(std::ios::failbit);
  return status;
}

int open_text_stream(std::string_view path, std::istringstream& in) {
  std::string text;
  const int status = read_file_text(path, text);
  in.clear();
  in.str(std::move(text));
  if (status != io_ok) in.setstate(std::ios::failbit);
  return status;
}

std::string iostat_text(int iostat) {
  switch (iostat) {
    case io_ok: return "no error";
    case io_end: return "end of file";
    case io_not_connected: return "unit not connected";
    case io_open_failed: return "file could not be opened";
    case io_read_error: return "read error";
    case io_write_error: return "write error";
    case io_bad_unit: return "invalid unit number";
    case io_file_exists: return "file already exists";
    case io_no_file: return "file does not exist";
    case io_bad_format: return "invalid format text";
    case io_bad_value: return "bad value in a field";
    case io_wrong_direction: return "unit not open for reading";
    case io_record_too_long:
      return "a line longer than " + std::to_string(max_record_length) + " characters (no text file)";
    case io_not_regular: return "not a regular file (a FIFO, a socket or a device)";
    case io_file_too_long:
      return "more than " + std::to_string(max_stream_length) + " characters from a device or pipe (no text file)";
    default: return "I/O error " + std::to_string(iostat);
  }
}

}  // namespace korv::io
