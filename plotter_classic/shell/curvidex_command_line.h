// The command line of curvidex and the data-format codes: the code of a
// file-name ending, the valid codes, the loader that hands a file to the
// reader of its code, and the free-format items of command lines and
// command files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "curvidex_params.h"

namespace curvidex_classic {

// A data-file format: 1-16 data, 51-58 raw multi-detector and multi-scan,
// 100-106 profile, 201-204 microstructure files; -1 plot file, -2 XYY file,
// -10 sequential results, 0 undetermined, 999 unknown ending, -999 an
// INSTRM value without a code.
using Data_File_Format_Code = int;

// The codes the settings give .dat, .uxd and .prf files (0: not given).
struct Default_Formats {
  Data_File_Format_Code default_dat_format = 1, default_uxd_format = 56, default_prf_format = 101;
};

// The readers of the other modules; each reads input_file_name and reports
// in read_ok.  A null reader is "Command not yet implemented".
struct Reader_Slots {
  void (*lecture_fichier)(curvidex_params& p) = nullptr;        // codes 1-16, 51-58
  void (*lecture_rietveld_file)(curvidex_params& p) = nullptr;  // 100-106
  void (*lecture_mic_file)(curvidex_params& p) = nullptr;       // 201-204
  void (*lecture_fichier_cgf)(curvidex_params& p, const char* mode) = nullptr;  // -1
  void (*lecture_fichier_xyy)(curvidex_params& p) = nullptr;    // -2
  void (*lecture_fichier_tampon)(curvidex_params& p) = nullptr;  // a buffer file
  // The next data block of the open CIF profile file (cif_block counts
  // them); rewind starts the file again first.
  void (*lecture_fichier_cif_profile)(curvidex_params& p, bool rewind) = nullptr;
};

// Where the command line and the loader show a box (title, text).
using Box_Sink = void (*)(const std::string& title, const std::string& text);

// Free-format items: separated by blanks or a comma; a text in apostrophes
// or double quotes is one item (quotes removed); a slash standing alone ends
// the reading (in a word it belongs to a path), and sets *slash.
std::vector<std::string> free_format_items(std::string_view text, bool* slash = nullptr);
// One integer item (the whole of it); false when it is none.
bool free_format_int(std::string_view item, int& value);

// The code of a name's ending (and the layout flags of the ending); code
// unchanged when the name holds no ".", 999 for an ending without a code.
void get_numero_format(curvidex_params& p, std::string_view file_name, Data_File_Format_Code& code,
                       const Default_Formats& defaults);
// -2, -1, or within one of the four ranges.
bool test_format(const curvidex_params& p, Data_File_Format_Code code);
// The code of an INSTRM value, -999 for one without.
Data_File_Format_Code instrm_format(int instrm);

// Loads input_file_name with the reader of code.  error becomes 1 only for a
// code outside -2..204.
void lecture_fichier_cmd(curvidex_params& p, Data_File_Format_Code code, int& error, const Reader_Slots& readers, Box_Sink box);

// What the command line asks.
enum class Command_Line_Start { empty_window, loaded, command_file };
struct Command_Line_Result {
  Command_Line_Start start = Command_Line_Start::empty_window;
  Data_File_Format_Code code = 0;
  std::string command_file;  // command_file: the file to run
};

// Reads the program's arguments (argv without the program's name; each
// argument one item, its slashes kept): a data file and its code, "last"
// (last.cgf of the settings folder), or a command file.  Loads the file when
// there is one.
Command_Line_Result ligne_commande(curvidex_params& p, const std::vector<std::string>& args,
                                   const Default_Formats& defaults, const Reader_Slots& readers, Box_Sink box);

}  // namespace curvidex_classic
