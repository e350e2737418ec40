// The dimensions file.
#include "refine_dimensions.h"

#include <string>
#include <string_view>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_os.h"
#include "korv_text.h"
#include "refine_messages.h"
#include "refine_shell_state.h"
#include "refine_file_codes.h"

namespace refine {

Run_Dimensions_Type Run_Dimensions;

namespace {

constexpr int dim_unit = 99;
constexpr const char* dim_file = "pravelin.dim";

struct Item {
  int Run_Dimensions_Type::*field;
  int standard;
  const char* warning;
  const char* standard_line;
};

const Item items[4] = {
    {&Run_Dimensions_Type::MaxPOINT, Std_MaxPOINT,
     "=>       WARNING: error reading MaxPOINT in file pravelin.dim",
     "                  Standard value MaxPOINT = 70000 adopted"},
    {&Run_Dimensions_Type::MaxREFLX, Std_MaxREFLX,
     "=>       WARNING: error reading MaxREFLX  in file pravelin.dim",
     "                  Standard value MaxREFLX = 20000 adopted"},
    {&Run_Dimensions_Type::MaxPARAM, Std_MaxPARAM,
     "=>       WARNING: error reading MaxPARAM  in file pravelin.dim",
     "                  Standard value MaxPARAM = 500 adopted"},
    {&Run_Dimensions_Type::MaxOVERL, Std_MaxOVERL,
     "=>       WARNING: error reading MaxOVERL  in file pravelin.dim",
     "                  Standard value MaxOVERL = 2024 adopted"},
};

void set_standard(Run_Dimensions_Type& d) {
  for (const Item& it : items) d.*it.field = it.standard;
}

// No dimensions file: the standard values, as the least of the run.
void set_job_sized(Run_Dimensions_Type& d) {
  set_standard(d);
  d.Job_Sized = true;
}

// The integer of one line: the text after the first "=" (from column 1 when
// there is none) and before the first "!".  False when the text is empty, not
// an integer or a lone separator.  The value is taken as read: a count of 0
// or less gives arrays of extent 0.
bool read_item(std::string_view line, int& value) {
  if (line.size() > 80) line = line.substr(0, 80);
  const size_t eq = line.find('=');
  const size_t bang = line.find('!');
  const size_t from = eq == std::string_view::npos ? 0 : eq + 1;
  if (bang == std::string_view::npos || bang < from) return false;
  const std::string_view text = line.substr(from, bang - from);
  if (korv::len_trim(text) == 0) return false;
  // A null value (the text starts with a separator) reads nothing: unreadable.
  const std::string_view lead = text.substr(text.find_first_not_of(' '));
  if (lead.front() == ',' || lead.front() == '/') return false;
  int v = 0;
  if (korv::io::read_list_int(text, v) != korv::io::io_ok) return false;
  value = v;
  return true;
}

}  // namespace

void Read_Dimension_File() {
  Run_Dimensions_Type& d = Run_Dimensions;
  std::string path;
  if (korv::io::file_exists(dim_file)) {
    path = dim_file;
  } else {
    const std::string env = korv::os::get_environment("PRAVELIN");
    std::string dir(korv::trimmed(env));
    if (dir.empty()) {
      set_job_sized(d);
      return;
    }
    const std::string code(korv::trimmed(System_Code));
    if (code == "WIN") {
      if (dir.back() != '\\') dir += '\\';
    } else if (code == "LIN" || code == "SOL" || code == "MAC") {
      if (dir.back() != '/') dir += '/';
    }
    path = dir + dim_file;
    if (!korv::io::file_exists(path)) {
      set_job_sized(d);
      return;
    }
  }

  korv::io::OpenSpec how;
  how.status = korv::io::FileStatus::Old;
  how.action = korv::io::FileAction::Read;
  if (korv::io::open_unit(dim_unit, path, how) != 0) {
    Show_Message("=>       WARNING: error opening file pravelin.dim");
    Show_Message("                  Standard dimensions are adopted");
    set_standard(d);
    d.Job_Sized = false;
    Close_Run_Unit(dim_unit);
    return;
  }
  d.Job_Sized = false;
  bool ended = false;
  for (const Item& it : items) {
    std::string line;
    // A missing line counts as unreadable, like every line after it.
    if (!ended && korv::io::read_line(dim_unit, line) != 0) ended = true;
    int v = 0;
    if (!ended && read_item(line, v)) {
      d.*it.field = v;
    } else {
      Show_Message(it.warning);
      Show_Message(it.standard_line);
      d.*it.field = it.standard;
    }
  }
  Close_Run_Unit(dim_unit);
}

int Point_Ceiling() { return Run_Dimensions.Job_Sized ? Ceiling_MaxPOINT : Run_Dimensions.MaxPOINT; }

bool Job_Points(int n) {
  Run_Dimensions_Type& d = Run_Dimensions;
  if (n <= d.MaxPOINT) return true;
  if (!d.Job_Sized || n > Ceiling_MaxPOINT) return false;
  d.MaxPOINT = n;
  return true;
}

bool Job_Overlap(int m) {
  Run_Dimensions_Type& d = Run_Dimensions;
  if (m <= d.MaxOVERL) return true;
  if (!d.Job_Sized || m > Ceiling_MaxOVERL) return false;
  d.MaxOVERL = m;
  return true;
}

}  // namespace refine
