// korv_bond_valence, sums: Calc_BVS and the optimizer's cost functions.
//
// Bond valence s = exp((d0 - d)/b0) (Brown & Altermatt, Acta Cryst. B41
// (1985) 244).  Global instability index after Salinas-Sanchez et al.,
// J. Solid State Chem. 100 (1992) 201, with the per-site weights m o and the
// normalisation by the atoms of the cell.
#include "korv_bond_valence_sums.h"

#include <cmath>
#include <string>

#include "korv_bond_valence_parameters.h"
#include "korv_bond_valence_tables.h"
#include "korv_geometry.h"
#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

namespace {

// Nearest integer, half away from zero, as the listings print sigmas.
int nint_f(double v) { return static_cast<int>(std::lround(v)); }

// Bond factor on the sum of the two radii: 1 + tolerance/100, or 1.2 for a
// tolerance of 0.1 % or less.
double bond_factor(float tolerance) {
  // A negative tolerance also falls below the 0.001 threshold and gives 1.2, so the factor never
  // drops under 1. Example: 20 percent gives 1.2, 35 percent gives 1.35, and 0 gives 1.2 again.
  const double t = static_cast<double>(tolerance) / 100.0;
  return t > 0.001 ? 1.0 + t : 1.2;
}

// A charge of zero counts as positive, so a neutral atom is paired with negative atoms only and is
// a like charge to the cations.
float sign_of(float q) { return q < 0.0f ? -1.0f : 1.0f; }

// Pair parameters of species p, pj; a pair outside the tables is an unknown
// pair (d0 0, b0 0.37).
void pair_d0_b0(int p, int pj, float& d0, float& b0) {
  // Both outputs are set before the range test, so the caller gets defined values on either path.
  // With d0 0 and b0 0.37 a bond of 2.0 angstrom is worth exp(-2.0/0.37), about 0.0045: an unknown
  // pair adds almost nothing to a sum.
  d0 = 0.0f;
  b0 = 0.37f;
  // The indices count from 1, and the two tables are separate arrays, so the extents of both are
  // tested before either is read.
  if (p >= 1 && pj >= 1 && p <= BV_Table_D0.rows() && pj <= BV_Table_D0.cols() && p <= BV_Table_B0.rows() &&
      pj <= BV_Table_B0.cols()) {
    d0 = BV_Table_D0(p, pj);
    b0 = BV_Table_B0(p, pj);
  }
}

// An index outside the list gives radius 0, which leaves the bond limit to the other atom's radius
// alone.
float species_radius(const Atom_Species_List_Type& A, int p) {
  return (p >= 1 && p <= A.radius.size()) ? A.radius(p) : 0.0f;
}

std::string species_label(const Atom_Species_List_Type& A, int p) {
  return (p >= 1 && p <= A.species.size()) ? fixed_text(A.species(p), 4) : blank_text(4);
}

// The 0 returned outside the table is the same index that the table uses for user or unknown
// pairs.
int table_ref(int k, int a) {
  if (k < 1 || a < 1 || k > Species_Table_Ref.rows() || a > Species_Table_Ref.cols()) return 0;
  return Species_Table_Ref(k, a);
}

// Atoms of A that the coordination table has a row for.
int coordination_rows(const Atom_Species_List_Type& A) {
  // The smallest of the four counts wins, since the atom list and the coordination table are
  // filled separately and may disagree. The last step turns a negative count into 0, so that loops
  // over the result simply do not run.
  int n = std::min(A.natoms, A.atom.size());
  n = std::min(n, Coordination_Table.natoms);
  n = std::min(n, Coordination_Table.coord_number.size());
  return std::max(n, 0);
}

// Valid neighbour entries of row i, within the capacity and the table extents.
int neighbours_of(int i) {
  // Row i is read without a test: callers must first check i against coordination_rows.
  int n = Coordination_Table.coord_number(i);
  n = std::min(n, Coordination_Table.max_coor);
  n = std::min(n, Coordination_Table.neighbour_index.rows());
  n = std::min(n, Coordination_Table.distance.rows());
  return std::max(n, 0);
}

// The 18th power by squarings: x^2, x^4, x^8, then x^2 x^8 x^8.
float pow18(float x) {
  // Five multiplications in all; the exponents add up as 2 + 8 + 8 = 18. Example: 0.8 gives 0.64,
  // 0.4096, 0.1678 and finally 0.018.
  const float x2 = x * x;
  const float x4 = x2 * x2;
  const float x8 = x4 * x4;
  return x2 * x8 * x8;
}

// The error pair keeps the first error of a call.
void report_once(const std::string& text) {
  if (!BondValence_Error_Flag) set_bond_valence_error(text);
}

}  // namespace

