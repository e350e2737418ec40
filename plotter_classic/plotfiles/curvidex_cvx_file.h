// The plot session file (.CVX) of curvidex: the view of a plot and the list
// of its data files with their plot features, multipliers and offsets, from
// which the plot is rebuilt by reading the files again.
#pragma once

#include <string>
#include <vector>

#include "curvidex_cgf_file.h"

namespace curvidex_classic {

// One listed data file.
struct Session_Pattern {
  std::string file_name;  // without its folder
  int format_code = 0;
  Pattern_Features_Type features;
  std::string legend;
  float coef_mult_x = 1.0f, coef_mult_y = 1.0f, offset_x = 0.0f, offset_y = 0.0f;
};

struct Plot_Session_File {
  Plot_File_View view;
  float total_shift_x = 0.0f, total_shift_y = 0.0f;
  bool hidden_parts_removed = false;  // written 1 when plot_hidden_parts is off
  int lines_3d_step = 0;
  std::string data_directory;
  std::vector<Session_Pattern> patterns;
  bool list_closed = false;  // the pattern list ended by its dashes, not by the file's end
};

// A name as a pattern line holds it: whole, in double quotes when it holds
// a blank, a comma, a slash or a quote, or is blank.
std::string session_name(const std::string& name);

std::vector<std::string> cvx_lines(const Plot_Session_File& s);

// Reads a session file over `s` (its view holds what the file leaves out).
// False with the description of the line that failed ("line 5 (Xmin
// Xmax)").  More files than Max_Patterns: the rest are skipped and noted in
// `warning`.
bool lecture_fichier_cvx(const std::string& path, int Max_Patterns, Plot_Session_File& s, std::string& line_text,
                         std::string& warning);

// The file name and the five plot features of pattern i as the plot files
// and the drawing take them: the profile curves of a refinement (1..4) or
// peak-fit (1..5) profile file, else the pattern's own file and features.
struct Current_Features {
  std::string file_name;
  Pattern_Features_Type features;
};
Current_Features get_plot_features(const curvidex_params& p, int i);

// The data folder follows pattern i as the plot files and the drawing take
// it: to the folder of its own file, unless it is one of a profile file's
// curves (a microstructure plot's patterns and ordinary ones move it).
void data_directory_of_pattern(curvidex_params& p, int i);

// The session of the plot: the view given, the plotted patterns of the
// store in drawing order.
Plot_Session_File cvx_from_store(const curvidex_params& p, const Plot_File_View& view);

// The save command: only a plot in its measured variable (x_space 1) or a
// microstructure plot; the name chosen in the dialog (".CVX" added to a
// name without "."), whose folder is written as the data directory.
std::string save_as_cvx(curvidex_params& p, const Plot_File_View& view, const Plot_File_Services& svc);

// The listed files into the store's file list (path = data directory +
// name), their features, multipliers and offsets, and the counters; the
// caller then reads each file.  False when the store has no room.
bool cvx_to_store(const Plot_Session_File& s, curvidex_params& p);

}  // namespace curvidex_classic
