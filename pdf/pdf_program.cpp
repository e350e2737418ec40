#include "pdf_program.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>

#include "korv_checked_numbers.h"
#include "korv_file_names.h"
#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_structure_files.h"
#include "korv_text.h"
#include "pdf_restraints.h"
#include "pdf_sharpening.h"
#include "pdf_structure.h"
#include "pdf_text.h"

namespace pdf {

namespace {

using korv::io::fmt;

void Screen(std::string_view t) { korv::io::write_line(6, t); }

// A stop of the run: the message is shown, Enter awaited, status returned.
struct Run_Stop {
  int status = 1;
};

struct Run_State {
  std::string Job_Code, Out_Code, Job_File_Name, Second_Argument;
  bool refinement = true;
  bool Numbered_Copy = false;
  int Listing = 0;           // the unit of Listing_Name
  std::string Listing_Name;
  bool Inputs_Read = false;  // the inputs have been checked against the outputs
  float Chi2 = -1.0f;
  std::clock_t start = 0;
};

// The listing made so far written to its file (the unit closed); false with
// the reason on the screen.
bool Write_Listing(Run_State& rs) {
  if (rs.Listing <= 0) return true;
  std::string reason;
  const int status = korv::io::close_unit(rs.Listing, reason);
  rs.Listing = 0;
  if (status == korv::io::io_ok) return true;
  Screen(" => Error writing the file: " + reason);
  return false;
}

// The output code: the job code up to a "_new" of its file part (the
// folder's "_new" kept).
std::string Out_Code_Of(const std::string& job_code) {
  const size_t at = korv::file_part_start(job_code);
  const size_t nw = job_code.find("_new", at);
  return nw == std::string::npos ? job_code : job_code.substr(0, nw);
}

// True when the file part of the code holds "_new".
bool Is_New_Code(const std::string& job_code) { return korv::file_part(job_code).find("_new") != std::string_view::npos; }

// The refined job: the job itself for a "_new" code, else code_new.klf.
std::string Refined_Job_Name(const std::string& job_code) {
  return Is_New_Code(job_code) ? job_code + ".klf" : job_code + "_new.klf";
}

// The profile of pattern i: code.prf, or code_NPnn.prf in a job of several.
std::string Profile_Name(const PDF_Job_Type& job, const std::string& out_code, int i) {
  return (job.Num_Patterns == 1 ? out_code : out_code + "_NP" + fmt("(i2.2)", i)) + ".prf";
}

// The calculated G(r) beside a calculation's pattern: its name without the
// extension of its file part, + "_cmp_gr.dat".
std::string Compared_PDF_Name(const PDF_Pattern& p) {
  return std::string(korv::without_extension(korv::trimmed(korv::adjustl(p.Filename)))) + "_cmp_gr.dat";
}

void Both(const Run_State& rs, std::string_view t) {
  Screen(t);
  if (rs.Listing > 0) korv::io::write_line(rs.Listing, t);
}

// On the screen, and in the listing after an empty line.
void Both_After_Blank(const Run_State& rs, std::string_view t) {
  if (rs.Listing > 0) korv::io::write_line(rs.Listing, "");
  Both(rs, t);
}

void Wait_For_Enter() {
  std::string line;
  korv::io::read_line(5, line);  // end of input ends the wait as well
}

// The reason, when given, follows the message on a line of its own.
[[noreturn]] void Stop_Run_With_Message(std::string_view message, std::string_view reason = {}) {
  Screen("");
  Screen(" => " + std::string(korv::trimmed(message)));
  std::string_view why = korv::trimmed(reason);
  why.remove_prefix(std::min(why.find_first_not_of(' '), why.size()));
  if (!why.empty()) Screen(why.starts_with("=>") ? " " + std::string(why) : " => " + std::string(why));
  Screen(" => Pairdist aborted! ");
  Screen("");
  Screen(" => Press <enter> to finish ");
  Wait_For_Enter();
  throw Run_Stop{};
}

[[noreturn]] void Abort_With_Message(std::string_view message) {
  Screen("");
  Screen(" => " + std::string(korv::trimmed(message)));
  Screen(" => Program terminated! ");
  Screen("");
  Screen(" => Press <enter> to finish ");
  Wait_For_Enter();
  throw Run_Stop{};
}

void Write_Banner(int lun) {
  const std::string frame = "    " + std::string(70, '*');
  for (const std::string& t :
       {std::string(), std::string(), std::string("                      ------ PROGRAM: Pairdist  ------"),
        std::string("                    ---- Version 0.7 October 2016 ----"), frame,
        std::string("    *       Refinement of PDF patterns from *.KLF and *.GR  files        *"),
        std::string("    *              with Restraints on distances and angles               *"), frame,
        std::string("                     (pair sums of Gaussian peaks per atom)"), std::string()})
    korv::io::write_line(lun, t);
}

// A calculation writes the pairs of phase 1 to <code>_pairs.lst, whatever
// a PAIRFILE line named (" => Writing pairs-file in " names it).
void Calculation_Pairs_File(PDF_Phase_Type& ph, const std::string& out_code) {
  const std::string name = out_code + "_pairs.lst";
  ph.Write_Pairs = true;
  ph.Pair_File = name;
}

bool Exists(const std::string& f) {
  std::error_code ec;
  return std::filesystem::is_regular_file(f, ec);
}

// The mean scattering power of phase f for pattern p (0 when the job has none).
float Scatt_Mean_Of(const PDF_Job_Type& job, int f, int p) {
  const std::vector<float>& m = job.Job_Phases(f).Scatt_Mean;
  return p >= 1 && size_t(p) <= m.size() ? m[size_t(p - 1)] : 0.0f;
}

// Pair kinds of every (pattern, phase): Pair_Type_Tables(p, f); empty when
// a table cannot be made (PDF_Error_Message set).
korv::Array2<Pair_Type_Table> Set_Pair_Type_Tables(const PDF_Job_Type& job) {
  korv::Array2<Pair_Type_Table> Pair_Type_Tables(job.Num_Patterns, job.Num_Phases);
  for (int p = 1; p <= job.Num_Patterns; ++p)
    for (int f = 1; f <= job.Num_Phases; ++f)
      if (!Set_Pair_Kinds(job.Phase_Structure(f), job.Job_Patterns(p).Jobtype, Scatt_Mean_Of(job, f, p),
                          Pair_Type_Tables(p, f)))
        return {};
  return Pair_Type_Tables;
}

// Two- and three-column files: the rows inside [rmin, rmax]; the grid from
// the rows kept.
bool Read_Columns(PDF_Pattern& pat) {
  korv::Array2<float> table;
  korv::Vec<int, 2> dims{};
  bool ok = false;
  Read_Two_Column_File(korv::trimmed(pat.Filename), table, dims, &ok);
  if (!ok || dims(1) < 1 || dims(2) < 2) return false;
  int first = 1, last = dims(1);
  for (int i = 1; i <= dims(1); ++i) {
    if (table(i, 1) > pat.rmax) {
      last = i - 1;
      break;
    }
    if (table(i, 1) < pat.rmin) first = i + 1;
  }
  const int n = last - first + 1;
  if (n < 1) {
    Allocate_PDF_Pattern(pat, 0);  // says that no point is left
    return false;
  }
  // (one row: its spacing, (rmax - rmin)/(n - 1), would divide by zero)
  if (n < 2) return false;
  Allocate_PDF_Pattern(pat, n);
  for (int j = 1; j <= n; ++j) {
    pat.r(j) = table(first + j - 1, 1);
    pat.Gobs(j) = table(first + j - 1, 2);
  }
  float gmin = std::numeric_limits<float>::max(), gmax = -std::numeric_limits<float>::max();
  for (int j = 1; j <= n; ++j) {
    gmin = std::min(gmin, pat.Gobs(j));
    gmax = std::max(gmax, pat.Gobs(j));
  }
  const float b = gmin - 0.01f * (gmax - gmin);
  for (int j = 1; j <= n; ++j)
    pat.Sigma(j) = dims(2) >= 3 ? table(first + j - 1, 3) : std::sqrt(std::max(pat.Gobs(j) - b, 0.0f));
  if (!Set_PDF_Grid_Statistics(pat)) return false;
  pat.ymin = gmin;
  pat.ymax = gmax;
  return true;
}

std::string Std_Text(float v, float s) {
  std::string t(40, ' ');
  korv::setnum_std(v, s, t);
  return std::string(korv::trimmed(korv::adjustl(t)));
}

// The density term -4 pi rho0 r of G when rho0 follows the structure
// (rho0 = Multip sum(occ)/V): its derivatives by the cell and the
// occupancies, added to D.  V = abc sqrt(W), W = 1 - cos^2 al - cos^2 be
// - cos^2 ga + 2 cos al cos be cos ga (International Tables Vol. B, 1.1.3).
void Add_Density_Terms(const PDF_Job_Type& job, int f, const PDF_Pattern& pat, const std::vector<PDF_Param>& params,
                       korv::Array2<float>& D) {
  const PDF_Phase& ph = job.Job_Phases(f);
  if (ph.Dns >= 0.0f || params.empty()) return;
  const korv::Cell_Type& cell = job.Phase_Cell(f);
  const int n = pat.npts;
  constexpr double pi = 3.141592653589793, rad = pi / 180.0;
  // v = dG/d rho0: the baseline through damping, envelope and termination.
  korv::Array1<float> Size_Envelope(n, 1.0f), v(n, 0.0f);
  if (ph.sph_d > 0.001f) Apply_PDF_Envelope(pat.r, ph.sph_d, std::max(ph.sph_n, 3), Size_Envelope);
  for (int k = 1; k <= n; ++k) {
    const double r = pat.r(k);
    const double Damp_Envelope = pat.Qdamp > 0.0f ? std::exp(-0.5 * (pat.Qdamp * r) * (pat.Qdamp * r)) : 1.0;
    v(k) = float(-4.0 * pi * r * double(pat.Scale) * ph.Xfract * Damp_Envelope * Size_Envelope(k));
  }
  if (pat.Qmax_Term && n > 1) Apply_Qmax_Termination(v, n, (pat.r(n) - pat.r(1)) / float(n - 1), pat.Qmax);
  double Phase_Cos_Angles[3], Phase_Sin_Angles[3];
  for (int k = 0; k < 3; ++k) {
    Phase_Cos_Angles[k] = std::cos(cell.cell_ang(k + 1) * rad);
    Phase_Sin_Angles[k] = std::sin(cell.cell_ang(k + 1) * rad);
  }
  const double* ca = Phase_Cos_Angles;
  const double* sa = Phase_Sin_Angles;
  const double W = 1.0 - ca[0] * ca[0] - ca[1] * ca[1] - ca[2] * ca[2] + 2.0 * ca[0] * ca[1] * ca[2];
  const double rho = ph.num_dens, V = cell.cell_vol;
  const int multip = std::max(job.Phase_SpG(f).Multiplicity, 1);
  for (const PDF_Param& P : params) {
    double drho = 0.0;
    if (P.kind == PDF_Param_Kind::Cell_Length) {
      drho = -rho / cell.cell_len(P.axis);
    } else if (P.kind == PDF_Param_Kind::Cell_Angle && W > 0.0) {
      const int a = P.axis - 1, b = (a + 1) % 3, c = (a + 2) % 3;
      drho = -rho * sa[a] * (ca[a] - ca[b] * ca[c]) / W * rad;  // per degree
    } else if (P.kind == PDF_Param_Kind::Atom_Occ && V > 0.0) {
      drho = multip / V;
    }
    if (drho == 0.0) continue;
    for (int k = 1; k <= n; ++k) D(k, P.code) += float(P.mult * v(k) * drho);
  }
}

}  // namespace

void Format_CPU_Time(float seconds, float& factor, std::string& label) {
  long n = std::lround(seconds);
  if (n >= 60 && n <= 3600) {
    factor = 1.0f / 60.0f;
    label = " minutes";
  } else if (n >= 3601) {
    factor = 1.0f / 3600.0f;
    label = " hours";
  } else {
    factor = 1.0f;
    label = " seconds";
  }
}

korv::Array2<int> Unpack_Pair_Keys(const std::vector<Pair_Key>& keys) {
  korv::Array2<int> out(int(keys.size()), 4, 0);
  for (size_t k = 0; k < keys.size(); ++k)
    for (int f = 1; f <= 4; ++f) out(int(k) + 1, f) = Pair_Key_Field(keys[k], f);
  return out;
}

Pair_Key_Fields Unpack_Pair_Key(Pair_Key key) {
  return {Pair_Key_Field(key, 1), Pair_Key_Field(key, 2), Pair_Key_Field(key, 3), Pair_Key_Field(key, 4)};
}

int Num_Gaussians = 0;

bool Calculate_PDF_Derivatives(PDF_Job_Type& job, const PDF_Codes_Type& codes,
                                    std::vector<PDF_Calculation_State>& states, korv::Array2<float>* D, int ncol) {
  init_err_pdf();
  Num_Gaussians = 0;
  int rows = 0;
  for (int p = 1; p <= job.Num_Patterns; ++p) rows += std::max(job.Job_Patterns(p).npts, 0);
  if (D && ncol < 1)
    for (int p = 1; p <= job.Num_Patterns; ++p)
      for (int f = 1; f <= job.Num_Phases; ++f)
        for (const PDF_Param& P : PDF_Model_Params(job, codes, p, f)) ncol = std::max(ncol, P.code);
  if (D) *D = korv::Array2<float>(rows, std::max(ncol, 0), 0.0f);
  korv::Array2<float> Dp;
  // Rows of pattern p: Pattern_Row_Offset + 1 .. Pattern_Row_Offset + npts.
  int Pattern_Row_Offset = 0;
  for (int p = 1; p <= job.Num_Patterns; ++p) {
    const int n = job.Job_Patterns(p).npts;
    if (n < 1) continue;
    if (D) Dp = korv::Array2<float>(n, ncol, 0.0f);
    if (!Calculate_Job_PDF(job, D ? &codes : nullptr, p, states, D ? &Dp : nullptr)) return false;
    for (const PDF_Calculation_State& st : states) Num_Gaussians += st.Num_Pairs;
    if (D)
      for (int c = 1; c <= ncol; ++c)
        for (int k = 1; k <= n; ++k) (*D)(Pattern_Row_Offset + k, c) = Dp(k, c);
    Pattern_Row_Offset += n;
  }
  return true;
}

bool Calculate_Job_PDF(PDF_Job_Type& job, const PDF_Codes_Type* codes, int pattern,
                       std::vector<PDF_Calculation_State>& states, korv::Array2<float>* D) {
  init_err_pdf();
  PDF_Pattern& pat = job.Job_Patterns(pattern);
  const int n = pat.npts;
  if (n < 1) return true;
  states.resize(size_t(job.Num_Phases));
  std::vector<double> G(size_t(n), 0.0);
  const int ncol = D ? D->cols() : 0;
  if (D) *D = korv::Array2<float>(n, ncol, 0.0f);
  korv::Array2<float> Dp;
  for (int f = 1; f <= job.Num_Phases; ++f) {
    Pair_Type_Table kinds;
    if (!Set_Pair_Kinds(job.Phase_Structure(f), pat.Jobtype, Scatt_Mean_Of(job, f, pattern), kinds)) return false;
    job.Job_Phases(f).Num_Kinds = kinds.pair_weight.size();
    PDF_Calculation_State& st = states[size_t(f - 1)];
    if (codes) {
      std::vector<PDF_Param> params = PDF_Model_Params(job, *codes, pattern, f);
      // The last fraction is one minus the others: its own has no column,
      // and its G, s A C G_last (taken in a spare column), comes off the
      // columns of the earlier fractions.
      // (a single phase's fraction is 1: its column stays zero).
      const bool last = f == job.Num_Phases;
      int spare = 0;
      if (last) std::erase_if(params, [](const PDF_Param& P) { return P.kind == PDF_Param_Kind::Xfract; });
      if (last && f > 1) {
        for (const PDF_Param& P : params) spare = std::max(spare, P.code);
        spare = std::max(spare, ncol) + 1;
        PDF_Param g_last;
        g_last.kind = PDF_Param_Kind::Xfract;
        g_last.code = spare;
        params.push_back(g_last);
      }
      Calculate_PDF_Derivatives(job.Job_Phases(f), job.Phase_Structure(f), kinds, pat, params, st, Dp);
      if (PDF_Error_Flag) return false;
      Add_Density_Terms(job, f, pat, params, Dp);
      if (D) {
        for (int c = 1; c <= std::min(ncol, Dp.cols()); ++c)
          for (int k = 1; k <= n; ++k) (*D)(k, c) += Dp(k, c);
        if (spare > 0)
          for (int e = 1; e < f; ++e)
            for (const PDF_Param& P : PDF_Model_Params(job, *codes, pattern, e))
              if (P.kind == PDF_Param_Kind::Xfract && P.code <= ncol)
                for (int k = 1; k <= n; ++k) (*D)(k, P.code) -= P.mult * Dp(k, spare);
      }
    } else {
      Calculate_PDF(job.Job_Phases(f), job.Phase_Structure(f), kinds, pat, st);
      if (PDF_Error_Flag) return false;
    }
    for (int k = 1; k <= n; ++k) G[size_t(k - 1)] += pat.Gcalc(k);
  }
  for (int k = 1; k <= n; ++k) pat.Gcalc(k) = float(G[size_t(k - 1)]);
  return true;
}

bool Write_Refined_KLF(const PDF_Job_Type& job, const std::string& name, float chi2, std::string& message) {
  // Made in memory, then written whole over name.
  int lun = 0;
  korv::get_logunit(lun);
  if (lun < 0 || korv::io::open_unit_memory(lun) != korv::io::io_ok) {
    message = "Error opening the file: " + name;
    return false;
  }
  auto W = [lun](std::string_view t) { korv::io::write_line(lun, t); };
  const bool ns = job.No_Write_Sigma;
  // A refined value after its keyword: a blank and F12.5 without sigmas,
  // else three blanks and value(sigma).
  auto val = [ns](float v, float s) { return ns ? " " + fmt("(f12.5)", v) : "   " + Std_Text(v, s); };

  // Header.
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  W("! Automatic klf file with refined parameters");
  W("! Created on " + fmt("(i2.2,a,i2.2,a,i4,a,i2.2,a,i2.2)", tm.tm_mday, ".", tm.tm_mon + 1, ".", tm.tm_year + 1900,
                          " at ", tm.tm_hour, ":", tm.tm_min));
  if (chi2 >= 0.0f) W("! => Current Chi2: " + fmt("(g12.5)", chi2));
  W("");
  W("! Patterns and general info block");
  W("");

  // A line of a block: its keyword (upper case) and text.
  auto key_of = [](const std::string& raw, std::string& text) {
    text = std::string(korv::trimmed(korv::adjustl(raw)));
    std::string up = korv::u_case(text);
    size_t e = up.find(' ');
    return up.substr(0, e);
  };
  // GVARY/GFIX lines without the names of the other block's parameters.
  // A job of one pattern and one phase reads its codes from every line:
  // its GVARY lines are kept whole.
  const bool single = job.Num_Patterns == 1 && job.Num_Phases == 1;
  auto filter_g = [single](const std::string& text, const std::vector<std::string>& drop) -> std::string {
    std::string l = Lower_Case_Unquoted(text);
    for (const std::string& d : drop) {
      if (single) break;
      Cut_Substring(l, d);
    }
    std::string out;
    for (char c : l) {
      if (c == ' ' && !out.empty() && out.back() == ' ') continue;
      out += c;
    }
    out = std::string(korv::trimmed(out));
    return (out == "gvary" || out == "gfix") ? std::string() : out;
  };

  for (int n = 1; n <= job.Num_Patterns; ++n) {
    const PDF_Pattern& p = job.Job_Patterns(n);
    W("PATTERN_" + fmt("(i2.2)", n) + "  " + fmt("(f10.6)", p.Weight));
    for (int i = job.Pattern_Start(n); i <= job.Pattern_End(n); ++i) {
      std::string text;
      std::string key = key_of(job.Job_Lines.line(i), text);
      if (text.empty() || text[0] == '!') continue;
      if (text[0] == '#') {
        W(text);
        continue;
      }
      if (key == "TITLE")
        W("TITLE  " + std::string(korv::trimmed(p.Title)));
      else if ((key == "NO_WRITE_SIGMA" || key == "JUST_CALC") && n == 1)
        W(key);
      else if (key == "GLOBAL_ITERATIONS" && n == 1)
        W("GLOBAL_ITERATIONS  " + (job.Global_Iterations >= -99 && job.Global_Iterations <= 999 ? fmt("(i3)", job.Global_Iterations)
                                                                             : " " + std::to_string(job.Global_Iterations)));
      else if (key == "SCALE_FACTOR")
        W("SCALE_FACTOR" + val(p.Scale, p.Scale_Std));
      else if (key == "DAMP")
        W("DAMP" + val(p.Qdamp, p.Qdamp_Std));
      else if (key == "BROAD")
        W("BROAD" + val(p.Qbroad, p.Qbroad_Std));
      else if (key == "QMAX")
        W("QMAX" + korv::io::fixed_apart(p.Qmax, 12, 6));
      else if (key == "PDF_RANGE")
        // Enough digits that the step and the range read back unchanged; a
        // value too wide for its 12 columns whole after a blank.
        W("PDF_RANGE  " + korv::io::fixed_apart(p.rmin, 12, 6) + korv::io::fixed_apart(p.step, 12, 6) +
          korv::io::fixed_apart(p.rmax, 12, 6));
      else if (key == "JOBTYPE" || key == "RADIATION" || key == "PDFGETFILE" || key == "PDFFORMAT" ||
               key == "PATT_NOACTIVE" || key == "MODIF")
        W(text);
      else if (key == "GVARY" || key == "GFIX") {
        std::string g = filter_g(text, {"xfract", "delta1", "delta2", "cell", "size", "sharpf", "model_sharpf"});
        if (!g.empty()) W(g);
      }
    }
    W("");
    W("");
  }

  W("! Phases info block");
  W("");
  for (int n = 1; n <= job.Num_Phases; ++n) {
    const PDF_Phase& ph = job.Job_Phases(n);
    W("PHASE_" + fmt("(i2.2)", n) + "  " + (ns ? fmt("(f12.5)", ph.Xfract) : Std_Text(ph.Xfract, ph.conc_std)));
    korv::Cell_Type cell = job.Phase_Cell(n);
    korv::Atom_List_Type atoms = job.Phase_Atoms(n);
    if (ns) {
      cell.len_sigma = korv::Vec3f{};
      cell.ang_sigma = korv::Vec3f{};
      for (int k = 1; k <= atoms.natoms; ++k) {
        korv::Atom_Type& a = atoms.atom(k);
        a.x_std = korv::Vec3f{};
        a.biso_std = 0.0f;
        a.occ_std = 0.0f;
        a.u_std = korv::Vec<float, 6>{};
      }
    }
    korv::Write_KLF(lun, cell, job.Phase_SpG(n), atoms, korv::trimmed(ph.Title));
    for (int i = job.Phase_Start(n); i <= job.Phase_End(n); ++i) {
      std::string text;
      std::string key = key_of(job.Job_Lines.line(i), text);
      if (text.empty() || text[0] == '!') continue;
      if (text[0] == '#') {
        W(text);
        continue;
      }
      if (key == "DELTAS")
        W(ns ? "DELTAS " + fmt("(2f12.5)", ph.Delta1, ph.Delta2)
             : "DELTAS   " + Std_Text(ph.Delta1, ph.Delta1_Std) + " " + Std_Text(ph.Delta2, ph.Delta2_Std));
      else if (key == "SPSIZE" || key == "SPHSIZE")
        // (a blank before value(sigma), which would run into the order)
        W(key + " " + fmt("(i5)", ph.sph_n) + (ns ? fmt("(f12.5)", ph.sph_d) : " " + Std_Text(ph.sph_d, ph.sph_d_std)));
      else if (key == "SHARPF")
        W("SHARPF" + val(ph.Sharpf, ph.Sharpf_Std));
      else if (key == "CHEM_FORM")
        W("CHEM_FORM  " + std::string(korv::trimmed(ph.Formula)));
      else if (key == "DNS")
        W("DNS " + korv::io::fixed_apart(ph.Dns, 13, 6));  // the mass density the job gave
      else if (key == "MODEL_SHARPF" || key == "SUPCEL" || key == "PAIRFILE" || key == "SRATIO" || key == "RCUT" ||
               key == "RESTR_FILE" || key == "NOREST_ANGL" || key == "NOREST_DIST" || key == "VARY" || key == "FIX" ||
               key == "EQUAL" || key == "LVS_CMD" || key == "DEBUG")
        W(text);
      else if (key == "GVARY" || key == "GFIX") {
        std::string g = filter_g(text, {"scalef", "qdamp", "qbroad"});
        if (!g.empty()) W(g);
      }
    }
    W("");
    W("");
  }

  // Lines of no block keyword: conditions and the like, once.
  W("! Fit info block");
  W("");
  static const char* known[] = {"TITLE", "ATOM", "SPGR", "SPACEG", "CELL", "SYMM", "GEN", "BETA", "U_IJ", "B_IJ",
                                "SUPCEL", "CHEM_FORM", "DNS", "RCUT", "SRATIO", "DELTAS", "SPSIZE", "SPHSIZE",
                                "MODEL_SHARPF", "SHARPF", "PAIRFILE", "SCALE_FACTOR", "DAMP", "BROAD", "QMAX",
                                "PDF_RANGE", "JOBTYPE", "RADIATION", "MODIF", "PDFGETFILE", "RESTR_FILE",
                                "NOREST_ANGL", "NOREST_DIST", "PATT_NOACTIVE", "PDFFORMAT", "GVARY", "VARY", "GFIX",
                                "FIX", "EQUAL", "LVS_CMD", "GLOBAL_ITERATIONS", "NO_WRITE_SIGMA", "JUST_CALC", "DEBUG"};
  for (int i = 1; i <= job.Job_Lines.nlines; ++i) {
    std::string text;
    std::string key = key_of(job.Job_Lines.line(i), text);
    if (text.empty() || text[0] == '!' || text[0] == '#') continue;
    if (key.rfind("PHASE_", 0) == 0 || key.rfind("PATTERN_", 0) == 0) continue;
    if (std::find_if(std::begin(known), std::end(known), [&key](const char* k) { return key == k; }) !=
        std::end(known))
      continue;
    W(text);
  }
  const std::string text = korv::io::memory_contents(lun);
  korv::io::close_unit(lun);
  std::string reason;
  if (!korv::io::write_file_replacing(name, text, reason)) {
    // A file that cannot be opened for writing at all is named alone; a
    // write that fails after it (a full disk) is said with its reason.
    message = korv::io::may_open_for_writing(name) ? "Error writing the file: " + reason
                                                   : "Error opening the file: " + name;
    return false;
  }
  return true;
}

bool Write_PDF_VESTA_File(const PDF_Job_Type& job, const std::string& out_code, std::string& message) {
  // 1. The first BOX command gives the bounds.
  std::string box;
  for (int i = 1; i <= job.Num_Lvs_Commands; ++i) {
    const std::string& c = job.Lvs_Commands(i);
    size_t p = korv::u_case(c).find("BOX");
    if (p == std::string::npos) continue;
    box = std::string(korv::trimmed(c.substr(p + 3)));
    break;
  }
  // 2. Bonds (CONN A B dmin dmax) and polyhedron centres (POLY A); the
  // lists hold as many entries as there are commands.
  std::vector<std::string> bonds, polys;
  bool any_poly = false;
  for (int i = 1; i <= job.Num_Lvs_Commands; ++i) {
    const std::string& c = job.Lvs_Commands(i);
    const std::string up = korv::u_case(c);
    size_t p = up.find("CONN");
    if (p != std::string::npos) {
      std::string rest = korv::adjustl(c.substr(p + 4));
      size_t e = rest.find(' ');
      std::string a = korv::fixed_text(rest.substr(0, e), 2);
      rest = e == std::string::npos ? std::string() : korv::adjustl(rest.substr(e));
      e = rest.find(' ');
      std::string b = e == std::string::npos ? rest + " " : rest.substr(0, e + 1);
      std::string tail = e == std::string::npos ? std::string() : rest.substr(e + 1);
      bonds.push_back(korv::fixed_text(a + "  " + b + "  " + tail, 80));
      continue;
    }
    p = up.find("POLY");
    if (p != std::string::npos) {
      polys.push_back(korv::fixed_text(korv::adjustl(c.substr(p + 4)), 2));
      any_poly = true;
    }
  }
  // 3. The file.
  const std::string name = out_code + ".vesta";
  int lun = 0;
  korv::get_logunit(lun);
  korv::io::OpenSpec how{korv::io::FileStatus::Replace, korv::io::FileAction::Write};
  if (lun < 0 || korv::io::open_unit(lun, name, how) != korv::io::io_ok) {
    message = "Error opening the file: " + name;
    return false;
  }
  korv::io::Line_Writer w{lun};
  for (const std::string& t :
       {std::string("#VESTA_FORMAT_VERSION 3.1.9"), std::string(" "), std::string(" "), std::string("CRYSTAL"),
        std::string("TITLE"), "  " + std::string(korv::trimmed(job.Job_Phases(1).Title)), std::string(" "),
        std::string("IMPORT_STRUCTURE"), out_code + ".cif", std::string(" "), std::string(" "), std::string("BOUND"),
        box.empty() ? std::string("    -0.1      1.1      -0.1      1.1      -0.1     1.1 ") : box,
        std::string("  0   0   0   0  0"), std::string("SBOND")})
    w.put(t);
  for (size_t k = 0; k < bonds.size(); ++k) {
    std::string a(korv::trimmed(bonds[k].substr(0, bonds[k].find(' '))));
    int P = 0;
    for (const std::string& s : polys)
      if (korv::text_equal(a, s)) P = 1;
    w.put(fmt("(i3)", int(k + 1)) + "  " + std::string(korv::trimmed(bonds[k])) + fmt("(5i3)", 0, 1, P, 0, 1));
  }
  for (const std::string& t : {std::string("  0 0 0 0"), std::string(" "), std::string("STYLE"),
                               std::string("MODEL   2  1  0"), std::string("SURFS   0  1  1"),
                               std::string("SECTS  96  0"), "POLYS  " + std::string(any_poly ? "1" : "0")})
    w.put(t);
  int ios = w.ios;
  if (korv::io::close_unit(lun) != 0 || ios != 0) {
    message = "Error writing the file: " + name;
    return false;
  }
  return true;
}

namespace {

// The progress line of an improved residual evaluation, on the screen and
// then on the listing; its layout follows the restraints in use.
void Write_Fit_Progress(const Fit_Context& cx, int iteration, float RW, float chi2, float CD, float CA) {
  const PDF_Job_Type& job = *cx.job;
  bool any_on = false;
  int d = 0, a = 0;
  for (int f = 1; f <= job.Num_Phases; ++f) {
    any_on = any_on || job.Restraints_On(f);
    d += cx.codes->Phase_Num_Dist_Restraints(f);
    a += cx.codes->Phase_Num_Angle_Restraints(f);
  }
  const std::string it = fmt("(i3)", iteration), r = fmt("(f8.3)", RW), c = fmt("(g11.4)", chi2);
  const std::string rd = fmt("(g11.4)", CD), ra = fmt("(g11.4)", CA);
  const char* rf = "  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|):";
  std::string screen, listing;
  if (!any_on) {
    screen = "    Iteration: " + it + rf + " " + r + "  Chi2=" + c;
    listing = " => Iteration: " + it + rf + " " + r + "  Chi2=" + c;
  } else if (d > 0 && a > 0) {
    screen = "    Iteration:" + it + rf + r + "  Chi2=" + c + "  Rest_dist:" + rd + "  Rest_ang:" + ra;
    listing = "    Iteration: " + it + rf + r + "  Chi2=" + c + "  Rest_dist:" + rd + "  Rest_ang:" + ra;
  } else if (d > 0) {
    screen = listing = "    Iteration: " + it + rf + r + "  Chi2=" + c + "  Rest_dist:" + rd;
  } else if (a > 0) {
    screen = listing = "    Iteration: " + it + rf + r + "  Chi2=" + c + "  Rest_ang:" + ra;
  } else {
    return;  // restraints asked for but none in use: no line
  }
  Screen(screen);
  if (cx.Listing > 0) korv::io::write_line(cx.Listing, listing);
}

}  // namespace

void PDF_Fit_Residuals(Fit_Context& cx, int n, const korv::Array1<float>& x, korv::Array1<float>& fvec,
                       korv::Array2<float>& fjac, int iflag) {
  if (iflag != 1 && iflag != 2) return;
  PDF_Job_Type& job = *cx.job;
  bool any_active = false;
  for (int p = 1; p <= job.Num_Patterns; ++p) any_active = any_active || job.Pattern_Active(p);
  // A trial point: the table takes x (its shifts from the last accepted
  // point) and the model its values.  A quantity tied to a refined one is
  // its multiplier times the value at every evaluation, as after the fit:
  // moved by the shifts, a tie given with an offset would keep it during
  // the fit and lose it when a rejected trial or the end sets the values.
  korv::Array1<float> previous;
  if (iflag == 1) {
    previous = korv::Array1<float>(n, 0.0f);
    for (int k = 1; k <= n; ++k) {
      previous(k) = korv::Param_Value(k);
      korv::Param_Shift(k) = x(k) - previous(k);
      korv::Param_Value(k) = x(k);
    }
    Update_Phases_From_Parameters(job, *cx.codes, 'v');
  }
  if (any_active &&
      !Calculate_PDF_Derivatives(job, *cx.codes, cx.states, iflag == 2 ? &cx.D : nullptr, n)) {
    cx.failed = true;
    return;
  }
  // Rows of the points of the active patterns: weight (Gobs - Gcalc)/sigma,
  // the weights of the patterns summing to one.
  // The derivative rows hold every pattern with points.
  int row = 0, drow = 0;
  double S = 0.0, RW = 0.0;
  int P = 0;
  for (int p = 1; p <= job.Num_Patterns; ++p) {
    PDF_Pattern& pat = job.Job_Patterns(p);
    if (any_active) P += pat.npts;
    if (!job.Pattern_Active(p)) {
      drow += std::max(pat.npts, 0);
      continue;
    }
    const double wt = pat.Weight;
    double abs_sum = 0.0;
    for (int k = 1; k <= pat.npts; ++k) {
      ++row;
      ++drow;
      const double w = wt / pat.Sigma(k);
      if (iflag == 1) {
        fvec(row) = float((double(pat.Gobs(k)) - pat.Gcalc(k)) * w);
        S += double(fvec(row)) * fvec(row);
        abs_sum += std::fabs(double(pat.Gobs(k)) - pat.Gcalc(k));
      }
      if (iflag == 2)
        for (int c = 1; c <= n; ++c) fjac(row, c) = float(-cx.D(drow, c) * w);
    }
    // R-F of the pattern, 100 sum|Gobs-Gcalc| / sum|Gobs|, weighted into RW.
    if (iflag == 1 && pat.SumAbs > 0.0f) RW += pat.Weight * 100.0 * abs_sum / pat.SumAbs;
  }
  float CD = 0.0f, CA = 0.0f;
  int D = 0, A = 0;
  // Restraint rows after the points, phase after phase, for the phases
  // whose restraints are on; every phase's restraints count in the degrees
  // of freedom.
  const PDF_Codes_Type& cd = *cx.codes;
  for (int f = 1; f <= job.Num_Phases; ++f) {
    D += cd.Phase_Num_Dist_Restraints(f);
    A += cd.Phase_Num_Angle_Restraints(f);
    if (!job.Restraints_On(f)) continue;
    float cost = 0.0f;
    korv::Array1<float>* fv = iflag == 1 ? &fvec : nullptr;
    korv::Array2<float>* fj = iflag == 2 ? &fjac : nullptr;
    if (cd.Phase_Num_Dist_Restraints(f) > 0) {
      Distance_Restraints_Residuals(cd.Dist_First(f), cd.Dist_First(f) + cd.Phase_Num_Dist_Restraints(f) - 1, row + 1,
                                    job.Phase_Cell(f), job.Phase_Atoms(f), job.Phase_SpG(f), fv, &cost, fj);
      row += cd.Phase_Num_Dist_Restraints(f);
      CD += cost;
      cost = 0.0f;
    }
    if (cd.Phase_Num_Angle_Restraints(f) > 0) {
      Angle_Restraints_Residuals(cd.Angle_First(f), cd.Angle_First(f) + cd.Phase_Num_Angle_Restraints(f) - 1, row + 1,
                                 job.Phase_Cell(f), job.Phase_Atoms(f), job.Phase_SpG(f), fv, &cost, fj);
      row += cd.Phase_Num_Angle_Restraints(f);
      CA += cost;
    }
  }
  // Rows past the restraints in use (the torsions counted as observations).
  if (iflag == 1)
    for (int k = row + 1; k <= fvec.size(); ++k) fvec(k) = 0.0f;
  if (iflag == 2)
    for (int k = row + 1; k <= fjac.extent(1); ++k)
      for (int c = 1; c <= n; ++c) fjac(k, c) = 0.0f;
  if (iflag == 2) {
    ++cx.codes->PDF_Conditions.spare_count_2;  // Jacobians evaluated
    return;
  }
  // Reduced chi-square of the evaluation; an improvement is counted and
  // shown, any other evaluation undone: the table and the model go back to
  // the last accepted point (no degree of freedom left: never an
  // improvement).
  const int dof = P + D + A - n;
  const float chi2 = dof > 0 ? float((S + CD + CA) / dof) : 0.0f;
  if (dof > 0 && chi2 < cx.Best_Chi2) {
    const int it = ++cx.codes->PDF_Conditions.spare_count_1;  // improvements so far
    Write_Fit_Progress(cx, it, float(RW), chi2, CD, CA);
    cx.Best_Chi2 = chi2;
    return;
  }
  for (int k = 1; k <= n; ++k) {
    korv::Param_Value(k) = previous(k);
    korv::Param_Shift(k) = 0.0f;
  }
  Update_Phases_From_Parameters(job, *cx.codes, 'v');
}

int Run_Pairdist(const std::vector<std::string>& args) {
  Run_State rs;
  rs.start = std::clock();
  init_err_pdf();
  PDF_Job_Type job;
  PDF_Codes_Type codes;
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    korv::io::write_line(6, "Usage: Pairdist [CODE [calc | calcp | new]]   (reads CODE.klf; writes CODE_pdf.out,");
    korv::io::write_line(6, "       the G(r) files and, after a fit, CODE_new.klf; calc: calculation only, no fit,");
    korv::io::write_line(6, "       the pairs in CODE_pairs.lst; calcp: the same and the calculated G(r) in");
    korv::io::write_line(6, "       CODE_cmp_gr.dat; new: also a numbered copy CODEnnn.klf of the refined job;");
    korv::io::write_line(6, "       without CODE the program asks for it)");
    return 0;
  }
  try {
    const size_t n = args.size();
    Write_Banner(6);
    if (n == 0) {
      korv::io::write_text(6, " => Code of the file xx.klf (give xx): ");
      korv::io::flush_unit(6);
      std::string answer;
      // A blank answer stops at once; an input that ends before any says so.
      if (korv::io::read_line(5, answer) != korv::io::io_ok) {
        korv::io::write_line(6, "");
        korv::io::write_line(6, " => No code of a file given: nothing done");
        return 1;
      }
      if (korv::trimmed(answer).empty()) return 1;
      // The code as typed, leading blanks included.
      rs.Job_Code = std::string(korv::trimmed(answer));
    } else if (n >= 3) {
      Abort_With_Message("You need 0, 1 (klf file) or 2 (klf file and 'calc' keyword) variables");
    } else {
      // An extension of the file part is cut; the folder's dots stay.
      rs.Job_Code = std::string(korv::without_extension(args[0]));
    }
    rs.Job_File_Name = rs.Job_Code + ".klf";
    if (!Exists(rs.Job_File_Name)) Stop_Run_With_Message(" File: " + rs.Job_File_Name + " doesn't exist!");
    rs.Out_Code = Out_Code_Of(rs.Job_Code);

    // The listing, replaced for the whole run (it takes its name when the
    // unit closes, whatever the end of the run).
    rs.Listing_Name = rs.Out_Code + "_pdf.out";
    korv::get_logunit(rs.Listing);
    if (rs.Listing < 0 ||
        korv::io::open_unit(rs.Listing, rs.Listing_Name, {korv::io::FileStatus::Replace, korv::io::FileAction::Write}) !=
            korv::io::io_ok) {
      rs.Listing = 0;
      Abort_With_Message("Error opening the file: " + rs.Out_Code + "! Check if the file is opened in another process!");
    }
    Write_Banner(rs.Listing);
    // The second argument, once the job file is known to exist.
    if (n == 2) {
      rs.Second_Argument = args[1];
      if (rs.Second_Argument.find("calc") != std::string::npos)
        rs.refinement = false;
      else if (rs.Second_Argument.find("new") != std::string::npos)
        rs.Numbered_Copy = true;
      else
        Abort_With_Message("ERROR! the keyword is wrong. Try again. ");
    }

    // The job.
    PDF_Job_Output out;
    out.Screen = Screen;
    out.Listing = rs.Listing;
    PDF_Job_Status st = Read_PDF_Job_File(rs.Job_Code, "KLF", job, out);
    if (st.stop) Abort_With_Message(st.message);
    if (!st.ok) Stop_Run_With_Message("Error reading the KLF file!", st.said ? "" : st.message);
    if (Set_Pair_Type_Tables(job).size() == 0) Stop_Run_With_Message(std::string(korv::trimmed(PDF_Error_Message)));

    if (!rs.refinement) {
      // Calculation: pattern 1 on its own grid, every phase.
      PDF_Pattern& p = job.Job_Patterns(1);
      job.Pattern_Active(1) = true;
      if (p.rmax < 1.01f) p.rmax = 20.0f;
      p.rmin = std::max(p.rmin, 0.1f);
      if (p.step < 0.005f) p.step = 0.01f;
      const int np = int(std::lround((p.rmax - p.rmin) / p.step)) + 1;
      Allocate_PDF_Pattern(p, np);
      for (int i = 1; i <= np; ++i) p.r(i) = p.rmin + float(i - 1) * p.step;
      p.Filename = rs.Out_Code;
      Calculation_Pairs_File(job.Job_Phases(1), rs.Out_Code);
      for (int k = 2; k <= job.Num_Patterns; ++k) job.Pattern_Active(k) = false;
    } else {
      for (int i = 1; i <= job.Num_Patterns; ++i) {
        PDF_Pattern& p = job.Job_Patterns(i);
        std::string f = korv::u_case(korv::trimmed(p.Format));
        bool ok = false;
        init_err_pdf();
        // A pattern without a PDFGETFILE line has no file to read: the read
        // fails, and the reason follows the message.
        const bool named = !korv::trimmed(p.Filename).empty();
        if (f == "PDFGUI") {
          Screen(" => Reading the data G(r) (PDF_GUI format) file ");
          if (named) Read_GR_File(p, p.rmin, p.rmax, ok);
        } else if (f == "XYSIGMA") {
          Screen(" => Reading the data G(r) (XYSIGMA) file ");
          if (named) Read_PDF_Data_File(p, ok);
        } else {
          Screen(" => Reading the data G(r) (ascii format) file ");
          ok = named && Read_Columns(p);
        }
        if (ok) ok = Set_PDF_Grid_Statistics(p);
        for (int k = 1; ok && k <= p.npts; ++k)
          if (!(p.Sigma(k) > 0.0f)) ok = false;
        Screen(" => Data is limited to range: " + fmt("(2f8.3)", p.rmin, p.rmax) + " for refinement");
        if (!ok) {
          const std::string why =
              named ? ""
                    : korv::At_File_Line("Pattern " + std::to_string(i) +
                                             " has no PDFGETFILE line: no experimental data file to read (give one, "
                                             "or run with 'calc')",
                                         rs.Job_File_Name, job.Pattern_Start(i));
          Stop_Run_With_Message("Error reading the PDF experimental data file: " +
                                    std::string(korv::trimmed(p.Filename)),
                                why);
        }
      }
      std::string message;
      if (!Set_PDF_Refinement_Codes(job, codes, rs.Listing, message, Screen)) Abort_With_Message(message);
      if (codes.n_free == 0 || !codes.refine) {
        Screen(" => NO parameter to refine!, putting refinement=.false.");
        korv::io::write_line(rs.Listing, "");
        korv::io::write_line(rs.Listing,
                             " => NO parameter to refine!, Just a calculation will be performed to compare with "
                             "experiment ...");
        rs.refinement = false;
        Calculation_Pairs_File(job.Job_Phases(1), rs.Out_Code);
      } else {
        int points = 0;
        for (int i = 1; i <= job.Num_Patterns; ++i) {
          if (!job.Pattern_Active(i)) {
            job.Job_Patterns(i).npts = 0;
            Both_After_Blank(rs, " => Refinement of G(r) not applied because PATT_NOACTIVE directive has been found "
                                 "for pattern:" + fmt("(i2)", i));
          }
          points += job.Job_Patterns(i).npts;
        }
        if (points == 0) korv::io::write_line(rs.Listing, " => Refinement to be performed ONLY on RESTRAINTS");
        for (int k = 1; k <= job.Num_Phases; ++k) {
          if (!job.Restraints_On(k)) continue;
          if (job.No_Rest_Dist(k)) {
            codes.Phase_Num_Dist_Restraints(k) = 0;
            Both_After_Blank(rs, " => Distance restraints not applied because NOREST_DIST directive has been found "
                                 "for phase:" + fmt("(i2)", k));
          }
          if (job.No_Rest_Angl(k)) {
            codes.Phase_Num_Angle_Restraints(k) = 0;
            Both_After_Blank(rs, " => Angle restraints not applied because NOREST_ANGL directive has been found "
                                 "for phase:" + fmt("(i2)", k));
            if (job.No_Rest_Dist(k)) {
              job.Restraints_On(k) = false;
              Both_After_Blank(rs, " => No restraints are applied because NOREST_DIST+NOREST_ANGL directives have "
                                   "been found for phase:" + fmt("(i2)", k));
            }
          }
        }
      }
    }

    bool sharpen = false;
    for (int k = 1; k <= job.Num_Phases; ++k) sharpen = sharpen || job.Sharp_Applied(k);

    // No file the run writes may be one it reads (the refined job of a
    // "_new" code is that job, written anew).
    {
      std::vector<std::string> inputs = {rs.Job_File_Name}, outputs = {rs.Listing_Name};
      for (int i = 1; rs.refinement && i <= job.Num_Patterns; ++i)
        inputs.emplace_back(korv::trimmed(job.Job_Patterns(i).Filename));
      for (int k = 1; k <= job.Num_Phases; ++k) {
        if (!job.Restr_File(k).empty()) inputs.push_back(job.Restr_File(k));
        if (job.Job_Phases(k).Write_Pairs) outputs.emplace_back(korv::trimmed(job.Job_Phases(k).Pair_File));
      }
      for (int i = 1; i <= job.Num_Patterns; ++i)
        if (job.Pattern_Active(i)) outputs.push_back(Profile_Name(job, rs.Out_Code, i));
      if (!rs.refinement && rs.Second_Argument.find('p') != std::string::npos)
        outputs.push_back(Compared_PDF_Name(job.Job_Patterns(1)));
      if (rs.refinement) {
        outputs.push_back(rs.Out_Code + ".cif");
        outputs.push_back(rs.Out_Code + ".vesta");
        const std::string refined = Refined_Job_Name(rs.Job_Code);
        if (!korv::io::same_file(refined, rs.Job_File_Name)) outputs.push_back(refined);
      }
      if (sharpen && job.Sharp_Report) outputs.push_back(rs.Out_Code + "_dist_sharp.out");
      for (const std::string& o : outputs)
        for (const std::string& i : inputs)
          if (korv::io::same_file(o, i)) {
            korv::io::abandon_unit(rs.Listing);  // the older listing stays
            rs.Listing = 0;
            Stop_Run_With_Message("The input file " + i + " is named like a file the run writes: refused, nothing written");
          }
    }
    rs.Inputs_Read = true;
    if (sharpen) {
      if (codes.Phase_Num_Dist_Restraints.size() < job.Num_Phases) {
        codes.Dist_First = korv::Array1<int>(job.Num_Phases, 1);
        codes.Phase_Num_Dist_Restraints = korv::Array1<int>(job.Num_Phases, 0);
      }
      std::string message;
      if (!Set_Sharpening_Table(job, codes, rs.Out_Code, job.Sharp_Report, message)) Abort_With_Message(message);
    }

    std::vector<PDF_Calculation_State> states;
    if (!rs.refinement) {
      if (!Calculate_Job_PDF(job, nullptr, 1, states)) Stop_Run_With_Message(korv::trimmed(PDF_Error_Message));
      PDF_Pattern& p = job.Job_Patterns(1);
      if (rs.Second_Argument.find("calc") != std::string::npos) p.Gobs = p.Gcalc;
      const PDF_Phase& ph = job.Job_Phases(1);
      Screen(" => Writing pairs-file in " + std::string(korv::trimmed(ph.Pair_File)));
      Pair_Type_Table kinds;
      Set_Pair_Kinds(job.Phase_Structure(1), p.Jobtype, Scatt_Mean_Of(job, 1, 1), kinds);
      if (!Write_Pairs_List(ph, kinds, states[0].Pairs_PDF, std::string(korv::trimmed(ph.Pair_File))))
        Abort_With_Message(korv::trimmed(PDF_Error_Message));
      if (rs.Second_Argument.find('p') != std::string::npos) {
        const std::string name = Compared_PDF_Name(p);
        Screen(" => Writing calculated PDF in file: " + name);
        if (!Write_Calculated_PDF(p, name)) Abort_With_Message(korv::trimmed(PDF_Error_Message));
      }
    } else {
      int P = 0, R = 0;
      for (int i = 1; i <= job.Num_Patterns; ++i) P += job.Job_Patterns(i).npts;
      for (int k = 1; k <= job.Num_Phases; ++k)
        R += codes.Phase_Num_Dist_Restraints(k) + codes.Phase_Num_Angle_Restraints(k);
      // Torsion restraints count among the observations; their rows stay zero.
      R += korv::Torsion_Restraint_Count;
      Screen(" => Total number of restraints: " + fmt("(i6)", R));
      Both_After_Blank(rs, " => Total number of free parameters: " + fmt("(i4)", codes.n_free));
      // Fewer observations than free parameters: the driver says so and
      // leaves the values as they are.
      const int Num_Observations = P + R;
      if (job.Just_Calc || codes.n_free <= 0) {
        Screen(job.Just_Calc ? " => Levenberg-Marquardt Fit not applied because the keyword JUST_CALC has been provided"
                             : " => Levenberg-Marquardt Fit not applied because there are no free parameters");
        for (int i = 1; i <= job.Num_Patterns; ++i)
          if (!Calculate_Job_PDF(job, nullptr, i, states)) Stop_Run_With_Message(korv::trimmed(PDF_Error_Message));
      } else {
        Fit_Context cx;
        cx.job = &job;
        cx.codes = &codes;
        cx.Listing = rs.Listing;
        codes.PDF_Conditions.spare_count_1 = 0;
        codes.PDF_Conditions.spare_count_2 = 0;
        const int nf = codes.n_free;
        korv::Array1<float> x(nf, 0.0f), sx(nf, 0.0f);
        for (int k = 1; k <= nf; ++k) x(k) = korv::Param_Value(k);
        korv::LM_Der_Function model = [&cx](int, int n, const korv::Array1<float>& xv, korv::Array1<float>& fvec,
                                            korv::Array2<float>& fjac, int& iflag) {
          if (iflag == 0) return;
          PDF_Fit_Residuals(cx, n, xv, fvec, fjac, iflag);
          if (cx.failed) iflag = -1;
        };
        float previous = 1.0e9f;
        for (int it = 1;; ++it) {
          Both_After_Blank(rs, " => Applying Levenberg-Marquardt Fit procedure to" + fmt("(i6)", P) +
                                   " G(r) points and " + fmt("(i6)", R) + " restraints for GLOBAL ITERATION: " +
                                   fmt("(i4)", it));
          korv::io::write_line(rs.Listing, "");
          std::string Fit_Info;
          float chi2 = 0.0f;
          korv::LM_Derv(model, Num_Observations, codes.PDF_Conditions, x, sx, chi2, true, Fit_Info);
          if (cx.failed) Stop_Run_With_Message(korv::trimmed(PDF_Error_Message));
          // The fitted values and their deviations are the table's; the
          // model takes them unless the driver failed (then it keeps the
          // state of the last evaluation).
          for (int k = 1; k <= nf; ++k) {
            korv::Param_Value(k) = x(k);
            korv::Param_Sigma(k) = sx(k);
          }
          if (korv::LSQ_Error_Flag)
            Both(rs, " => " + std::string(korv::trimmed(korv::LSQ_Error_Message)));
          else
            Update_Phases_From_Parameters(job, codes, 'v');
          rs.Chi2 = chi2;
          Both(rs, " -> Current Value of Chi2: " + fmt("(g12.5)", chi2));
          Both(rs, "    Number of calculated Gaussians: " + fmt("(i10)", Num_Gaussians));
          Both(rs, " => " + std::string(korv::trimmed(Fit_Info)));
          if (!(chi2 < previous) || it >= job.Global_Iterations) break;
          previous = chi2;
        }
        if (R > 0)
          for (int k = 1; k <= job.Num_Phases; ++k) korv::Write_Restraints_Cost(job.Phase_Atoms(k), rs.Listing);
        korv::Array1<std::string> names(nf, std::string(20, ' '));
        for (int k = 1; k <= nf; ++k) names(k) = korv::Param_Name(k);
        korv::Info_LSQ_LM_V(rs.Chi2, rs.Listing, codes.PDF_Conditions, x, sx, names);
        for (int i = 1; i <= job.Num_Patterns; ++i)
          if (!Calculate_Job_PDF(job, nullptr, i, states)) Stop_Run_With_Message(korv::trimmed(PDF_Error_Message));
      }
    }

    // Outputs.
    bool size_report = false;
    for (int k = 1; k <= job.Num_Phases; ++k) size_report = size_report || job.Job_Phases(k).sph_d > 0.1f;
    if (size_report) {
      auto L = [&rs](std::string_view t) { korv::io::write_line(rs.Listing, t); };
      L("");
      L("");
      L("   INFORMATION ABOUT SIZE OF NANOCRYSTALS FOR THE DIFFERENT PHASES");
      L("   ===============================================================");
      for (int k = 1; k <= job.Num_Phases; ++k) {
        const PDF_Phase& ph = job.Job_Phases(k);
        if (ph.sph_d < 0.1f) continue;
        const float D = ph.sph_d, sD = ph.sph_d_std, f = float(ph.sph_n + 1);
        L(" => Phase number " + fmt("(i3)", k));
        L("         Refined  D-value: " + Std_Text(D, sD) + " Angstroms");
        L("         Average diameter: " + Std_Text(D * f, sD * f) + " Angstroms");
        L("    Width of distribution: " + Std_Text(D * f / std::sqrt(f), sD * f / std::sqrt(f)) + " Angstroms");
        L("");
        L("");
      }
    }
    std::vector<std::string> titles, pairs;
    const korv::Array1<PDF_Phase_Type>& PDF_Phases = job.Job_Phases;
    for (int k = 1; k <= job.Num_Phases; ++k) {
      titles.emplace_back(korv::trimmed(PDF_Phases(k).Title));
      pairs.emplace_back(korv::trimmed(PDF_Phases(k).Pair_File));
    }
    // A profile that cannot be written ends the run: the CIF, VESTA and
    // refined job files after it are not written.
    for (int i = 1; i <= job.Num_Patterns; ++i) {
      const PDF_Pattern& p = job.Job_Patterns(i);
      if (!job.Pattern_Active(i) || p.npts < 1) continue;
      if (!Write_PDF_Profile(p, Profile_Name(job, rs.Out_Code, i), titles, pairs))
        Abort_With_Message(korv::trimmed(PDF_Error_Message));
    }
    if (rs.refinement || rs.Numbered_Copy) {
      std::string message;
      if (rs.refinement) {
        // The CIF writer's failure is reported with its own message; the
        // VESTA file and the refined job are still written.
        if (korv::Write_CIF_Structure(rs.Out_Code + ".cif", 2, "phase_01", job.Phase_Cell(1), job.Phase_SpG(1),
                                      job.Phase_Atoms(1)) != 0)
        {
          std::string why(korv::trimmed(korv::StructFiles_Error_Message));
          why.erase(0, why.find_first_not_of(' '));
          Both(rs, " => " + why);
        }
        if (!Write_PDF_VESTA_File(job, rs.Out_Code, message)) Abort_With_Message(message);
        if (!Write_Refined_KLF(job, Refined_Job_Name(rs.Job_Code), rs.Chi2, message)) Abort_With_Message(message);
      }
      if (rs.Numbered_Copy) {
        std::string name;
        for (int i = 0; i <= 999; ++i) {
          name = rs.Job_Code + fmt("(i3.3)", i) + ".klf";
          if (!Exists(name)) break;
        }
        if (!Write_Refined_KLF(job, name, -1.0f, message)) Abort_With_Message(message);
      }
    }
    float seconds = float(std::clock() - rs.start) / float(CLOCKS_PER_SEC), factor = 1.0f;
    std::string Time_Unit = " seconds";
    Format_CPU_Time(seconds, factor, Time_Unit);
    Both(rs, " => CPU-time used for everything: " + fmt("(f10.4)", seconds * factor) + Time_Unit);
    korv::io::write_line(rs.Listing, " => Pairdist Finished! ");
    if (!Write_Listing(rs)) Stop_Run_With_Message("The listing " + rs.Listing_Name + " could not be written");
    Screen(" => Pairdist Finished! ");
    Screen("");
    Screen(" => Press <enter> to finish ");
    Wait_For_Enter();
    return 0;
  } catch (const Run_Stop& s) {
    // A run that stops leaves its listing as far as it got, unless a file
    // the job reads bears the listing's name (before the inputs were
    // checked against the outputs).
    if (rs.Listing > 0) {
      bool read_by_job = false;
      if (!rs.Inputs_Read) {
        read_by_job = korv::io::same_file(rs.Listing_Name, rs.Job_File_Name);
        for (int i = 1; i <= job.Job_Patterns.size(); ++i)
          read_by_job = read_by_job ||
                        korv::io::same_file(rs.Listing_Name, std::string(korv::trimmed(job.Job_Patterns(i).Filename)));
        for (int k = 1; k <= job.Restr_File.size(); ++k)
          read_by_job = read_by_job || korv::io::same_file(rs.Listing_Name, job.Restr_File(k));
      }
      if (read_by_job) {
        korv::io::abandon_unit(rs.Listing);
        rs.Listing = 0;
      } else {
        Write_Listing(rs);
      }
    }
    return s.status;
  }
}

}  // namespace pdf