// The coordination table must already hold the neighbours of this same atom list, in the same
// order, because row i is taken as atom i. The results leave only as text, to the listing and the
// summary file, and as the error pair; A itself is not changed.
void Calc_BVS(const Atom_Species_List_Type& A, std::optional<int> lun, std::optional<int> n_lines,
              const Array1<std::string>* lines, std::optional<std::string_view> filecode) {
  Init_Err_Bond_Valence();

  io::Line_Writer out;
  if (lun) out.unit = *lun;
  // A negative unit passed by the caller silences the listing just as an absent one does; the sums
  // are still computed for the summary.
  out.off = out.unit < 0;  // no listing asked for

  // Listing header.
  out.put("");
  out.put("  ------------------------------------------------");
  out.put("  {--- BOND-VALENCE AND POLYHEDRA DISTORTIONS ---}");
  out.put("  ------------------------------------------------");
  out.put("");
  out.put(" Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}");
  out.put(n_lines ? "   (read from external conditions)" : "   (data read from internal table)");
  out.put("");

  // This has to precede the parameter listing and the sums below, both of which read the pair
  // tables.
  if (n_lines && lines != nullptr) Set_BV_User_Parameters(A, *n_lines, *lines);

  // Parameters of every cation-anion pair.
  for (int k = 1; k <= A.n_cations; ++k) {
    for (int j = 1; j <= A.n_anions; ++j) {
      // Anions follow the cations in the species list, so with 2 cations the first anion is
      // species 3.
      const int a = A.n_cations + j;
      float d0 = 0.0f, b0 = 0.0f;
      pair_d0_b0(k, a, d0, b0);
      out.put_fmt("(a,i3,a,a4,a,i3,a,a4,a,f6.3,a,f6.3,a)", "   Type", k, ": ", species_label(A, k), " with type", a,
                  ": ", species_label(A, a), " d0=", d0, "    B0=", b0, BV_Reference_Line(table_ref(k, a)));
      out.put_fmt("(a,a,a,f6.3,a,a,a,a,f6.3,a)", "   Cation (Eff. radius): ", species_label(A, k), "(",
                  species_radius(A, k), ")   ", "   Anion  (Eff. radius): ", species_label(A, a), "(",
                  species_radius(A, a), ")");
      out.put("");
    }
  }

  // Summary file, written anew.
  std::string sum_name;
  std::string code;
  if (filecode) code = std::string(trimmed(*filecode));
  sum_name = filecode ? code + "_sum.bvs" : std::string("summary.bvs");
  io::Line_Writer sum;
  // A failed open leaves this writer off: the error is recorded, and the listing and the sums
  // carry on without the summary.
  sum.off = true;  // until its file opens
  {
    int u = -1;
    get_logunit(u);
    // Replaced, not appended to: each report writes a new file.
    const io::OpenSpec how{io::FileStatus::Replace, io::FileAction::Write, io::FilePosition::Rewind};
    // A unit that is still not positive after get_logunit is treated as a failed open, so both
    // cases share one error path.
    const int st = u > 0 ? io::open_unit(u, sum_name, how) : io::io_open_failed;
    if (st == io::io_ok) {
      sum.unit = u;
      sum.off = false;
    } else {
      // the file named, then the system's reason
      std::string why = io::write_refusal(sum_name);
      if (why.empty()) why = io::iostat_text(st);
      report_once("Error opening the file: " + sum_name + " (" + why + ")");
    }
  }
  sum.put("  Subroutine Calc_BVS (TMW-VQN, version: March-2005)");
  if (filecode)
    sum.put("  Title: Summary of Bond-Valence calculations for file: " + code + ".klf");
  else
    sum.put("  Title: Summary of Bond-Valence calculations ");
  sum.put("   Atom      Coord  D_aver Sigm   Distort(x10-4)    Valence    BVSum(Sigma)");

  const double F = bond_factor(A.tolerance);
  // Atoms beyond nrows but within nat are still visited; they get no neighbours and are listed as
  // non-coordinated.
  const int nrows = coordination_rows(A);
  const int nat = std::max(std::min(A.natoms, A.atom.size()), 0);
  const std::string dashes = "    -------------------------------------------------------------------";

  // G1 is a plain sum over the atoms, while G2, G3 and G4 are weighted by site multiplicity and
  // occupancy.
  double G1 = 0.0, G2 = 0.0, G3 = 0.0, G4 = 0.0;
  for (int i = 1; i <= nat; ++i) {
    const Atom_Type& ai = A.atom(i);
    const float q = ai.charge;
    const float sigma = sign_of(q);
    const float o = ai.free_val(1);
    const float so = ai.free_val(2);
    const int p = ai.table_index(1);
    const std::string lab4 = fixed_text(ai.label, 4);

    out.put("");
    out.put("");
    out.put(dashes);
    out.put_fmt("(a,a,a,f6.3,a,i3,a)", " => Bond-valence and coordination of atom: ", lab4, " occupancy: ", o, "(",
                nint_f(static_cast<double>(so) * 1000.0), ")");
    out.put(dashes);
    out.put("");

    const int nn = (i <= nrows) ? neighbours_of(i) : 0;
    int N = 0;
    float sum_d = 0.0f, sum_d2 = 0.0f, sum_sd2 = 0.0f, M = 0.0f;
    float S1 = 0.0f, S2 = 0.0f, Ssig = 0.0f;
    int last_species = 0;
    for (int l = 1; l <= nn; ++l) {
      const int j = Coordination_Table.neighbour_index(l, i);
      // The index is checked before A.atom is read, so an unfilled entry of 0 is passed over.
      if (j < 1 || j > nat) continue;
      const Atom_Type& aj = A.atom(j);
      if (sign_of(aj.charge) == sigma) continue;  // cation-anion pairs only
      const int pj = aj.table_index(1);
      const float d = Coordination_Table.distance(l, i);
      // The sigma table may be smaller than the distance table; a missing sigma counts as 0 and
      // leaves the propagated errors unchanged.
      const float sd = (l <= Coordination_Table.distance_sigma.rows() && i <= Coordination_Table.distance_sigma.cols())
                           ? Coordination_Table.distance_sigma(l, i)
                           : 0.0f;
      // Example: radii 0.72 and 1.40 with a tolerance of 20 percent give a limit of 2.12 x 1.2 =
      // 2.544 angstrom, so a neighbour at 2.60 is not a bond.
      if (static_cast<double>(d) > static_cast<double>(species_radius(A, p) + species_radius(A, pj)) * F) continue;
      ++N;
      sum_d += d;
      sum_d2 += d * d;
      sum_sd2 += sd * sd;
      const float oj = aj.free_val(1);
      // N counts neighbour sites and M their occupancies: six half-occupied sites give N = 6 but M
      // = 3.
      M += oj;
      // Only the last accepted neighbour's species is kept; the predicted distance below is
      // therefore meaningful when all neighbours are of one species.
      last_species = pj;
      float d0 = 0.0f, b0 = 0.0f;
      pair_d0_b0(p, pj, d0, b0);
      float s = 0.0f, sig_s = 0.0f;
      Get_Bond_Valence(d0, b0, d, sd, s, sig_s);  // a b0 <= 0 pair gives no valence
      const float v = oj * s;
      const float sv = oj * sig_s;
      S1 += v;
      S2 += v * v;
      // Squared sigmas are added, which treats the bonds as independent; the root is taken after
      // the loop.
      Ssig += sv * sv;
      out.put_fmt("(a,a,a,a,a,f8.4,a,i4,a,f6.3,a,i3,a)", " (", lab4, ")-(", fixed_text(aj.label, 4), ") :", d, "(",
                  nint_f(static_cast<double>(sd) * 10000.0), ")  ", v, "(", nint_f(static_cast<double>(sv) * 1000.0),
                  ")");
    }

    // Leaving here avoids the divisions by N below. Such an atom adds nothing to G1 to G4 and gets
    // no summary row, but it still counts in the divisor of the old index.
    if (N == 0) {
      // Free-format lines: one blank before the text.
      out.put("  => Warning!! atom: " + fixed_text(ai.label, 20) + " is non-coordinated");
      out.put("     Increase the tolerance factor for ionic radii");
      continue;
    }

    const float D = sum_d / static_cast<float>(N);
    // Sigma of a mean: four distances with sigma 0.01 give 0.02 / 4 = 0.005.
    const float sD = std::sqrt(sum_sd2) / static_cast<float>(N);
    // Relative variance of the distances, in units of 1e-4. Example: 1.9 and 2.1 have mean 2.0 and
    // mean square 4.01, so 4.01/4 - 1 = 0.0025 is printed as 25.
    const float distortion = (sum_d2 / static_cast<float>(N) / (D * D) - 1.0f) * 10000.0f;
    const float s_sum = std::sqrt(Ssig);
    const float aq = std::fabs(q);
    // The sum is compared with the size of the charge, so anions and cations are handled alike; a
    // negative r1 means too little valence. Example: charge -2 and sum 1.9 give r1 = -0.1 and a
    // deviation of 5 percent.
    const float r1 = S1 - aq;
    const float dev = aq > 0.0f ? std::fabs(r1 / q) * 100.0f : 0.0f;  // a neutral atom has no relative deviation
    const float mean_s = S1 / static_cast<float>(N);
    // With equal valences rounding can make this difference slightly negative; the absolute value
    // keeps the root defined.
    const float r2 = std::sqrt(std::fabs(S2 / static_cast<float>(N) - mean_s * mean_s));
    // Single bond valence of a regular polyhedron and its distance; undefined
    // (printed as 0) when the neighbours carry no occupancy.
    float Ss = 0.0f, d_pred = 0.0f;
    if (M > 0.0f) {
      Ss = aq / M;
      float d0 = 0.0f, b0 = 0.0f;
      pair_d0_b0(p, last_species, d0, b0);
      // The valence formula solved for d; the test keeps a neutral atom's zero out of the
      // logarithm. Example: charge 4 over M = 6 gives Ss = 0.667, and with d0 1.8 and b0 0.37 the
      // distance is 1.95.
      if (Ss > 0.0f) d_pred = d0 - b0 * std::log(Ss);
    }
    // Number of atoms the site puts in the cell: multiplicity 4 at occupancy 0.5 counts as 2.
    const float w = static_cast<float>(ai.mult) * o;
    G1 += static_cast<double>(r1) * r1;
    G2 += static_cast<double>(std::fabs(r1)) * w;
    G3 += static_cast<double>(dev) * w;
    G4 += static_cast<double>(r1) * r1 * w;

    out.put("");
    out.put_fmt("(a,i5,a,f5.2,a,a)", " Coordination number: ", N, "      Eff.Coor. number: ", M, "  for atom: ", lab4);
    out.put_fmt("(a,f8.4,a,i4,a,f8.3,a)", " Average distance  :", D, "(", nint_f(static_cast<double>(sD) * 10000.0),
                ")  Distortion:  ", distortion, " xE-04");
    out.put_fmt("(a,f8.4,a,f6.3)", " Predicted distance:", d_pred, "        Single bond-valence S=", Ss);
    out.put_fmt("(a,f8.3)", "                                      Valence: ", q);
    out.put_fmt("(a,f8.3,a,i3,a)", "                                         Sums: ", S1, "(",
                nint_f(static_cast<double>(s_sum) * 1000.0), ")");
    out.put_fmt("(a,2f8.3)", " Deviation from the Valence Sum Rule (r1,%dev):", r1, dev);
    out.put(" {r1=Sumj(sij)-Vi, %dev=100abs(r1)/Vi} ");
    out.put_fmt("(a,f8.3)", " Deviation from the Equal Valence Rule    (r2):", r2);
    out.put(" {r2=<sij-<sij>>rms}");
    // The summary's atom rows depend on the listing unit: without one, the file holds only its
    // headings and the four indices.
    if (out.unit >= 0)
      sum.put_fmt("(4x,a4,4x,f6.2,f8.4,a,i4,a,f14.3,f12.3,f12.3,a,i3,a)", lab4, M, D, "(",
                  nint_f(static_cast<double>(sD) * 10000.0), ")", distortion, q, S1, "(",
                  nint_f(static_cast<double>(s_sum) * 1000.0), ")");
  }

  // Global instability indices; an empty list or an empty cell gives 0.
  const double n = static_cast<double>(nat);
  const double U = static_cast<double>(A.atoms_in_cell);
  // Example: two atoms with G1 = 0.02 give sqrt(0.01) x 100 = 10.
  const float gii_old = n > 0.0 ? static_cast<float>(std::sqrt(G1 / n) * 100.0) : 0.0f;
  const float gii_a = U > 0.0 ? static_cast<float>(G2 * 100.0 / U) : 0.0f;
  // No factor 100 here, because dev is already a percentage.
  const float gii_b = U > 0.0 ? static_cast<float>(G3 / U) : 0.0f;
  const float gii_c = U > 0.0 ? static_cast<float>(std::sqrt(G4 / U) * 100.0) : 0.0f;

  out.put("");
  out.put(" => Lines concerning predicted average distances and single");
  out.put("    bond-valence values, as well as the deviations from the");
  out.put("    Equal Valence Rule,  apply only to those central atoms");
  out.put("    having N coordination-atoms of the same chemical species. ");
  out.put("    (The term 'single bond-valence' refers to the valence value");
  out.put("    of a single bond for a regular polyhedron, so S=Valence/N)");
  out.put("");
  out.put("");
  out.put(" => The Old Global Instability Index (GII) is calculated with the atoms of the asymetric unit (Num_Atoms).");
  out.put("    The normalized GII(a,b,c) below are calculated using the sum over asymmetric unit but multiplying ");
  out.put("    differences by the multiplicity of the site. N_Atoms_UCell is the total number of atoms in the ");
  out.put("    conventional unit cell. In all cases the result of the different expressions is multiplied by 100.0");
  out.put("");

  const char* gii_text[4] = {" =>  Old Global Instability Index (  GII=SQRT{SUM{|BVS-abs(q)|^2}/Num_Atoms} ) =",
                             " =>  Normalized   GII(a)=       SUM {|BVS-abs(q)|  *mult}       /N_Atoms_UCell =",
                             " =>  Normalized   GII(b)=       SUM {|BVS-abs(q)|  *mult/abs(q)}/N_Atoms_UCell =",
                             " =>  Normalized   GII(c)= SQRT{ SUM {|BVS-abs(q)|^2*mult}       /N_Atoms_UCell}="};
  // Texts, values and suffixes are matched by position, so the three arrays must keep the same
  // order.
  const float gii_value[4] = {gii_old, gii_a, gii_b, gii_c};
  const char* gii_suffix[4] = {" /100", " /100", " %", " /100"};
  for (int m = 0; m < 4; ++m) {
    const std::string line = std::string(gii_text[m]) + io::fmt("(f7.2)", gii_value[m]) + gii_suffix[m];
    out.put(line);
    sum.put(line);
  }

  if (sum.unit > 0) {
    // The flush and close results go to the writer before its status is tested, so a failure that
    // shows up only at this stage can still be reported.
    sum.keep(io::flush_unit(sum.unit));
    sum.keep(io::close_unit(sum.unit));
    if (sum.ios != 0) report_once("Error writing the file: " + sum_name);
  }
  // The listing unit belongs to the caller and is left open. This message is dropped if an earlier
  // error of the call is already recorded.
  if (out.ios != 0) report_once("Error writing the bond-valence listing on unit " + std::to_string(out.unit));
}

