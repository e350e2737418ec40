/*
 * Replaces the free-format reader's error code and message lines as a whole: every old line is
 * blanked before the new ones go in, and lines beyond the array are dropped.
 */
#include "refine_run_error.h"

#include "korv_text.h"

namespace refine {

std::string Run_Warning_Line = korv::blank_text(120);
bool Run_Warning_Pending = false;

void Set_Run_Error(int code, const std::vector<std::string>& lines) {
  auto& m = korv::FindFMT_Messages;
  korv::FindFMT_Error_Code = code;
  m.nlines = 0;
  for (int i = 1; i <= m.txt.size(); ++i) m.txt(i) = korv::blank_text(132);
  for (const auto& l : lines) {
    if (m.nlines == m.txt.size()) break;
    ++m.nlines;
    m.txt(m.nlines) = korv::fixed_text(l, 132);
  }
}

void Clear_Run_Error_Lines() { Set_Run_Error(0, {}); }

}  // namespace refine
