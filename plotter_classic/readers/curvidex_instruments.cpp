// Instrument-coded pattern files (the refinement program's INSTRM layouts
// 0, 1, 3, 5, 6, 8 and 11): the library's readers parse them; here the
// pattern goes into its slot with the sigma rules of the plotter.
#include <algorithm>
#include <cmath>

#include "curvidex_readers.h"
#include "curvidex_readers_internal.h"
#include "korv_diffraction_patterns.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic {

using namespace readers_internal;

namespace {

constexpr int instrm_unit = 73;

struct Instrm_Layout {
  int code;
  int instrm;
  Library_Reader reader;
  bool cells;  // the variance is count / cells: a zero count keeps its cells
};

void instr0(int unit, korv::Diffraction_Pattern& pat) { korv::Read_Pattern_Instr0(unit, pat); }

const Instrm_Layout layouts[] = {
    {2, 0, instr0, false},
    {3, 1, korv::Read_Old_PX3_Pattern, true},
    {4, 3, korv::Read_Pattern_Instr3, true},
    {6, 5, korv::Read_Pattern_Instr5, false},
    {7, 6, korv::Read_Pattern_Instr6, true},
    {8, 8, korv::Read_HRPT_Pattern, false},
    {10, 11, korv::Read_Pattern_Instr11, false},
};

}  // namespace

namespace readers_internal {

bool parse_with_library(curvidex_params& p, const Reader_Callbacks& cb, Library_Reader reader, size_t from,
                        korv::Diffraction_Pattern& pat) {
  korv::io::open_unit_text(instrm_unit, unit_text_from(p.readers, from));
  reader(instrm_unit, pat);
  korv::io::close_unit(instrm_unit);
  if (korv::DiffPatt_Error_Flag) {
    read_error(p, cb, "!" + std::string(trimmed(korv::DiffPatt_Error_Message)) + " !");
    return false;
  }
  if (pat.npts > p.dims.MaxPoints) {
    p.readers.NPTS = p.dims.MaxPoints;
    increase_maxpoints(p, p.readers.NPTS, cb.out);
    return false;
  }
  return true;
}

}  // namespace readers_internal

bool instrm_code(int code) {
  for (const Instrm_Layout& l : layouts)
    if (l.code == code) return true;
  return false;
}

namespace {

void read_instrm_layout(curvidex_params& p, const Reader_Callbacks& cb, int code);

}  // namespace

void lecture_fichier_instrm(curvidex_params& p, const Reader_Callbacks& cb) {
  read_instrm_layout(p, cb, p.readers.data_file_format);
}
void lecture_fichier_instrm0(curvidex_params& p, const Reader_Callbacks& cb) { read_instrm_layout(p, cb, 2); }
void lecture_fichier_instrm1(curvidex_params& p, const Reader_Callbacks& cb) { read_instrm_layout(p, cb, 3); }
void lecture_fichier_instrm3(curvidex_params& p, const Reader_Callbacks& cb) { read_instrm_layout(p, cb, 4); }
void lecture_fichier_instrm5(curvidex_params& p, const Reader_Callbacks& cb) { read_instrm_layout(p, cb, 6); }
void lecture_fichier_instrm6(curvidex_params& p, const Reader_Callbacks& cb) { read_instrm_layout(p, cb, 7); }
void lecture_fichier_instrm8(curvidex_params& p, const Reader_Callbacks& cb) { read_instrm_layout(p, cb, 8); }
void lecture_fichier_instrm11(curvidex_params& p, const Reader_Callbacks& cb) { read_instrm_layout(p, cb, 10); }

