/*
 * Writes the magnetic results of a phase: a structure-factor file, a reflection file with observed
 * and calculated F2, and the moment components in the listing. Write_Magnetic_SF_File reads the
 * reflection arrays and the stored structure factors, so these must be filled for the pattern
 * first. Reflections at one position are grouped, sorted and merged into lines before RF2 is
 * summed and anything about them is printed. Write_Moment_Fourier_Coeffs works from the atom
 * parameters instead and also fills the shared table Moment_Cryst, whether or not the listing is
 * connected.
 */
#include "refine_magnetic_files.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"
#include "refine_magnetic_kernel.h"
#include "refine_messages.h"
#include "refine_profile_reflections.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"

namespace refine {

// Indexed by phase number less one. Rows are added only for moment-bearing atoms, so a row number
// is not an atom number.
std::vector<std::vector<Moment_Cryst_Entry>> Moment_Cryst;

namespace {

namespace io = korv::io;
using cf = std::complex<float>;

constexpr int Listing_Unit = 7;
// The writes after Open_File_By_Code go to this unit, so it has to be the one that call connects.
constexpr int Reflection_Unit = 16;
constexpr float DEG = 0.017453292f;

const char* const Mstf_Head4 =
    "                                                  Real-Magnetic Structure Factor      Imag-Magnetic Structure "
    "Factor       Real-Magnetic Interaction Vector    Imag-Magnetic Interaction Vector";
// The columns line up with the row format in write_mstf: four indices of width 4, three of width
// 9, then widths of 12. A change to one needs the other.
const char* const Mstf_Head5 =
    "   h   k   l   n      Qx       Qy       Qz        MRx         MRy         MRz         MIx         MIy         MIz"
    "           MpRx        MpRy        MpRz        MpIx        MpIy        MpIz        d-spacing";

// Scattering vector of reflection r: h, k, l plus propagation vector n.
korv::Vec3f scattering_vector(const Refine_Phase_Type& ph, const Reflection_Code_Parts& c, int n) {
  // With n = 0, or n beyond the vector table, the integer indices stand alone. Indices (1, 0, 0)
  // with vector (0, 0.5, 0) give (1, 0.5, 0).
  korv::Vec3f h{{static_cast<float>(c.h), static_cast<float>(c.k), static_cast<float>(c.l)}};
  if (n >= 1 && n <= ph.Kvec_Values.extent(1))
    for (int i = 1; i <= 3; ++i) h(i) += ph.Kvec_Values(n, i);
  return h;
}

// Returns 0, the value for no propagation vector, for a phase without vectors and for a reflection
// or pattern beyond the IHKL array.
int vector_number(const Refine_Phase_Type& ph, int r, int p) {
  const auto& I = Run_Arrays.IHKL;
  if (ph.Nvk == 0 || r > I.extent(1) || p > I.extent(2)) return 0;
  return I(r, p);
}

// Writes one row per reflection of the phase with F, its part perpendicular to Q and d. A refused
// name or a failed open is reported and the file is skipped; the caller goes on with the
// reflection file.
void write_mstf(int ipat, int nref, int iph) {
  const Refine_Phase_Type& ph = Job.Phases(iph);
  // 1. code_phN.mstf with every blank of the name removed; the folders of
  // the code keep theirs (the file goes beside the control file)
  const std::string code(korv::trimmed(Control_File_Code));
  // Index just after the last slash, or 0 without a folder. A code "run a/la mn" for phase 2 gives
  // "run a/lamn_ph2.mstf": the blank in the folder stays, and the one that the i2 format puts
  // before the 2 goes.
  const size_t cut = code.find_last_of('/') == std::string::npos ? 0 : code.find_last_of('/') + 1;
  const std::string name =
      code.substr(0, cut) +
      std::string(korv::trimmed(korv::pack_string(code.substr(cut) + "_ph" + io::fmt("(i2)", iph) + ".mstf")));
  int lun = 0;
  korv::get_logunit(lun);
  std::string refused;
  // Has to come before the open, since Replace would destroy an input file of the same name.
  if (Names_Run_Input(name, &refused)) {
    Note_Write_Failure(refused);
    return;
  }
  if (lun <= 0 || io::open_unit(lun, name, {io::FileStatus::Replace, io::FileAction::Write}) != io::io_ok) {
    Note_Write_Failure("Warning: the magnetic structure-factor file " + name + " cannot be created");
    return;
  }
  // 2. head
  io::write_line(lun, "   Magnetic structure factor and Magnetic Interaction vector from Pravelin  ");
  io::write_line(lun, "   They are calculated per a volume corresponding to the conventional crystallographic cell");
  io::write_line(lun, "");
  io::write_line(lun, Mstf_Head4);
  io::write_line(lun, Mstf_Head5);
  // 3. one line per reflection of the phase
  const korv::Vec3f& a = ph.Cell.cell_len;
  const korv::Mat3f& G = ph.Cell.GR;
  for (int r = 1; r <= nref && r <= Run_Arrays.IREFS.extent(1); ++r) {
    const Reflection_Code_Parts c = Unpack_Reflection_Code(Run_Arrays.IREFS(r, ipat));
    if (c.phase != iph) continue;
    const int n = vector_number(ph, r, ipat);
    const korv::Vec3f H = scattering_vector(ph, c, n);
    const float d = Run_Arrays.REFS(r, 4, ipat);
    // unit vector along Q on the direct basis: e = G* (d H)
    float e[3];
    // H is given on the reciprocal basis, and the reciprocal metric turns it into components on a,
    // b, c. The factor d makes the length 1.
    for (int i = 1; i <= 3; ++i) e[i - 1] = d * (G(i, 1) * H(1) + G(i, 2) * H(2) + G(i, 3) * H(3));
    cf M[3], s = 0.0f;
    for (int i = 0; i < 3; ++i) {
      M[i] = Magnetic_Structure_Factor_Component(ipat, r, i + 1);
      // Adds up e.M. M is along unit vectors, so M_i / a_i is its component on the direct basis,
      // which pairs with d H_i on the reciprocal one.
      s += d * H(i + 1) * M[i] / a(i + 1);
    }
    // M_perp = M - (e.M) e, components along the unit vectors of a, b, c
    cf Mp[3];
    // The factor a_i brings e to unit-vector components, like M. For H = (1, 0, 0) in a cubic cell
    // of 5, d is 5 and e_1 is 5 / 25 = 0.2; M = (2, 3, 0) gives s = 2 and M_perp = (2 - 5 * 2 *
    // 0.2, 3, 0) = (0, 3, 0).
    for (int i = 0; i < 3; ++i) Mp[i] = M[i] - a(i + 1) * s * e[i];
    io::write_fmt(lun, "(4I4,2X,3F9.4,6F12.5,2X,6F12.5,2X,F12.5)", c.h, c.k, c.l, n, H(1), H(2), H(3), M[0].real(),
                  M[1].real(), M[2].real(), M[0].imag(), M[1].imag(), M[2].imag(), Mp[0].real(), Mp[1].real(),
                  Mp[2].real(), Mp[0].imag(), Mp[1].imag(), Mp[2].imag(), d);
  }
  Close_Run_Unit(lun);
}

// One printed line: first is the reflection whose indices, position and d stand for the line,
// while obs and calc are sums over the count reflections merged into it.
struct Hkl_Line {
  int first = 0;
  int count = 0;
  int mult = 0;
  double obs = 0.0, calc = 0.0;
};

}  // namespace

void Write_Magnetic_SF_File(int ipat, int nref, int iph) {
  if (iph < 1 || iph > Job.Phases.size() || ipat < 1 || ipat > Job.Patterns.size()) return;
  const Refine_Phase_Type& ph = Job.Phases(iph);
  const Refine_Pattern_Type& pat = Job.Patterns(ipat);
  auto& RA = Run_Arrays;
  // The caller's count is cut to the arrays, as the loops below index them without further tests.
  nref = std::min({nref, RA.IREFS.extent(1), RA.FF.extent(1)});
  // The structure-factor file is written for the first pattern only; its name has no pattern
  // number, so a second pattern would replace it.
  if (ph.Pcr.Save_Mag_Strf && ipat == 1) write_mstf(ipat, nref, iph);

  // 5. the reflection file
  Open_File_By_Code(10, ipat, iph);
  if (Run_Error_Flag) {
    Stop_Warning_Box(Run_Error_Message, 1);
    return;
  }
  const int u = Reflection_Unit;
  io::write_fmt(u, "(a,i3,1x,a)", "! Phase No.: ", iph, korv::fixed_text(ph.Phase_Name, 164));
  // 7. candidates in list order, cut into groups of one position
  auto pos = [&](int r) { return RA.REFS(r, 2, ipat); };
  std::vector<int> list;
  std::vector<size_t> group_start;
  for (int r = 1; r <= nref; ++r) {
    // Writing the test as !(F2 >= 0.001) also drops NaN. It further ensures that the sum fa + fb
    // used as a divisor below is positive.
    if (Unpack_Reflection_Code(RA.IREFS(r, ipat)).phase != iph || !(RA.FF(r, ipat) >= 0.001f)) continue;
    // The distance is measured from the first reflection of the group, not from the previous one.
    // Positions 20.0000, 20.0008 and 20.0016 give two groups, since the third is 0.0016 from the
    // first.
    if (list.empty() || std::fabs(pos(r) - pos(list[group_start.back()])) > 0.001f) group_start.push_back(list.size());
    list.push_back(r);
  }
  // A closing entry, so that group g runs from start g up to start g + 1 for the last group too.
  // With an empty list it is the sole entry and the sort does nothing.
  group_start.push_back(list.size());
  // 8. each group by decreasing F2, equal values side by side
  // (a selection sort: the order of equal values is that of its swaps)
  for (size_t g = 0; g + 1 < group_start.size(); ++g)
    for (size_t i = group_start[g]; i + 1 < group_start[g + 1]; ++i) {
      // The comparison is strict, so the first of equal values is picked. Another sort could order
      // equal F2 differently and so change which indices a merged line shows.
      size_t m = i;
      for (size_t j = i + 1; j < group_start[g + 1]; ++j)
        if (RA.FF(list[j], ipat) > RA.FF(list[m], ipat)) m = j;
      if (m != i) std::swap(list[i], list[m]);
    }
  // 9. lines: neighbours at one position with F2 within 0.1 % merged
  std::vector<Hkl_Line> lines;
  // True while the last line may still take the next reflection; it starts false so that the first
  // reflection opens a line.
  bool open = false;
  for (size_t i = 0; i < list.size(); ++i) {
    const int r = list[i];
    if (!open) lines.push_back({r, 0, 0, 0.0, 0.0});
    Hkl_Line& L = lines.back();
    ++L.count;
    L.calc += RA.FF(r, ipat);
    L.obs += RA.BSFA(r, ipat);
    // Recomputed at each merge from the newest reflection's multiplicity: two merged reflections
    // with multiplicity 4 give 8.
    L.mult = L.count * RA.MLT(r, ipat);
    bool merge = false;
    if (i + 1 < list.size()) {
      const int b = list[i + 1];
      const float fa = RA.FF(r, ipat), fb = RA.FF(b, ipat);
      // The difference is a percentage of the mean. F2 of 1000 and 1000.5 differ by 0.05 % and
      // merge; 1000 and 1002 differ by 0.2 % and stay apart. Neighbours are compared in turn, so a
      // chain of small steps can join values further apart.
      merge = pos(b) - pos(r) < 0.001f && 200.0f * std::fabs(fa - fb) / (fa + fb) < 0.1f;
    }
    open = merge;
  }
  // 10. RF2 over the lines inside the range and outside the excluded regions
  const float zero = pat.Pattern_Values(Pattern_Slot_Zero);
  auto excluded = [&](const Hkl_Line& L) {
    // The zero shift is added before the comparison with the pattern limits and excluded regions.
    // A position exactly on a limit or region edge counts as excluded.
    const float x = pos(L.first) + zero;
    if (x >= pat.Thmax || x <= pat.Thmin) return true;
    for (int e = 1; e <= std::min(pat.Nex, pat.LowT.size()); ++e)
      if (x >= pat.LowT(e) && x <= pat.HighT(e)) return true;
    return false;
  };
  double sum_d = 0.0, sum_o = 0.0;
  for (const Hkl_Line& L : lines) {
    // Excluded lines are left out of the sums but still counted in the head and printed with a
    // mark.
    if (excluded(L)) continue;
    sum_d += std::fabs(L.obs - L.calc);
    sum_o += L.obs;
  }
  // The substitute divisor keeps RF2 finite: with no line in range it is 0. Observed 100 and 50
  // against calculated 90 and 55 give 100 * 15 / 150 = 10.
  const double rf2 = 100.0 * sum_d / (sum_o < 1e-20 ? 1.0 : sum_o);
  // 11. - 12.
  io::write_fmt(u, "(2I8,F8.2,A,F6.2)", static_cast<int>(lines.size()), pat.Numor, pat.Tsamp,
                " RF2 = Sum{|F2obs-F2cal|}/Sum{F2obs} = ", rf2);
  const int nvk = std::min(ph.Nvk, ph.Kvec_Values.extent(1));
  if (ph.Nvk != 0) {
    io::write_fmt(u, "(A,I3,/,A)", " Number of propagation vectors:", ph.Nvk, "          Kx        Ky        Kz ");
    for (int j = 1; j <= nvk; ++j)
      io::write_fmt(u, "(I3,2X,3F10.5)", j, ph.Kvec_Values(j, 1), ph.Kvec_Values(j, 2), ph.Kvec_Values(j, 3));
    io::write_line(u, "   h   k   l   n  Mult      F2(obs)       F2(calc)      Qx     Qy      Qz     d-spacing");
  } else {
    io::write_line(u, "   h   k   k  Mult       F2(obs)      F2(calc)     d-spacing");
  }
  // 13. the lines
  for (const Hkl_Line& L : lines) {
    const int r = L.first;
    const Reflection_Code_Parts c = Unpack_Reflection_Code(RA.IREFS(r, ipat));
    // The blank mark has the 17 characters of the text, which keeps the lines equally long.
    const std::string mark = excluded(L) ? "Excluded from RF2" : std::string(17, ' ');
    const float d = RA.REFS(r, 4, ipat);
    if (ph.Nvk != 0) {
      const int n = vector_number(ph, r, ipat);
      const korv::Vec3f H = scattering_vector(ph, c, n);
      io::write_fmt(u, "(4I4,I5,2F14.3,2X,3F8.4,F12.5,3X,A)", c.h, c.k, c.l, n, L.mult, L.obs, L.calc, H(1), H(2),
                    H(3), d, mark);
    } else {
      io::write_fmt(u, "(3I4,I5,2F14.3,F12.5,3X,A)", c.h, c.k, c.l, L.mult, L.obs, L.calc, d, mark);
    }
  }
  Close_Run_Unit(u);
}

// Converts the two spherical vectors of each atom to crystallographic components, lists them, and
// keeps the real part with its standard deviations for moment-bearing atoms. The headings come
// before the checks, so an invalid phase or one without atoms still leaves a heading.
void Write_Moment_Fourier_Coeffs(int ipat, int iph, int iat0) {
  const bool out = io::unit_connected(Listing_Unit);
  auto line = [&](const std::string& s) {
    if (out) io::write_line(Listing_Unit, s);
  };
  line("");
  line(" => Crystallographic components of Fourier Coefficients of Magnetic Moments");
  line("");
  line("    Atom        Rx        Ry        Rz        Ix        Iy        Iz    Phase(mod 2pi)");
  line("");
  if (iph < 1 || iph > Job.Phases.size()) return;
  // The outer table only grows, which keeps the rows of other phases; the clear below makes a
  // repeated call replace this phase's rows.
  if (Moment_Cryst.size() < static_cast<size_t>(iph)) Moment_Cryst.resize(static_cast<size_t>(iph));
  std::vector<Moment_Cryst_Entry>& table = Moment_Cryst[static_cast<size_t>(iph) - 1];
  table.clear();
  const Refine_Phase_Type& ph = Job.Phases(iph);
  if (ph.Nat < 1) return;
  // the cell of the phase in pattern ipat; the library cell's lengths and
  // its Cartesian-to-crystallographic matrix
  korv::Vec3f ap = ph.Cell.cell_len;
  // The pattern's lengths are used only if all three are positive; otherwise the phase cell's stay
  // in force.
  if (ipat >= 1 && ipat <= Job.Patterns.size() && iph <= Job.Patterns(ipat).Phase.size()) {
    const auto& cp = Job.Patterns(ipat).Phase(iph).Cell_Par;
    if (cp(1) > 0.0f && cp(2) > 0.0f && cp(3) > 0.0f) ap = korv::Vec3f{{cp(1), cp(2), cp(3)}};
  }
  const korv::Mat3f& W = ph.Cell.Orth_Cr_cel;
  auto omega = [&](const float m[3], int r) { return W(r, 1) * m[0] + W(r, 2) * m[1] + W(r, 3) * m[2]; };
  const auto& SV = Run_Arrays.Param.SVALX;
  // An unrefined parameter has number 0 and so a deviation of 0, which drops it from the error
  // sum.
  auto sigma_of = [&](int n) { return n >= 1 && n <= SV.size() ? SV(n) : 0.0f; };
  for (int j = 1; j <= ph.Nat && iat0 + j <= Job.Atoms.size(); ++j) {
    const Refine_Atom_Type& at = Job.Atoms(iat0 + j);
    const auto& x = at.Values;
    float comp[6];
    float unit[2][3][3];  // per part: d(m)/d(Rm), d(m)/d(phi) per degree, d(m)/d(theta) per degree
    for (int part = 0; part < 2; ++part) {
      // Part 0 is the real vector in slots 6 to 8, part 1 the imaginary one in slots 9 to 11:
      // length, phi, theta. Length 2 with both angles at 90 degrees is the Cartesian vector (0, 2,
      // 0).
      const float R = x(6 + 3 * part), phi = x(7 + 3 * part) * DEG, th = x(8 + 3 * part) * DEG;
      const float sp = std::sin(phi), cp = std::cos(phi), st = std::sin(th), ct = std::cos(th);
      // 1. Cartesian vector of the part
      const float m[3] = {R * cp * st, R * sp * st, R * ct};
      // 2. - 3. crystallographic components with the pattern's cell lengths
      for (int r = 1; r <= 3; ++r) comp[3 * part + r - 1] = ap(r) * omega(m, r);
      // Rows are the derivatives by length, phi and theta. DEG makes the angle rows per degree, to
      // match angles and deviations held in degrees.
      const float dv[3][3] = {{cp * st, sp * st, ct},
                              {-R * sp * st * DEG, R * cp * st * DEG, 0.0f},
                              {R * cp * ct * DEG, R * sp * ct * DEG, -R * st * DEG}};
      for (int q = 0; q < 3; ++q)
        for (int k = 0; k < 3; ++k) unit[part][q][k] = dv[q][k];
    }
    // 4. the line, MagPh as stored
    line(io::fmt("(6x,a6,7f10.4)", korv::fixed_text(at.Label, 6), comp[0], comp[1], comp[2], comp[3], comp[4],
                 comp[5], x(12)));
    // 5. moment-bearing atoms: real part with its standard deviations
    if (!(at.N_t == 1 || (at.N_t == 3 && (ph.Jbt == -1 || ph.Jbt == -10)))) continue;
    Moment_Cryst_Entry e;
    const float s[3] = {sigma_of(at.Numbers(6)), sigma_of(at.Numbers(7)), sigma_of(at.Numbers(8))};
    for (int c = 1; c <= 3; ++c) {
      e.Moment(c) = comp[c - 1];
      // First-order error propagation: squared contributions of length, phi and theta are added,
      // with no correlation terms between them.
      double v = 0.0;
      for (int q = 0; q < 3; ++q) {
        const double dq = omega(unit[0][q], c) * s[q];
        v += dq * dq;
      }
      e.Sigma(c) = static_cast<float>(ph.Cell.cell_len(c) * std::sqrt(v));
    }
    table.push_back(e);
  }
}

}  // namespace refine
