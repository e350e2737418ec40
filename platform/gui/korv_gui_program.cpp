/*
 * Starts and ends a GUI program, and finds out whether a display can be reached. At the start the
 * arguments select a recording backend fed from a script or the caller's display backend, and the
 * latter is set up only after a probe has connected to a Wayland or X socket. The ProgramStart
 * returned then goes to the finishing call, whose log path decides whether a recording is written
 * and may replace the exit status. The probes read the environment afresh on each call and keep no
 * state.
 */
#include "korv_gui_program.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <string_view>

#include "korv_gui_recording.h"
#include "korv_io_units.h"

namespace korv::gui {

// Every path that must stop sets status and returns before init_gui; otherwise status stays as
// constructed and args holds what is left for the program. A null display means that only --record
// can start it.
ProgramStart program_start(std::string_view name, std::string_view usage, std::vector<std::string> args,
                           Backend (*display)()) {
  ProgramStart p;
  const std::string n(name);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: %.*s\n", static_cast<int>(usage.size()), usage.data());
    p.status = 0;
    return p;
  }
  if (!args.empty() && args[0] == "--record") {
    if (args.size() < 3) {
      std::fprintf(stderr, "usage: %.*s\n", static_cast<int>(usage.size()), usage.data());
      p.status = 2;
      return p;
    }
    // A fresh stream is good, so the /dev/null case passes the check below with no text.
    std::istringstream in;
    // (/dev/null: an empty session)
    if (std::string_view(args[1]) != "/dev/null") korv::io::open_text_stream(args[1], in);
    if (!in) {
      std::fprintf(stderr, "%s: cannot read %s\n", n.c_str(), args[1].c_str());
      p.status = 2;
      return p;
    }
    std::stringstream s;
    s << in.rdbuf();
    // Absolute, so that a program that changes its folder writes the log
    // where it was asked for.
    p.log = std::filesystem::absolute(args[2]).string();
    const std::string script_folder = std::filesystem::path(args[1]).parent_path().string();
    // Must follow the uses of args[1] and args[2] above: it drops --record, SCRIPT and LOG,
    // leaving the program's own arguments.
    args.erase(args.begin(), args.begin() + 3);
    init_gui(recording_backend(s.str(), script_folder));
  } else if (display != nullptr) {
    if (!display_available()) {
      report_no_display(n, "Run it on a desktop or under xvfb-run, or as " + n + " --record SCRIPT LOG ...");
      p.status = 1;
      return p;
    }
    init_gui(display());
  } else {
    std::fprintf(stderr, "%s: built without a display backend; use --record SCRIPT LOG\n", n.c_str());
    p.status = 2;
    return p;
  }
  p.args = std::move(args);
  return p;
}

namespace {

std::string variable(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

// A stream socket of the local machine that accepts a connection: a path,
// or with a leading '@' a name of Linux's abstract space.
bool local_socket_answers(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const bool abstract = !path.empty() && path[0] == '@';
  // Keeps room for the terminating zero, so the copy below cannot overrun sun_path.
  if (path.size() + 1 > sizeof(a.sun_path)) return false;
  std::memcpy(a.sun_path, path.data(), path.size());
  if (abstract) a.sun_path[0] = '\0';
  // An abstract name is delimited by its length alone, so a counted trailing zero would make it
  // another name. "/tmp/.X11-unix/X0" counts 17 + 1 bytes, the same with a leading '@' 18 + 0.
  const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 0 : 1));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), length) == 0;
  ::close(fd);
  return ok;
}

// host:port over TCP within a second.
bool tcp_answers(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return false;
  bool ok = false;
  for (addrinfo* p = list; p != nullptr && !ok; p = p->ai_next) {
    const int fd = ::socket(p->ai_family, p->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, p->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, p->ai_addr, p->ai_addrlen) == 0) {
      ok = true;
    } else if (errno == EINPROGRESS) {
      pollfd w{fd, POLLOUT, 0};
      int error = 0;
      socklen_t size = sizeof error;
      // A socket also turns writable when its connection fails, so SO_ERROR has to be read to tell
      // the two apart. Each address gets its own wait of up to 1000 ms.
      ok = ::poll(&w, 1, 1000) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    ::close(fd);
  }
  ::freeaddrinfo(list);
  return ok;
}

// An X display name [host]:number[.screen] that answers.
bool x_display_answers(const std::string& name) {
  const size_t colon = name.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = name.substr(0, colon);
  const std::string rest = name.substr(colon + 1);
  const std::string number = rest.substr(0, rest.find('.'));
  // At most six digits keep std::stoi and the sum with 6000 within int.
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 6) return false;
  if (host.empty() || host == "unix") {
    const std::string socket = "/tmp/.X11-unix/X" + number;
    return local_socket_answers(socket) || local_socket_answers("@" + socket);
  }
  if (host[0] == '/') return local_socket_answers(name.substr(0, colon));  // a launchd-style path
  // X servers listen on TCP port 6000 plus the display number: "host:10.0" gives number "10" and
  // port 6010.
  return tcp_answers(host, 6000 + std::stoi(number));
}

}  // namespace

std::string display_problem() {
  const std::string platform = variable("QT_QPA_PLATFORM");
  // These Qt platforms need no display server. Only the start is compared, so options after the
  // name are accepted.
  if (platform.rfind("offscreen", 0) == 0 || platform.rfind("minimal", 0) == 0) return "";
  const std::string wayland = variable("WAYLAND_DISPLAY"), x = variable("DISPLAY");
  if (!wayland.empty()) {
    const std::string runtime = variable("XDG_RUNTIME_DIR");
    // A relative Wayland name is looked up in the runtime folder, an absolute one is taken as it
    // is.
    const std::string path = wayland[0] == '/' || runtime.empty() ? wayland : runtime + "/" + wayland;
    if (local_socket_answers(path)) return "";
  }
  // Reached also when Wayland is set but silent: one answering display is enough.
  if (!x.empty() && x_display_answers(x)) return "";
  if (wayland.empty() && x.empty()) return "DISPLAY and WAYLAND_DISPLAY are not set";
  std::string why;
  if (!x.empty()) why = "DISPLAY=" + x + " does not answer";
  if (!wayland.empty()) why += (why.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland + " does not answer";
  return why;
}

bool display_available() { return display_problem().empty(); }

void report_no_display(std::string_view name, std::string_view advice) {
  // Probes again to obtain the reason, so it may wait on the network once more.
  std::fprintf(stderr, "%.*s: no display (%s): the window cannot be shown.\n%.*s\n", static_cast<int>(name.size()),
               name.data(), display_problem().c_str(), static_cast<int>(advice.size()), advice.data());
}

int program_finish(std::string_view name, const ProgramStart& start, int status) {
  // Runs whatever the status, and before the log is written.
  finish_gui();
  std::string reason;
  if (!start.log.empty() && !write_recording_log(start.log, reason)) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(name.size()), name.data(), reason.c_str());
    return 2;
  }
  // Refusals replace even a failing status with 3; a log that could not be written has already
  // returned 2.
  if (!start.log.empty() && report_recording_refusals(name)) return 3;
  return status;
}

std::string beside_program(std::string_view name, const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without /proc the program's path comes from argv0, where a bare name is resolved against the
  // current folder.
  if (ec) exe = std::filesystem::absolute(argv0 != nullptr ? argv0 : "", ec);
  return (exe.parent_path() / std::string(name)).string();
}

}  // namespace korv::gui
