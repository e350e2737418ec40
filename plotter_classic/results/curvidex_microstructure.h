// Microstructure plots: the .MIC file of the refinement program, the .WHP
// and .ASS plot files, the .IPC file of the peak fitting, one curve per file;
// the Williamson-Hall (X = d*, Y = beta*) and average size-strain
// (X = beta*/d*^2, Y = (beta*/d*)^2) coordinates, the switch between them,
// the saved plot files and the straight-line fit of a Williamson-Hall plot.
//
// Flags: kind.microstructure_plot (a microstructure plot is loaded),
// kind.whp_plot, kind.ass_plot, results.mic_hkl (the last curve carries
// indices, h k l in H_ref(i).extra[0..2] and its label in index_text).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "curvidex_macros.h"
#include "curvidex_params.h"

namespace curvidex_classic {

// Format codes of the four files.
inline constexpr int Mic_Code_Pravelin = 201, Mic_Code_Whp = 202, Mic_Code_Ass = 203, Mic_Code_Ipc = 204;

// The callbacks of the commands: a file dialog (title, filter, folder,
// proposed name; "" when cancelled), the plot-kind dialog (0 cancelled,
// 1 Williamson-Hall, 2 average size-strain), the reinitialisation.
struct Microstructure_Io {
  Report_Sinks report;
  std::function<std::string(const std::string& title, const std::string& filter, const std::string& folder,
                            const std::string& name)>
      choose_file;
  std::function<int()> plot_kind;
  std::function<void(curvidex_params& p)> reinitialisation;
  // Closes the linear fit's report window when it is open.
  std::function<void()> close_fit_window;
  // The reading box ("read", "process", "close") of lecture_mic_file.
  std::function<void(const std::string& mode)> reading_box;
};

// Reads file_to_read (format_to_read 201 to 204) as a new curve; on failure
// the counters are as before.  Result in command.read_ok.  reading_box
// ("read", "process", "close") shows the reading box while the file is read
// and the processing box after it (the plot closes that one); a failed read
// closes it.  None in batch mode.
void lecture_mic_file(curvidex_params& p, const Report_Sinks& out,
                      const std::function<void(const std::string& mode)>& reading_box = {});

// The commands 105 to 108 of the microstructure submenu (code), with the
// last file each chose in last_files[code - 105].
void open_microstructure_file(curvidex_params& p, int code, const Microstructure_Io& io);

// Converts the points of the microstructure curves held; a point whose X is
// 0 (or, to ASS, whose beta* is 0) stays as it is.  Both set the axis titles.
void change_from_whp_to_ass(curvidex_params& p);
void change_from_ass_to_whp(curvidex_params& p);

// The lines of the saved plot file of the current curve, in the kind shown.
std::vector<std::string> mic_file_lines(const curvidex_params& p);
// Writes them to path; false (and the box) when it cannot be written.
bool save_as_mic_file(curvidex_params& p, const std::string& path, const Report_Sinks& out);

// The least-squares line Y = intercept + slope X through the points of a
// curve in Williamson-Hall coordinates: beta* = 1/D + 2 e d* (Williamson &
// Hall, Acta Metall. 1 (1953) 22), so the intercept is the inverse apparent
// size and the slope twice the strain, in the file's units.  False with
// fewer than two points or all X equal.
bool williamson_hall_fit(const curvidex_params& p, int curve, double& slope, double& intercept);

}  // namespace curvidex_classic
