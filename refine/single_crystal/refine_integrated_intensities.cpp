#include "refine_integrated_intensities.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "korv_checked_numbers.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_reflections_utilities.h"
#include "korv_reflections_utilities_magnetic.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"
#include "refine_messages.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"
#include "refine_sx_least_squares.h"

namespace refine {

Integrated_File_State Integrated_State;

float Gaussian_Mosaic_A(float u) { return 0.58f + 0.48f * u + 0.24f * u * u; }
float Gaussian_Mosaic_B(float u) { return 0.02f - 0.025f * u; }
float Lorentzian_Mosaic_A(float u) { return 0.025f + 0.285f * u; }
float Lorentzian_Mosaic_B(float u) {
  return u > 0.0f ? 0.15f - 0.2f * (0.75f - u) * (0.75f - u) : -0.45f * u;
}

float Powder_Lp_Absorption(int jtyp, float c2m, float K, float muR, float s2, float ctheta) {
  // cylinder absorption, then the Lorentz factor 1/(sin^2 theta cos theta)
  const float a = std::exp(-(1.7133f - 0.0368f * s2) * muR + (0.0927f + 0.375f * s2) * muR * muR);
  float lp = a / (2.0f * s2 * ctheta);
  if (jtyp == 0 || jtyp == 2) {
    const float c2 = (1.0f - 2.0f * s2) * (1.0f - 2.0f * s2);  // cos^2 2theta
    lp *= K > 0.0f ? (1.0f - K) + K * c2 : 1.0f + c2m * c2;
  }
  return lp;
}

int Format_Real_Count(std::string_view format) {
  const size_t open = format.find('(');
  if (open == std::string_view::npos) return 0;
  int count = 0;
  size_t start = open + 1;  // first character after the last comma or the parenthesis
  for (size_t i = open + 1; i < format.size(); ++i) {
    const char c = format[i];
    if (c == ',' || c == '(') {
      start = i + 1;
    } else if (c == 'f' || c == 'F') {
      std::string_view rep = format.substr(start, i - start);
      while (!rep.empty() && rep.front() == ' ') rep.remove_prefix(1);
      while (!rep.empty() && rep.back() == ' ') rep.remove_suffix(1);
      int n = 0;
      bool digits = !rep.empty();
      for (char d : rep) {
        if (!std::isdigit(static_cast<unsigned char>(d))) digits = false;
        else if (n < 1000) n = 10 * n + (d - '0');
      }
      count += digits && n > 0 ? n : 1;
      start = i + 1;
    }
  }
  return count;
}

std::string Amend_Integrated_Format(std::string_view format, int required) {
  std::string f(korv::trimmed(format));
  const int have = Format_Real_Count(f);
  if (have >= required || f.empty() || f.back() != ')') return f;
  f.pop_back();
  return f + "," + std::to_string(required - have) + "f8.0)";
}

int Integrated_Block_First(int p, int ph) {
  int s = 0;
  for (int j = 1; j <= ph; ++j) s += Job.Phases(j).Pattern(p).Int_NRef;
  return Run_Dimensions.MaxREFLX - s + 1;
}

namespace {

constexpr int lun = 15;

void out(std::string_view line) { korv::io::write_line(7, line); }

[[noreturn]] void stop(std::string_view text) {
  Close_Run_Unit(lun);
  Stop_Warning_Box(text, 1);
  throw Run_Abort{std::string(korv::trimmed(text)), 1};  // a box that returns
}

// Free-format items of a line, blank or comma separated; missing items 0.
template <size_t N>
bool read_free(const std::string& line, const char (&types)[N], double* v) {
  size_t pos = 0;
  bool ok = true;
  for (size_t i = 0; i + 1 < N; ++i) {
    v[i] = 0.0;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == ',' || line[pos] == '\t')) ++pos;
    if (pos >= line.size()) continue;
    size_t end = pos;
    while (end < line.size() && line[end] != ' ' && line[end] != ',' && line[end] != '\t') ++end;
    const std::string_view item(line.data() + pos, end - pos);
    if (types[i] == 'i') {
      int k = 0;
      if (korv::io::read_list_int(item, k) != korv::io::io_ok) ok = false;
      v[i] = k;
    } else if (korv::io::read_list_real(item, v[i]) != korv::io::io_ok) {
      ok = false;
    }
    pos = end;
  }
  return ok;
}

// Number of blank or comma separated items of a line.
int free_items(const std::string& line) {
  int n = 0;
  size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == ',' || line[pos] == '\t')) ++pos;
    if (pos >= line.size()) break;
    ++n;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != ',' && line[pos] != '\t') ++pos;
  }
  return n;
}

// Lines of the file read so far (the number of the last line read).
int Line_No = 0;

int read_numbered(std::string& line) {
  const int ios = korv::io::read_line(lun, line);
  if (ios == korv::io::io_ok) ++Line_No;
  return ios;
}

// A blank line, or a comment: "!" or "#" in the first column.
bool comment_or_blank(const std::string& line) {
  return korv::len_trim(line) == 0 || line[0] == '!' || line[0] == '#';
}

// Next line that is neither blank nor a comment; false at the end or on error.
bool next_data_line(std::string& line) {
  while (read_numbered(line) == korv::io::io_ok)
    if (!comment_or_blank(line)) return true;
  return false;
}

