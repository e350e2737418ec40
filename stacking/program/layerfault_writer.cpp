/*
 * Turns the loaded model back into the keyword text of a .flts file and puts that text in place of
 * an older file. WRITE_FLTS_FILE emits the sections in a fixed order to one unit: options and
 * sequences come from model, refinable values from engine, and codes from refinable. The engine
 * must therefore have been loaded from the model before a write. write_flts_file_safely wraps it
 * for a named file: it writes to FLTS_UNIT, copies the older file to .bak, and closes the unit as
 * the last step, or abandons it when an earlier step failed.
 */
#include "layerfault_writer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "layerfault_engine_state.h"
#include "layerfault_model.h"
#include "layerfault_reader.h"
#include "layerfault_run.h"

namespace layerfault {

namespace {

using korv::io::fmt;

// Messages go through the stdout unit of the io library, so that the tests can capture them in the
// same way as file text.
void console(const std::string& text) { korv::io::write_line(korv::io::stdout_unit, text); }

// A name at its field width, longer names whole.
std::string field(std::string_view name, size_t n) { return korv::fixed_text(name, std::max(n, name.size())); }

// Values in groups of per_line, each in format f.
void write_rows(int unit, const std::string& f, const std::vector<double>& v, int per_line) {
  // The last group may be short: 30 values at 24 per line give lines of 24 and 6. An empty v
  // writes no line at all, and per_line must be positive or the loop would not advance.
  for (size_t first = 0; first < v.size(); first += static_cast<size_t>(per_line)) {
    std::string line;
    for (size_t k = first; k < std::min(v.size(), first + static_cast<size_t>(per_line)); ++k) line += fmt(f, v[k]);
    korv::io::write_line(unit, line);
  }
}

}  // namespace

// Lines go out as they are made, so a false return leaves the sections before the problem already
// on the unit. A caller that needs a whole file has to discard the unit then.
bool WRITE_FLTS_FILE(int unit) {
  // The codes are encoded for writing only; the run keeps its decoded table.
  const Refinable_Table decoded = refinable;
  // The destructor puts the decoded table back on each way out, the two early false returns
  // included. It holds a reference, so decoded has to be declared before it in order to outlive
  // it.
  struct Restore {
    const Refinable_Table& table;
    ~Restore() { refinable = table; }
  } restore{decoded};
  // The copy above must be taken before this call. t refers to the global table itself, so the
  // codes read through it and through g below are the encoded ones.
  ENCODE_CODES();
  const StackingModel& m = model;
  const Engine_State& e = engine;
  const Refinable_Table& t = refinable;
  auto put = [&](const std::string& line) { korv::io::write_line(unit, line); };
  auto g = [&](int j) { return t.gen_code(j); };
  const int n = flts.n_layers_read;

  // Title.
  put("TITLE");
  put(korv::fixed_text(m.title, FLTS_LINE));
  put("  ");

  // Instrument.
  put("INSTRUMENTAL  AND  SIZE  BROADENING");
  put("!type of radiation");
  put(m.radiation == 0 ? " Radiation      X-RAY" : m.radiation == 1 ? " Radiation      NEUTRON" : " Radiation      ELECTRON");
  put("!               lambda1    lambda2   ratio ");
  // Five decimals: K-alpha wavelengths are given to 1e-5 Angstrom.
  put(" Wavelength  " + fmt("(3f10.4)", m.lambda1, m.lambda2, m.ratio));
  put("!instrumental aberrations      zero      sycos     sysin");
  put(" Aberrations               " + fmt("(3f10.4)", m.zero_shift, m.sycos, m.sysin));
  // Two blanks fewer than the keyword line and two decimals instead of four put each code under
  // its value: the first decimal point falls in column 33 on both lines (25 + 8 and 27 + 6).
  put(std::string(25, ' ') + fmt("(3f10.2)", g(G_ZERO), g(G_SYCOS), g(G_SYSIN)));
  const std::string trim = m.trim ? " TRIM" : "";
  // widths in F12.6 and sizes in F11.2; one that fills or overflows its
  // field goes whole after a blank, so that the file reads back
  auto widths = [](std::initializer_list<double> uvwx, std::initializer_list<double> sizes) {
    // -7618 in F12.6 is -7618.000000, twelve characters that fill the field. Without the extra
    // blank it would run into the value before it and the two would be read as one.
    std::string out;
    for (const double v : uvwx) out += korv::io::fixed_apart(v, 12, 6);
    for (const double v : sizes) out += korv::io::fixed_apart(v, 11, 2);
    return out;
  };
  // The kind decides which sizes are written: 3 has both Dg and Dl, 4 only Dg, 5 only Dl. The code
  // line has to list the same parameters in the same order; its 16 blanks match the 16 characters
  // of each keyword.
  switch (m.profile_type) {
    case 3:
      put("!instr. broadening       u           v           w           x         Dg         Dl");
      put(" Pseudo-Voigt   " + widths({e.pv_u, e.pv_v, e.pv_w, e.pv_x}, {e.pv_dg, e.pv_dl}) + trim);
      put(std::string(16, ' ') + fmt("(4f12.2,2f11.2)", g(G_U), g(G_V), g(G_W), g(G_X), g(G_DG), g(G_DL)));
      break;
    case 4:
      put("!instr. broadening       u           v           w           x         Dg");
      put("    Gaussian    " + widths({e.pv_u, e.pv_v, e.pv_w, e.pv_x}, {e.pv_dg}) + trim);
      put(std::string(16, ' ') + fmt("(4f12.2,f11.2)", g(G_U), g(G_V), g(G_W), g(G_X), g(G_DG)));
      break;
    case 5:
      put("!instr. broadening       u           v           w           x         Dl");
      put("   Lorentzian   " + widths({e.pv_u, e.pv_v, e.pv_w, e.pv_x}, {e.pv_dl}) + trim);
      put(std::string(16, ' ') + fmt("(4f12.2,f11.2)", g(G_U), g(G_V), g(G_W), g(G_X), g(G_DL)));
      break;
    default:
      // No keyword stands for another kind, so writing stops here and the text ends with the
      // aberration codes.
      console(" ERROR writing *.ftls file: Problem with instrumental parameters!");
      return false;
  }

  // Structure.
  put("  ");
  put(" STRUCTURAL  ");
  if (m.calc_aver_cell) {
    put("");
    put("!    Layers to be stacked to calculate the average cell ");
    put("CalcAverCell " + fmt("(i2)", m.n_aver_vectors));
    std::vector<double> v;
    std::string line;
    for (int k = 1; k <= m.n_aver_vectors; ++k) {
      line += fmt("(i3)", m.aver_vectors(k));
      // 25 numbers to a line: 30 layers give lines of 25 and 5. Both tests are in one condition,
      // so that exactly 25 layers give one line with no empty line after it.
      if (k % 25 == 0 || k == m.n_aver_vectors) {
        put(line);
        line.clear();
      }
    }
  }
  if (m.aver_cell_given) {
    put("");
    put("!    Average cell parameters (for Bragg positions in PRF file) ");
    put("AverCell " + fmt("(6f12.5)", m.aver_cell(1), m.aver_cell(2), m.aver_cell(3), m.aver_angles(1),
                          m.aver_angles(2), m.aver_angles(3)));
  }
  if (m.spgr_given) {
    put("");
    put("!    Average Space Group (for Bragg positions in PRF file) ");
    put("SpGR " + std::string(korv::trimmed(m.spgr_symbol)));
    put("");
  }
  // Viewer commands are kept whenever the input had them.
  if (m.n_lvs_cmd > 0) {
    put("");
    put("!    Lattiview commands ");
    put("");
    for (int i = 1; i <= m.n_lvs_cmd; ++i) put("LVS_CMD  " + std::string(korv::trimmed(m.lvs_cmd(i))));
    put(" ");
  }
  // The engine holds gamma in radians and the file has it in degrees, hence the factor rad2deg:
  // 2.0944 is written as 120.00.
  put("!         a            b            c          gamma ");
  // 3F12.6, F12.2; a value that fills its field goes whole after a blank
  put(" Cell  " + korv::io::fixed_apart(e.cell_a, 12, 6) + korv::io::fixed_apart(e.cell_b, 12, 6) +
      korv::io::fixed_apart(e.cell_c, 12, 6) + korv::io::fixed_apart(e.cell_gamma * e.rad2deg, 12, 2));
  // Seven blanks stand for the keyword " Cell  ", and the fields are 12 wide as above, so each
  // code ends below its value.
  put(std::string(7, ' ') + fmt("(4f12.2)", g(G_CELL_A), g(G_CELL_B), g(G_CELL_C), g(G_CELL_GAMMA)));
  put("!Laue symmetry");
  // The tolerance, in percent, is kept with the symbol.
  put(" Symm  " + korv::fixed_text(e.point_group, 12));  // no tolerance: read back as 1 %
  put("!number of layer types");
  put(" NLAYERS  " + fmt("(i2)", n));
  put("!layer width");
  // A finite width has a code line after it; an infinite one has no parameters and so no codes.
  if (m.finite_width) {
    put(" Lwidth" + fmt("(2f10.2)", e.width_a, e.width_b));
    put(fmt("(2f10.2)", g(G_DIAM_A), g(G_DIAM_B)));
  } else {
    put(" Lwidth  Infinite");
  }

  // Layers.
  int d = 0;
  // j is the layer number in the file, while d counts only the layers with atoms of their own, the
  // index of the engine's atom arrays. With layers 1 and 3 defined and 2 = 1, layer 3 has d = 2,
  // so d may advance only in the defined branch.
  for (int j = 1; j <= n; ++j) {
    put("  ");
    if (m.layer_defined(j)) {
      ++d;
      put(" LAYER" + fmt("(i6)", j));
      put("!Layer symmetry   ");
      put(" LSYM   " + korv::fixed_text(e.layer_symmetry(d) == LAYER_CENTRO ? "CentroSymmetric" : "None", 80));
      put("");
      put("!Atom name   number   x         y         z         Biso      Occ  ");
      // The engine may hold coordinates multiplied by 2 pi, which atoms_scaled tells. They are
      // divided back to fractions of the cell here, 3.14159 becoming 0.5; the stored positions are
      // not changed.
      const double to_fraction = e.atoms_scaled ? 1.0 / e.two_pi : 1.0;
      for (int k = 1; k <= e.layer_n_atoms(d); ++k) {
        const korv::Vec3d& p = e.atom_pos(k, d);
        // 5F10.5, each value too wide for its field whole after a blank
        std::string values;
        for (const double v : {p(1) * to_fraction, p(2) * to_fraction, p(3) * to_fraction, e.atom_B(k, d), e.atom_occ(k, d)})
          values += korv::io::fixed_apart(v, 10, 5);
        put(" Atom " + korv::fixed_text(e.atom_name(k, d), 4) + fmt("(i9)", e.atom_number(k, d)) + values);
        // 19 blanks cover " Atom " (6), the name (4) and the number (9), so the five codes stand
        // under x, y, z, Biso and occupancy.
        put(std::string(19, ' ') + fmt("(5f10.2)", t.atom_code(1, k, d), t.atom_code(2, k, d), t.atom_code(3, k, d),
                                       t.atom_code(4, k, d), t.atom_code(5, k, d)));
      }
    } else {
      // One width, chosen by j, serves both numbers: layer 3 gives " LAYER 3 = 1" and layer 12
      // gives " LAYER 12 =  1".
      const char* w = j <= 9 ? "(i2)" : j <= 99 ? "(i3)" : "(i6)";
      put(" LAYER" + fmt(w, j) + " =" + fmt(w, m.layer_equal_to(j)));
    }
  }

  // Stacking.
  put("  ");
  put(" STACKING");
  put("!stacking type");
  if (m.is_explicit) {
    put(" EXPLICIT ");
    // The flags are tested in the order semirandom, specific, random, and the first one set
    // decides what is written.
    if (m.seq_semirandom) {
      put("!number of layers");
      put(" SEMIRANDOM " + fmt("(f6.1)", e.l_cnt));
      put(" SEQ" + fmt("(4i5)", m.seq_run(1), m.seq_run(2), m.seq_run(3), m.seq_run(4)));
    } else if (m.seq_specific) {
      put(" SPECIFIC");
      // Layer numbers 1-9 in two columns; a two-digit one takes three, so
      // that it stays apart from the one before it.
      std::string line;
      // The length is kept as a floating number and rounded here. The sequence is then cut into
      // lines of 25 as for the average cell above.
      const int count = nint(m.l_cnt);
      for (int k = 1; k <= count; ++k) {
        line += fmt(m.l_seq(k) <= 9 ? "(i2)" : "(i3)", m.l_seq(k));
        if (k % 25 == 0 || k == count) {
          put(line);
          line.clear();
        }
      }
    } else if (m.seq_random) {
      put("!number of layers");
      put(" RANDOM " + fmt("(f6.1)", e.l_cnt));
    }
  } else {
    put(" RECURSIVE");
    put("!number of layers");
    // The number of layers can be refined, so a finite count is followed by its code; INFINITE has
    // neither number nor code.
    if (m.infinite) {
      put(" INFINITE");
    } else {
      put(fmt("(f6.1)", e.l_cnt));
      put(fmt("(f6.1)", g(G_NUM_LAYERS)));
    }
  }

  // Transitions: transition i -> j from the engine copies (i, j).
  put("  ");
  put(" TRANSITIONS");
  for (int i = 1; i <= n; ++i) {
    put("  ");
    put("  ");
    for (int j = 1; j <= n; ++j) {
      put("!layer " + fmt("(i2)", i) + " to layer " + fmt("(i2)", j));
      // 4F12.6, a stacking vector too long for its fields whole after a blank
      std::string lt;
      for (const double v : {e.alpha_ij(i, j), e.Rx_ij(i, j), e.Ry_ij(i, j), e.Rz_ij(i, j)})
        lt += korv::io::fixed_apart(v, 12, 6);
      put("LT " + lt);
      // The code table has the target layer first, (parameter, j, i), while the engine copies have
      // the source first. For 1 -> 2 the probability alpha_ij(1, 2) goes with trans_code(1, 2, 1);
      // equal index orders would give the code to the reverse transition. F15.2 spans "LT " and
      // the first F12.6 field, 3 + 12.
      put(fmt("(f15.2,3f12.2)", t.trans_code(1, j, i), t.trans_code(2, j, i), t.trans_code(3, j, i),
              t.trans_code(4, j, i)));
      // Parameters 5 to 10 of the code table are in the order of this line: 11, 22, 33, 12, 13,
      // 23. Values and codes must keep the same order.
      put("FW " + fmt("(6f12.6)", e.C11(i, j), e.C22(i, j), e.C33(i, j), e.C12(i, j), e.C13(i, j), e.C23(i, j)));
      put(fmt("(f15.2,5f12.2)", t.trans_code(5, j, i), t.trans_code(6, j, i), t.trans_code(7, j, i),
              t.trans_code(8, j, i), t.trans_code(9, j, i), t.trans_code(10, j, i)));
    }
  }
  put("  ");
  // A table for each kind the input gave, repeating the values of the LT
  // and FW lines at four decimals.
  static const char* const table_kinds[10] = {"A", "B", "C", "ALPHA", "FW11", "FW22", "FW33", "FW12", "FW13", "FW23"};
  // kind indexes three things that have to stay in step: the table_given flags, the names above
  // and the values v below. Kind 4, for example, is ALPHA and takes v[3], alpha_ij. The tables
  // must come after the LT lines, since the reader takes them in that order and the later values
  // stand.
  for (int kind = 1; kind <= 10; ++kind) {
    if (!flts.table_given(kind)) continue;
    put(std::string(" TABLE ") + table_kinds[kind - 1]);
    // "! \TO" is 5 characters, so 3 more end the first heading at column 8, the width of a value
    // in the rows below.
    std::string head = "! \\TO" + fmt("(i3)", 1);
    for (int j = 2; j <= n; ++j) head += fmt("(i8)", j);
    put(head);
    put(kind <= 3 ? "!FROM\\ " : "!FROM\\");
    for (int i = 1; i <= n; ++i) {
      std::string row;
      for (int j = 1; j <= n; ++j) {
        const double v[10] = {e.Rx_ij(i, j), e.Ry_ij(i, j), e.Rz_ij(i, j), e.alpha_ij(i, j), e.C11(i, j),
                              e.C22(i, j),   e.C33(i, j),   e.C12(i, j),   e.C13(i, j),     e.C23(i, j)};
        row += korv::io::fixed_apart(v[kind - 1], 8, 4);  // whole after a blank when too wide
      }
      put(row);
    }
  }

  // Calculation.
  put(" CALCULATION  ");
  // The three modes share no lines up to Replace_Files, and a mode outside them ends the writing
  // with false.
  if (m.calc_mode == MODE_SIMULATION) {
    put(" SIMULATION");
    if (m.sim_function == SIM_POWDER) {
      put(" ! Range of powder pattern:th2_min, th2_max, d_theta;   Scale_Factor and Background Level");
      put("POWDER" + fmt("(3f10.4)", m.th2_min_deg, m.th2_max_deg, m.step_2th_deg) + "    ScaleF " +
          fmt("(g14.5)", m.scale_factor) + "   Bckg_Level " + fmt("(f10.4)", m.bckg_level));
    } else if (m.sim_function == SIM_SADP) {
      put(" !Selected Area Diffraction Pattern: i_plane, l_upper, loglin, brightness");
      put("SADP" + fmt("(i2,f10.4,i2,f10.4)", m.i_plane, m.l_upper, m.loglin, m.brightness));
    } else if (m.sim_function == SIM_STREAK) {
      put(" !Streak calculation: adapt_quad, h_streak, k_streak, l0_streak, l1_streak, dl_streak");
      // A simulation has one streak, kept as element 1 of the arrays; a fit writes its n_streaks
      // streaks under EXPERIMENTAL.
      put("STREAK" + fmt("(i2,2i3,2f10.4,f12.6)", m.adapt_quad, m.h_streak(1), m.k_streak(1), m.l0_streak(1),
                         m.l1_streak(1), m.dl_streak(1)));
    } else {
      put("Layerfault cannot found what to write here. Please, provide CALCULATION section by yourself");
    }
  } else if (m.calc_mode == MODE_LOCAL_OPTIMIZER) {
    put(" LOCAL_OPTIMIZER   " + korv::fixed_text(m.opt_conditions.method, 20));
    put(" MXFUN  " + fmt("(i4)", m.opt_conditions.mxfun));
    put(" EPS  " + fmt("(f10.4)", m.opt_conditions.eps));
    put(" IOUT  " + fmt("(i2)", m.opt_conditions.iout));
    put(" ACC  " + fmt("(f10.7)", m.opt_conditions.acc));
  } else if (m.calc_mode == MODE_LMA) {
    put(" LMA");
    // BOXP is written only for a constrained fit, so its absence carries the unconstrained
    // setting.
    if (m.lsq_conditions.constrained) put(" BOXP    " + fmt("(f5.2)", m.lsq_conditions.max_change_pct));
    put(" Corrmax    " + fmt("(i4)", m.lsq_conditions.corr_threshold));
    put(" Maxfun     " + fmt("(i4)", m.lsq_conditions.max_cycles));
    put(" Tol     " + fmt("(g14.6)", m.lsq_conditions.tolerance));
    put(" Nprint     " + fmt("(i2)", m.lsq_conditions.print_every));
  } else {
    console(" ERROR writing *.ftls file: Problem with calculation section");
    return false;
  }
  if (m.replace_files) {
    put("");
    put(" Replace_Files");
  }
  if (m.unbroadened) put(" Unbroaden");
  if (m.log_scale) put(" Logarithm");

  // Experimental.
  if (m.calc_mode == MODE_LOCAL_OPTIMIZER || m.calc_mode == MODE_LMA) {
    // A simulation has no measured data, so this section is left out for it and the file ends
    // above.
    put("  ");
    put(" EXPERIMENTAL");
    put("!Filename                    Scale factor     code");
    // The scale factor and its code share one line for streaks as well as for a pattern; they have
    // no code line of their own.
    if (m.exp_streak) {
      put("EXPSTREAK" + fmt("(i4,f30.10,f12.5)", m.n_streaks, m.scale_factor, g(G_SCALE)));
      for (int i = 1; i <= m.n_streaks; ++i)
        put(field(m.streak_file(i), 31) + fmt("(i4,i3)", m.h_streak(i), m.k_streak(i)));
    } else {
      put(" File  " + field(korv::trimmed(m.pattern_file), 20) + fmt("(g14.6,f9.2)", m.scale_factor, g(G_SCALE)));
    }
    if (m.n_excluded != 0) {
      put(" Excluded_Regions  " + fmt("(i2)", m.n_excluded));
      for (int k = 1; k <= m.n_excluded; ++k) put(fmt("(2f10.4)", m.excluded_low(k), m.excluded_high(k)));
    }
    put(" Fformat  " + korv::fixed_text(m.pattern_format, 20));
    if (m.bgr_inter) {
      put("!Linear interpolation");
      put(" BgrInter    " + field(korv::trimmed(m.background_file), 20));
    }
    if (m.bgr_cheb) {
      put("!Polynomial  Number of coefficients");
      put(" BgrCheb          " + fmt("(i2)", m.n_cheb));
      put("!Chebychev Polynomial coefficients");
      // The codes of the background follow the fixed general ones: coefficient k is at
      // FIXED_GENERAL + k, and the patterns come after the n_cheb coefficients. With 3
      // coefficients, pattern 1 is at FIXED_GENERAL + 4.
      std::vector<double> c, codes;
      for (int k = 1; k <= m.n_cheb; ++k) {
        c.push_back(m.cheb_coeff(k));
        codes.push_back(g(FIXED_GENERAL + k));
      }
      // write_rows writes nothing for empty lists, so two blank lines hold the places of the value
      // line and the code line.
      if (m.n_cheb == 0) {
        put("");
        put("");
      }
      write_rows(unit, "(f12.5)", c, 24);
      write_rows(unit, "(f12.2)", codes, 24);
    }
    put("!Number of background patterns");
    put(" BgrNum " + fmt("(i2)", m.n_bgr_patt));
    if (m.bgr_patt_given) {
      bool hkl = false;
      // One pattern with an hkl file is enough for the wider heading; the heading is the only
      // thing this flag changes.
      for (int i = 1; i <= m.n_bgr_patt; ++i) hkl = hkl || !korv::trimmed(m.bgr_hkl_file(i)).empty();
      put(hkl ? "!Pattern file           Filename      Scale factor     code        hkl-file"
              : "!Pattern file           Filename      Scale factor     code");
      for (int i = 1; i <= m.n_bgr_patt; ++i) {
        const std::string name(korv::trimmed(m.bgr_file(i)));
        // Right-aligned in 20 columns, so impurity.dat gets 8 blanks before it; a name of 20
        // characters or more is left whole.
        const std::string right = name.size() < 20 ? std::string(20 - name.size(), ' ') + name : name;
        put(" BgrPatt    " + right + fmt("(g18.5,f10.2)", m.bgr_scale(i), g(FIXED_GENERAL + m.n_cheb + i)) + "    " +
            std::string(korv::trimmed(m.bgr_hkl_file(i))));
      }
    }
  }
  return true;
}

// The older file stands under its name until the unit is closed, which is why it can still be read
// for the copy after the new text has been written.
bool write_flts_file_safely(const std::string& name) {
  if (!open_output(FLTS_UNIT, name)) return false;
  const bool written = WRITE_FLTS_FILE(FLTS_UNIT);
  // The older file's copy in name.bak, made before the new one takes its name.
  std::string reason;
  // Stays true when there is no older file: a first write has nothing to keep and must not fail
  // for that.
  bool kept = true;
  // No copy is made after a failed write, so a .bak from an earlier write is not replaced for
  // nothing.
  if (written && korv::io::file_exists(name)) {
    std::istringstream in;
    korv::io::open_text_stream(name, in);
    std::ostringstream older;
    if (in) older << in.rdbuf();
    // The stream is tested first, so an older file that could not be read does not overwrite the
    // .bak with empty text.
    kept = in && korv::io::write_file_replacing(name + ".bak", older.str(), reason);
    if (!in) reason = "cannot read " + name;
  }
  if (!written || !kept) {
    // Abandoned, not closed: closing would let the cut or uncopied text take the name of the older
    // file. The reason is empty when the writer itself failed, as it has already given its
    // message.
    korv::io::abandon_unit(FLTS_UNIT);
    console(" => ERROR: " + name + " was not written; an older file of that name is kept" +
            (reason.empty() ? std::string() : " (" + reason + ")"));
    return false;
  }
  // Success needs a close without error. By this point the .bak may already hold the copy of the
  // older file, which itself still stands.
  if (korv::io::close_unit(FLTS_UNIT) != korv::io::io_ok) {
    console(" => ERROR: " + name + " was not written; an older file of that name is kept");
    return false;
  }
  return true;
}

}  // namespace layerfault
