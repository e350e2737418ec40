// Stop file of the windowed refinement.
#include "refine_stop_file.h"

#include <filesystem>
#include <sstream>
#include <system_error>

#include "korv_io_units.h"
#include "korv_os.h"
#include "korv_text.h"
#include "refine_messages.h"
#include "refine_shell_state.h"

namespace refine {

namespace {

namespace fs = std::filesystem;

// The first line of the stop file, whatever its size (a FIFO, which would
// hold the run for ever, is never opened).
bool first_line(const std::string& path, std::string& line) {
  constexpr int unit = 66;
  korv::io::OpenSpec how;
  how.status = korv::io::FileStatus::Old;
  how.action = korv::io::FileAction::Read;
  if (korv::io::open_unit(unit, path, how) != korv::io::io_ok) return false;
  line.clear();
  const int status = korv::io::read_line(unit, line);
  korv::io::close_unit(unit);
  if (status != korv::io::io_ok) line.clear();
  if (line.size() > 256) line.resize(256);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

std::string Stop_File_Path() {
  const std::string dir(korv::trimmed(korv::os::get_environment("PRAVELIN")));
  return dir.empty() ? std::string("pravelin.tmp") : dir + Dir_Separator + "pravelin.tmp";
}

Stop_Request Parse_Stop_Request(std::string_view first_line) {
  const std::string left = korv::adjustl(first_line);
  const std::string_view t = korv::trimmed(left);
  if (t == Stop_Request_Text) return Stop_Request::Stop;
  if (t == Finish_Request_Text) return Stop_Request::Finish;
  return Stop_Request::None;
}

Stop_Request Check_Stop_File(int& cycle, int last_cycle) {
  const std::string path = Stop_File_Path();
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return Stop_Request::None;
  // Only read: the file and its request stay for whoever wrote them.
  std::string line;
  if (!first_line(path, line)) return Stop_Request::None;
  const Stop_Request request = Parse_Stop_Request(line);
  if (request == Stop_Request::None) return request;
  if (request == Stop_Request::Finish) {
    cycle = last_cycle + 1;
  } else {
    Stop_Warning_Box("PRAVELIN INTERRUPTED", 1);
  }
  return request;
}


}  // namespace refine