namespace {

void read_instrm_layout(curvidex_params& p, const Reader_Callbacks& cb, int code) {
  Reader_State& r = p.readers;
  const Instrm_Layout* layout = nullptr;
  for (const Instrm_Layout& l : layouts)
    if (l.code == code) layout = &l;
  if (!layout) {
    p.state.command.read_ok = false;
    return;
  }
  const int n = p.state.selection.nb_patterns;

  korv::Diffraction_Pattern pat;
  if (!parse_with_library(p, cb, layout->reader, r.unit_next, pat)) return;
  // PX5 files hold 2θ data: a range past 180 degrees is no such file.
  if (layout->instrm == 3 && (pat.x_min > 180.0f || pat.x(pat.npts) > 180.0f)) {
    const std::string t =
        pat.x_min > 180.0f ? "! Erroneous format: THmin > 180.00 !" : "! Erroneous format: THmax > 180.00 !";
    report(p, cb, "Curvidex message: " + r.data_file_name, t, " => " + t);
    p.state.command.read_ok = false;
    return;
  }
  if (pat.npts < 2) {
    report(p, cb, "Curvidex message:", "! Problem with THmin, step & THmax !",
           " => ! Problem with THmin, step & THmax !");
    p.state.command.read_ok = false;
    return;
  }

  // INSTRM=6 scales the variance by the monitor ratio f (line 4: monitors
  // in columns 1-8 and 9-16): σ² = count·f / cells.
  float f = 1.0f;
  if (layout->instrm == 6) {
    const Unit_Lines lines{r};
    float counted = 0.0f;
    if (r.unit_next + 3 < lines.size()) {
      const std::string_view l4 = lines[r.unit_next + 3];
      korv::io::read_fmt(l4.size() > 8 ? l4.substr(8, 8) : std::string_view(), "(f8.0)", counted);
    }
    f = counted < 1.0f ? 1.0f : pat.monitor / counted;
  }
  double cells_sum = 0.0;
  for (int i = 1; i <= pat.npts; ++i) {
    float y = pat.y(i);
    const float var = std::fabs(pat.sigma(i));
    // cells = count·f / variance where the layout counts cells.
    const float cells = layout->cells && std::fabs(y) > 0.0f && var > 0.0f ? std::fabs(y) * f / var : 1.0f;
    cells_sum += cells;
    float s = std::sqrt(var);
    if (layout->cells && y <= 1.0e-5f) {
      y = 1.0f;
      s = std::sqrt(f / cells);
    }
    p.store.X(i, n) = pat.x(i);
    p.store.Y(i, n) = y;
    p.store.sigY(i, 1) = sigma_floor(s);
  }
  if (layout->cells && layout->instrm != 3) r.mean_cell_count = static_cast<float>(cells_sum / pat.npts);
  p.store.nombre_de_points(n) = pat.npts;
  p.store.PV_Format(n) = layout->instrm;
  p.store.raw_sigma(n) = layout->instrm == 0 ? 0 : 1;
  r.THmin = pat.x_min;
  r.step = pat.step;
  r.THmax = pat.x(pat.npts);
  r.NPTS = pat.npts;
  const std::string_view title = trimmed(pat.title);
  if (!title.empty() && layout->instrm != 1) p.state.legends.main_title = std::string(title).substr(0, 256);
  p.state.command.read_ok = true;
}

}  // namespace

void lecture_fichier_instrm14(curvidex_params& p, const Reader_Callbacks& cb) {
  Reader_State& r = p.readers;
  Selection_State& sel = p.state.selection;
  const int first = sel.nb_patterns;
  // Every bank keeps its sigmas: one column per pattern.
  if (p.store.sigY.extent(2) < p.dims.Max_Patterns)
    p.store.sigY = Array2<float>(p.dims.MaxPoints, p.dims.Max_Patterns, 0.0f);

  const std::string text = unit_text_from(r, r.unit_next);
  const Unit_Lines lines{r};
  int banks = 0;
  for (size_t i = r.unit_next; i < lines.size(); ++i)
    if (starts_with(left_trimmed(lines[i]), "BANK")) ++banks;
  const int room = p.dims.Max_Patterns - first + 1;
  if (banks > room) {
    report(p, cb, "Curvidex warning:",
           "!! Max_Patterns = " + std::to_string(p.dims.Max_Patterns) + ": the file holds " + std::to_string(banks) +
               " banks !!",
           " => WARNING: the file holds more banks than Max_Patterns");
    p.state.command.read_ok = false;
    return;
  }
  korv::Array1<korv::Diffraction_Pattern> pats(std::max(banks, 1));
  int count = std::max(banks, 1);
  korv::io::open_unit_text(instrm_unit, text);
  korv::Read_ISIS_Banks(instrm_unit, pats, count);
  korv::io::close_unit(instrm_unit);
  if (korv::DiffPatt_Error_Flag) {
    read_error(p, cb, "!" + std::string(trimmed(korv::DiffPatt_Error_Message)) + " !");
    return;
  }
  for (int k = 1; k <= count; ++k) {
    const korv::Diffraction_Pattern& pat = pats(k);
    if (pat.npts > p.dims.MaxPoints) {
      increase_maxpoints(p, p.dims.MaxPoints, cb.out);
      return;
    }
  }
  for (int k = 1; k <= count; ++k) {
    const korv::Diffraction_Pattern& pat = pats(k);
    const int q = first - 1 + k;
    for (int i = 1; i <= pat.npts; ++i) {
      p.store.X(i, q) = pat.x(i);
      p.store.Y(i, q) = pat.y(i);
      p.store.sigY(i, q) = std::sqrt(std::fabs(pat.sigma(i)));
    }
    finish_slot(p, q, pat.npts, 14);
  }
  r.sigmas_in_place = true;
  sel.nb_patterns = first - 1 + count;
  sel.nb_files_on_screen = sel.nb_patterns;
  p.state.x.tof_data = true;
  p.state.x.two_theta_data = false;
  p.state.x.energy_data = false;
  p.state.kind.isis_data_loaded = true;
  p.state.command.read_ok = true;
}

}  // namespace curvidex_classic
