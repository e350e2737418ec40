/*
 * Computes a powder pattern and writes it out, with Calculate_Pattern_Job as the driver. It checks
 * the job, puts atoms, group and unique reflections into the Calculation (a P 1 supercell of
 * displaced atoms, or a copy of the plain structure), works out the structure factors, then has
 * Calc_Powder_Profile spread the reflections into peaks. The order matters: the reflections need
 * the limit set in the job, the form factors need the atoms, and the profile needs both |F| and
 * the scale. The pattern file is written before the listing, and a failure comes back as false
 * with a message.
 */
#include "tracegen_calc.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <random>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_atoms.h"
#include "korv_crystal_metrics_cell.h"
#include "korv_crystallographic_symmetry_positions.h"
#include "korv_crystallographic_symmetry_report.h"
#include "korv_math_general_matrix.h"
#include "korv_math_general_predicates.h"
#include "korv_peak_shapes.h"
#include "korv_profile_functions.h"
#include "korv_structure_factors.h"

namespace tracegen {

namespace {

namespace io = korv::io;

// Degrees in one radian: multiply by it to get degrees, divide by it to get radians.
constexpr double Deg = 180.0 / M_PI;

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}
std::string f(float v, int w, int d) { return io::fmt("(f" + std::to_string(w) + "." + std::to_string(d) + ")", v); }

// HG^2 at a Bragg angle (degrees^2).
double hg2_at(const Pattern_Job& j, double theta_deg) {
  // The argument is theta, so callers halve 2theta first. The size term is lambda / size turned
  // into degrees: lambda 1.56 and size 4900 give 1.56 * 57.2958 / 4900 = 0.01824, which adds
  // 0.00033 to W at theta 0.
  const double t = std::tan(theta_deg / Deg), c = std::cos(theta_deg / Deg);
  const double fs = j.lambda * Deg / j.gaussian_size;
  return j.u * t * t + j.v * t + j.w + fs * fs / (c * c);
}

// The unique reflections up to smax; the estimate of their number is
// low for small spheres, so the room grows until none is left out.
void unique_reflections(const korv::Cell_Type& cell, const korv::Space_Group_Type& g, float smax, int room,
                        korv::Reflection_List_Type& list) {
  // A list that fills its room exactly is taken as possibly cut short, so the loop ends only when
  // the generator reports a whole list and room is left over. An estimate of 10 starts at 16, then
  // tries 32, 64 and so on, each time from an empty list.
  for (room = std::max(room, 16);; room *= 2) {
    list = korv::Reflection_List_Type{};
    bool whole = true;
    korv::hkl_uni_refllist(cell, g, true, 0.0f, smax, "s", room, list, std::nullopt, &whole);
    if (whole && list.nref < room) return;
  }
}

// A number in a message: whole numbers in full, others to six digits.
std::string shown(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, std::fabs(v) < 1e15 && v == std::floor(v) ? "%.0f" : "%.6g", v);
  return buf;
}

}  // namespace

