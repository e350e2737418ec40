// Per phase and pattern, after the profile parameters: the multi-axial
// preferred orientation, the codewords, the size, strain and shift models;
// then the cell constraints, the metric, the propagation vectors and the
// distance, angle and moment constraints of the phase.
#include <cmath>
#include <string>

#include "korv_crystal_metrics.h"
#include "korv_propagation_vectors.h"
#include "korv_text.h"
#include "refine_local_axes.h"
#include "refine_setup_internal.h"

namespace refine {

// Gives the rotation matrix to an atom's local axes by one of two routes. With From_Atoms set,
// Local_Axes_From_Atoms fills m from the listed atoms, given the phase's offset into the common
// atom list. Otherwise the matrix comes from an axis and an angle. Phase_Metric calls this once
// for each atom whose hook supplied axes.
korv::Mat3f Model_Local_Axes(int ph, const Form_Factor_Axes_Type& axes) {
  korv::Mat3f m{};
  if (axes.From_Atoms) {
    Local_Axes_From_Atoms(setup::atom_offset(ph), ph, axes.Atoms, m);
    return m;
  }
  // The angle goes in with its sign reversed, so an Angle of 30 gives the turn by -30 about Axis,
  // the inverse of the turn by 30. The phase's cell is passed along, so it must be set before this
  // call.
  return korv::rot_matrix(axes.Axis, -axes.Angle, &Job.Phases(ph).Cell);
}

}  // namespace refine

