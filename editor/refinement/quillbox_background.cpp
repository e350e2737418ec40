/*
 * Edits the background of a refinement pattern, either as a list of points in one grid or as
 * coefficients spread over four. The signed number from Signed_Nba decides which: 2 and up is
 * linear interpolation, -6 and down a cubic spline, and the small values between, except -2, are
 * coefficient kinds. Both dialogs copy job values into grid cells, run a message loop until OK,
 * Cancel or a close request, and write cells back to the job on OK. Points and coefficients share
 * the job's value and code arrays from slot 14 on, so what those slots mean depends on the signed
 * number. Point files are parsed separately and reach the job only through the points dialog.
 */
#include "quillbox_background.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "korv_arrays.h"
#include "korv_gui.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "quillbox_codes.h"
#include "quillbox_dialog_support.h"
#include "quillbox_run.h"
#include "quillbox_state.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"

namespace quillbox {

namespace gui = korv::gui;

namespace {

constexpr int points_dialog = 127, coefficients_dialog = 128;
constexpr int mode_group = 1198, count_field = 1200, points_grid = 1201;
constexpr int refine_all = 1342, fix_all = 1343, import_button = 1506;
constexpr int coefficient_grids[4] = {1106, 1197, 1042, 1043};
const std::string point_format = "(f12.3)", coefficient_format = "(g12.5)";
// The switch to cubic splines asks for 5 points; a spline is stored as
// Nba = -n, and -1 .. -5 are the coefficient kinds (and Fourier filtering),
// so OK stores a spline of 6 points or more only.
constexpr int min_spline_points = 5, min_stored_spline_points = 6, min_linear_points = 2;

// Why a spline of n points cannot be stored: what Nba = -n would read as.
std::string short_spline_refusal(int n) {
  // Indexed by n - 2, so the order must follow the codes -2, -3, -4 and -5; for n = 4 the text
  // names entry 2, the Fourier-cosine series. The range test below keeps other n out of the array.
  const char* kinds[] = {"Fourier filtering", "the 12-coefficient polynomial",
                         "the 18-coefficient Fourier-cosine series", "the 24-coefficient Chebychev polynomial"};
  std::string why = "A cubic-spline background needs at least 6 points";
  if (n >= 2 && n <= 5) why += ": Nba -" + std::to_string(n) + " is " + kinds[n - 2];
  return why + ".";
}

refine::Refine_Pattern_Type& pattern(int p) { return refine::Job.Patterns(p); }

// Splits a signed number into magnitude and sign, the form Signed_Nba puts together again: -8 is
// stored as Nba 8 with Bkg_Sign -1, and 0 gets sign 1. Bkg_Special is derived from the two and
// becomes true only for 1, -2 and -3, so the three fields must change together.
void store_nba(int p, int nba) {
  refine::Refine_Pattern_Type& a = pattern(p);
  a.Nba = std::abs(nba);
  a.Bkg_Sign = nba < 0 ? -1 : 1;
  a.Pcr.Bkg_Special = (a.Nba == 1 && a.Bkg_Sign == 1) || ((a.Nba == 2 || a.Nba == 3) && a.Bkg_Sign == -1);
}

std::string pattern_suffix(int p) { return "Pattern" + std::to_string(p); }

// Working state of one opening of the points dialog. The job is written from it only in
// store_points, so leaving by Cancel before any OK changes no point.
struct Points_Scratch {
  int p = 0;
  bool spline = false;
  // Row count last given to the grid; the message loop compares it with the typed count to tell
  // whether rows must be added or removed.
  int rows = 0;
  std::vector<float> codes;  // codeword of each row: the model's, or imported
  Background_Points_Type shown_points;  // what the rows were filled with
  Shown_Cells shown;
};

void label_rows(int n) {
  for (int i = 1; i <= n; ++i) {
    char t[16];
    std::snprintf(t, sizeof t, "%3d", i);
    gui::grid_row_label(points_grid, i, t);
  }
}

// Linear mode lets the user tick the code boxes in column 3 and use the two buttons that set all
// codes; spline mode locks all three. The cells themselves are left as they are, so a caller that
// changes mode must recolour the heights itself.
void set_mode(Points_Scratch& s, bool spline) {
  s.spline = spline;
  gui::grid_column_state(points_grid, 3, spline ? gui::field_read_only : gui::field_enabled);
  gui::dialog_field_state(refine_all, spline ? gui::field_disabled : gui::field_enabled);
  gui::dialog_field_state(fix_all, spline ? gui::field_disabled : gui::field_enabled);
}

// Replaces all rows, codes and remembered values with pts, whose three vectors must have equal
// length. Call set_mode first: s.spline decides whether a height is shown with its code status or
// as a plain number. In spline mode the codes are not shown but stay in s.codes for store_points.
void fill_points(Points_Scratch& s, const Background_Points_Type& pts) {
  const int n = static_cast<int>(pts.Position.size());
  gui::dialog_put_integer(count_field, n);
  gui::grid_rows(points_grid, n);
  label_rows(n);
  s.rows = n;
  s.codes = pts.Code;
  s.shown_points = pts;
  for (int i = 1; i <= n; ++i) {
    gui::grid_put_cell_real(points_grid, 1, i, pts.Position[static_cast<size_t>(i - 1)], point_format);
    s.shown.keep(points_grid, 1, i);
    const float h = pts.Height[static_cast<size_t>(i - 1)];
    if (s.spline) {
      gui::grid_put_cell_real(points_grid, 2, i, h, point_format);
      s.shown.keep(points_grid, 2, i);
    } else {
      Show_Value_Code(s.shown, points_grid, 2, i, h, Code_Status(s.codes[static_cast<size_t>(i - 1)]), point_format);
    }
  }
}

Background_Points_Type model_points(int p) {
  Background_Points_Type pts;
  const refine::Refine_Pattern_Type& a = pattern(p);
  // The cap keeps the loop within the point limit even if the job holds a larger count. Point i
  // has its value and code in slot 13 + i, so the first point uses slot 14.
  const int n = std::min(a.Nba, refine::Max_Bkg_Points);
  for (int i = 1; i <= n; ++i) {
    pts.Position.push_back(a.Bkg_Pos(i));
    pts.Height.push_back(a.Pattern_Values(13 + i));
    pts.Code.push_back(a.Pattern_Codes(13 + i));
  }
  return pts;
}

void import_points(Points_Scratch& s) {
  gui::FileRequest r;
  r.flags = gui::file_must_exist;
  r.filter = "Background Input File|*.bgr|";
  r.title = "Importing Background File";
  r.start_name = std::string(korv::trimmed(Editor_Settings.Last_Directory)) + Editor_Settings.Dir_Separator + "*.bgr";
  std::string name;
  // Without a chosen file the grid, mode and codes stay as they were.
  if (!gui::select_file(r, name)) return;
  if (const std::string why = korv::io::input_file_refusal(name); !why.empty()) {
    korv::Error_Message("The file " + name + " cannot be read: " + why);
    return;
  }
  Background_Points_Type pts;
  bool stopped = false;
  const int count = Read_Background_File(name, pts, refine::Max_Bkg_Points, &stopped);
  if (stopped)
    korv::Info_Message("The file holds more than " + std::to_string(refine::Max_Bkg_Points) +
                       " points: the first ones are taken.");
  // The sign of the count picks the mode: a positive count means linear, while a negative one, or
  // 0 for a file without points, means spline. This has to precede fill_points, which reads the
  // mode for each height.
  set_mode(s, count <= 0);
  gui::dialog_put_option(mode_group, count <= 0 ? 2 : 1);
  fill_points(s, pts);
}

// OK: false (nothing stored, the dialog stays) on a refusal.
bool store_points(Points_Scratch& s) {
  int n = 0, option = 1;
  gui::info_error();
  if (!gui::dialog_get_integer(count_field, n)) {
    gui::info_error();
    korv::Error_Message("Some fields are undefined");
    return false;
  }
  gui::dialog_get_option(mode_group, option);
  const bool spline = option == 2;
  // One linear point would be stored as Nba 1, which is already the code of the 4-coefficient
  // kind.
  if (!spline && n < min_linear_points) {
    korv::Error_Message("You need 2 points as minimum");
    return false;
  }
  if (spline && n < min_stored_spline_points) {
    korv::Error_Message(short_spline_refusal(n));
    return false;
  }
  // Checked before the loop because the loop writes to the job for every row up to n, and the
  // count field itself accepts values up to 1000.
  if (n > refine::Max_Bkg_Points) {
    korv::Error_Message("At most " + std::to_string(refine::Max_Bkg_Points) + " background points fit a pattern.");
    return false;
  }
  // each position and height that reads goes into the job at once; the
  // count only when every cell reads
  const Background_Points_Type& before = s.shown_points;
  refine::Refine_Pattern_Type& a = pattern(s.p);
  bool ok = true;
  for (int i = 1; i <= n; ++i) {
    const bool known = i <= static_cast<int>(before.Position.size());
    // Rows that were filled from the job or a file start from those values; rows the user added
    // start from 0.
    float x = known ? before.Position[static_cast<size_t>(i - 1)] : 0.0f;
    float h = known ? before.Height[static_cast<size_t>(i - 1)] : 0.0f;
    // a row beyond those filled keeps the codeword the job holds for it
    float w = i <= static_cast<int>(before.Code.size()) ? s.codes[static_cast<size_t>(i - 1)] : a.Pattern_Codes(13 + i);
    if (Read_Value_Cell(s.shown, points_grid, 1, i, x))
      a.Bkg_Pos(i) = x;
    else
      ok = false;
    if (Read_Value_Cell(s.shown, points_grid, 2, i, h))
      a.Pattern_Values(13 + i) = h;
    else
      ok = false;
    // linear interpolation: the box alone, 1.0 or 0 (no parameter number
    // of a point is kept, the points may have moved or been imported)
    if (!spline) {
      // The box starts at 0, so a point counts as fixed unless the grid reports a set box.
      int box = 0;
      gui::grid_get_cell_check(points_grid, 3, i, box);
      w = box == 1 ? 1.0f : 0.0f;
    }
    a.Pattern_Codes(13 + i) = w;
  }
  if (gui::info_error() != 0 || !ok) {
    korv::Error_Message("Some fields are undefined");
    return false;
  }
  // Stored last, once all rows have been read, because the sign and size change how the slots are
  // interpreted. Eight spline points give -8, eight linear points give 8.
  store_nba(s.p, spline ? -n : n);
  return true;
}

}  // namespace

int Signed_Nba(int p) {
  // The 0 returned for a pattern out of range is also the code of the 6-coefficient polynomial, so
  // a caller that goes on to use the pattern has to check p itself.
  if (p < 1 || p > refine::Job.Patterns.size()) return 0;
  return pattern(p).Nba * (pattern(p).Bkg_Sign < 0 ? -1 : 1);
}

// Returns the number of points, negated when at least one row carried a third number, and 0 when
// nothing could be read. Eight rows of which one has a code give -8, and the seven others get code
// 0. The output is cleared before any early return, so no old points survive a failure.
int Read_Background_File(const std::string& name, Background_Points_Type& points, int max_points, bool* stopped) {
  points = Background_Points_Type{};
  if (stopped) *stopped = false;
  if (korv::trimmed(name).empty()) return 0;
  // A device (an endless one among them) is no file of points.
  if (!korv::io::input_file_refusal(std::string(korv::trimmed(name))).empty()) return 0;
  std::istringstream in;
  korv::io::open_text_stream(std::string(korv::trimmed(name)), in);
  if (!in) return 0;
  bool coded = false;
  korv::Array1<float> vet(4, 0.0f);
  korv::Array1<int> ivet(4, 0);
  for (std::string line; std::getline(in, line);) {
    // Numbers beyond the 150th character are not seen and do not count towards the two or three a
    // row needs.
    if (line.size() > 150) line.resize(150);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string text(korv::trimmed(korv::adjustl(line)));
    if (text.empty() || text[0] == '!') continue;
    int iv = 0;
    korv::GETNUM(text, vet, ivet, iv);
    // Rows that do not parse, or that hold a different number of values, are skipped without
    // ending the read, so headings and remarks may stand between points.
    if (korv::String_Error_Flag || (iv != 2 && iv != 3)) continue;
    // Tested only once a row has proved to be a point: a file with exactly max_points points
    // followed by blank or comment lines does not set the flag.
    if (static_cast<int>(points.Position.size()) >= max_points) {
      if (stopped) *stopped = true;
      break;
    }
    points.Position.push_back(vet(1));
    points.Height.push_back(vet(2));
    points.Code.push_back(iv == 3 ? vet(3) : 0.0f);
    coded = coded || iv == 3;
  }
  const int n = static_cast<int>(points.Position.size());
  return coded ? -n : n;
}

// Maps a cell pair to a zero-based offset among the coefficients, or -1 when the kind has no
// coefficient there. Grids and pairs count from 1. For -4, grid 3 and pair 2 give 6 * 2 + 1 = 13,
// which the coefficients dialog turns into job slot 14 + 13 = 27. It is the one place that knows
// the layout: enabling, showing and reading cells all go through it.
int Background_Coefficient_Slot(int nba, int grid_index, int pair) {
  if (pair < 1 || pair > 6 || grid_index < 1 || grid_index > 4) return -1;
  const int k = pair - 1;
  switch (nba) {
    case 1: return grid_index == 1 && pair <= 4 ? k : -1;
    case 0: return grid_index == 1 ? k : -1;
    case -1: return grid_index == 1 ? k : grid_index == 2 ? 12 + k : grid_index == 3 ? 18 + k : -1;
    case -3: return grid_index <= 2 ? 6 * (grid_index - 1) + k : -1;
    case -4: return grid_index <= 3 ? 6 * (grid_index - 1) + k : -1;
    case -5: return 6 * (grid_index - 1) + k;
    default: return -1;
  }
}

void Background_Points_Dialog(int p) {
  if (p < 1 || p > refine::Job.Patterns.size()) return;
  const int nba = Signed_Nba(p);
  const std::string title = (nba > 0 ? "Linear interpolation between a set of Background Points: "
                                     : "Interpolation by Cubic splines between a set of Background Points: ") +
                            pattern_suffix(p);
  if (!Load_Dialog_Captioned(points_dialog, title)) return;
  gui::dialog_field_colours(count_field, -1, gui::rgb_colour(255, 255, 0));
  gui::dialog_range_integer(count_field, min_linear_points, 1000);
  Count_Job_Codes();
  Points_Scratch s;
  s.p = p;
  const int n = std::abs(nba);
  // With no points yet there is nothing to edit, so the grid and both buttons stay off until a
  // count is typed or points are imported.
  if (n == 0) {
    gui::dialog_field_state(points_grid, gui::field_disabled);
    gui::dialog_field_state(refine_all, gui::field_disabled);
    gui::dialog_field_state(fix_all, gui::field_disabled);
  } else {
    gui::dialog_put_option(mode_group, nba > 0 ? 1 : 2);
    set_mode(s, nba < 0);
    fill_points(s, model_points(p));
  }
  gui::dialog_show(gui::ShowMode::SemiModeless);
  // From here on the loop is left by break only, so that the message kind is switched off again
  // and the dialog unloaded at the end.
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged && m.dialog == points_dialog) {
      if (m.value2 == points_grid && !s.spline) Grid_Code_Toggled(m, 3, point_format);
      if (Changed_In_Place(m, points_dialog, count_field)) {
        int k = 0;
        // Comparing with s.rows skips changes that leave the count as it is. An unreadable or
        // negative count leaves the rows alone.
        if (gui::dialog_get_integer(count_field, k) && k >= 0 && k != s.rows) {
          gui::dialog_field_state(points_grid, gui::field_enabled);
          gui::grid_rows(points_grid, k);
          label_rows(k);
          // Only the rows that are new to the grid lose their remembered values; going from 6 to 8
          // forgets rows 7 and 8 and keeps 1 to 6.
          for (int i = s.rows + 1; i <= k; ++i) {
            s.shown.forget(points_grid, 1, i);
            s.shown.forget(points_grid, 2, i);
          }
          // rows given back keep their codewords (a spline stores them as they are)
          if (k > static_cast<int>(s.codes.size())) s.codes.resize(static_cast<size_t>(k), 0.0f);
          s.rows = k;
          // The mode is unchanged, but this also enables the two code buttons in linear mode,
          // which were off if the dialog opened without points.
          set_mode(s, s.spline);
        }
        gui::info_error();
      }
      if (Changed_In_Place(m, points_dialog, mode_group)) {
        int option = 1, k = 0;
        gui::dialog_get_option(mode_group, option);
        gui::dialog_get_integer(count_field, k);
        gui::info_error();
        if (option == 1 && s.spline) {
          if (k < min_linear_points) {
            korv::Error_Message("You need 2 points as minimum");
          } else {
            set_mode(s, false);
            // each height blue when its box is set, black when not (the scratch code)
            for (int i = 1; i <= k; ++i) {
              Grid_Get_Code(points_grid, 3, i, Cell_Code);
              if (Grid_Get_Value(points_grid, 2, i, Cell_Value))
                Grid_Put_Value_Code(points_grid, 2, i, Cell_Value, Code_Status(Cell_Code), point_format);
              gui::info_error();
            }
          }
        } else if (option == 2 && !s.spline) {
          // A switch with exactly 5 points is accepted here, but OK refuses it until a sixth is
          // added.
          if (k < min_spline_points) {
            korv::Error_Message("You need 5 points as minimum");
          } else {
            set_mode(s, true);
          }
        }
      }
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton || m.dialog != points_dialog) continue;
    const int b = m.value1;
    if (b == 9) Show_Help_Page("dialog_refpatbackground.htm");
    if (b == 2) break;
    if ((b == refine_all || b == fix_all) && !s.spline)
      for (int i = 1; i <= s.rows; ++i) Grid_Restatus(points_grid, 2, i, b == refine_all ? "refin" : "fixed", point_format);
    if (b == import_button) import_points(s);
    // A refusal from store_points keeps the loop running, so the user can correct the cells and
    // press OK again.
    if (b == 1 && store_points(s)) break;
    gui::select_dialog(points_dialog);
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(points_dialog);
}

