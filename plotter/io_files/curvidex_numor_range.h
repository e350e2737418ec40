// The range import dialog of powder numors (dialog 182) and the instruction
// file it can write for the data retrieval program fetchruns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace curvidex {

inline constexpr int Dlg_Powder_Numors = 182;

// The powder instruments whose numors the library reads.
extern const std::vector<std::string> Powder_Instruments;

// What dialog 182 says for the retrieval program.
struct Fetchruns_Request {
  std::string instrument, data_dir;
  int first = 0, last = 0;
  float monitor = 10000.0f;
  int format = 1;                // 1 "X,Y, Sigma", 2 "Inst=5 Format"
  bool with_code = false;
  std::string code;              // 20 characters read
  bool with_temperature = false;
  int add_mode = 1;              // 1 each alone, 2 blocks of N, 3 all, 4 within dT
  int block = 0;
  float delta_t = 0.5f;
};

// The option string of the instruction file (at most 1024 characters).
std::string Fetchruns_Options(const Fetchruns_Request& r);

// The smallest and largest run numbers among the names (the first six
// characters of each read as an integer), folded into first and last.
void Numor_Range_Of_Names(const std::vector<std::string>& names, int& first, int& last);

// Dialog 182: the instrument, its data directory, a run range, whether the
// numors are compressed and whether only the instruction file is wanted.
// Cancel gives blanks, 999999, 0 and both flags false.
void Powder_Numors_Dialog(std::string& instrument, std::string& data_dir, int& first, int& last, bool& compressed,
                          bool& save_only);

}  // namespace curvidex