namespace {

// The walk both cost functions share: over the neighbours of atom i in the
// coordination table, like charges go to like(aj, ri, rj, d); the others
// within the bond limit add their normalised occupancy to M and their bond
// valence to S.  ri is the radius of atom i's species.
template <class Like>
void bond_walk(const Atom_Species_List_Type& A, int i, int nrows, int nat, double F, float ri, float& M, float& S,
               Like&& like) {
  // M and S restart from zero for each atom. The selection of bonds must stay the same as in
  // Calc_BVS, otherwise the optimizer would minimise something other than what the listing
  // reports.
  const Atom_Type& ai = A.atom(i);
  const float si = sign_of(ai.charge);
  const int pi = ai.table_index(1);
  M = 0.0f;
  S = 0.0f;
  const int nn = (i <= nrows) ? neighbours_of(i) : 0;
  for (int l = 1; l <= nn; ++l) {
    const int j = Coordination_Table.neighbour_index(l, i);
    if (j < 1 || j > nat) continue;
    const Atom_Type& aj = A.atom(j);
    const int pj = aj.table_index(1);
    const float rj = species_radius(A, pj);
    const float d = Coordination_Table.distance(l, i);
    if (sign_of(aj.charge) == si) {
      // Like charges leave before the bond limit is applied, so the callback sees them at whatever
      // distance the table holds.
      like(aj, ri, rj, d);
      continue;
    }
    if (static_cast<double>(d) > static_cast<double>(ri + rj) * F) continue;
    float d0 = 0.0f, b0 = 0.0f;
    pair_d0_b0(pi, pj, d0, b0);
    const float oj = aj.free_val(1);
    M += oj;
    // A pair with b0 of 0 or less adds no valence, though its occupancy has already gone into M.
    // Example: d0 1.8, d 2.0 and b0 0.37 give 0.582, or 0.291 for a half-occupied neighbour.
    if (b0 > 0.0f) S += oj * std::exp((d0 - d) / b0);
  }
}

}  // namespace