// The first check that fails gives the message, and the step comes first because the next test
// divides by it. The comparisons are written as !(a > b) so that a NaN fails them too. The
// supercell's atoms are counted in double, where the product of the dimensions cannot overflow an
// int, and with the general multiplicity, which is the most atoms one site can have.
bool Check_Pattern_Job(const Pattern_Job& j, const Job_Structure& s, std::string& message, long max_atoms) {
  message.clear();
  if (!(j.step > 0.0f)) message = "The step of the pattern must be above 0";
  else if (!((j.tth_max - j.tth_min) / j.step + 1.02f >= 1.0f))
    message = "The range of the pattern holds no point (2theta max is below 2theta min)";
  else if (!(j.lambda > 0.0f)) message = "The wavelength must be above 0";
  else if (!(j.lorentzian_size > 0.0f) || !(j.gaussian_size > 0.0f)) message = "The Lorentzian and Gaussian sizes must be above 0";
  else if (s.atoms.natoms < 1) message = "No atoms was defined!";
  else if (j.supercell && (j.n1 < 1 || j.n2 < 1 || j.n3 < 1)) message = "The SuperCell dimensions must be 1 or more";
  else if (j.supercell && static_cast<double>(j.n1) * j.n2 * j.n3 * s.atoms.natoms *
                                  std::max(1, s.group.Multiplicity) > static_cast<double>(max_atoms))
    message = "The SuperCell holds more than " + std::to_string(max_atoms) + " atoms";
  if (!message.empty()) return false;
  // Bounds on the work: the points of the pattern, and the reciprocal
  // lattice points within d* = 2 sin(theta max) / lambda, about
  // (4 pi / 3) d*^3 V of them (V of the supercell when there is one).
  const double points = (static_cast<double>(j.tth_max) - j.tth_min) / j.step + 1.0;
  if (!(points <= max_points)) {
    // The step advised divides the range into max_points - 1 intervals, which is the finest that
    // still passes.
    message = "The step " + shown(j.step) + " gives " + shown(std::floor(points)) + " points over the Range, more than " +
              std::to_string(max_points) + ": give a step of at least " +
              shown((static_cast<double>(j.tth_max) - j.tth_min) / (max_points - 1));
    return false;
  }
  // With 2theta max 140 and lambda 1.56, d* is 2 * 0.9397 / 1.56 = 1.2047; a cubic cell of 3.9 A
  // (59.319 A^3) then holds about 434 lattice points. A 2 x 2 x 2 supercell has 8 times the volume
  // and so about 3476.
  const double d_star = 2.0 * std::sin(static_cast<double>(j.tth_max) / 2.0 / Deg) / j.lambda;
  double volume = s.cell.cell_vol;
  if (j.supercell) volume *= static_cast<double>(j.n1) * j.n2 * j.n3;
  const double nodes = 4.0 / 3.0 * std::numbers::pi * d_star * d_star * d_star * volume;
  // A cell volume of 0 or below, or a NaN in either value, ends here as well, with the same
  // message.
  if (!(volume > 0.0) || !(nodes <= max_nodes)) {
    message = "The cell (" + shown(volume) + " A^3" + (j.supercell ? " in the SuperCell" : "") +
              "), the Wavelength and 2theta max give about " + shown(std::round(nodes)) +
              " reciprocal lattice points, more than " + std::to_string(max_nodes) +
              ": give a smaller cell, a longer wavelength or a lower 2theta max";
    return false;
  }
  // the Gaussian width must be real over the whole range where a
  // reflection can stand (below 2theta = 180)
  for (double tth = j.tth_min; tth <= j.tth_max + 1e-6 && tth < 180.0; tth += std::max(0.5, static_cast<double>(j.step)))
    if (hg2_at(j, tth / 2) < 0.0) {
      // Sampling at 0.5 degrees or more keeps this loop to some 360 turns however fine the pattern
      // is. The angle reported is the first sample that fails, not the exact place where HG^2
      // crosses zero.
      message = "U, V, W give a negative Gaussian width (HG^2 < 0) at 2theta " + f(static_cast<float>(tth), 8, 2);
      return false;
    }
  return true;
}

