// The INSTRUMENTAL, STRUCTURAL and LAYER sections of a .flts file.
#include <algorithm>
#include <cmath>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "layerfault_reader.h"
#include "layerfault_reader_internal.h"

namespace layerfault {

using namespace detail;

namespace {

// Reads the instrument, structure and layer sections of a .flts file into the shared model, and
// copies the refinable values with their codes into the refinable table. The readers run in that
// order, because the layer reader sizes its tables from the NLAYERS count of the structural
// section. Many instructions take two lines, values first and refinement codes on the next, so a
// branch steps the loop counter past the code line it has used. Codes are checked with codes_fit,
// and flags collected in the loop decide at the end whether the required instructions were
// present. Failures return at once and leave earlier values in place.
void console(const std::string& text) { korv::io::write_line(korv::io::stdout_unit, text); }

// Reads n codes from line n_code into the general slots first..first+n-1.
bool read_general_codes(int n_code, int first, int n) {
  // The codes go through a local copy that starts from the present ones and is written back after
  // a good read, so a failed read leaves the table as it was. The copy has six places, so n must
  // not exceed 6.
  float codes[6] = {};
  for (int k = 0; k < n; ++k) codes[k] = refinable.gen_code(first + k);
  if (n_code > flts.n_file_lines || !read_free_reals(file_line(n_code), n, codes)) return false;
  for (int k = 0; k < n; ++k) refinable.gen_code(first + k) = codes[k];
  return true;
}

}  // namespace

void read_instrumental_section(bool& ok) {
  ok = true;
  StackingModel& m = model;
  Refinable_Table& t = refinable;
  bool radiation = false, wavelength = false, profile = false;
  // The section ends on the line before the STRUCTURAL heading. If either heading was not found
  // the loop does not run, and the final test reports the missing parameters.
  const int last = flts.line_structural - 1;
  for (int n = flts.line_instrumental + 1; flts.line_instrumental > 0 && n <= last; ++n) {
    Flts_Line line;
    if (!prepare_line(flts.file_lines(n), line)) continue;
    const std::string& key = line.keyword;
    const std::string& rest = line.rest;
    if (key == "RADIATION") {
      if (contains(rest, "X-RAY"))
        m.radiation = 0;
      else if (contains(rest, "NEUTRON"))
        m.radiation = 1;
      else if (contains(rest, "ELECTRON"))
        m.radiation = 2;
      else
        return fail(ok, "ERROR reading radiation type");
      radiation = true;
    } else if (key == "WAVELENGTH") {
      // One or three numbers are valid. Two are refused, because a second wavelength needs its
      // intensity ratio: the first read fails, the second succeeds, and that success is the error.
      // With one number, lambda2 and ratio are not given by the line.
      if (!read_free(rest, {&m.lambda1, &m.lambda2, &m.ratio})) {
        if (read_free(rest, {&m.lambda1, &m.lambda2})) return fail(ok, "ERROR reading ratio");
        if (!read_free(rest, {&m.lambda1})) return fail(ok, "ERROR reading wavelength instruction");
      }
      // (a lambda1 of -1 made the bounds of the symmetry test's sample -3.5e9)
      if (!(m.lambda1 > 0.0f))
        return fail(ok, "ERROR: the wavelength must be above 0 A (line " + std::to_string(n) + ")");
      wavelength = true;
    } else if (key == "ABERRATIONS") {
      const bool good = read_free(rest, {&m.zero_shift, &m.sycos, &m.sysin});
      t.gen_value(G_ZERO) = m.zero_shift;
      t.gen_value(G_SYCOS) = m.sycos;
      t.gen_value(G_SYSIN) = m.sysin;
      if (!good) return fail(ok, "ERROR reading instrumental aberrations");
      // Aberrations are switched on by a value that matters or, further down, by a nonzero code.
      // The second test is needed because a shift that starts at zero can still be refined.
      if (std::fabs(m.zero_shift) + std::fabs(m.sycos) + std::fabs(m.sysin) > 0.0001f) flts.aberrations_on = true;
      if (!read_general_codes(++n, G_ZERO, 3))
        return fail(ok, "ERROR reading the refinement codes of the instrumental aberrations");
      if (!codes_fit(&t.gen_code(G_ZERO), 3, n, ok)) return;
      if (std::fabs(t.gen_code(G_ZERO)) + std::fabs(t.gen_code(G_SYCOS)) + std::fabs(t.gen_code(G_SYSIN)) > 0.1f)
        flts.aberrations_on = true;
    } else if (key == "PSEUDO-VOIGT" || key == "GAUSSIAN" || key == "LORENTZIAN") {
      bool good = false;
      int n_codes = 5;
      if (key == "PSEUDO-VOIGT") {
        m.profile_type = 3;
        good = read_free(rest, {&m.u, &m.v, &m.w, &m.x, &m.dg, &m.dl});
        n_codes = 6;
      } else if (key == "GAUSSIAN") {
        m.profile_type = 4;
        good = read_free(rest, {&m.u, &m.v, &m.w, &m.x, &m.dg});
        // The Gaussian line carries no Dl and the Lorentzian line no Dg, so the width not given is
        // set to this large number in place of an old value.
        m.dl = 100000.0f;
      } else {
        m.profile_type = 5;
        good = read_free(rest, {&m.u, &m.v, &m.w, &m.x, &m.dl});
        m.dg = 100000.0f;
      }
      const float values[6] = {m.u, m.v, m.w, m.x, m.dg, m.dl};
      // This relies on the slots from G_U on lying in the order U, V, W, x, Dg, Dl. The values are
      // stored before the read is judged, so the table follows the model even when the line is
      // bad.
      for (int k = 0; k < 6; ++k) t.gen_value(G_U + k) = values[k];
      const bool pv = m.profile_type == 3;
      if (!good)
        return fail(ok, pv ? "ERROR reading Pseudo-Voigt instruction" : "ERROR reading Gaussian/Lorentzian instruction");
      if (contains(rest, "TRIM")) m.trim = true;
      bool codes_read = false;
      // A Lorentzian line has five codes, but the fifth belongs to Dl, which does not directly
      // follow x in the table. Codes "11 0 0 0 21" therefore put 21 in G_DL; read_general_codes
      // would put it in the Dg slot.
      if (m.profile_type == 5) {
        // Codes of U, V, W, x and Dl; the Dg code keeps its value.
        float c[5] = {t.gen_code(G_U), t.gen_code(G_V), t.gen_code(G_W), t.gen_code(G_X), t.gen_code(G_DL)};
        codes_read = ++n <= flts.n_file_lines && read_free_reals(file_line(n), 5, c);
        if (codes_read) {
          for (int k = 0; k < 4; ++k) t.gen_code(G_U + k) = c[k];
          t.gen_code(G_DL) = c[4];
        }
      } else {
        codes_read = read_general_codes(++n, G_U, n_codes);
      }
      if (!codes_read)
        return fail(ok, pv ? "ERROR reading the refinement codes of the Pseudo-Voigt instruction"
                           : "ERROR reading the refinement codes of the Gaussian/Lorentzian instruction");
      // The whole range from U to Dl is checked, including a code the line did not supply.
      if (!codes_fit(&t.gen_code(G_U), G_DL - G_U + 1, n, ok)) return;
      profile = true;
    }
  }
  if (!(radiation && wavelength && profile)) fail(ok, "ERROR: Radiation type, wavelength or UVW parameters missing!");
}

namespace {

int laue_code(std::string_view symbol, int current) {
  // The code is the position in this list counted from 1, so "MMM" gives 4 and "AXIAL" gives 11;
  // the order must not be changed. Symbols are compared in upper case, as prepare_line delivers
  // them. UNKNOWN gives -1, and an unlisted symbol keeps the current code.
  static const char* const symbols[] = {"-1", "2/M(1)", "2/M(2)", "MMM", "-3", "-3M", "4/M", "4/MMM", "6/M", "6/MMM", "AXIAL"};
  for (int k = 0; k < 11; ++k)
    if (symbol == symbols[k]) return k + 1;
  if (symbol == "UNKNOWN") return -1;
  return current;
}

}  // namespace

void read_structural_section(bool& ok) {
  ok = true;
  StackingModel& m = model;
  Refinable_Table& t = refinable;
  m.n_lvs_cmd = 0;
  m.finite_width = false;
  bool cell = false, symmetry = false, count = false, width = false;
  const int last = flts.line_layer - 1;
  for (int n = flts.line_structural + 1; flts.line_structural > 0 && n <= last; ++n) {
    Flts_Line line;
    if (!prepare_line(flts.file_lines(n), line)) continue;
    const std::string& key = line.keyword;
    const std::string& rest = line.rest;
    if (key == "SPGR") {
      // The symbol is taken from the line as written, behind the four letters of the keyword,
      // because case matters in space group symbols. It is cut to 20 characters, and a trailing
      // comment from "!" on is dropped.
      const std::string raw = file_line(n);
      std::string symbol = korv::adjustl(raw.size() > 4 ? raw.substr(4) : std::string());
      symbol = symbol.substr(0, std::min<size_t>(symbol.size(), 20));
      const size_t bang = symbol.find('!');
      if (bang != std::string::npos) symbol = symbol.substr(0, bang);
      symbol = std::string(korv::trimmed(symbol));
      m.spgr_symbol = korv::fixed_text(symbol, 20);
      korv::Set_SpaceGroup(symbol, m.aver_space_group);
      if (korv::Symm_Error_Flag || symbol.empty()) return fail(ok, "Error in space group symbol: " + symbol);
      m.spgr_given = true;
    } else if (key == "AVERCELL") {
      float* c = m.aver_cell.data();
      float* a = m.aver_angles.data();
      if (!read_free(rest, {c, c + 1, c + 2, a, a + 1, a + 2}))
        return fail(ok, "ERROR reading average cell parameters");
      m.aver_cell_given = true;
    } else if (key == "LVS_CMD") {
      if (m.n_lvs_cmd >= MODEL_LVS_LINES)
        return fail(ok, at_line("ERROR: more than " + std::to_string(MODEL_LVS_LINES) + " LVS_CMD lines", n));
      ++m.n_lvs_cmd;
      if (contains(rest, "SEQ")) m.lvs_seq = true;
      const std::string raw = file_line(n);
      // The command text is stored with its case kept, from behind the seven characters of the
      // keyword; the upper-cased rest serves just for the SEQ test.
      m.lvs_cmd(m.n_lvs_cmd) = korv::fixed_text(korv::adjustl(raw.size() > 7 ? raw.substr(7) : std::string()), 180);
    } else if (key == "CALCAVERCELL") {
      console(" => An average cell will be calculated at the end of the refinement.");
      if (!read_free(rest, {&m.n_aver_vectors}))
        return fail(ok, "ERROR reading the number of transition vectors for calculating the average cell");
      if (m.n_aver_vectors < 1 || m.n_aver_vectors > MODEL_AVER_VECTORS)
        return fail(ok, at_line("ERROR: the number of transition vectors must be 1 to " +
                                    std::to_string(MODEL_AVER_VECTORS),
                                n));
      // The layer numbers stand on the next line that does not start with "!". A separate counter
      // looks for it, and n is moved there at the end so that the loop does not read the list as
      // an instruction.
      int k = n + 1;
      while (k <= flts.n_file_lines && korv::trimmed(file_line(k)).substr(0, 1) == "!") ++k;
      std::vector<int> v(static_cast<size_t>(m.n_aver_vectors), 0);
      const bool good = k <= flts.n_file_lines && read_free_ints(file_line(k), m.n_aver_vectors, v.data());
      if (!good) return fail(ok, "ERROR reading the transition vectors for calculating the average cell");
      for (int q = 1; q <= m.n_aver_vectors; ++q) {
        const int layer = v[static_cast<size_t>(q - 1)];
        // The bound is the table limit and not the number of layer types, since NLAYERS may stand
        // further down in the section.
        if (layer < 1 || layer > MODEL_LAYERS)
          return fail(ok, at_line("ERROR: layer number " + std::to_string(layer) + " out of range", k));
        m.aver_vectors(q) = layer;
      }
      // The first layer is repeated behind the last, so that each entry has a successor and the
      // sequence closes: a count of 2 with layers 1 2 is stored as 1 2 1. The table needs one
      // place more than the count.
      m.aver_vectors(m.n_aver_vectors + 1) = m.aver_vectors(1);
      m.calc_aver_cell = true;
      n = k;
    } else if (key == "CELL") {
      float gamma = 0.0f;
      const bool good = read_free(rest, {&m.cell_a, &m.cell_b, &m.cell_c, &gamma});
      t.gen_value(G_CELL_A) = m.cell_a;
      t.gen_value(G_CELL_B) = m.cell_b;
      t.gen_value(G_CELL_C) = m.cell_c;
      t.gen_value(G_CELL_GAMMA) = gamma;
      if (!good) return fail(ok, "ERROR reading cell parameters");
      // The metric divides by the edges: positive edges, an angle inside
      // (0, 180).  (Long a and b are refused by the size of their
      // reflection list.)
      if (!(m.cell_a > 0.0f && m.cell_b > 0.0f && std::isfinite(m.cell_a) && std::isfinite(m.cell_b)))
        return fail(ok, "ERROR: the cell edges a and b must be positive (line " + std::to_string(n) + ")");
      if (!(m.cell_c > 0.0f && std::isfinite(m.cell_c)))
        return fail(ok, "ERROR: the cell edge c must be positive (line " + std::to_string(n) + ")");
      if (!(gamma > 0.0f && gamma < 180.0f))
        return fail(ok, "ERROR: the cell angle gamma must lie within 0 .. 180 degrees (line " + std::to_string(n) + ")");
      // The model holds gamma in radians while the refinable table holds it in degrees: 120 is
      // stored as 120 in the table and as about 2.0944 here. Code that moves values between the
      // two must convert.
      m.cell_gamma = static_cast<float>(gamma * 3.14159265358979323846 / 180.0);
      if (!read_general_codes(++n, G_CELL_A, 4))
        return fail(ok, "ERROR reading the refinement codes of the cell parameters");
      if (!codes_fit(&t.gen_code(G_CELL_A), 4, n, ok)) return;
      cell = true;
    } else if (key == "SYMM") {
      const size_t k = rest.find(' ');
      if (rest.empty()) return fail(ok, "ERROR reading the SYMM instruction");
      // The symbol ends at the first blank; with no blank, k is npos and the whole rest is taken.
      const std::string symbol = rest.substr(0, k);
      m.symm_symbol = korv::fixed_text(symbol, FLTS_LINE);
      float tol = 1.0f;
      // The tolerance is optional and written in percent. A missing or unreadable number counts as
      // 1, which is stored as 0.01.
      if (k == std::string::npos || !read_free(rest.substr(k), {&tol})) tol = 1.0f;
      m.symm_tolerance = tol * 0.01f;
      m.symm = laue_code(symbol, m.symm);
      symmetry = true;
    } else if (key == "NLAYERS") {
      if (!read_free(rest, {&m.n_layers})) return fail(ok, "ERROR reading number of layer types");
      if (m.n_layers == 0) return fail(ok, "ERROR reading number of layer types. It can not be zero.");
      if (m.n_layers < 0 || m.n_layers > MODEL_LAYERS)
        return fail(ok, at_line("ERROR: the number of layer types must be 1 to " + std::to_string(MODEL_LAYERS), n));
      count = true;
    } else if (key == "LWIDTH") {
      if (contains(rest, "INFINITE")) {
        // Infinite layers have no code line, so the loop goes on directly and finite_width keeps
        // the false set at the start.
        width = true;
        continue;
      }
      if (rest.empty()) return fail(ok, "ERROR: No parameter in the Layer width instruction: this must be given!");
      const bool good = read_free(rest, {&m.diameter_a, &m.diameter_b});
      t.gen_value(G_DIAM_A) = m.diameter_a;
      t.gen_value(G_DIAM_B) = m.diameter_b;
      m.finite_width = true;
      if (m.diameter_a == 0.0f || m.diameter_b == 0.0f)
        return fail(ok, "ERROR reading layer width parameters: width along a or b cannot be zero");
      if (!good) return fail(ok, "ERROR reading layer width parameters");
      if (!read_general_codes(++n, G_DIAM_A, 2))
        return fail(ok, "ERROR reading the refinement codes of layer width parameters");
      if (!codes_fit(&t.gen_code(G_DIAM_A), 2, n, ok)) return;
      width = true;
    } else {
      // An unknown keyword here gives a warning and reading goes on, while the instrumental and
      // layer readers pass over such lines silently.
      console(" => WARNING! Unknown keyword: " + std::string(korv::trimmed(key)));
    }
  }
  if (!(cell && symmetry && count && width))
    fail(ok, "ERROR: cell parameters, Laue symmetry, number of layer types, or layers width missing!");
}

void read_layer_sections(bool& ok) {
  ok = true;
  StackingModel& m = model;
  Refinable_Table& t = refinable;
  // The clamp keeps the table sizes valid if the count is out of range; the comparison with the
  // layers really read comes after the loop.
  const int n_layers = std::clamp(m.n_layers, 0, MODEL_LAYERS);
  m.layer_defined = korv::Array1<bool>(n_layers, false);
  m.layer_equal_to = korv::Array1<int>(n_layers, 0);
  int L = 0, T = 0;
  bool symmetry = false, atoms = false;
  korv::Array1<int> n_atoms(MODEL_LAYERS, 0);
  const int last = flts.line_stacking - 1;
  // The loop starts on the heading itself, not behind it, because the first LAYER line is also the
  // first instruction.
  for (int n = flts.line_layer; flts.line_layer > 0 && n <= last; ++n) {
    Flts_Line line;
    if (!prepare_line(flts.file_lines(n), line)) continue;
    const std::string& key = line.keyword;
    const std::string& rest = line.rest;
    if (key == "LAYER") {
      if (L >= n_layers)
        return fail(ok, at_line("ERROR: more LAYER sections than the " + std::to_string(n_layers) + " of NLAYERS", n));
      if (!contains(rest, "=")) {
        ++L;
        ++T;
        // L counts the layers as written and T the distinct ones that own atoms. For "LAYER 1",
        // "LAYER 2 = 1", "LAYER 3" the actual types are 1, 1, 2, so three layers share two sets of
        // atoms.
        m.layer_actual(L) = T;
        m.layer_defined(L) = true;
        m.n_actual = T;
        flts.n_layers_read = L;
        continue;
      }
      ++L;
      int written = 0, other = 0;
      std::string eq;
      const bool good = read_free(rest, {&written, &eq, &other});
      m.layer_defined(L) = false;
      m.layer_equal_to(L) = other;
      if (!good || eq != "=") return fail(ok, "ERROR reading layer equivalencies");
      if (!(0 < other && other < written)) {
        // list-directed: a blank first, integers in 12 columns (separator
        // and 11 digits), a separator between a number and the text after it
        console(" Layer" + korv::io::fmt("(i12)", written) + "  cannot be equal to layer" +
                korv::io::fmt("(i12)", other) + " .");
        ok = false;
        return;
      }
      // The actual type of the other layer is copied below, so that layer must already have been
      // read. "LAYER 5 = 4" as the second section passes the test on the written numbers but is
      // refused here.
      if (other >= L)
        return fail(ok, at_line("ERROR: layer " + std::to_string(other) + " is not read before layer " +
                                    std::to_string(L),
                                n));
      m.layer_actual(L) = m.layer_actual(other);
      flts.n_layers_read = L;
    } else if (key == "LSYM") {
      if (T < 1) return fail(ok, at_line("ERROR: LSYM before any LAYER", n));
      if (rest.compare(0, 15, "CENTROSYMMETRIC") == 0)
        m.layer_symmetry(T) = 1;
      else if (rest.compare(0, 4, "NONE") == 0)
        m.layer_symmetry(T) = 0;
      else
        return fail(ok, "ERROR: error reading layer symmetry");
      symmetry = true;
    } else if (key == "ATOM") {
      if (T < 1) return fail(ok, at_line("ERROR: ATOM before any LAYER", n));
      if (n_atoms(T) >= MODEL_ATOMS)
        return fail(ok, at_line("ERROR: more than " + std::to_string(MODEL_ATOMS) + " atoms in layer type " +
                                    std::to_string(T),
                                n));
      // The local counter gives the atom its place at once; the model's own count is raised after
      // the code line has been accepted.
      const int k = ++n_atoms(T);
      korv::Array1<std::string> words(30, std::string(20, ' '));
      int n_words = 0;
      korv::getword(rest, words, n_words);
      if (n_words < 7) {
        console(" => ERROR reading atomic parameters. Parameter missing in atom " +
                std::string(korv::trimmed(n_words >= 2 ? words(2) : std::string())) + " from layer " +
                korv::io::fmt("(i3)", T));
        ok = false;
        return;
      }
      // The words are name, number, x, y, z, Biso and occupancy, so coordinate c is word c + 2.
      // Coordinates and occupancy may be fractions: "1/4" is read as 0.25.
      for (int c = 1; c <= 3; ++c) {
        read_real_or_fraction(words(c + 2), m.atom_pos(c, k, T));
        t.atom_value(c, k, T) = m.atom_pos(c, k, T);
        if (korv::String_Error_Flag) {
          console(std::string(korv::trimmed(korv::String_Error_Message)));
          ok = false;
          return;
        }
      }
      m.atom_name(k, T) = korv::fixed_text(words(1), 4);
      int number = m.atom_number(k, T);
      // An unreadable number is not an error: the atom keeps the number it had, as the read goes
      // into a local copy.
      if (read_free(words(2), {&number})) m.atom_number(k, T) = number;
      const bool biso_good = read_free(words(6), {&m.atom_biso(k, T)});
      t.atom_value(4, k, T) = m.atom_biso(k, T);
      read_real_or_fraction(words(7), m.atom_occ(k, T));
      t.atom_value(5, k, T) = m.atom_occ(k, T);
      if (korv::String_Error_Flag) {
        console(std::string(korv::trimmed(korv::String_Error_Message)));
        ok = false;
        return;
      }
      if (m.atom_occ(k, T) < 0.0f || m.atom_occ(k, T) > 1.0f)
        return fail(ok, "ERROR reading atomic parameters. Occupation must be between 0 and 1");
      if (!biso_good) return fail(ok, "ERROR reading atomic parameters");
      // The extent of a layer is tracked in whole cells, truncated towards zero: z = 1.3 counts as
      // 1 and z = -0.4 as 0.
      const float h = std::trunc(m.atom_pos(3, k, T));
      m.layer_high_z(T) = std::max(m.layer_high_z(T), h);
      m.layer_low_z(T) = std::min(m.layer_low_z(T), h);
      float codes[5];
      for (int c = 1; c <= 5; ++c) codes[c - 1] = t.atom_code(c, k, T);
      if (++n > flts.n_file_lines || !read_free_reals(file_line(n), 5, codes))
        return fail(ok, "ERROR reading atomic parameters refinement codes");
      // The codes are checked while still in the local array, so a code that does not fit never
      // reaches the table.
      if (!codes_fit(codes, 5, n, ok)) return;
      for (int c = 1; c <= 5; ++c) t.atom_code(c, k, T) = codes[c - 1];
      m.n_actual = T;
      m.layer_n_atoms(T) = k;
      atoms = true;
    }
  }
  if (m.n_layers != flts.n_layers_read) return fail(ok, "ERROR with the number of layer types.");
  for (int d = 1; d <= m.n_actual; ++d) {
    if (m.layer_symmetry(d) != 1) continue;
    // A centrosymmetric layer lists half of its atoms, so its extent is made symmetric about zero
    // by taking the larger side: low -2 and high 1 become -2 and 2, low -1 and high 3 become -3
    // and 3.
    if (m.layer_high_z(d) < -m.layer_low_z(d))
      m.layer_high_z(d) = -m.layer_low_z(d);
    else if (m.layer_high_z(d) > -m.layer_low_z(d))
      m.layer_low_z(d) = -m.layer_high_z(d);
  }
  m.max_atoms = *std::max_element(m.layer_n_atoms.begin(), m.layer_n_atoms.end());
  if (!(symmetry && atoms)) fail(ok, "ERROR: layer symmetry or layer atomic parameters missing!");
}

}  // namespace layerfault