// With gii set, cost is the root mean square form of the valence deviation, as GII(c) in Calc_BVS;
// otherwise it is the mean absolute form, as GII(a). Sigmas play no part, and A is changed:
// free_val(3) receives the effective coordination number.
void Calc_BVS_Cost(Atom_Species_List_Type& A, float& cost, float* repulsion, bool gii) {
  const double F = bond_factor(A.tolerance);
  const int nrows = coordination_rows(A);
  const int nat = std::max(std::min(A.natoms, A.atom.size()), 0);
  float G = 0.0f, H = 0.0f, R = 0.0f;
  for (int i = 1; i <= nat; ++i) {
    Atom_Type& ai = A.atom(i);
    // An atom skipped here contributes no deviation and no repulsion of its own and keeps its
    // former free_val(3), but it still acts as a neighbour of the others.
    if (ai.free_val(5) > 0.01f) continue;
    const float qi = ai.charge;
    const float ri = species_radius(A, ai.table_index(1));
    float Mi = 0.0f, Si = 0.0f;
    bond_walk(A, i, nrows, nat, F, ri, Mi, Si, [&](const Atom_Type&, float r1, float r2, float d) {
      // The term reaches 1 when d shrinks to 0.8 of the radius sum. Example: with a sum of 2.8, d
      // = 2.8 gives 0.018 and d = 2.24 gives 1. A zero distance is left out to avoid the division.
      if (d > 0.0f) R += pow18(0.8f * (r1 + r2) / d);
    });
    ai.free_val(3) = Mi;
    const float r = Si - std::fabs(qi);
    const float w = static_cast<float>(ai.mult) * ai.free_val(1);
    G += r * r * w;
    H += std::fabs(r) * w;
  }
  const float U = A.atoms_in_cell;
  if (U > 0.0f)
    cost = gii ? 100.0f * std::sqrt(G / U) : 100.0f * H / U;
  else
    cost = 0.0f;  // no atoms in the cell: nothing to measure
  // The repulsion is the raw sum, not divided by the atoms of the cell, and a caller that does not
  // need it may pass null.
  if (repulsion != nullptr) *repulsion = R;
}

