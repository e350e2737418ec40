// The converter's instruction file and dialog 104, buffer files (dialog
// 106), the script runner (dialog 103) and the Dysnomia start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tpv {

struct Converter_Pattern {
  std::string data, irf;
  int instrument = 0, irf_type = 0;
  int radiation = 1;  // 1 X-rays, 2 neutrons CW, 3 neutrons TOF
  int job = 1;        // 1 profile, 2 integrated intensities
};
struct Converter_State {
  std::string source;
  Converter_Pattern patterns[5];
  int path_choice = 1;  // 1 include the path, 2 the bare name
};
extern Converter_State Converter;

// The instruction file's name: the source up to the first dot of its file
// part, then "c2ctl" (no dot: the bare "c2ctl").
std::string C2ctl_File_Name(std::string_view source);
// The control file "Edit Final PCR File" opens for a source: cut at the
// last dot of its file part (a leading dot too), "X.pcr" gives "X_new.pcr",
// any other "X.e" gives "X.pcr"; "" when the file part has no dot.
std::string Final_Pcr_Name(std::string_view source);
// Its text for the patterns given (NPATT: the data fields not blank).
std::string C2ctl_Text(const Converter_State& c);
// Writes it under that name (the old file kept on failure, reason set);
// refused when the name is one of the files it lists.
bool Write_C2ctl_File(const Converter_State& c, std::string& name, std::string& reason);
void Run_Ciforge_With_File(const std::string& name);
void Converter_Dialog();

// The buffer file's lines: for each pattern word, the matching files of the
// directory (sorted), with the directory in front when asked.
std::vector<std::string> Buffer_Lines(const std::string& directory, const std::vector<std::string>& patterns,
                                      bool full_path);
// Writes them (the old file kept on failure, reason set); the box text
// "The file: ... has been created with    N items".
bool Write_Buffer_File(const std::string& name, const std::vector<std::string>& lines, std::string& reason);
std::string Buffer_Message(const std::string& name, int count);
void Buffer_File_Dialog();

void Run_Script_Dialog();
void Run_Dysnomia();
void Run_Dysnomia_With_Prf();

}  // namespace tpv
