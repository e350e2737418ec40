/*
 * Generates the list of reflections of a unit cell within a 2theta range, lists space groups, and
 * computes a cell volume. Generation runs as a chain: defaults, the dialog, the constraints of the
 * crystal system, checks of volume and size, the library's generator, then two text files. The
 * settings and the last accepted space group live in the caller's Hkl_Generation_Type, while the
 * current cell is shared with the rest of the program through p.state.cell. Dialogs, boxes and
 * file windows come in as callbacks that are tested before use, so the calculations also run
 * without them.
 */
#include "curvidex_crystal_tools.h"
#include "curvidex_format.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <limits>
#include <numbers>

#include "korv_crystal_metrics.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_reflections_utilities.h"
#include "korv_text.h"
#include "korv_io_replace.h"
#include "korv_os.h"

namespace curvidex_classic {

namespace {


// The smallest cell value or wavelength a dialog accepts; a 2theta limit below it is replaced by
// its default instead.
constexpr float small_value = 1.0e-6f;
constexpr int sg_unit = 3;

// True for the empty string as well, since nothing other than blanks and tabs is found in it.
bool blank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

// One value read list-directed from an edit: 0 read, 1 it does not read,
// 2 it reads but is no finite number (an infinity, a NaN, beyond a float).
int edit_value(std::string_view text, float& v) {
  // v is written only on result 0, so callers keep their own value otherwise. The finite test is
  // made after narrowing to float: 1e39 is a valid double but gives 2 here.
  const std::vector<double> r = read_free_values(text, 1);
  if (r.empty()) return 1;
  if (!std::isfinite(static_cast<float>(r[0]))) return 2;
  v = float(r[0]);
  return 0;
}

std::string not_finite(const char* field) { return std::string(field) + " must be a finite number: nothing calculated"; }

std::string join_path(const std::string& directory, std::string_view name) {
  // A blank directory means the current one: "" gives "./sg.out" and "/data" gives "/data/sg.out".
  // A separator already at the end, of either kind, is not doubled.
  std::string d(korv::trimmed(directory));
  if (d.empty()) d = ".";
  if (d.back() != '/' && d.back() != '\\') d += '/';
  return d + std::string(name);
}

}  // namespace

// Returns the reason a list cannot be made, or an empty string when it can. The comparisons are
// negated so that a NaN is refused too, and a capacity too large for an int is turned away before
// it is cast. Memory is compared by dividing it by the bytes per reflection, which cannot overflow
// as a product could. A memory of zero or less skips that check.
std::string hkl_capacity_refusal(double capacity, double index_bound, std::int64_t memory) {
  constexpr double int_max = std::numeric_limits<int>::max();
  if (!(capacity < int_max))
    return "! The cell and the 2theta range ask for more than " + std::to_string(std::numeric_limits<int>::max()) +
           " reflections: nothing calculated !";
  if (!(index_bound < int_max - 1.0))
    return "! The cell and the 2theta range ask for indices beyond " + std::to_string(std::numeric_limits<int>::max()) +
           ": nothing calculated !";
  const std::int64_t count = std::max<std::int64_t>(static_cast<std::int64_t>(capacity), 0);
  if (memory > 0 && count > memory / hkl_bytes_per_reflection)
    return "! The cell and the 2theta range ask for " + std::to_string(count) +
           " reflections, more than the memory holds: nothing calculated !";
  return "";
}

void init_hkl_generation_parameters(curvidex_params& p, Hkl_Generation_Type& gen) {
  // The program's current cell; its default wavelength unless one was set.
  const Cell_State& c = p.state.cell;
  gen.cell = {c.cell_a, c.cell_b, c.cell_c, c.cell_alpha, c.cell_beta, c.cell_gamma};
  // A wavelength below 0.1, which includes zero, counts as unset; one set earlier survives the
  // initialisation.
  if (gen.wavelength < 0.1f) gen.wavelength = 1.540598f;
  gen.two_theta_min = 0.0f;
  gen.two_theta_max = 180.0f;
  gen.title = std::string(32, ' ');
  gen.initialised = 1;
}

void get_hkl_generation_parameters(curvidex_params& p, Hkl_Generation_Type& gen,
                                   const Space_Group_List& list_space_groups, int& ok, const Hkl_Dialog& dialog,
                                   std::string* refusal) {
  ok = 0;
  if (refusal) refusal->clear();
  // A value that reads but is no finite number would make the list's size
  // and its limits infinite: it ends the dialog with its reason.
  const auto read = [&](const std::string& text, float& v, const char* field) {
    // Text that does not read at all (result 1) fails like a non-finite value, but leaves the
    // refusal empty.
    const int r = edit_value(text, v);
    if (r == 2 && refusal) *refusal = not_finite(field);
    return r == 0;
  };
  // Cells and a space group never set show their defaults.
  for (int i = 0; i < 6; ++i)
    if (gen.cell[static_cast<size_t>(i)] < 0.1f) gen.cell[static_cast<size_t>(i)] = i < 3 ? 10.0f : 90.0f;
  if (gen.space_group_number == 0) gen.space_group_number = 1;
  Hkl_Dialog_Texts t;
  t.title = std::string(korv::trimmed(gen.title));
  for (int i = 0; i < 3; ++i) t.cell[i] = fmt("(f10.5)", gen.cell[i]);
  for (int i = 3; i < 6; ++i) t.cell[i] = fmt("(f10.3)", gen.cell[i]);
  t.wavelength = fmt("(f10.5)", gen.wavelength);
  t.two_theta_min = transf_variable_text_formate(gen.two_theta_min);
  t.two_theta_max = transf_variable_text_formate(gen.two_theta_max);
  // The selection must be a number from 1 to 230; any other stored number shows as group 1.
  t.entry = (gen.space_group_number >= 1 && gen.space_group_number <= 230) ? gen.space_group_number : 1;
  if (!dialog || !dialog(t)) return;
  for (const std::string& e : t.cell)
    if (blank(e)) return;
  gen.title = korv::fixed_text(t.title, 32);
  static const char* const fields[6] = {"a (A)", "b (A)", "c (A)", "alpha (deg)", "beta (deg)", "gamma (deg)"};
  for (int i = 0; i < 6; ++i) {
    float v = 0.0f;
    // Zero and negative lengths or angles are rejected here, before they can reach the divisions
    // and the volume.
    if (!read(t.cell[i], v, fields[i]) || v < small_value) return;
    gen.cell[i] = v;
  }
  float v = 0.0f;
  if (!read(t.wavelength, v, "wavelength (A)") || v < small_value) return;
  gen.wavelength = v;
  // Each limit is kept once it reads, as the values above.
  float tmin = 0.0f, tmax = 0.0f;
  if (!read(t.two_theta_min, tmin, "2theta min (deg)")) return;
  gen.two_theta_min = tmin;
  if (!read(t.two_theta_max, tmax, "2theta max (deg)")) return;
  gen.two_theta_max = tmax;
  // The limits are repaired rather than refused: a minimum of -5 becomes 0, a maximum of 0 becomes
  // 180, and a reversed pair such as 90 and 40 opens the whole range from 0 to 180. Equal limits
  // are left as they are.
  if (tmin < small_value) tmin = 0.0f;
  if (tmax < small_value) tmax = 180.0f;
  if (tmax < tmin) tmin = 0.0f, tmax = 180.0f;
  gen.two_theta_min = tmin;
  gen.two_theta_max = tmax;
  ok = 1;
  // The entry reads "  62. P N M A": the number before the point, the
  // symbol after it.
  const int entry = (t.entry >= 1 && t.entry <= 230) ? t.entry : 1;
  const std::string text = fmt("(i3)", entry) + ". " + std::string(korv::trimmed(list_space_groups[entry]));
  // The number field holds no point, so the first one found is the separator, whatever the symbol
  // contains.
  const std::size_t dot = text.find('.');
  gen.space_group_number = entry;
  gen.space_group_symbol = korv::fixed_text(text.substr(dot + 1), 20);
  Cell_State& c = p.state.cell;
  c.cell_a = gen.cell[0], c.cell_b = gen.cell[1], c.cell_c = gen.cell[2];
  c.cell_alpha = gen.cell[3], c.cell_beta = gen.cell[4], c.cell_gamma = gen.cell[5];
}

// Forces the cell onto the constraints of its crystal system, chosen by space group number; a, b,
// c are c[0] to c[2] and the angles c[3] to c[5]. Group 225 with a = 5 gets b = c = 5 and three
// right angles. Groups 143 to 194 all take hexagonal axes, with gamma 120. Groups 3 to 15 keep
// beta free, and groups 1 and 2 are left untouched.
void verif_cell_parameters(Hkl_Generation_Type& gen) {
  const int n = gen.space_group_number;
  auto& c = gen.cell;
  if (n >= 195 && n <= 230) {
    c[1] = c[2] = c[0];
    c[3] = c[4] = c[5] = 90.0f;
  } else if (n >= 143 && n <= 194) {
    c[1] = c[0];
    c[3] = c[4] = 90.0f;
    c[5] = 120.0f;
  } else if (n >= 75 && n <= 142) {
    c[1] = c[0];
    c[3] = c[4] = c[5] = 90.0f;
  } else if (n >= 16 && n <= 74) {
    c[3] = c[4] = c[5] = 90.0f;
  } else if (n >= 3 && n <= 15) {
    c[3] = c[5] = 90.0f;
  }
}

// Here s is sin(theta)/wavelength, so x is sin(theta) and the arctangent expression is its
// arcsine. With x = 0.5, theta is 30 and the result 60 degrees. At x = 1 the root would be zero,
// so that value and anything beyond the reach of the wavelength give 180.
void calcul_2theta(float s, float wavelength, float& two_theta) {
  const float x = wavelength * s;
  if (x * x < 1.0f)
    two_theta = 2.0f * std::atan(x / std::sqrt(1.0f - x * x)) * 180.0f / std::numbers::pi_v<float>;
  else
    two_theta = 180.0f;
}

// Returns the number of reflections written, or -1 when the dialog, the cell, the size, the space
// group or a file stops it. The checks come before the reflection array is allocated, since its
// size follows from the cell and the limits.
int hkl_generation(curvidex_params& p, Hkl_Generation_Type& gen, Space_Group_List& list_space_groups,
                   const Hkl_Dialog& dialog, const std::string& directory, const Tool_Windows& windows) {
  if (!gen.initialised) init_hkl_generation_parameters(p, gen);
  definition_space_groups(list_space_groups);
  int ok = 0;
  std::string not_read;
  get_hkl_generation_parameters(p, gen, list_space_groups, ok, dialog, &not_read);
  // A dialog that was merely cancelled leaves not_read empty and shows no box.
  if (!ok && !not_read.empty() && windows.report.box) windows.report.box("Curvidex message:", not_read);
  if (!ok) return -1;
  verif_cell_parameters(gen);
  const float pi = std::numbers::pi_v<float>;
  // Dividing by 360 halves 2theta and turns it into radians in one step. At 180 degrees and a
  // wavelength of 1.540598 the sine is 1 and stl_max about 0.649.
  gen.stl_min = std::sin(pi * gen.two_theta_min / 360.0f) / gen.wavelength;
  gen.stl_max = std::sin(pi * gen.two_theta_max / 360.0f) / gen.wavelength;

  // A cell of no volume is not generated.
  const double deg = std::numbers::pi / 180.0;
  const double ca = std::cos(gen.cell[3] * deg), cb = std::cos(gen.cell[4] * deg), cg = std::cos(gen.cell[5] * deg);
  const double radicand = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
  const double volume = double(gen.cell[0]) * gen.cell[1] * gen.cell[2] * std::sqrt(radicand);
  // Angles that cannot close a cell make the radicand negative: 60, 60 and 150 give about -0.68.
  // The root is then NaN, which the negated comparisons also catch.
  if (!(radicand > 0.0) || !(volume > 0.0) || !std::isfinite(volume)) {
    if (windows.report.box) windows.report.box("Curvidex message:", "! These angles do not form a unit cell !");
    return -1;
  }
  // The capacity of the list (the estimate below) and its index bounds, in
  // double.
  const double s_max = gen.stl_max, s_min = gen.stl_min;
  // A cubic cell of 10 A with stl from 0 to 0.649 has a volume of 1000 and asks for about 9600
  // reflections. This is worked out in double so that an excessive size is seen before the
  // library's estimate is taken as an int below.
  const double wanted = (8.0 * 1.05 * s_max * s_max * s_max - 8.0 * s_min * s_min * s_min) * 4.0 * std::numbers::pi / 3.0 * volume;
  double bound = 0.0;
  // Since stl is 1/(2d), an index along an axis of length a can reach 2 a stl_max; a = 10 and
  // 0.649 give a bound near 14.
  for (int i = 0; i < 3; ++i) bound = std::max(bound, 2.0 * gen.cell[i] * s_max + 1.0);
  const std::string refusal = hkl_capacity_refusal(wanted, bound, korv::os::physical_memory_bytes());
  if (!refusal.empty()) {
    if (windows.report.box) windows.report.box("Curvidex message:", refusal);
    return -1;
  }

  korv::Cell_Type cell;
  korv::set_crystal_cell(korv::Vec3f{{gen.cell[0], gen.cell[1], gen.cell[2]}},
                         korv::Vec3f{{gen.cell[3], gen.cell[4], gen.cell[5]}}, cell);
  korv::Space_Group_Type group;
  korv::Set_SpaceGroup(korv::trimmed(gen.space_group_symbol), group);
  // The error flag and message are shared by the library's symmetry calls, so they are read
  // straight after Set_SpaceGroup.
  if (korv::Symm_Error_Flag || group.Spg_Number == 0) {
    if (windows.report.box) windows.report.box("Curvidex message:", std::string(korv::trimmed(korv::Symm_Error_Message)));
    return -1;
  }
  gen.current_space_group = group;

  // Capacity: the estimate of the library, (8 1.05 stl_max^3 - 8 stl_min^3)
  // 4 pi V / 3.
  const int estimate = korv::get_maxnumref(gen.stl_max, cell.cell_vol, gen.stl_min);
  // At least one element, so that the array exists even when the estimate is zero.
  const int capacity = std::max(1, estimate);
  korv::Array1<korv::Reflect_Type> reflex(capacity);
  int count = 0;
  korv::hkl_gen(cell, group, true, gen.stl_min, gen.stl_max, count, reflex);
  // Keeps the loops below within the array, whatever count the generator reports.
  count = std::min(count, capacity);
  gen.reflection_count = count;
  korv::Array1<float> s(std::max(count, 1));
  korv::Array1<int> order(std::max(count, 1));
  for (int i = 1; i <= count; ++i) s(i) = reflex(i).s;
  // The reflections stay where they are: order receives their positions, counted from 1, and the
  // output loop reads them through it.
  if (count > 0) korv::sort_r(s, count, order);

  gen.table_path = join_path(directory, "gen_hkl.out");
  gen.list_path = join_path(directory, "gen_hkl_out.txt");
  std::ostringstream table, list;
  const std::string& symbol = group.HM_Symbol;
  const std::string symbol20 = korv::fixed_text(symbol, 20);
  table << " HKL list generation:\n -------------------\n \n";
  table << " Title:       " << gen.title << "\n";
  table << " Wavelength:  " << fmt("(f10.5)", gen.wavelength) << "\n";
  table << " 2theta_min:  " << fmt("(f10.5)", gen.two_theta_min) << "\n";
  table << " 2theta_max:  " << fmt("(f10.5)", gen.two_theta_max) << "\n";
  table << " Space group: " << symbol20 << "\n";
  const std::string lengths = fmt("(3f10.5)", gen.cell[0], gen.cell[1], gen.cell[2]);
  table << " Cell parameters: " << lengths << "\n";
  table << " Cell angles:     " << fmt("(3f10.5)", gen.cell[3], gen.cell[4], gen.cell[5]) << "\n";
  table << " \n > Number of reflexions: " << fmt("(i6)", count) << "\n \n";
  table << "          h   k   l   mult     stl(A-1)    d_hkl(A)    2theta(deg)\n \n";
  list << "!HKL list generation:\n!-------------------\n!\n";
  list << "!Title:       " << gen.title << "\n";
  list << "!Wavelength:  " << fmt("(f10.5)", gen.wavelength) << "\n";
  list << "!2theta_min:  " << fmt("(f10.5)", gen.two_theta_min) << "\n";
  list << "!2theta_max:  " << fmt("(f10.5)", gen.two_theta_max) << "\n";
  list << "!Space group: " << symbol20 << "\n";
  list << "!Cell parameters: " << lengths << "\n";
  list << "!Cell angles:     " << fmt("(3f10.5)", gen.cell[3], gen.cell[4], gen.cell[5]) << "\n";
  list << "!\n!> Number of reflexions: " << fmt("(i6)", count) << "\n!\n";
  list << "!         2theta(deg)    h   k   l\n!\n";
  for (int i = 1; i <= count; ++i) {
    const korv::Reflect_Type& r = reflex(order(i));
    // The spacing follows from stl = 1/(2d): an s of 0.05 gives 10 A.
    const float d = 0.5f / r.s;
    float tt = 0.0f;
    calcul_2theta(r.s, gen.wavelength, tt);
    table << fmt("(i6,1x,3i4,i6,6x,f8.5,4x,f8.5,8x,f7.3)", i, r.h(1), r.h(2), r.h(3), r.mult, r.s, d, tt) << "\n";
    list << fmt("(f7.3,3x,a,3i4,a)", tt, "(", r.h(1), r.h(2), r.h(3), ")") << "\n";
  }
  // Both or neither: the second is not written when the first fails.
  std::string reason;
  if (!korv::io::write_file_replacing(gen.table_path, table.str(), reason) ||
      !korv::io::write_file_replacing(gen.list_path, list.str(), reason)) {
    if (windows.report.box)
      windows.report.box("Curvidex message:", "! Unable to write the hkl list files !\n" + reason);
    return -1;
  }
  if (windows.show_file) gen.list_window = windows.show_file("HKL list: " + gen.table_path, gen.table_path);
  p.state.command.message_text = "hkl list stored in the " + gen.table_path + " and " + gen.list_path + " file";
  if (windows.report.box) windows.report.box("Curvidex message:", p.state.command.message_text);
  return count;
}

namespace {

// sg.out: the library's full listing of the group and its reflection
// conditions; then its window.
void write_sg_listing(const korv::Space_Group_Type& group, const std::string& path, const std::string& title,
                      const Tool_Windows& out) {
  // The listing goes through one fixed unit, so it must be closed before this routine runs again
  // and before the file is shown.
  if (korv::io::open_unit(sg_unit, path, {korv::io::FileStatus::Replace, korv::io::FileAction::Write}) !=
      korv::io::io_ok) {
    if (out.report.box) out.report.box("Curvidex message:", "! Unable to write " + path + " !");
    return;
  }
  korv::write_spacegroup(group, sg_unit, true);
  korv::search_extinctions_iunit(group, sg_unit);
  // Output may still be pending until the close, so a failed close is reported like a failed open
  // and no window is opened.
  if (korv::io::close_unit(sg_unit) != korv::io::io_ok) {
    if (out.report.box) out.report.box("Curvidex message:", "! Unable to write " + path + " !");
    return;
  }
  if (out.show_file) out.show_file(title, path);
}

}  // namespace

// Mode "PCR" lists the group already held in gen and returns, leaving sg.out in place; with no
// group held it does nothing. Any other mode prompts repeatedly, replacing sg.out for each group
// accepted, until a blank line or the end of input. An unknown symbol prints the message and asks
// again, keeping the previous group.
void get_spg_info(Hkl_Generation_Type& gen, std::string_view mode, const std::string& directory,
                  const Spg_Info_Windows& windows) {
  const std::string path = join_path(directory, "sg.out");
  if (mode.substr(0, std::min<std::size_t>(3, mode.size())) == "PCR") {
    if (gen.current_space_group.Spg_Number == 0) return;
    write_sg_listing(gen.current_space_group, path, "PCR space group infos: ", windows.out);
    return;
  }
  auto say = [&](const std::string& s) {
    if (windows.write_line) windows.write_line(std::string(korv::trimmed(s)));
  };
  say("     -----------------------------------------------");
  say("            Space group program");
  say("       (crystallographic library of the suite)");
  say("     -----------------------------------------------");
  say("");
  for (;;) {
    say("");
    say("   > Please enter space group (H-M, Hall, number): [exit=CR]");
    std::string line;
    if (!windows.read_line || !windows.read_line(line)) break;
    if (blank(line)) {
      // The windows are closed on a blank answer only; when reading itself fails, the loop ends
      // without this call.
      if (windows.close_windows) windows.close_windows();
      break;
    }
    // The cut comes before the trim, so leading blanks count towards the 20 characters.
    const std::string text(korv::trimmed(korv::fixed_text(line, 20)));  // the first 20 characters as typed
    korv::Space_Group_Type group;
    korv::Set_SpaceGroup(text, group);
    if (korv::Symm_Error_Flag || group.Spg_Number == 0) {
      const std::string message(korv::trimmed(korv::Symm_Error_Message));
      say(" => " + (message.empty() ? "Unknown space group: " + text : message));
      continue;
    }
    gen.current_space_group = std::move(group);
    write_sg_listing(gen.current_space_group, path, "Space group infos (sg.out): ", windows.out);
  }
  // Reached only from the prompting mode: its listing is temporary and goes when the session ends.
  std::remove(path.c_str());
}

void get_unit_cell_parameters(curvidex_params& p, Hkl_Generation_Type& gen, int& ok, const Cell_Dialog& dialog) {
  ok = 0;
  Cell_State& c = p.state.cell;
  // Pointers in the order of the edits, so that one index serves both the text and the value.
  std::array<float*, 6> cell{&c.cell_a, &c.cell_b, &c.cell_c, &c.cell_alpha, &c.cell_beta, &c.cell_gamma};
  std::array<std::string, 6> edits;
  for (int i = 0; i < 6; ++i) edits[i] = fmt(i < 3 ? "(f10.5)" : "(f10.3)", *cell[i]);
  if (!dialog || !dialog(edits)) return;
  for (const std::string& e : edits)
    if (blank(e)) return;
  for (int i = 0; i < 6; ++i) {
    float v = 0.0f;
    if (edit_value(edits[i], v) != 0 || v < small_value) return;
    *cell[i] = v;
  }
  ok = 1;
  // gen takes the cell only after all six values were accepted.
  for (int i = 0; i < 6; ++i) gen.cell[i] = *cell[i];
}

// Computes the volume from the current cell, with angles in degrees. A radicand that is not
// positive returns false and leaves cell_volume as it was; a non-finite product is stored but also
// returns false. For a = b = c = 10 with angles 90, 90 and 120 the radicand is 0.75 and the volume
// about 866.
bool volume_calculation(curvidex_params& p) {
  Cell_State& c = p.state.cell;
  const float deg = std::numbers::pi_v<float> / 180.0f;
  // V = abc sqrt(1 - cos^2 alpha - cos^2 beta - cos^2 gamma + 2 cos alpha cos beta cos gamma)
  // (International Tables Vol. B, section 1.1.2).
  const float ca = std::cos(c.cell_alpha * deg), cb = std::cos(c.cell_beta * deg), cg = std::cos(c.cell_gamma * deg);
  const float radicand = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  if (!(radicand > 0.0f)) return false;
  c.cell_volume = c.cell_a * c.cell_b * c.cell_c * std::sqrt(radicand);
  return std::isfinite(c.cell_volume);
}

void uc_volume(curvidex_params& p, Hkl_Generation_Type& gen, const Cell_Dialog& dialog, const Report_Sinks& out) {
  // The wrapper turns an empty callback into a cancelled dialog.
  const Cell_Dialog asked = [&](std::array<std::string, 6>& edits) { return dialog && dialog(edits); };
  int ok = 0;
  get_unit_cell_parameters(p, gen, ok, asked);
  if (!ok) return;
  // The volume must be computed before the text is built, because the message reads cell_volume
  // from the shared state.
  if (!volume_calculation(p)) {
    if (out.box) out.box("Curvidex message:", "! These angles do not form a unit cell !");
    return;
  }
  const Cell_State& c = p.state.cell;
  const std::string b15(15, ' ');
  std::string m = std::string(25, ' ') + "--------- Unit cell volume calculation ---------------\n\n";
  // Fixed fields: a value too wide for one shows as its asterisks.
  const auto fixed_or_whole = [](float v, int w, int d) {
    return korv::io::fmt("(f" + std::to_string(w) + "." + std::to_string(d) + ")", v);
  };
  m += b15 + "     a (A) = " + fixed_or_whole(c.cell_a, 12, 5) + b15 + "alpha (deg) = " + fixed_or_whole(c.cell_alpha, 12, 3) +
       "\n";
  m += b15 + "     b (A) = " + fixed_or_whole(c.cell_b, 12, 5) + b15 + "beta  (deg) = " + fixed_or_whole(c.cell_beta, 12, 3) +
       "\n";
  m += b15 + "     c (A) = " + fixed_or_whole(c.cell_c, 12, 5) + b15 + "gamma (deg) = " + fixed_or_whole(c.cell_gamma, 12, 3) +
       "\n\n";
  m += std::string(30, ' ') + "           >>>> VOLUME (A3) = " + fixed_or_whole(c.cell_volume, 15, 3);
  if (out.box) out.box("", m);
}

}  // namespace curvidex_classic