namespace refine::setup {

namespace {

// Texts printed when ModS is 1 or -1; the sign tells which of the two formulas applies.
constexpr const char* shift_uniaxial[] = {
    " => Uniaxial shifts along a direction [S1,S2,S3] ", "     Shift of Bragg reflections of the form: ",
    "             Shv = Shift1 * cos(Phi)    (Ishif= 1)", "          or Shv = Shift1 * sin(Phi)    (Ishif=-1)",
    "     Where Phi is the angle: between [hkl] and [S1,S2,S3]"};
constexpr const char* shift_user[] = {" =>  Shift of Bragg reflections of the form (Ishif= 2): ",
                                      "        Shv = coeff(hkl) * Shift1 * tan(theta)  ",
                                      "     Where coeff(hkl) is a user-given coefficient for each",
                                      "     reflection read in CODFILn.hkl"};
// Texts for ModS from -10 to -2, where the magnitude of ModS is also the number of conditions
// listed after them.
constexpr const char* shift_conditions[] = {
    " =>  Shifts of Bragg reflections according to the expressions: ",
    "        Shv =  Shift(i) * 2.0*d^2*tan(theta)*1.E-02   (TwoTheta space)",
    "        Shv = -Shift(i) * d^3* Dtt1         *1.E-02   (T.O.F.   space)",
    "        Shv =  Shift(i) * 0.5* Dtt1/d       *1.E-02   (Energy   space)",
    "     Shift(i) is the refined parameter for reflections with hkl satisfying the ",
    "     conditions given below, of the form: n1.H+n2.K+n3.L = n4. n + n5",
    "     The presence of this type of shifts is typical of stacking and twin faults "};
// Texts for ModS from 101 to 114, and for -102, which lies outside the range of the condition
// models.
constexpr const char* shift_general[] = {
    " =>  Shifts of Bragg reflections according to the expressions: ",
    "        Shv =  Shift * 2.0*d^2*tan(theta)*1.E-02   (TwoTheta space)",
    "        Shv = -Shift * d^3* Dtt1         *1.E-02   (T.O.F.   space)",
    "        Shv =  Shift * 0.5* Dtt1/d       *1.E-02   (Energy   space)",
    "     Shift is calculated according to a general expression of the form:",
    "     Shift = SUM(H+K+L=2){ D2_HKL h^H k^K l^L } + SUM(H+K+L=4){ D4_HKL h^H k^K l^L}",
    "     The refined parameters are the coefficients of the quadratic, D2_HKL,",
    "     and quartic, D4_HKL, forms. A maximum of 21 (6+15) parameters are refinable "};

// Harmonic size models 15-22: lattice line, names lines, slots of each row.
struct Harmonic_Size_Model {
  // Compared with the magnitude of Size_Model, so 17 and -17 share one row of the table.
  int model;
  const char* lattice;
  const char* names1;
  // Inclusive slots in both Values and Codes. Their number has to match the headings in names1, as
  // 51 to 55 does for the five cubic terms, or numbers and headings drift apart.
  int first1, last1;
  // Null when one row of coefficients is enough; first2 and last2 are then 0 and are not read.
  const char* names2;
  int first2, last2;
};
constexpr Harmonic_Size_Model harmonic_size[] = {
    {15, "    broadening for a monoclinic lattice (b-unique)", "    Y00        Y22+        Y22-       Y20         Y44+      Y44-",
     51, 56, "    Y42+       Y42-        Y40", 57, 59},
    {16, "    broadening for a trigonal lattice (hexagonal setting)",
     "    Y00        Y20         Y40        Y43-        Y60       Y63       Y66+", 51, 57, nullptr, 0, 0},
    {17, "    broadening for a cubic lattice", "    K00        K41         K61        K62         K81 ", 51, 55, nullptr, 0, 0},
    {18, "    broadening for an orthorhombic lattice ", "    Y00        Y20         Y22+       Y40         Y42+      Y44+", 51,
     56, nullptr, 0, 0},
    {19, "    broadening for a hexagonal lattice ", "    Y00        Y20         Y40        Y60         Y66+      Y66-", 51, 56,
     nullptr, 0, 0},
    {20, "    broadening for a trigonal lattice (hexagonal setting)", "    Y00        Y20         Y40        Y43+        Y43- ",
     51, 55, nullptr, 0, 0},
    {21, "    broadening for a tetragonal lattice ", "    Y00        Y20         Y40        Y44+        Y44-      Y60", 51, 56,
     "    Y64+       Y64-", 57, 58},
    {22, "    broadening for a triclinic lattice ", "    Y00        Y20         Y21+       Y21-        Y22+      Y22-", 51, 56,
     nullptr, 0, 0},
};

// Joins slots first to last, both included, into one line; first greater than last gives an empty
// string. Callers pass (f11.2) for codes, the same width of 11 as the default, so each code stands
// under its value.
std::string row(const korv::Array1<float>& v, int first, int last, std::string_view f = "(f11.5)") {
  std::string s;
  for (int k = first; k <= last; ++k) s += korv::io::fmt(f, v(k));
  return s;
}

std::string axis(const korv::Vec<float, 4>& a) { return korv::io::fmt("(3f9.4)", a(1), a(2), a(3)); }

}  // namespace

// Lists the models of phase ph in pattern p. Values and codes come from the pattern's own
// parameter block, while model numbers, axes and hkl conditions come from the phase. Both arrays
// are read with the same slot number, so a change to one slot formula must be made for the value
// and the code together. The one thing written back to the job is N_Shift_Zero_Hkl.
void Phase_Pattern_Models(int ph, int p, const Setup_Hooks& hooks) {
  const Refine_Phase_Type& f = Job.Phases(ph);
  const Refine_Pattern_Type& a = Job.Patterns(p);
  const Phase_Pattern_Params& pr = a.Phase(ph).Params;
  const auto& v = pr.Values;
  const auto& c = pr.Codes;
  if (a.Nor == 2 || a.Nor == 3) {
    const Phase_Pattern_Type& fp = f.Pattern(p);
    out(" =>  March-Dollase multi-axial model for preferred orientation (naxes, NOrstp)");
    out_fmt("(2i6)", fp.naxes, fp.N_Int_steps);
    out("!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)");
    // Stops at the smaller of naxes and Max_Pref_Axes, so a larger naxes cannot run past the axis
    // table.
    for (int i = 1; i <= fp.naxes && i <= Max_Pref_Axes; ++i) {
      const auto& x = fp.Pcr.PO_Axes;
      // Each axis takes two neighbouring slots: the March-Dollase coefficient at 83 + 2i and the
      // fraction at 84 + 2i. Axis 1 uses 85 and 86, axis 2 uses 87 and 88. The indices are rounded
      // to the nearest integer because the format prints them with i4.
      out_fmt("(3i4,4f12.4)", static_cast<int>(std::lround(x(1, i))), static_cast<int>(std::lround(x(2, i))),
              static_cast<int>(std::lround(x(3, i))), v(83 + 2 * i), c(83 + 2 * i), v(84 + 2 * i), c(84 + 2 * i));
    }
  }
  if (hooks.Write_Codeword_Listing) hooks.Write_Codeword_Listing(ph, p);
  const int size = f.Size_Model;
  // Str gates the two blocks differently: size is listed for any Str below 2, strain only for Str
  // equal to 0. With Str at 1 the size model appears and the strain model does not.
  if (f.Str < 2) {
    if (size != 0) {
      out_fmt("(a,i3,a)", " => The ", size, "th model for size is used");
      if (hooks.Write_Size_Model_Description) hooks.Write_Size_Model_Description(size);
    }
    if (std::abs(size) == 1) out(" => Platelet(1) or Needle(-1) axis: " + axis(f.Size_Axis));
    // Here the negated model number is the count of conditions: size -3 lists three, with
    // parameters and codes in slots 51, 52 and 53. Max_Size_Lines caps the loop.
    if (size >= -9 && size <= -2) {
      out(" => Size-Broadening hkl-conditions and corresponding size parameter (p=1000/D): ");
      for (int i = 1; i <= -size && i <= Max_Size_Lines; ++i) {
        const auto& n = f.Size_Line_Values;
        const auto& h = f.Size_Hkl_Cond;
        out(korv::io::fmt("(i3,a,i3,a,i3,a,i3,a,i3,a)", static_cast<int>(n(1, i)), " H + ", static_cast<int>(n(2, i)),
                          " K + ", static_cast<int>(n(3, i)), " L = ", static_cast<int>(n(4, i)), " n +/- ",
                          static_cast<int>(n(5, i)), " ; ") +
            korv::io::fmt("(a,f10.5,a,f8.2,a,3i4)", "   Size-param:", v(50 + i), "  Code: ", c(50 + i),
                          "  Additional condition:", h(1, i), h(2, i), h(3, i)));
      }
    }
    // A size model outside 15 to 22 in magnitude matches no row, and nothing is printed here.
    for (const Harmonic_Size_Model& m : harmonic_size) {
      if (m.model != std::abs(size)) continue;
      out(m.model == 17 ? " => Coefficients of Cubic Harmonics for anisotropic size "
                        : " => Coefficients of Spherical Harmonics for anisotropic size ");
      out(m.lattice);
      out(m.names1);
      out(row(v, m.first1, m.last1));
      out(row(c, m.first1, m.last1, "(f11.2)"));
      // The test must come before the call, since a null pointer cannot be turned into a
      // string_view.
      if (m.names2) {
        out(m.names2);
        out(row(v, m.first2, m.last2));
        out(row(c, m.first2, m.last2, "(f11.2)"));
      }
    }
  }
  if (f.Str == 0 && f.Strain_Model != 0) {
    out_fmt("(a,i3,a)", " => The ", f.Strain_Model, "th model for strain is used");
    if (hooks.Write_Strain_Model_Description) hooks.Write_Strain_Model_Description(f.Strain_Model);
    if (f.Strain_Model == 7) out(" => Microstrain axis: " + axis(f.Strain_Axis));
  }
  const int mods = f.ModS;
  if (mods != 0) {
    out_fmt("(a,i4,a)", " => The ", mods, "th model for hkl-dependent Shift is used");
    // Generic because the text tables are arrays of different lengths, from 4 to 8 lines, and so
    // of different types.
    auto lines = [](const auto& l) {
      for (const char* s : l) out(s);
    };
    // The ranges do not overlap, so exactly one branch runs. A number none of them covers, such as
    // 50, gets the message, and the parameters and codes below are still listed.
    if (std::abs(mods) == 1) lines(shift_uniaxial);
    else if (mods == 2) lines(shift_user);
    else if (mods >= -10 && mods <= -2) lines(shift_conditions);
    else if ((mods >= 101 && mods <= 114) || mods == -102) lines(shift_general);
    else out_fmt("(a,i5)", " ==> Sorry, no shift model available! ", mods);
    out(" => Shift parameters: " + row(v, 38, 40));
    out("              Codes : " + row(c, 38, 40, "(f11.2)"));
    if (std::abs(mods) == 1) out(" => Shift-cos(1) or Shift-sin(-1) axis: " + axis(f.Shift_Axis));
    if (mods >= -10 && mods <= -2) {
      out(" => Shift conditions and shift parameters");
      Refine_Phase_Type& w = Job.Phases(ph);
      // The count belongs to the phase but this runs per pattern. Starting from zero each time
      // keeps a second pattern from adding the same conditions again.
      w.N_Shift_Zero_Hkl = 0;
      // condition i holds its shift in slot 63 + i, where the control file
      // puts it and the shift routine takes it
      for (int i = 1; i <= -mods && i <= Max_Shift_Conditions; ++i) {
        const auto& n = f.Shift_Integers;
        out(korv::io::fmt("(i3,a,i3,a,i3,a,i3,a,i3,a)", n(1, i), "H + ", n(2, i), "K + ", n(3, i), "L = ", n(4, i),
                          "n +/- ", n(5, i), " ; ") +
            korv::io::fmt("(a,f10.5,a,f8.2)", "   Shift-param:", v(63 + i), "  Code: ", c(63 + i)));
        // With all three coefficients zero the left side of the condition is 0 for every
        // reflection, whatever its hkl. Such conditions are counted on the phase.
        if (n(1, i) == 0 && n(2, i) == 0 && n(3, i) == 0) ++w.N_Shift_Zero_Hkl;
      }
    }
  }
  out(" => Cell constraints according to Laue symmetry: " + std::string(korv::trimmed(f.SpG.Laue_Class)));
}

namespace {

// The trimmed name must match exactly, including case, so "mult" is not accepted.
bool model_type(std::string_view typ) {
  const std::string t(korv::trimmed(typ));
  return t == "MULT" || t == "DIPO" || t == "QUAD" || t == "HXAP" || t == "DISP";
}

}  // namespace

// Lists the cell, then asks the hook for the local axes of each atom with a form-factor model,
// builds the matrix, stores it and prints it. Without the Form_Factor_Axes hook the work ends
// after the cell.
void Phase_Metric(int ph, const Setup_Hooks& hooks) {
  const Refine_Phase_Type& f = Job.Phases(ph);
  if (korv::io::unit_connected(Out)) korv::write_crystal_cell(f.Cell, Out);
  // Local axes of the atoms with a form-factor model.
  if (!hooks.Form_Factor_Axes) return;
  const int first = atom_offset(ph);
  for (int j = 1; j <= f.Nat; ++j) {
    // The offset is 0-based and j starts at 1, so with an offset of 12 the phase's first atom is
    // number 13 in the common list. The hooks get that same common index.
    const Refine_Atom_Type& a = Job.Atoms(first + j);
    if (!model_type(a.Typ)) continue;
    // Declared inside the loop so that each atom starts with fresh axes and takes nothing over
    // from the one before.
    Form_Factor_Axes_Type axes;
    if (!hooks.Form_Factor_Axes(ph, first + j, axes)) continue;
    const korv::Mat3f m = Model_Local_Axes(ph, axes);
    if (hooks.Store_Form_Factor_Axes) hooks.Store_Form_Factor_Axes(ph, first + j, m);
    out(" ");
    out(" => Rotation matrix to local cartesian axis for atom: " + korv::fixed_text(a.Label, 6) + "  " +
        korv::fixed_text(a.Typ, 4));
    for (int r = 1; r <= 3; ++r) out_fmt("(3f12.4)", m(r, 1), m(r, 2), m(r, 3));
  }
}

namespace {

// Rotation parts of the operators of constraints: the 48 of the cubic
// family (25-48 are 1-24 with every sign reversed) and the 24 of the
// hexagonal family (13-24 are 1-12 reversed), International Tables Vol. A.
constexpr const char* cubic_ops[48] = {
    "( x, y, z)", "(-x,-y, z)", "(-x, y,-z)", "( x,-y,-z)", "( z, x, y)", "( z,-x,-y)", "(-z,-x, y)", "(-z, x,-y)",
    "( y, z, x)", "(-y, z,-x)", "( y,-z,-x)", "(-y,-z, x)", "( y, x,-z)", "(-y,-x,-z)", "( y,-x, z)", "(-y, x, z)",
    "( x, z,-y)", "(-x, z, y)", "(-x,-z,-y)", "( x,-z, y)", "( z, y,-x)", "( z,-y, x)", "(-z, y, x)", "(-z,-y,-x)",
    "(-x,-y,-z)", "( x, y,-z)", "( x,-y, z)", "(-x, y, z)", "(-z,-x,-y)", "(-z, x, y)", "( z, x,-y)", "( z,-x, y)",
    "(-y,-z,-x)", "( y,-z, x)", "(-y, z, x)", "( y, z,-x)", "(-y,-x, z)", "( y, x, z)", "(-y, x,-z)", "( y,-x,-z)",
    "(-x,-z, y)", "( x,-z,-y)", "( x, z, y)", "(-x, z,-y)", "(-z,-y, x)", "(-z, y,-x)", "( z,-y,-x)", "( z, y, x)"};
constexpr const char* hexagonal_ops[24] = {
    "( x  ,   y, z)", "(  -y, x-y, z)", "(-x+y,-x  , z)", "(-x  ,  -y, z)", "(   y,-x+y, z)", "( x-y, x  , z)",
    "(   y, x  ,-z)", "( x-y,  -y,-z)", "(-x  ,-x+y,-z)", "(  -y,-x  ,-z)", "(-x+y,   y,-z)", "( x  , x-y,-z)",
    "(-x  ,  -y,-z)", "(   y,-x+y,-z)", "( x-y, x  ,-z)", "( x  ,   y,-z)", "(  -y, x-y,-z)", "(-x+y,-x  ,-z)",
    "(  -y,-x  , z)", "(-x+y,   y, z)", "( x  , x-y, z)", "(   y, x  , z)", "( x-y,  -y, z)", "(-x  ,-x+y, z)"};

}  // namespace

}  // namespace refine::setup