void Background_Coefficients_Dialog(int p) {
  if (p < 1 || p > refine::Job.Patterns.size()) return;
  const int nba = Signed_Nba(p);
  struct Kind {
    int nba;
    const char *title, *group;
  } kinds[] = {
      {1, "Background read from file and transformed by 4 coefficients expression: ", " "},
      {0, "6 Coefficients Polynomial Background: ", " "},
      {-1, "Debye Polynomial (6 coeff + 6 dist. + 6 polyn. coeff.): ", nullptr},
      {-3, "12 Coefficients Polynomial Background: ", "Background Polynomial"},
      {-4, "18 Coefficients Fourier-Cosine series background: ", "Background Polynomial"},
      {-5, "24 Coefficients Chebychev polynomial background: ", "Background Polynomial"},
  };
  // Stays null for a number not in the table; the dialog then gets an empty title and no group
  // text.
  const Kind* kind = nullptr;
  for (const Kind& k : kinds)
    if (k.nba == nba) kind = &k;
  if (!Load_Dialog_Captioned(coefficients_dialog, kind ? kind->title + pattern_suffix(p) : std::string())) return;
  Count_Job_Codes();
  Shown_Cells shown;
  if (kind && kind->group) gui::dialog_put_string(1202, kind->group);
  for (int g = 0; g < 4; ++g) gui::grid_row_label(coefficient_grids[g], 1, g < 2 ? "Coefficents" : "Coefficients");
  refine::Refine_Pattern_Type& a = pattern(p);
  // Calls f with grid, pair and job slot for each cell pair this kind uses. Showing, setting all
  // codes and storing share it, so they cannot disagree about which cell belongs to which slot.
  auto each = [&](auto&& f) {
    for (int g = 1; g <= 4; ++g)
      for (int pair = 1; pair <= 6; ++pair)
        if (const int k = Background_Coefficient_Slot(nba, g, pair); k >= 0) f(coefficient_grids[g - 1], pair, 14 + k);
  };
  // A grid is enabled if at least one of its six pairs has a coefficient; for -4 that leaves grid
  // 4 disabled.
  for (int g = 1; g <= 4; ++g) {
    bool used = false;
    for (int pair = 1; pair <= 6; ++pair) used = used || Background_Coefficient_Slot(nba, g, pair) >= 0;
    gui::dialog_field_state(coefficient_grids[g - 1], used ? gui::field_enabled : gui::field_disabled);
  }
  // This kind has four coefficients, so the columns of pairs 5 and 6 in the first grid, 9 to 12,
  // are locked.
  if (nba == 1)
    for (int c = 9; c <= 12; ++c) gui::grid_column_state(coefficient_grids[0], c, gui::field_read_only);
  // Each pair takes two columns, the value in 2 * pair - 1 and its code box in 2 * pair; pair 3
  // uses columns 5 and 6.
  each([&](int grid, int pair, int slot) {
    Show_Value_Code(shown, grid, 2 * pair - 1, 1, a.Pattern_Values(slot), Code_Status(a.Pattern_Codes(slot)),
                    coefficient_format);
  });
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged && m.dialog == coefficients_dialog) {
      for (int g : coefficient_grids)
        if (m.value2 == g) Grid_Code_Toggled(m, 2, coefficient_format);
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton || m.dialog != coefficients_dialog) continue;
    const int b = m.value1;
    if (b == 9) Show_Help_Page("dialog_refpatbackground.htm");
    if (b == 2) break;
    if (b == refine_all || b == fix_all)
      each([&](int grid, int pair, int slot) {
        Show_Value_Code(shown, grid, 2 * pair - 1, 1, a.Pattern_Values(slot), b == refine_all ? "refin" : "fixed",
                        coefficient_format);
      });
    if (b == 1) {
      // every value that reads and every code go into the job at once; a
      // cell without a number keeps the dialog open (Cancel keeps the rest)
      bool ok = true;
      gui::info_error();
      each([&](int grid, int pair, int slot) {
        // The read stands before && so that it still runs after an earlier cell has failed; with
        // ok first, the remaining values would be skipped.
        ok = Read_Value_Cell(shown, grid, 2 * pair - 1, 1, a.Pattern_Values(slot)) && ok;
        Grid_Get_Code(grid, 2 * pair, 1, a.Pattern_Codes(slot));
      });
      if (gui::info_error() == 0 && ok) break;
      korv::Error_Message("Some fields are undefined");
    }
    gui::select_dialog(coefficients_dialog);
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(coefficients_dialog);
}

// Numbers 2 and up or -6 and down are point lists, and -2 opens nothing. The rest, 1, 0, -1, -3,
// -4 and -5, go to the coefficients dialog. An invalid p arrives there as 0 and is turned away by
// that dialog's own range check. Dialog 104 is selected in every case.
void Open_Background_Dialog(int p) {
  const int nba = Signed_Nba(p);
  if (nba >= 2 || nba <= -6) {
    Background_Points_Dialog(p);
  } else if (nba != -2) {
    Background_Coefficients_Dialog(p);
  }
  gui::select_dialog(104);
}

}  // namespace quillbox
