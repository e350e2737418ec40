// Test support: the help viewer of a windowed program on the recording
// backend.  The script opens the help page, closes it with the window's
// close request, opens it again and closes it with Escape, opens it a third
// time and ends; the log must show each close and each opening, so that the
// program went on after both.
#pragma once

#include <string>

namespace korv::test {

// open: the script line that opens the help page (a menu item, a button).
inline std::string help_session_script(const std::string& open) {
  return open + "\nclose @2\n" + open + "\nkey 27 @2\n" + open + "\nclose\n";
}

// What the log lacks; empty when the session went as it should.  page: the
// file name of the help page.
inline std::string help_session_faults(const std::string& log, const std::string& page) {
  std::string faults;
  size_t opened = 0;
  const std::string shown = "help 2 page \"";
  for (size_t at = log.find(shown); at != std::string::npos; at = log.find(shown, at + 1)) {
    const size_t end = log.find('"', at + shown.size());
    const std::string path = log.substr(at + shown.size(), end - at - shown.size());
    if (path.size() >= page.size() && path.compare(path.size() - page.size(), page.size(), page) == 0) ++opened;
  }
  if (opened != 3) faults += "the page was shown " + std::to_string(opened) + " times, not 3; ";
  for (const char* request : {"<< close @2\n", "<< key 27 @2\n"}) {
    const size_t at = log.find(request);
    const size_t next = at == std::string::npos ? at : log.find("\n<< ", at + 3);
    const size_t closed = at == std::string::npos ? at : log.find("\nclose child 2\n", at + 3);
    if (closed == std::string::npos || (next != std::string::npos && closed > next))
      faults += std::string("no close after ") + request;
  }
  return faults;
}

}  // namespace korv::test