[[noreturn]] void stop_bad_line(std::string_view what) {
  stop(std::string(" Error reading the ") + std::string(what) + " of the integrated intensity file: " +
       std::string(korv::trimmed(Opened_File_Name)));
}

// A refused reflection line: the reason, the file and the line, and the
// line's first 60 characters.
[[noreturn]] void stop_at_line(std::string_view why, const std::string& line) {
  stop(korv::At_File_Line(why, korv::trimmed(Opened_File_Name), Line_No) + ": " +
       std::string(korv::trimmed(korv::adjustl(line))).substr(0, 60));
}

const char* const Extinction_Names[5] = {"No correction", "Shelx-like Isotropic", "Becker-Coppens Gaussian",
                                         "Becker-Coppens Lorentzian", "Shelx-like Anisotropic"};

}  // namespace

void Read_Integrated_Intensities(int p, int ph) {
  namespace io = korv::io;
  Run_Arrays_Type& ra = Run_Arrays;
  Refine_Phase_Type& phase = Job.Phases(ph);
  Phase_Pattern_Type& st = phase.Pattern(p);
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  const Pattern_Phase_Type& pp = pat.Phase(ph);
  const int maxr = Run_Dimensions.MaxREFLX;
  Integrated_File_State& S = Integrated_State;

  // 1. statistics reset; slots and generated reflections of the earlier phases
  st.Int_NRef = st.Int_NObs = st.Int_NFund = st.Int_NSat = 0;
  st.SumF = st.SumF2 = st.SumF2w = 0.0f;
  st.SumF_Fund = st.SumF2_Fund = st.SumF2w_Fund = 0.0f;
  st.SumF_Sat = st.SumF2_Sat = st.SumF2w_Sat = 0.0f;
  st.SumFlip = st.SumFlipW = 0.0f;
  st.Mean_Variance = 0.0f;
  int S0 = 0, G0 = 0;
  for (int j = 1; j < ph; ++j) {
    S0 += Job.Phases(j).Pattern(p).Int_NRef;
    G0 += pat.Phase(j).Phase_Ref_Count;
  }

  // 2. file, title, FORMAT line
  Open_File_By_Code(6, p, ph);
  if (Run_Error_Flag) stop(Run_Error_Message);
  Line_No = 0;
  std::string line;
  if (read_numbered(line) != io::io_ok) stop_bad_line("title");
  S.Title = korv::fixed_text(line, 120);
  std::string format;
  for (;;) {
    if (read_numbered(line) != io::io_ok) stop("Error reading the format item in the integrated intensity file");
    const std::string t(korv::trimmed(korv::adjustl(line)));
    if (!t.empty() && t.front() == '(' && t.back() == ')') {
      format = std::string(korv::trimmed(korv::slice(korv::fixed_text(t, 60), 1, 60)));
      break;
    }
  }

  // 3. header "fiiffiii"
  if (!next_data_line(line)) stop_bad_line("header line");
  double h8[8];
  if (!read_free(line, "fiiffiii", h8)) stop_bad_line("header line");
  float lambda = static_cast<float>(h8[0]);
  int itypdata = static_cast<int>(h8[1]);
  int ipow = static_cast<int>(h8[2]);
  S.polarp = static_cast<float>(h8[3]);
  S.polarm = static_cast<float>(h8[4]);
  const int ub_mat = static_cast<int>(h8[5]);
  S.Mosaic_Type = static_cast<int>(h8[6]);
  if (S.Mosaic_Type < 0 || S.Mosaic_Type > 4) S.Mosaic_Type = 0;
  S.Nuclear_SF_Flag = static_cast<int>(h8[7]);

  // 4. report of the header
  if (itypdata == 2) ipow = 0;
  out(itypdata == 2 ? " => Header of the Flipping Ratios file:" : " => Header of the Integrated Intensity file:");
  out(" -> Title: " + S.Title);  // the whole 120-character field
  out(" -> Format of data: " + format);

  // 5. reals and columns of the FORMAT
  const int H = Format_Real_Count(format);
  int ncol = 0;
  korv::NumCol_from_NumFmt(format, ncol);

  // 6. kind of data
  const int jtyp = pp.Jtyp;
  S.muR = S.polarp;
  if (jtyp == -1) {
    if (ipow == -2) {
      io::write_fmt(7, "(a,f8.4)", " -> T.O.F. Powder data, Sin(Theta_BANK) : ", lambda);
    } else {
      out(" -> T.O.F. Single Xtal data ");
      const int m = std::clamp(phase.Ext_Model, 0, 4);
      out(std::string(" -> Extinction correction of type: ") + korv::fixed_text(Extinction_Names[m], 25));
    }
  } else if (jtyp == 4) {
    io::write_fmt(7, "(a,f10.5)", " -> Electron diffraction single crystal data, wavelength (Angstr.): ", lambda);
  } else {
    io::write_fmt(7, "(a,f8.4)", " -> Wavelength (Angstr.): ", lambda);
    if (ipow == 2) io::write_fmt(7, "(a,f8.4)", " -> Absorption ( muR   ): ", S.polarp);
  }
  if (std::abs(ipow) >= 2) {
    itypdata = 0;
    if (jtyp == 0 || jtyp == 2) {
      if (!next_data_line(line)) stop_bad_line("X-ray powder line");
      double x3[3];
      if (!read_free(line, "fff", x3)) stop_bad_line("X-ray powder line");
      S.c2m = static_cast<float>(x3[0]);
      S.K_pol = static_cast<float>(x3[1]);
      S.muR = static_cast<float>(x3[2]);
      out(" -> X-ray Powder data:");
      io::write_fmt(7, "(a,f8.4)", "                     cos2(2theta_monok)=", S.c2m);
      io::write_fmt(7, "(a,f8.4)", "                  Polarization constant=", S.K_pol);
      io::write_fmt(7, "(a,f8.4)", "             Absorption correction(muR)=", S.muR);
    } else if (jtyp == -1) {
      // time of flight: the bank of the header, its 2 sin(theta) in the
      // pattern's wavelength slot
      Refine_Pattern_Type& tof = Job.Patterns(p);
      tof.TwoThetaBank = lambda;
      tof.Pattern_Values(9) = 2.0f * static_cast<float>(std::sin(0.5 * lambda * M_PI / 180.0));
    }
  }

  // 7. orientation matrix
  if (ub_mat == 1) {
    for (int i = 1; i <= 3; ++i) {
      double r[3];
      if (!next_data_line(line) || !read_free(line, "fff", r)) stop_bad_line("UB matrix");
      for (int j = 1; j <= 3; ++j) phase.UB_matrix(i, j) = static_cast<float>(r[j - 1]);
    }
    phase.UB_mat = true;
  }

  // 8. kind of observation
  std::string kind;
  if (itypdata == 1) {
    kind = " F and Sig(F) have been converted to F2, Sig(F2)";
  } else if (itypdata == 2) {
    kind = " Flipping Ratios  R= I+/I- have been input";
    if (std::abs(S.polarp) < 1.0e-5f) S.polarp = 1.0f;
    if (std::abs(S.polarm) < 1.0e-5f) S.polarm = 1.0f;
  } else {
    kind = ipow == 1 ? " F2 and Sig(F2) have been input (from powder or twinned crystal)"
                     : " F2 and Sig(F2) have been input";
  }
  if (ipow == 2) kind = " Powder integrated intensities of peak-clusters (C.W.)";
  if (ipow == -2) kind = " Powder F^2 of peak-clusters (T.O.F.)";
  out(" -> Type of data: " + kind);
  if (itypdata == 2) {
    io::write_fmt(7, "(a,f8.4)", "   Polarization degree of beam +: ", S.polarp);
    io::write_fmt(7, "(a,f8.4)", "   Polarization degree of beam -: ", S.polarm);
    if (S.Nuclear_SF_Flag != 0) out("   Nuclear structure factors read from input flipping-ratios file ");
  }
  st.Lambda = lambda;
  st.itypd = itypdata;
  st.ipow = ipow;
  st.Int_Data_Type = std::abs(ipow) == 2 ? ipow : 1;

  // 9. FORMAT amendment, matrix report, propagation vectors
  const int required = itypdata == 2 ? (S.Nuclear_SF_Flag != 0 ? 8 : 7) : 5;
  if (H < required) {
    format = Amend_Integrated_Format(format, required);
    Show_Message(required == 5   ? " WARNING: For integrated intensity data the program expect to read 3 final real numbers"
                 : required == 7 ? " WARNING: For flipping ratio data the program expect to read 5 final real numbers"
                                 : " WARNING: For flipping ratio data the program expect to read 6 final real numbers");
    Show_Message(" WARNING: The format has been changed accordingly to: " + format);
  }
  S.Format = format;
  if (ub_mat == 1) {
    const korv::Mat3f& U = phase.UB_matrix;
    io::write_fmt(7, "(a,3f9.5)", " -> Orientation Matrix (UB): ", U(1, 1), U(1, 2), U(1, 3));
    for (int i = 2; i <= 3; ++i) io::write_fmt(7, "(29x,3f9.5)", U(i, 1), U(i, 2), U(i, 3));
  }
  const int nvk = std::abs(phase.Nvk);
  if (nvk != 0) {
    if (!next_data_line(line)) stop(" Wrong number of k-vectors!! ");
    double nk[1];
    if (!read_free(line, "i", nk) || static_cast<int>(nk[0]) != nvk) stop(" Wrong number of k-vectors!! ");
    for (int i = 1; i <= nvk; ++i) {
      double v[4];
      if (!next_data_line(line)) stop(" Error reading the k-vectors!! ");
      double k3[3];
      // a number and three components only on a line of four items;
      // otherwise the three components, numbered by their place
      const bool four = free_items(line) >= 4 && read_free(line, "ifff", v);
      if (!four && !read_free(line, "fff", k3)) stop(" Error reading the k-vectors!! ");
      const double* kv = four ? v + 1 : k3;
      bool differs = false;
      for (int j = 1; j <= 3; ++j)
        if (std::abs(static_cast<float>(kv[j - 1]) - phase.Kvec_Values(i, j)) >= 1.0e-4f) differs = true;
      // named by its number on the line, or by its place when the line
      // holds the three components only
      if (differs) Show_Message_Int(" Difference between read and supplied K-vectors: ", four ? static_cast<int>(v[0]) : i,
                                    0.0f, 1);
    }
  }
  const float dmin = st.D_Limit;
  if (dmin > 0.001f)
    io::write_fmt(7, "(a,f7.4,a)", " => Only reflections with d > dmin: ", dmin, " Angstroms are considered");

  // 10. reflection loop; the targets of the line's case
  const int nx = itypdata == 2 && nvk == 0 ? (S.Nuclear_SF_Flag != 0 ? 6 : 5) : (jtyp == -1 ? 4 : 3);
  int hh = 0, kk = 0, ll = 0, ivk = 0, code = 0;
  float fo = 0.0f, sg = 0.0f;
  float x[7] = {};
  std::vector<io::FmtTarget> targets;
  targets.emplace_back(hh);
  targets.emplace_back(kk);
  targets.emplace_back(ll);
  if (nvk != 0) targets.emplace_back(ivk);
  targets.emplace_back(fo);
  targets.emplace_back(sg);
  targets.emplace_back(code);
  for (int i = 1; i <= nx; ++i) targets.emplace_back(x[i]);

  const float n_sig = pp.RMub;
  const float V = phase.Cell.cell_vol;
  const bool cluster = std::abs(ipow) == 2;
  double sum_var = 0.0;
  double sumF2 = 0.0, sumF2w = 0.0, sumF2_f = 0.0, sumF2w_f = 0.0, sumF2_s = 0.0, sumF2w_s = 0.0;
  double sumR = 0.0, sumRw = 0.0;
  int N = S0;
  // a phase described by a magnetic space group; the lambda/2 switch
  const bool magnetic_group = ((std::abs(phase.Jbt) == 10 && phase.Isy == 2) || phase.Jbt == -6) &&
                              phase.Pcr.Magnetic_Group.Group.multiplicity > 0;
  const bool half = pp.Params.Numbers(Slot_Lambda_Half) != 0 || pp.Params.Values(Slot_Lambda_Half) > 1.0e-4f;
  // sigmas replaced, and lines with a negative value (cluster members)
  while (read_numbered(line) == io::io_ok) {
    if (korv::len_trim(line) > 0 && comment_or_blank(line)) continue;
    hh = kk = ll = ivk = code = 0;
    fo = sg = 0.0f;
    std::fill(std::begin(x), std::end(x), 0.0f);
    const int ios = io::read_record(line, format, targets);
    // Before any observation of the pattern, a line (or a FORMAT) that does
    // not read ends the list: the run stops as one of zero reflections.
    if (ios != io::io_ok && N == 0) break;
    // a FORMAT that cannot be read (or that lost its closing parenthesis to
    // the 60-character limit) stops the run, not only ends the list
    if (ios == io::io_bad_format)
      stop(" Error in the FORMAT of the integrated intensity file " + std::string(korv::trimmed(Opened_File_Name)) +
           ": " + format);
    // a line the FORMAT cannot read is refused, not taken as the end of
    // the list (the observations after it would be lost)
    if (ios != io::io_ok) stop_at_line(" A reflection line that does not read with the FORMAT " + format, line);
    if (hh == 0 && kk == 0 && ll == 0 && ivk == 0) break;  // the end of the list
    // the packed reflection code holds indices -128 .. 127 only: a larger
    // one would alias another reflection
    if (!Reflection_Code_Holds(hh, kk, ll))
      stop(" Reflection indices outside -128..127 in the integrated intensity file " +
           std::string(korv::trimmed(Opened_File_Name)) + ": " + std::string(korv::trimmed(line)).substr(0, 60));
    if (!std::isfinite(fo) || !std::isfinite(sg))
      stop(" A value that is not a finite number in the integrated intensity file " +
           std::string(korv::trimmed(Opened_File_Name)) + ": " + std::string(korv::trimmed(line)).substr(0, 60));
    // 10.2 real indices, sin(theta)/lambda, d limit
    korv::Vec3f hr{{static_cast<float>(hh), static_cast<float>(kk), static_cast<float>(ll)}};
    // a vector number the phase has not: kept, excluded, as a fundamental
    const bool bad_vector = ivk < 0 || ivk > nvk;
    if (bad_vector) ivk = 0;
    if (ivk != 0)
      for (int j = 1; j <= 3; ++j) hr(j) += phase.Kvec_Values(ivk, j);
    const float s = korv::hs_r(hr, phase.Cell);
    if (dmin > 0.001f && dmin > 1.0f / (2.0f * s)) continue;
    // 10.3 slot
    ++N;
    const int K = N > maxr ? 1 : maxr - N + 1;
    // 10.4 code
    if (cluster) code = code == 0 ? 1 : (code < 0 ? 0 : code);
    else if (code < 0 || code > 24) code = 0;
    // 10.5
    ra.IREFS(K, p) = Pack_Reflection_Code(hh, kk, ll, 1, ph);
    ra.FOBS(K, p) = fo;
    ra.ICOD(K, p) = code;
    ra.IHKL(K, p) = ivk;
    ra.IWW(K, p) = 0;
    ra.MLT(K, p) = 0;
    ra.extraSXinfo(K, p) = korv::Fixed_Text<60>(static_cast<int>(line.size()) > ncol ? korv::slice(line, ncol + 1, static_cast<int>(line.size())) : std::string());
    const korv::Vec3i hi{{hh, kk, ll}};
    const int jbt = phase.Jbt;
    if (nvk == 0 && magnetic_group) {
      // a phase described by a magnetic space group: nuclear and magnetic,
      // magnetic only or nuclear only by the group's absences
      const korv::Magnetic_Space_Group_Type& M = phase.Pcr.Magnetic_Group.Group;
      ra.IHKL(K, p) = 2;
      const bool lattice_absent =
          M.centring_count > 0 && korv::hkl_lat_absent(hi, M.centring_vectors, M.centring_count);
      if (lattice_absent) {
        io::write_fmt(7, "(a,3i4,a,i2,a)", " -> Reflection: (", hh, kk, ll, ")  of domain ", code,
                      " is forbidden (excluded)");
        ra.ICOD(K, p) = 0;
      }
      // An excluded reflection stays excluded: the anti-translations alone
      // would call it magnetic.
      const bool absent = korv::hkl_absent_sh(hi, M), mag_absent = korv::mhkl_absent(hi, M);
      if (absent && !mag_absent && !lattice_absent) {
        ra.IHKL(K, p) = 1;
        ra.ICOD(K, p) = -code;
      } else if (!absent && mag_absent) {
        ra.IHKL(K, p) = 0;
      }
    } else if (nvk == 0 && (jbt == 0 || jbt == 4 || jbt == 10) && korv::hkl_absenti(hi, phase.SpG)) {
      // kept with a negative code when a magnetic part may lie on it
      if (phase.Pcr.Magnetic_Symmetry.MagMat != 0 || phase.Pcr.Mag_Word == 1) {
        ra.ICOD(K, p) = -code;
      } else {
        io::write_fmt(7, "(a,3i4,a,i2,a)", " -> Reflection: (", hh, kk, ll, ")  of domain ", code,
                      " is forbidden (excluded)");
        ra.ICOD(K, p) = 0;
      }
    }
    if (bad_vector) {
      io::write_fmt(7, "(a,3i4,a)", " -> Reflection: (", hh, kk, ll, ")  of an unknown propagation vector (excluded)");
      ra.ICOD(K, p) = 0;
    }
    // the lambda/2 companion of a phase without propagation vectors: the
    // observation's own code, unless (2h 2k 2l) is absent in a nuclear phase
    if (nvk == 0 && half &&
        !((jbt == 0 || jbt == 10) && korv::hkl_absenti(korv::Vec3i{{2 * hh, 2 * kk, 2 * ll}}, phase.SpG)))
      ra.IWW(K, p) = code;
    // a pattern of integrated data: its range of sin(theta)/lambda holds the
    // s of a phase without propagation vectors
    if (nvk == 0 && pat.Int != 0) {
      Refine_Pattern_Type& range = Job.Patterns(p);
      range.Thmin = std::min(range.Thmin, s);
      range.Thmax = std::max(range.Thmax, s);
    }
    // 10.6 sigma, s
    if (sg < 1.0e-8f) sg = nvk != 0 ? 0.001f : 2.0f;
    ra.SIGM(K, p) = sg;
    for (int j = 1; j <= 6; ++j) ra.REFS(K, j, p) = 0.0f;
    ra.REFS(K, 4, p) = s;
    if (pp.Irf == -4) {
      ra.ASFA(K, p) = x[1];
      ra.BSFA(K, p) = x[2];
    }
    // 10.7 statistics
    const bool coded = ra.ICOD(K, p) != 0;
    const bool observed = coded && Observed_Integrated(fo, sg, n_sig, itypdata == 2);
    if (itypdata == 2) {
      const double r1 = static_cast<double>(fo) - 1.0;
      if (observed) {
        ++st.Int_NObs;
        sum_var += static_cast<double>(sg) * sg;
        sumF2 += std::abs(r1);
        sumF2w += pat.Iwg == 1 ? r1 * r1 : r1 * r1 / (static_cast<double>(sg) * sg);
        sumR += fo;
        sumRw += (static_cast<double>(fo) / sg) * (static_cast<double>(fo) / sg);
      }
    } else if (observed) {
      ++st.Int_NObs;
      const double f2 = fo, w4 = pat.Iwg == 1 ? f2 * f2 : f2 * f2 / (static_cast<double>(sg) * sg);
      sum_var += static_cast<double>(sg) * sg;
      sumF2 += f2;
      sumF2w += w4;
      if (nvk != 0) {
        if (ivk == 0) {
          ++st.Int_NFund;
          sumF2_f += f2;
          sumF2w_f += w4;
        } else {
          ++st.Int_NSat;
          sumF2_s += f2;
          sumF2w_s += w4;
        }
      }
    }
    // 10.8 final reals
    if (!cluster) {
      float* R = &ra.REFS(K, 1, p);
      auto set_refs = [&](int col, float v) { ra.REFS(K, col, p) = v; };
      (void)R;
      if (jtyp == -1) {
        set_refs(5, x[1]);
        set_refs(6, x[3]);
        const float sh = std::sin(0.5f * x[2] * static_cast<float>(M_PI / 180.0));
        // 2theta = 0 (or no cell volume) would divide by zero: no length factor
        set_refs(1, V > 0.0f && sh != 0.0f ? 1000.0f * x[4] * std::pow(x[1], 4.0f) / (V * V * sh * sh) : 0.0f);
        const float u = std::cos(x[2] * static_cast<float>(M_PI / 180.0));
        if (phase.Ext_Model == 2) {
          set_refs(2, Gaussian_Mosaic_A(u));
          set_refs(3, Gaussian_Mosaic_B(u));
        } else if (phase.Ext_Model == 3) {
          set_refs(2, Lorentzian_Mosaic_A(u));
          set_refs(3, Lorentzian_Mosaic_B(u));
        }
      } else if (itypdata == 2 && nvk == 0) {
        const int o = ub_mat == 1 ? 0 : 1;  // x1 is q without a UB matrix
        if (ub_mat != 1) ra.GAM(K, p) = x[1];
        if (S.Nuclear_SF_Flag == 0) {
          for (int j = 1; j <= 3; ++j) set_refs(j, x[o + j]);
        } else {
          set_refs(5, x[o + 1]);
          set_refs(6, x[o + 2]);
          for (int j = 1; j <= 3; ++j) set_refs(j, x[o + 2 + j]);
        }
        if (ub_mat == 1) {
          // q = sin^2 gamma, gamma between UB.h and the polarisation axis z
          const korv::Mat3f& U = phase.UB_matrix;
          float v[4] = {};
          for (int i = 1; i <= 3; ++i) v[i] = U(i, 1) * hr(1) + U(i, 2) * hr(2) + U(i, 3) * hr(3);
          const float n2 = v[1] * v[1] + v[2] * v[2] + v[3] * v[3];
          ra.GAM(K, p) = n2 > 0.0f ? 1.0f - v[3] * v[3] / n2 : 0.0f;
        }
      } else {
        for (int j = 1; j <= 3; ++j) set_refs(j, x[j]);
      }
      if (nvk == 0 && jtyp != -1 && S.Mosaic_Type != 0) {
        const float sl = s * lambda;
        if (sl > 0.0f && sl < 1.0f) {
          const float th = std::asin(sl);
          const float s2t = std::sin(2.0f * th);
          if (V > 0.0f && s2t > 0.0f) set_refs(1, 2000.0f * lambda * lambda * lambda / (V * V * s2t));
          const float u = std::cos(2.0f * th);
          if (S.Mosaic_Type == 1) {
            set_refs(2, Gaussian_Mosaic_A(u));
            set_refs(3, Gaussian_Mosaic_B(u));
          } else if (S.Mosaic_Type == 2) {
            set_refs(2, Lorentzian_Mosaic_A(u));
            set_refs(3, Lorentzian_Mosaic_B(u));
          }
        }
      }
    } else {
      // 10.9 powder clusters: every line takes part (a negative code only
      // kept it out of the statistics above), one of an unknown vector excepted
      ra.ICOD(K, p) = bad_vector ? 0 : 1;
      if (ipow == 2) {
        ra.MLT(K, p) = nvk != 0 ? code : korv::hkl_multi(hi, phase.SpG, true);
        const float s2 = (lambda * s) * (lambda * s);
        if (s2 > 1.0f || s2 <= 0.0f) {
          // sin^2 theta = 0 leaves the Lorentz factor 1/(2 sin^2 theta cos theta)
          // without a value: the reason follows the message
          std::string why;
          if (s2 <= 0.0f)
            why = lambda == 0.0f ? "(sin^2(Theta) = 0: the wavelength of the header line is 0)"
                                 : "(sin^2(Theta) = 0: the reflection lies at the origin)";
          const std::string m = io::fmt("(a,3f6.2)",
                                        " Error in the list of reflections (sin^2(Theta) > 1, Check unit cell!)  Reflection:",
                                        hr(1), hr(2), hr(3)) +
                                (why.empty() ? "" : " " + why);
          out(" -> ");
          out(m);
          Show_Message(m);
          stop(" Error in the list of reflections " + why);
        }
        ra.REFS(K, 1, p) = static_cast<float>(ra.MLT(K, p)) *
                           Powder_Lp_Absorption(jtyp, S.c2m, S.K_pol, S.muR, s2, std::sqrt(1.0f - s2));
      } else {
        ra.REFS(K, 1, p) = 1.0f;
        if (nvk != 0) ra.MLT(K, p) = code;
      }
    }
  }

  // 11. capacity, count
  const int T = N;
  if (static_cast<long>(T) + G0 > maxr ||
      static_cast<long>(T) + G0 + Run_Dimensions.MaxPOINT - maxr < pat.NPTS) {
    io::write_fmt(7, "(a,i8)", " -> Too many reflections!!! More than :", maxr);
    Show_Message_Int(" Too many reflections, more than :", maxr, 0.0f, 1);
    stop(" Too many reflections ");
  }
  // the lambda/2 companions of each phase lie below every stored
  // observation of the pattern, from MaxREFLX - T - 1 down
  if (half && T >= 1 && T <= maxr) {
    int most = 0, companions = 0;
    for (int K = maxr - T + 1; K <= maxr - S0; ++K) companions += ra.IWW(K, p) != 0 ? 1 : 0;
    most = companions;
    for (int j = 1, top = maxr; j < ph; ++j) {
      const int n = Job.Phases(j).Pattern(p).Int_NRef;
      int cj = 0;
      for (int K = top - n + 1; K <= top; ++K) cj += K >= 1 && ra.IWW(K, p) != 0 ? 1 : 0;
      most = std::max(most, cj);
      top -= n;
    }
    if (static_cast<long>(T) + 1 + most > maxr) {
      io::write_fmt(7, "(a,i8)", " -> Too many reflections with their lambda/2 companions!!! More than :", maxr);
      Show_Message_Int(" Too many reflections, more than :", maxr, 0.0f, 1);
      stop(" Too many reflections ");
    }
  }
  if (T < 1) {
    Show_Message(" No reflection read: Probably the format given in the INT file is wrong");
    Show_Message(" The used format is: " + format);
    Show_Message(" Remember that, even if not given, the program expect to read four real numbers after  F^2  & Sigma(F^2)");
    Show_Message(" In the case of flipping ratio data, the program expect to read five/six real numbers after  F^2  & Sigma(F^2)");
    stop(" Zero reflections!! ");
  }
  st.Int_NRef = T - S0;
  const int lo = maxr - T + 1, hi = maxr - S0;

  // 12. completion by kind of observation
  double sumF = 0.0, sumF_f = 0.0, sumF_s = 0.0;
  // observations in the variance sum (F data: those that pass the F^2 test)
  int n_var = st.Int_NObs;
  if (itypdata == 1) {
    // SumF is the sum of F over the observations counted while reading (the
    // Nobserv of the report); the F^2 sums and the mean variance cover those
    // that pass the test after conversion, the ones the passes compare
    sumF = sumF2;
    sumF_f = sumF2_f;
    sumF_s = sumF2_s;
    sumF2 = sumF2w = sumF2_f = sumF2w_f = sumF2_s = sumF2w_s = 0.0;
    sum_var = 0.0;
    n_var = 0;
    const bool chi_scaled = pp.RMuc > 0.9f && st.Chi2_Int > 0.1f;
    for (int K = hi; K >= lo; --K) {
      const float F = ra.FOBS(K, p);
      if (F < 0.0f) continue;
      const float f2 = F * F, s2 = 2.0f * F * ra.SIGM(K, p);
      ra.FOBS(K, p) = f2;
      ra.SIGM(K, p) = s2;
      if (f2 < n_sig * s2 || ra.ICOD(K, p) == 0) {
        const auto c = Unpack_Reflection_Code(ra.IREFS(K, p));
        io::write_fmt(7, "(a,3i4,a,i2,a,f5.1,a)", " -> Reflection: (", c.h, c.k, c.l, ")  of domain ", ra.ICOD(K, p),
                      " is excluded because fobs < ", n_sig, "*sigma");
        ra.ICOD(K, p) = 0;
        continue;
      }
      double v = pat.Iwg == 1 ? 1.0 : static_cast<double>(s2) * s2;
      if (chi_scaled) v *= st.Chi2_Int;
      const double w4 = static_cast<double>(f2) * f2 / v;
      sum_var += static_cast<double>(s2) * s2;
      ++n_var;
      sumF2 += f2;
      sumF2w += w4;
      if (nvk != 0) {
        if (ra.IHKL(K, p) == 0) {
          sumF2_f += f2;
          sumF2w_f += w4;
        } else {
          sumF2_s += f2;
          sumF2w_s += w4;
        }
      }
    }
  } else if (itypdata == 2) {
    sumF = sumF2;
  } else {
    for (int K = hi; K >= lo; --K) {
      const float f2 = ra.FOBS(K, p);
      if (ra.ICOD(K, p) == 0 || f2 < n_sig * ra.SIGM(K, p) || f2 < 0.0f) continue;
      const double f = std::sqrt(static_cast<double>(f2));
      sumF += f;
      if (ra.IHKL(K, p) == 0) sumF_f += f;
      else sumF_s += f;
    }
  }

  // 13. mean variance and the unit weight
  Close_Run_Unit(lun);
  if (n_var > 0) {
    st.Mean_Variance = static_cast<float>(sum_var / n_var);
  } else {
    st.Mean_Variance = 0.0f;
    Show_Message_Int(" WARNING: no observed reflection (F2 > n*sigma) for phase: ", ph, 0.0f, 1);
  }
  if (pat.Iwg == 1 && st.Mean_Variance > 0.0f) {
    sumF2w /= st.Mean_Variance;
    sumF2w_f /= st.Mean_Variance;
    sumF2w_s /= st.Mean_Variance;
  }
  st.SumF = static_cast<float>(sumF);
  st.SumF2 = static_cast<float>(sumF2);
  st.SumF2w = static_cast<float>(sumF2w);
  st.SumF_Fund = static_cast<float>(sumF_f);
  st.SumF2_Fund = static_cast<float>(sumF2_f);
  st.SumF2w_Fund = static_cast<float>(sumF2w_f);
  st.SumF_Sat = static_cast<float>(sumF_s);
  st.SumF2_Sat = static_cast<float>(sumF2_s);
  st.SumF2w_Sat = static_cast<float>(sumF2w_s);
  st.SumFlip = static_cast<float>(sumR);
  st.SumFlipW = static_cast<float>(sumRw);

  // 14. report
  Write_Integrated_Report(p, ph);
}