// Unlike Calc_BVS_Cost, this one takes all atoms whatever their free_val(5), and cost has only the
// mean absolute form.
void Calc_BVS_Coulomb_Cost(Atom_Species_List_Type& A, float& cost, float& coulomb) {
  const double F = bond_factor(A.tolerance);
  const int nrows = coordination_rows(A);
  const int nat = std::max(std::min(A.natoms, A.atom.size()), 0);
  float E = 0.0f, H = 0.0f;
  for (int i = 1; i <= nat; ++i) {
    Atom_Type& ai = A.atom(i);
    const float qi = ai.charge;
    const float ri = species_radius(A, ai.table_index(1));
    float Mi = 0.0f, Si = 0.0f;
    bond_walk(A, i, nrows, nat, F, ri, Mi, Si, [&](const Atom_Type& aj, float r1, float r2, float d) {
      // Only pairs of like sign arrive here, so the charge term is never negative and attraction
      // between opposite charges is not part of E. The radius sum is unscaled: the power term is 1
      // at contact, where Calc_BVS_Cost has 0.018.
      if (d > 0.0f) E += qi * aj.charge / d + pow18((r1 + r2) / d);
    });
    ai.free_val(3) = Mi;
    H += static_cast<float>(ai.mult) * ai.free_val(1) * std::fabs(Si - std::fabs(qi));
  }
  coulomb = nat > 0 ? E : 0.0f;
  const float U = A.atoms_in_cell;
  // An empty list or cell gives a cost of 0 rather than a division by zero; the Coulomb sum does
  // not depend on the cell count.
  cost = (nat > 0 && U > 0.0f) ? 100.0f * H / U : 0.0f;
}

}  // namespace korv