namespace refine {

// Turns a signed operator number into its text and its entry number in the table of its family.
// Magnitudes 1 to 24 are cubic, 25 to 48 hexagonal, and a minus sign reverses every sign of the
// operator. Zero or a magnitude above 48 gives an empty text and index 0. The index alone does not
// tell the family, since both tables count from 1.
std::string Constraint_Operator(int n, int& index) {
  const int m = std::abs(n);
  index = 0;
  if (m >= 1 && m <= 24) {
    // The reversed cubic entries lie 24 places on: 5 gives ( z, x, y) and -5 gives entry 29,
    // (-z,-x,-y).
    index = n < 0 ? m + 24 : m;
    return setup::cubic_ops[index - 1];
  }
  if (m >= 25 && m <= 48) {
    // Hexagonal reversals lie 12 places on: 30 gives entry 6, ( x-y, x, z), and -30 gives entry
    // 18, (-x+y,-x,-z).
    index = n < 0 ? m - 12 : m - 24;
    // Entries 13 to 24 are already reversed, so their reversal is back in the first half: -40
    // gives 28, then 4. Without this step the index would run past the 24 entries.
    if (index > 24) index -= 24;  // a reversed entry reversed again
    return setup::hexagonal_ops[index - 1];
  }
  return {};
}

}  // namespace refine