void Write_Integrated_Report(int p, int ph) {
  namespace io = korv::io;
  const Phase_Pattern_Type& st = Job.Phases(ph).Pattern(p);
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  io::write_fmt(7, "(a,f4.1,a)", " -> Reflections included only when F2>", pat.Phase(ph).RMub, "* sF2");
  io::write_fmt(7, "(a,i6,a,i10)", " -> Nobserv (I>n*sigma): ", st.Int_NObs, " -> Total Number of reflections: ",
                st.Int_NRef);
  io::write_fmt(7, "(3(a,f12.1))", " -> SumF:", st.SumF, " SumF2:", st.SumF2, " SumF2w:", st.SumF2w);
  out("");
  out(" => Weighting Scheme:");
  if (pat.Iwg == 1) {
    out(" => Normalized Unit(equal) weight for all reflections: w=1.0/MeanVariance");
    io::write_fmt(7, "(a,f12.1)", "    Mean Variance for unit Weighting:", st.Mean_Variance);
  } else if (pat.Iwg == 2) {
    out(" => Modified weight: w(H)=1.0/(Variance(GobsH)+0.01*GcalH)");
  } else {
    out(" => Conventional weight: w(H)=1.0/Variance(GobsH)");
  }
  out("");
}

int Write_SX_Int_File(int ph, int p, int n, std::string_view stem) {
  namespace io = korv::io;
  const Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Phase_Type& phase = Job.Phases(ph);
  const Phase_Pattern_Type& st = phase.Pattern(p);
  const Integrated_File_State& S = Integrated_State;
  const int nvk = std::abs(phase.Nvk);
  const int maxr = Run_Dimensions.MaxREFLX;
  const std::string name = std::string(stem.empty() ? korv::trimmed(Control_File_Code) : stem) + ".int";
  // never over the intensities the run reads
  if (!Open_Run_Output(lun, name)) return io::io_open_failed;
  int ios = io::io_ok;
  auto keep = [&ios](int r) {
    if (ios == io::io_ok) ios = r;
  };
  const char* const format = nvk != 0 ? "(4i4,2f13.4,i3,4f8.4)" : "(3i4,2f13.4,i3,4f8.4)";
  std::string_view title = korv::trimmed(Job.Options.Title);
  if (title.substr(0, 4) == "COMM") title.remove_prefix(4);
  keep(io::write_line(lun, title));
  keep(io::write_line(lun, format));
  if (phase.UB_mat) {
    keep(io::write_line(lun, "!  Lambda  Itypdata  iPow  polarp  polarm  UB_mat "));
    keep(io::write_fmt(lun, "(f8.4,2i8,2f10.5,i5)", st.Lambda, st.itypd, st.ipow, S.polarp, S.polarm, 1));
    for (int i = 1; i <= 3; ++i)
      keep(io::write_fmt(lun, "(3f9.4)", phase.UB_matrix(i, 1), phase.UB_matrix(i, 2), phase.UB_matrix(i, 3)));
  } else {
    keep(io::write_line(lun, "!  Lambda  Itypdata  iPow "));
    keep(io::write_fmt(lun, "(f8.4,2i8)", st.Lambda, st.itypd, st.ipow));
  }
  if (nvk != 0) {
    keep(io::write_fmt(lun, "(i5)", nvk));
    for (int i = 1; i <= nvk; ++i)
      keep(io::write_fmt(lun, "(i5,3f10.5)", i, phase.Kvec_Values(i, 1), phase.Kvec_Values(i, 2), phase.Kvec_Values(i, 3)));
    keep(io::write_line(lun, "!  h   k   l nvk      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)"));
  } else {
    keep(io::write_line(lun, "!  h   k   l      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)"));
  }
  // the phase's own block, from its highest slot down: the phases before it
  // lie above
  int top = maxr;
  for (int j = 1; j < ph; ++j) top -= Job.Phases(j).Pattern(p).Int_NRef;
  for (int j = 0; j < n && top - j >= 1; ++j) {
    const int K = top - j;
    const Reflection_Code_Parts c = Unpack_Reflection_Code(ra.IREFS(K, p));
    const float gam = ra.GAM(K, p);
    if (nvk != 0) {
      // the declared FORMAT, then the real indices as the line's extra text
      const int kv = ra.IHKL(K, p);
      float hr[3] = {float(c.h), float(c.k), float(c.l)};
      if (kv >= 1 && kv <= nvk)
        for (int i = 0; i < 3; ++i) hr[i] += phase.Kvec_Values(kv, i + 1);
      keep(io::write_fmt(lun, "(4i4,2f13.4,i3,4f8.4,3f9.4)", c.h, c.k, c.l, kv, ra.FOBS(K, p), 0.1f, 1, ra.CORR(K, p),
                         gam, 0.0f, 0.0f, hr[0], hr[1], hr[2]));
    } else if (st.itypd != 2 || (gam > 0.0f && gam < 1.0f)) {
      keep(io::write_fmt(lun, "(3i4,2f13.4,i3,2f8.4)", c.h, c.k, c.l, ra.FOBS(K, p), 0.1f, 1, ra.CORR(K, p), gam));
    }
  }
  Close_Run_Unit(lun);
  return ios;
}

}  // namespace refine
