#include "curvidex_bitmap.h"

#include <filesystem>

#include "curvidex_dessin.h"
#include "korv_gui.h"
#include "korv_io_units.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

bool opens_for_writing(const std::string& path) {
  std::error_code ec;
  const bool existed = std::filesystem::exists(path, ec);
  if (std::filesystem::is_directory(path, ec)) return false;
  constexpr int probe_unit = 79;
  const bool opened = korv::io::open_unit(probe_unit, path,
                                          {korv::io::FileStatus::Unknown, korv::io::FileAction::Write,
                                           korv::io::FilePosition::Append}) == korv::io::io_ok;
  korv::io::close_unit(probe_unit, !existed);
  return opened;
}

}  // namespace

void bmp_picture_size(const Plot_Settings_Type& s, int& width, int& height) {
  // The single-precision fractions divided in double: 0.7 / 0.8 gives 895.
  // A width that no int holds, or none at all (a height of 0, a width
  // below one pixel), is 1024; a bitmap too large for the memory is
  // refused when it is made.
  const double w = 1024.0 * static_cast<double>(s.window_width) / static_cast<double>(s.window_height);
  width = w >= 1.0 && w < 2147483648.0 ? static_cast<int>(w) : 1024;
  height = 768;
}

std::string create_bmp_file(curvidex_params& p, const Plot_Settings_Type& s, const std::string& mode,
                            const Export_Hooks& hooks) {
  // A blank mode asks the name, "CMD" takes it from the current file, any
  // other mode keeps the name of the last picture.
  const std::string m = right_trimmed(mode);
  const bool interactive = m.empty(), command = m == "CMD";
  std::string& path = p.state.files.bmp_output_name;
  if (command) {
    path = command_export_name(p.state.files.current_file_name, ".BMP", "curvidex_bmp.BMP");
  } else if (interactive) {
    const std::string chosen = interactive_export_name(p, hooks, "Select a file name to save as Bitmap file:",
                                                       "Bitmap file", "*.BMP", ".BMP", p.state.files.bmp_file_name);
    if (chosen.empty()) return {};
    path = chosen;
  }
  // The file is opened for writing as a test before anything is drawn; a
  // file the test created is removed again (the save writes it whole).
  if (!opens_for_writing(path)) {
    p.state.command.write_failure = "cannot write " + path;
    // A command file's name is the whole path it was given.
    if (hooks.box)
      hooks.box("Curvidex message:", !interactive ? "! Error opening the " + right_trimmed(path) + " file !"
                                                  : export_open_error(path));
    return {};
  }
  int w = 0, h = 0;
  bmp_picture_size(s, w, h);
  const int bitmap = gui::bitmap_create(w, h);
  std::string reason = bitmap ? std::string() : "no bitmap";
  if (bitmap) {
    gui::portion_bitmap_begin(bitmap);
    plot_patterns(p, s, Plot_Canvas{0, bitmap, w, h});
    gui::portion_bitmap_end();
    gui::bitmap_save_bmp(bitmap, path, reason);
    gui::bitmap_destroy(bitmap);
  }
  if (!reason.empty()) {
    p.state.command.write_failure =
        reason.find(path) != std::string::npos ? reason : "cannot write " + path + ": " + reason;
    if (hooks.box) hooks.box("Curvidex message:", "! Unable to save as Bitmap file !");
    return {};
  }
  if (interactive) {
    if (hooks.box) hooks.box("Curvidex message:", "Bitmap " + export_shown_name(path) + " file has been created");
    if (hooks.launch) hooks.launch("BMP");
  }
  return path;
}

}  // namespace curvidex_classic
