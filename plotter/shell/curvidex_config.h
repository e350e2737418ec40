// Start-up of curvidex-2006: the configuration (platform, folders, programs),
// the folders and last directory, the command line, the recent-file menu
// entries, and the directory file written at exit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace curvidex {

// The program identity and Plot_Config for this platform.
void init_configure();
// pravelin_path, settings_dir (created when missing), last_dir (tpv.set's
// LASTD key, else curvidex.dir) and last_job (pravelin.dir); changes the
// current directory to last_dir when it is set.
void init_directories();

// The five File-menu entries 40038, 40067-40070 from the recent-file list.
void Update_Recent_Files_Menu();

struct Command_Line_Type {
  std::string file;                  // argument 1 without surrounding double quotes
  std::optional<int> width, height;  // arguments 2 and 3 when there are three and each reads as an integer
};
Command_Line_Type Read_Command_Line(const std::vector<std::string>& args);

// Whether the plot's picture of width x height pixels, 4 bytes each, fits in
// memory bytes (a memory of 0 or below is unknown and fits anything).  A side
// of 0 or below is the window's own choice and fits.
bool Window_Picture_Fits(int width, int height, std::int64_t memory);

// settings_dir, the separator and "curvidex.dir".
std::string Directory_File();
// The current directory into curvidex.dir of the settings folder; "" or
// why it could not be written (an older file is then kept).
std::string Write_Last_Directory();

}  // namespace curvidex
