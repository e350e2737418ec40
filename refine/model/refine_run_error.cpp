#include "refine_run_error.h"

#include "korv_text.h"

namespace refine {

int Run_Error = 0;
std::vector<std::string> Error_Lines;
std::string Run_Warning_Line = korv::blank_text(120);
bool Run_Warning_Pending = false;

void Set_Run_Error(int code, const std::vector<std::string>& lines) {
  Run_Error = code;
  Error_Lines.clear();
  for (const auto& l : lines) Error_Lines.push_back(korv::fixed_text(l, 132));
}

void Clear_Run_Error_Lines() {
  Run_Error = 0;
  Error_Lines.clear();
}

}  // namespace refine