// Needs c.reflections with s, fc and mult filled in and j.scale already set. The old pattern is
// thrown away first. The background is not added here, so ycalc holds the peaks alone.
void Calc_Powder_Profile(const std::string& title, const Pattern_Job& j, Calculation& c) {
  korv::Diffraction_Pattern& p = c.pattern;
  p = korv::Diffraction_Pattern{};
  // The extra 0.02 absorbs float rounding before the cut to int: 10 to 20 by 0.5 gives 21.02,
  // hence 21 points, and a quotient that came out as 19.99 would still give 21. Check_Pattern_Job
  // uses the same sum, so n is at least 1 for a job that passed.
  const int n = static_cast<int>((j.tth_max - j.tth_min) / j.step + 1.02f);
  korv::Allocate_Diffraction_Pattern(p, n);
  std::string t = trim(title).substr(0, 140);
  t += "  => lambda,Ls,Gs: " + f(j.lambda, 7, 4) + f(j.lorentzian_size, 7, 1) + f(j.gaussian_size, 7, 1);
  korv::set_text(p.title, t);
  korv::set_text(p.scattering_variable, "2-Theta");
  korv::set_text(p.x_legend, "Calculated Pattern");
  p.x_min = j.tth_min;
  p.x_max = j.tth_max;
  p.step = j.step;
  p.t_sample = p.t_set = 300.0f;
  p.constant_step = true;
  p.conv(1) = p.conv(2) = j.lambda;
  // Each angle comes from its index instead of from the one before, so rounding errors do not pile
  // up along the pattern.
  for (int i = 1; i <= n; ++i) p.x(i) = j.tth_min + static_cast<float>(i - 1) * j.step;
  // The wavelength times 180 / pi; divided by a size it gives a width in degrees.
  const double fsize = j.lambda * 57.29577951308232;
  for (int r = 1; r <= c.reflections.nref; ++r) {
    const korv::Reflection_Type& ref = c.reflections.Ref(r);
    // s is sin(theta) / lambda, so this product is sin(theta) itself.
    const double sin_t = ref.s * j.lambda;
    // (000) and Bragg angles at 90 degrees have no Lorentz factor
    if (!(sin_t > 0.0) || sin_t >= 1.0) continue;
    const double theta = std::asin(sin_t) * Deg;
    const double cos_t = std::sqrt(std::fabs(1.0 - sin_t * sin_t));
    const double tan_t = sin_t / cos_t;
    const double tth = 2.0 * theta;
    // The same HG^2 as in hg2_at, but held at 0 or above. The job check only samples angles up to
    // 2theta max, while reflections are generated some 10 degrees beyond it, and a negative value
    // here would turn the square root into a NaN.
    const double hg = std::sqrt(std::max(0.0, j.u * tan_t * tan_t + j.v * tan_t + j.w +
                                                   (fsize / j.gaussian_size) * (fsize / j.gaussian_size) / (cos_t * cos_t)));
    const double hl = j.x * tan_t + (fsize / j.lorentzian_size) / cos_t;
    float h = 0, eta = 0;
    korv::TCH_Width_And_Mixing(static_cast<float>(hg), static_cast<float>(hl), h, eta);
    // The window is counted in peak widths and grows with the Lorentzian share, whose tails fall
    // off slowly. eta 0.24 rounds to 2 and takes 25 widths, eta 0.26 rounds to 3 and takes 45;
    // with eta 0.6 and a width of 0.4 the peak reaches 60 * 0.4 = 24 degrees to either side.
    const long ten = std::lround(10.0 * eta);
    const double win = ten <= 2 ? 25 : ten <= 5 ? 45 : ten <= 7 ? 60 : 90;
    // The clamps keep the window inside 1..n for a peak near or beyond an end of the pattern, so
    // that such a peak still adds the tail that falls within it.
    const int i1 = std::max(1, korv::locate_r(p.x, n, static_cast<float>(tth - win * h)));
    const int i2 = std::min(n, korv::locate_r(p.x, n, static_cast<float>(tth + win * h)));
    // Lorentz factor of a powder: 1 / (sin^2 theta cos theta)
    const double intensity = ref.mult * j.scale * ref.fc * ref.fc * 0.5 / (sin_t * sin_t * cos_t);
    // Peaks are summed into ycalc, so overlapping reflections add up and the array has to start at
    // zero.
    for (int i = i1; i <= i2; ++i)
      p.ycalc(i) += static_cast<float>(intensity * korv::Pseudo_Voigt_Value(p.x(i) - static_cast<float>(tth), {h, eta}));
  }
}