namespace refine::setup {

// Copies the cell matrices to the phase, marks which propagation vectors equal their own negative,
// and lists vectors and constraints. The cell must have its final values before this call, because
// the transposed matrix is filled element by element from it here.
void Phase_Vectors_And_Constraints(int ph) {
  Refine_Phase_Type& f = Job.Phases(ph);
  f.Phase_Cr_Orth = f.Cell.Cr_Orth_cel;
  f.Phase_Orth_Cr = f.Cell.Orth_Cr_cel;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) f.Phase_Orth_Cr_T(i, j) = f.Cell.Orth_Cr_cel(j, i);
  const int nvk = std::abs(f.Nvk);
  if (nvk != 0) {
    // The empty test comes first, because the flag's first character is read right after it.
    const bool augmented = !f.Nvk_Sign_Flag.empty() && f.Nvk_Sign_Flag[0] == 'Y';
    const std::string lattice(korv::trimmed(f.SpG.Lattice_Symbol).empty() ? "P" : f.SpG.Lattice_Symbol.substr(1, 1));
    // One element more than nvk, so that k can run from 1. Vectors start as used and not
    // equivalent, which also holds for any k beyond the extent of Kvec_Values, as the loop below
    // does not reach it.
    std::vector<char> used(static_cast<std::size_t>(nvk) + 1, 1), equiv(static_cast<std::size_t>(nvk) + 1, 0);
    for (int k = 1; k <= nvk && k <= f.Kvec_Values.extent(1); ++k) {
      const korv::Vec3f kv{{f.Kvec_Values(k, 1), f.Kvec_Values(k, 2), f.Kvec_Values(k, 3)}};
      equiv[static_cast<std::size_t>(k)] = korv::K_Equiv_Minus_K(kv, lattice) ? 1 : 0;
    }
    if (augmented) {
      // In an augmented list the second half holds the [-K] partners. With nvk = 4 these are 3 and
      // 4; one that is equivalent to its own negative repeats its partner and is marked unused,
      // while the vector in the first half stays in use.
      for (int k = nvk / 2 + 1; k <= nvk; ++k)
        if (equiv[static_cast<std::size_t>(k)]) used[static_cast<std::size_t>(k)] = 0;
    }
    // Cleared first, then set to 1 as soon as one vector is equivalent to its negative; no vectors
    // at all leaves the switch untouched.
    f.Kvec_Equiv_Switch = 0;
    for (int k = 1; k <= nvk; ++k) f.Kvec_Equiv_Switch = f.Kvec_Equiv_Switch || equiv[static_cast<std::size_t>(k)];
    if (augmented) {
      out(" => The list of [K] vectors has been augmented with [-K]");
      out_fmt("(a,i3)", " => Number of propagation vectors [K]+[-K] = ", nvk);
      out(" -> The effective number may be lower if some Ks are equivalent to -K");
    } else {
      out_fmt("(a,i3)", " => Number of propagation vectors [K] = ", nvk);
    }
    for (int k = 1; k <= nvk && k <= f.Kvec_Values.extent(1); ++k) {
      std::string l = korv::io::fmt("(a,i3,3f8.4)", " => Vector [K]: ", k, f.Kvec_Values(k, 1), f.Kvec_Values(k, 2),
                                    f.Kvec_Values(k, 3));
      if (!used[static_cast<std::size_t>(k)]) l += " -> Not used (eq. to a previous k-vector)";
      out(l);
      out_fmt("(a,i3,3f8.2)", "          Code: ", k, f.Kvec_Codes(k, 1), f.Kvec_Codes(k, 2), f.Kvec_Codes(k, 3));
    }
  }
  // Shared by distances and angles. An operator number outside the tables still gives a line, with
  // index 0, an empty rotation part and the translation.
  auto op_line = [](int n, const korv::Vec3f& t) {
    int index = 0;
    const std::string text = Constraint_Operator(n, index);
    out(korv::io::fmt("(a,i2,a)", "     (", index, ") ") + text + " + {" +
        korv::io::fmt("(3f8.4)", t(1), t(2), t(3)) + "}");
  };
  // Dis only switches the block on; the number of lines comes from the Distances list. The
  // constraint goes to listing and summary, its symmetry operation to the listing alone, so the
  // summary ends with a pointer to it.
  if (f.Dis != 0) {
    both_fmt("(a,i3)", " => Constraints on distances for phase", ph);
    for (const Distance_Restraint_Type& d : f.Distances) {
      const std::string l = "    Distance between " + std::string(korv::trimmed(d.Atoms(1).view())) + " and " +
                            std::string(korv::trimmed(d.Atoms(2).view())) +
                            korv::io::fmt("(a,f8.4,a,f8.4)", " is ", d.Dobs, " with standard error: ", d.Sigma);
      both(l);
      out(" -> The following operation will be applied to the second atom:");
      out("    ITnum  Rotation part       Associated Translation");
      op_line(d.Symop, d.Trans);
    }
    sum("    (See output file *.OUT for symmetry details)");
  }
  if (f.Ang != 0) {
    both_fmt("(a,i3)", " => Constraints on angles for phase", ph);
    for (const Angle_Restraint_Type& g : f.Angles) {
      both("    Angle between atoms " + std::string(korv::trimmed(g.Atoms(1).view())) + ", " +
           std::string(korv::trimmed(g.Atoms(2).view())) + " and " + std::string(korv::trimmed(g.Atoms(3).view())) +
           korv::io::fmt("(a,f9.3,a,f8.3)", " is ", g.Ang_obs, " with standard error: ", g.Sigma));
      out(" -> The following operation will be applied to the second and third atoms:");
      out("    ITnum  Rotation part       Associated Translation");
      // The six translation components are split by atom: 1 to 3 go with the first operator, for
      // the second atom, and 4 to 6 with the second operator, for the third atom.
      op_line(g.Symop(1), korv::Vec3f{{g.Trans(1), g.Trans(2), g.Trans(3)}});
      op_line(g.Symop(2), korv::Vec3f{{g.Trans(4), g.Trans(5), g.Trans(6)}});
    }
    sum("    (See output file *.OUT for symmetry details)");
  }
  // A moment constraint concerns a single atom and prints no symmetry operation, so listing and
  // summary get the same lines.
  if (f.Mom != 0) {
    both_fmt("(a,i3)", " => Constraints on magnetic moments for phase", ph);
    for (const Moment_Restraint_Type& m : f.Moments)
      both("    Moment of " + std::string(korv::trimmed(m.Atom.view())) +
           korv::io::fmt("(a,f8.4,a,f8.4)", " is ", m.Mobs, " with standard error: ", m.Sigma));
  }
}

}  // namespace refine::setup