// On success both files are written and c holds everything they were made from. On failure c may
// be partly filled, and the pattern file may already be there if only the listing failed.
// j.max_stl and j.scale are overwritten.
bool Calculate_Pattern_Job(Pattern_Job& j, const Job_Structure& s, Calculation& c, std::string& message,
                           std::uint64_t seed) {
  if (!Check_Pattern_Job(j, s, message)) return false;
  // The job file is never written over by a result.
  const std::string pattern_file = trim(j.pattern_file), listing = trim(j.file_code) + ".powder";
  // Both output names are tested before anything is computed or written. A job without a file name
  // has nothing to protect and skips the test.
  for (const std::string& out : {pattern_file, listing})
    if (!trim(j.file_name).empty() && korv::io::same_file(out, trim(j.file_name))) {
      message = "The file " + out + " is named like the job file " + trim(j.file_name) + ": refused, nothing written";
      return false;
    }
  if (korv::io::same_file(pattern_file, listing)) {
    message = "The pattern file " + pattern_file + " is named like the listing: refused, nothing written";
    return false;
  }
  // Worked out afresh, since the wavelength or range may have changed after the job was read.
  j.max_stl = Max_Sin_Theta_Over_Lambda(j);
  // These point at the cell and group in use, so that the steps after the branch serve the plain
  // cell and the supercell alike.
  const korv::Cell_Type* cell = &s.cell;
  const korv::Space_Group_Type* group = &s.group;
  if (j.supercell) {
    // random_box is the full side of the box in angstroms, so an atom moves by at most half of it
    // along each axis. A box of 0.5 on a 3.9 A axis allows 0.25 / 3.9 = 0.0641 in fractions of the
    // plain cell.
    const float h = j.random_box / 2.0f;
    const korv::Vec3f half{h / s.cell.cell_len(1), h / s.cell.cell_len(2), h / s.cell.cell_len(3)};
    korv::set_crystal_cell({j.n1 * s.cell.cell_len(1), j.n2 * s.cell.cell_len(2), j.n3 * s.cell.cell_len(3)},
                           s.cell.cell_ang, c.supercell);
    // This setting outlives the call and holds until set_epsg_default below. A return added in
    // between would leave it on for whatever runs next.
    korv::set_epsg(0.0011f);
    struct Position {
      korv::Vec3f x;
      std::string symbol;
      float occ, biso;
    };
    // One plain cell's atoms, with the symmetry written out; the loops below copy this list into
    // each cell of the supercell.
    std::vector<Position> pos;
    // 192 is the largest general multiplicity a space group has, so the orbit of any site fits.
    korv::Array2<float> orbit(3, 192, 0.0f);
    const int m_general = s.group.Multiplicity;
    for (int a = 1; a <= s.atoms.natoms; ++a) {
      const korv::Atom_Type& at = s.atoms.atom(a);
      int mult = 0;
      korv::get_orbit(at.x, s.group, mult, orbit);
      const int m = korv::get_multip_pos(at.x, s.group);
      // The lesser of the two counts is used, so no column is read that get_orbit did not fill.
      for (int k = 1; k <= std::min(m, mult); ++k) {
        const korv::Vec3f x{orbit(1, k), orbit(2, k), orbit(3, k)};
        const int mk = std::max(1, korv::get_multip_pos(x, s.group));
        // The occupation changes from one for the whole site to one for each atom. With a general
        // multiplicity of 48, occupation 3 on a site of 3 positions gives 48 * 3 / 3 = 48, and
        // occupation 1 on a site of 1 position also gives 48: both are equally full.
        pos.push_back({x, std::string(korv::trimmed(at.chem_symbol)), m_general * at.occ / static_cast<float>(mk), at.biso});
      }
    }
    // The random shifts break the symmetry, so each atom is listed by itself and only the identity
    // is left.
    korv::Set_SpaceGroup("P 1", c.group);
    // The atom limit in Check_Pattern_Job keeps this int product from overflowing.
    const int total = j.n1 * j.n2 * j.n3 * static_cast<int>(pos.size());
    korv::Allocate_Atom_List(total, c.atoms);
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    int n = 0;
    for (int i = 0; i < j.n1; ++i)
      for (int jj = 0; jj < j.n2; ++jj)
        for (int k = 0; k < j.n3; ++k)
          for (const Position& p : pos) {
            korv::Atom_Type& at = c.atoms.atom(++n);
            // Three draws for each atom, in loop order; changing the order of the loops or of the
            // draws gives other atoms for the same seed.
            const float r1 = uniform(random), r2 = uniform(random), r3 = uniform(random);
            // 2r - 1 maps 0..1 onto -1..1: r = 0.75 with a half side of 0.0641 moves the atom by
            // 0.032.
            const korv::Vec3f d{(2 * r1 - 1) * half(1), (2 * r2 - 1) * half(2), (2 * r3 - 1) * half(3)};
            // Dividing by the number of cells turns plain-cell fractions into supercell ones: cell
            // 1 of 2, x 0.5 and shift 0.032 give 1.532 / 2 = 0.766.
            at.x = {(i + p.x(1) + d(1)) / j.n1, (jj + p.x(2) + d(2)) / j.n2, (k + p.x(3) + d(3)) / j.n3};
            // The label is made of the element and the cell's indices from 0, as in Sr_010000, so
            // atoms of one element in the same cell share it.
            korv::set_text(at.label, p.symbol + "_" + io::fmt("(3i2.2)", i, jj, k));
            at.chem_symbol = korv::fixed_text(p.symbol, 2);
            at.scatt_symbol = korv::fixed_text(p.symbol, 4);
            // the supercell's atoms count once each in P 1: N1 N2 N3 cells
            // of the plain one's content, the scale divides them out below
            at.occ = p.occ;
            at.biso = p.biso;
            at.mult = 1;
          }
    c.atoms.natoms = total;
    unique_reflections(c.supercell, c.group, j.max_stl, korv::get_maxnumref(j.max_stl, c.supercell.cell_vol, 0.0f, 1),
                       c.reflections);
    korv::set_epsg_default();
    cell = &c.supercell;
    group = &c.group;
  } else {
    // Copies, because the multiplicities are filled in below while s stays as the caller gave it.
    c.atoms = s.atoms;
    c.group = s.group;
    // the readers leave the site multiplicities to be found
    for (int a = 1; a <= c.atoms.natoms; ++a) c.atoms.atom(a).mult = korv::get_multip_pos(c.atoms.atom(a).x, c.group);
    unique_reflections(s.cell, s.group, j.max_stl,
                       korv::get_maxnumref(j.max_stl, s.cell.cell_vol, 0.0f, 2 * s.group.Num_Ops), c.reflections);
  }
  // The flag is shared by the library's calls, so an old error has to be cleared before the form
  // factors are set.
  korv::StrFac_Error_Flag = false;
  korv::Set_Form_Factors(c.atoms, j.radiation == 1 ? "NUC" : "XRA", j.lambda);
  if (korv::StrFac_Error_Flag) {
    message = trim(korv::StrFac_Error_Message).substr(0, 150);
    return false;
  }
  for (int r = 1; r <= c.reflections.nref; ++r) {
    korv::Reflection_Type& ref = c.reflections.Ref(r);
    float sf2 = 0.0f;
    std::complex<float> fc;
    korv::Calc_Single_Structure_Factor("P", j.radiation == 1 ? "N" : "X", ref.h, ref.s * ref.s, c.atoms, *group, sf2,
                                       nullptr, &fc);
    // Rounding can leave the square of an absent reflection slightly below 0, which the square
    // root would turn into a NaN.
    ref.fc = std::sqrt(std::max(0.0f, sf2));
    ref.f_real = fc.real();
    ref.f_imag = fc.imag();
    ref.phase = static_cast<float>(std::atan2(fc.imag(), fc.real()) * Deg);
  }
  if (korv::StrFac_Error_Flag) {
    message = trim(korv::StrFac_Error_Message).substr(0, 150);
    return false;
  }
  // 1 / V of the cell in use; a supercell of N1 N2 N3 cells scatters that
  // many times the plain cell's intensity, divided out so that both scales agree
  j.scale = 1.0f / cell->cell_vol;
  // For 2 x 2 x 2 cells with no displacement |F|^2 is 64 times the plain one, the volume 8 times;
  // 64 / (8 V) / 8 is 1 / V again.
  if (j.supercell) j.scale /= static_cast<float>(j.n1 * j.n2 * j.n3);
  Calc_Powder_Profile(j.title, j, c);

  // The pattern file.
  std::string why;
  std::vector<std::string> out;
  out.push_back("!" + trim(c.pattern.title));
  // The order is minimum, step, maximum, as on the job's Pattern line.
  out.push_back(f(j.tth_min, 10, 4) + f(j.step, 10, 4) + f(j.tth_max, 10, 4));
  std::string line;
  for (int i = 1; i <= c.pattern.npts; ++i) {
    // The background comes in only here, in the text; c.pattern keeps the bare peaks. Eight values
    // go on a line and the last line may be shorter: 2781 points make 347 full lines and one of 5.
    line += f(c.pattern.ycalc(i) + j.background, 16, 4);
    if (i % 8 == 0 || i == c.pattern.npts) {
      out.push_back(line);
      line.clear();
    }
  }
  if (!Write_Lines(pattern_file, out, why)) {
    message = "The pattern was not written: " + why;
    return false;
  }
  // The listing.
  const int lun = 47;
  if (io::open_unit(lun, listing, {io::FileStatus::Replace, io::FileAction::Write}) != io::io_ok) {
    message = "The listing " + listing + " cannot be written";
    return false;
  }
  for (const char* l : {"", "", "              ------ PROGRAM: POWDER PATTERN CALCULATION  ------",
                        "                     ---- Version 0.1 April-2009----",
                        "    ***********************************************************************",
                        "    * Calculates powder diffraction patterns from a *.KLF or a *.CIF file *",
                        "    ***********************************************************************",
                        "                            (TMW- April 2009 )", ""})
    io::write_line(lun, l);
  korv::write_crystal_cell(s.cell, lun);
  korv::write_spacegroup(s.group, lun);
  if (j.supercell) {
    io::write_line(lun, "");
    io::write_line(lun, " -- SUPERCELL Calculations, atoms randomly generated around ideal positions");
    io::write_line(lun, " -- The Effective Space Group after atom ramdomization is 'P 1' ");
    io::write_line(lun, " -- Box side for atom generation in angstroms: " + f(j.random_box, 8, 4));
    io::write_line(lun, "    SuperCell : " + io::fmt("(i3)", j.n1) + " x " + io::fmt("(i3)", j.n2) + " x " +
                            io::fmt("(i3)", j.n3));
    // The same half side and fractions as used to place the atoms, so the two must change
    // together.
    const float h = j.random_box / 2.0f;
    io::write_line(lun, "    Fractional (Subcell) Box Values for atom generation: " + f(h / s.cell.cell_len(1), 9, 5) +
                            f(h / s.cell.cell_len(2), 9, 5) + f(h / s.cell.cell_len(3), 9, 5));
    korv::write_crystal_cell(c.supercell, lun);
    io::write_line(lun, "");
    io::write_line(lun, "    THE LIST OF RAMDOMLY GENERATED ATOMS IS GIVEN BELOW .... ");
  }
  korv::Write_Atom_List(c.atoms, 0, lun);
  io::write_line(lun, " ");
  io::write_line(lun, " ");
  io::write_line(lun, "");
  io::write_line(lun, j.radiation == 1 ? " => CALCULATION OF NEUTRON POWDER DIFFRACTION PATTERN"
                                        : " => CALCULATION OF X-RAY POWDER DIFFRACTION PATTERN ");
  io::write_line(lun, " => Resolution parameters UVWX: " + f(j.u, 10, 5) + f(j.v, 10, 5) + f(j.w, 10, 5) + f(j.x, 10, 5));
  io::write_line(lun, " => Lambda: " + f(j.lambda, 10, 5));
  io::write_line(lun, " => Background level: " + f(j.background, 10, 5) + " counts");
  io::write_line(lun, " => Lorentzian and Gaussian sizes: " + f(j.lorentzian_size, 10, 2) + f(j.gaussian_size, 10, 2));
  io::write_line(lun, " => 2Theta range and step: " + f(j.tth_min, 10, 5) + f(j.step, 10, 5) + f(j.tth_max, 10, 5));
  io::write_line(lun, " => Maximum sin(Theta)/Lambda (for generating reflections): " + f(j.max_stl, 10, 5));
  if (j.reflection_list) korv::Write_Structure_Factors(lun, c.reflections, j.radiation == 1 ? "NUC" : "XRA");
  // The result of each write_line is not looked at; closing the unit is where a failed listing is
  // reported.
  if (const int ios = io::close_unit(lun); ios != io::io_ok) {
    message = "The listing " + listing + " cannot be written (" + io::iostat_text(ios) + "); an older one is left as it was";
    return false;
  }
  return true;
}

}  // namespace tracegen
