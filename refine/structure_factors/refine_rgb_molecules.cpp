/*
 * Converts the atom positions of a molecule between Z-matrix, Cartesian and fractional form, works
 * out which earlier atoms each atom refers to, and prints the result. Each conversion builds a
 * working copy, sets its Coor_Type and moves it back over the input. Going to Z-matrix form takes
 * its references from Connectivity unless they are already marked as known, and adjusts centre and
 * orientation so that the atoms stay where they were in the cell. The conversions don't test
 * Coor_Type on entry, so the caller must call them in the right order. Errors are reported through
 * one shared flag and message.
 */
#include "refine_rgb_molecules.h"

#include <algorithm>
#include <cmath>

#include "korv_error_pair.h"
#include "korv_geometry.h"
#include "korv_io_format.h"
#include "korv_math_general.h"
#include "korv_text.h"

namespace refine {

bool GroupMol_Error_Flag = false;
std::string GroupMol_Error_Message = std::string(132, ' ');
std::vector<Group_Molecule_Type> Group_Molecules(Max_Group_Molecules);

namespace {

using korv::Mat3f;
using korv::Vec3f;

// Sets the shared flag and message together. A later error in the same run of calls puts its own
// text in place, as Cartesian_to_Zmatrix does after a failure of Connectivity.
void set_groupmol_error(std::string_view text) { korv::set_error(GroupMol_Error_Flag, GroupMol_Error_Message, text); }

// Coordinates are stored by column: the first index is the component 1 to 3, the second the atom,
// both counted from 1. Depending on Coor_Type the three numbers may be lengths, cell fractions, or
// a distance with two angles, so vector arithmetic on them is meaningful for Cartesian values
// only.
Vec3f coor(const Group_Molecule_Type& m, int k) { return Vec3f{{m.I_Coor(1, k), m.I_Coor(2, k), m.I_Coor(3, k)}}; }
void set_coor(Group_Molecule_Type& m, int k, const Vec3f& v) {
  for (int i = 1; i <= 3; ++i) m.I_Coor(i, k) = v(i);
}
void set_conn(Group_Molecule_Type& m, int k, int n1, int n2, int n3) {
  m.Conn(1, k) = n1;
  m.Conn(2, k) = n2;
  m.Conn(3, k) = n3;
}

Vec3f sub(const Vec3f& a, const Vec3f& b) { return Vec3f{{a(1) - b(1), a(2) - b(2), a(3) - b(3)}}; }
float dot(const Vec3f& a, const Vec3f& b) { return a(1) * b(1) + a(2) * b(2) + a(3) * b(3); }
float norm(const Vec3f& a) { return std::sqrt(dot(a, a)); }
Vec3f cross(const Vec3f& a, const Vec3f& b) {
  return Vec3f{{a(2) * b(3) - a(3) * b(2), a(3) * b(1) - a(1) * b(3), a(1) * b(2) - a(2) * b(1)}};
}
// Unit vector of a; the zero vector stays zero (coincident atoms).
Vec3f unit(const Vec3f& a) {
  const float n = norm(a);
  // Callers rely on the zero result: it avoids a division by zero, and a cross product with it
  // gives zero again instead of NaN.
  if (n <= 0.0f) return Vec3f{};
  return Vec3f{{a(1) / n, a(2) / n, a(3) / n}};
}
Vec3f mul(const Mat3f& m, const Vec3f& v) {
  Vec3f r{};
  for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  return r;
}
Mat3f mul(const Mat3f& a, const Mat3f& b) {
  Mat3f r{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r(i, j) = a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
  return r;
}
// Angle (degrees) between u and w; 0 for a zero vector.
float angle_deg(const Vec3f& u, const Vec3f& w) {
  const float nn = norm(u) * norm(w);
  if (nn <= 0.0f) return 0.0f;
  // Rounding can bring the cosine of two parallel vectors to something like 1.0000001, for which
  // the arc cosine is undefined; the clamp turns that into 1, an angle of 0 degrees.
  return korv::acosd_sp(std::clamp(dot(u, w) / nn, -1.0f, 1.0f));
}

// Atom references count from 1, so the 0 that stands for "no reference" fails this test as well.
bool ref_ok(int r, int n) { return r >= 1 && r <= n; }

}  // namespace

// Grows the shared list and never shrinks it; a small or negative n still asks for
// Max_Group_Molecules entries. Growing may move the elements, so references or pointers into
// Group_Molecules must not be held across this call.
void Size_Group_Molecules(int n) {
  const size_t want = static_cast<size_t>(std::max(n, Max_Group_Molecules));
  if (Group_Molecules.size() < want) Group_Molecules.resize(want);
}

// The name array stands for all the per-atom arrays, since Allocate_Group_Molecule sizes and
// empties them together.
bool Group_Molecule_Allocated(const Group_Molecule_Type& mol) { return !mol.AtName.empty(); }

// Drops the old per-atom data and creates blank or zero arrays for n atoms. With n <= 0 the arrays
// stay empty but Natoms keeps its former value, which is why the other functions test the
// allocation and not just Natoms. Fields such as Coor_Type and Connectivity_Known are not reset
// here; Init_Group_Molecule does that.
void Allocate_Group_Molecule(Group_Molecule_Type& mol, int n) {
  mol.AtName = {};
  mol.AtSymb = {};
  mol.I_Coor = {};
  mol.Biso = {};
  mol.Occ = {};
  mol.Conn = {};
  if (n <= 0) return;
  mol.Natoms = n;
  mol.AtName = korv::Array1<std::string>(1, n, std::string(6, ' '));
  mol.AtSymb = korv::Array1<std::string>(1, n, std::string(4, ' '));
  mol.I_Coor = korv::Array2<float>(3, n, 0.0f);
  mol.Biso = korv::Array1<float>(1, n, 0.0f);
  mol.Occ = korv::Array1<float>(1, n, 0.0f);
  mol.Conn = korv::Array2<int>(3, n, 0);
}

void Init_Group_Molecule(Group_Molecule_Type& mol, int n) {
  mol = Group_Molecule_Type{};
  if (n > 0) Allocate_Group_Molecule(mol, n);
}

// Reads each column of I_Coor as distance to N1, angle at N1 and torsion, and replaces it by
// Cartesian x, y, z in the molecule's own frame. Centre and Euler are not touched. Nothing happens
// for a molecule without atoms or arrays.
void Group_Zmatrix_to_Cartesian(Group_Molecule_Type& mol) {
  const int n = mol.Natoms;
  if (n < 1 || !Group_Molecule_Allocated(mol)) return;
  Group_Molecule_Type w = mol;
  // Atoms 1 to 3 fix the frame: origin, +x, xy plane.
  set_coor(w, 1, Vec3f{});
  set_conn(w, 1, 0, 0, 0);
  if (n >= 2) {
    set_coor(w, 2, Vec3f{{mol.I_Coor(1, 2), 0.0f, 0.0f}});
    set_conn(w, 2, 1, 0, 0);
  }
  if (n >= 3) {
    const float d = mol.I_Coor(1, 3), a = mol.I_Coor(2, 3);
    // Atom 3 may hang on atom 1 or on atom 2. On atom 1 the angle opens from +x; on atom 2 it
    // opens from the direction back to atom 1, hence 180 - a. With atom 2 at x = 1.5, d = 1.5 and
    // a = 120 the result is x = 1.5 + 1.5 cos 60 = 2.25, y = 1.5 sin 60 = 1.299.
    if (mol.Conn(1, 3) == 1) {
      set_conn(w, 3, 1, 2, 0);
      set_coor(w, 3, Vec3f{{d * korv::cosd_sp(a), d * korv::sind_sp(a), 0.0f}});
    } else {
      set_conn(w, 3, 2, 1, 0);
      set_coor(w, 3, Vec3f{{mol.I_Coor(1, 2) + d * korv::cosd_sp(180.0f - a), d * korv::sind_sp(180.0f - a), 0.0f}});
    }
  }
  // Atoms 4..n from their three references (natural extension reference
  // frame: e1 along N2 - N1, e3 normal to the plane N1 N2 N3, e2 = e3 x e1).
  // The local vector is d (cos a, sin a cos t, sin a sin t), valid for every
  // torsion value (a torsion of 190 degrees is that of -170).
  for (int k = 4; k <= n; ++k) {
    // The references must have lower numbers than k: their positions are read from w, where later
    // atoms still hold distances and angles.
    const int n1 = w.Conn(1, k), n2 = w.Conn(2, k), n3 = w.Conn(3, k);
    if (!ref_ok(n1, n) || !ref_ok(n2, n) || !ref_ok(n3, n)) continue;
    const float d = mol.I_Coor(1, k), a = mol.I_Coor(2, k), t = mol.I_Coor(3, k);
    const Vec3f b = coor(w, n1), av = coor(w, n2), g = coor(w, n3);
    const Vec3f e1 = unit(sub(av, b));
    // With N1 = (0,0,0), N2 = (1,0,0) and N3 = (1,1,0) this gives e3 = +z and e2 = +y. For d = 1
    // and a = 90, torsion 0 then puts the atom at (0,1,0), on the side of N3, and torsion 180 at
    // (0,-1,0).
    const Vec3f e3 = unit(cross(sub(av, b), sub(g, av)));
    const Vec3f e2 = cross(e3, e1);
    const float w1 = d * korv::cosd_sp(a);
    const float sa = d * korv::sind_sp(a);
    const float w2 = sa * korv::cosd_sp(t), w3 = sa * korv::sind_sp(t);
    Vec3f x{};
    for (int i = 1; i <= 3; ++i) x(i) = b(i) + w1 * e1(i) + w2 * e2(i) + w3 * e3(i);
    set_coor(w, k, x);
  }
  w.Coor_Type = "C";
  mol = std::move(w);
}

// Rotates each atom by Euler, converts it to cell fractions with Orth_Cr_cel and adds Centre,
// which is already fractional. The input must be Cartesian in the molecule's frame; a second call
// would apply the rotation and the shift again.
void Group_Cartesian_to_Fractional(Group_Molecule_Type& mol, const korv::Cell_Type& cell) {
  if (!Group_Molecule_Allocated(mol)) return;
  Group_Molecule_Type w = mol;
  for (int k = 1; k <= mol.Natoms; ++k) {
    const Vec3f f = mul(cell.Orth_Cr_cel, mul(mol.Euler, coor(mol, k)));
    set_coor(w, k, Vec3f{{mol.Centre(1) + f(1), mol.Centre(2) + f(2), mol.Centre(3) + f(3)}});
  }
  w.Coor_Type = "F";
  mol = std::move(w);
}

// Fills Conn with up to three references per atom, all among lower-numbered atoms, as a Z-matrix
// needs. Atom 1 gets none, atom 2 one, atom 3 two. Distances are taken without a cell, so the
// coordinates must be Cartesian. Previous contents of Conn are overwritten.
void Connectivity(Group_Molecule_Type& mol, std::optional<float> shortest, std::optional<float> longest) {
  const int n = mol.Natoms;
  if (n < 1 || !Group_Molecule_Allocated(mol)) return;
  const float dmin = shortest.value_or(0.6f), dmax = longest.value_or(3.0f);
  korv::Array2<float> dist(n, n, 0.0f);
  korv::Array2<int> p(n, n, 0);
  korv::Array2<int> ref(3, n, 0);
  // 1. Bond table; two atoms both labelled exactly "H" are never bonded.
  for (int i = 1; i <= n; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      const float d = korv::Distance_Coordinates(coor(mol, i), coor(mol, j));
      // Both limits count as bonded, so with the defaults a distance of exactly 0.6 or 3.0 is a
      // bond.
      if (d < dmin || d > dmax) continue;
      if (korv::trimmed(korv::adjustl(mol.AtName(i))) == "H" && korv::trimmed(korv::adjustl(mol.AtName(j))) == "H")
        continue;
      dist(i, j) = dist(j, i) = d;
      // Both entries hold the lower number of the pair, and 0 means no bond. Row r thus shows a
      // lower-numbered neighbour by its own number and a higher-numbered one as r.
      p(i, j) = p(j, i) = i;
    }
  }
  // Smallest positive entry of row r of p over j < k, other than the
  // excluded atoms; 0 when there is none.
  auto smallest = [&](int r, int k, int x1, int x2) {
    int best = 0;
    for (int j = 1; j < k; ++j) {
      const int v = p(r, j);
      if (v > 0 && v != x1 && v != x2 && (best == 0 || v < best)) best = v;
    }
    return best;
  };
  // Last resort when no bond helps: the lowest earlier atom that is not yet a reference. With k >=
  // 3 for N2 and k >= 4 for N3 there is always one left.
  auto first_other = [](int k, int x1, int x2) {
    for (int j = 1; j < k; ++j)
      if (j != x1 && j != x2) return j;
    return 0;
  };
  // 2. References of atoms 2..n among the earlier atoms.
  for (int k = 2; k <= n; ++k) {
    int n1 = 0;
    float best = 0.0f;
    // N1 is the nearest bonded earlier atom; the strict comparison keeps the lower number on a
    // tie.
    for (int j = 1; j < k; ++j)
      if (dist(k, j) > 0.0f && (n1 == 0 || dist(k, j) < best)) {
        n1 = j;
        best = dist(k, j);
      }
    // An atom bonded to no earlier atom still needs a reference and is tied to atom 1, whatever
    // the distance.
    if (n1 == 0) n1 = 1;
    int n2 = 0, n3 = 0;
    if (k >= 3) {
      // The order of attempts follows the bonds: first through N1, then through the atom itself,
      // then any earlier atom. In a chain 1-2-3-4 with bonds between neighbours only, atom 4 gets
      // N1 = 3, N2 = 2 and N3 = 1.
      n2 = smallest(n1, k, n1, n1);
      if (n2 == 0) n2 = smallest(k, k, n1, n1);
      if (n2 == 0) n2 = first_other(k, n1, n1);
    }
    if (k >= 4) {
      n3 = smallest(n2, k, n1, n2);
      if (n3 == 0) n3 = smallest(n1, k, n1, n2);
      if (n3 == 0) n3 = smallest(k, k, n1, n2);
      if (n3 == 0) n3 = first_other(k, n1, n2);
    }
    ref(1, k) = n1;
    ref(2, k) = n2;
    ref(3, k) = n3;
  }
  // 3, 4. Store and check.
  bool bad = false;
  for (int k = 1; k <= n; ++k) {
    for (int i = 1; i <= 3; ++i) mol.Conn(i, k) = ref(i, k);
    if (k == 2 && ref(1, k) == 0) bad = true;
    if (k == 3 && (ref(1, k) == 0 || ref(2, k) == 0)) bad = true;
    if (k >= 4 && (ref(1, k) == 0 || ref(2, k) == 0 || ref(3, k) == 0)) bad = true;
  }
  if (bad) set_groupmol_error("Error in Connectivity: Some Index are zeros");
}

// Replaces Cartesian coordinates by distance, angle and torsion. Since that form puts atom 1 at
// the origin, atom 2 on +x and atom 3 in the xy plane, the position and rotation lost from the
// coordinates are moved into Centre and Euler.
void Cartesian_to_Zmatrix(Group_Molecule_Type& mol, const korv::Cell_Type& cell, std::optional<float> shortest,
                          std::optional<float> longest) {
  const int n = mol.Natoms;
  if (n < 3 || !Group_Molecule_Allocated(mol)) {
    set_groupmol_error("Error in Cartesian_to_Zmatrix: at least three atoms are needed");
    return;
  }
  // 1. References.
  if (!mol.Connectivity_Known) {
    Connectivity(mol, shortest, longest);
    if (GroupMol_Error_Flag) {
      set_groupmol_error("Error in Cartesian_to_Zmatrix: the connectivity is wrong");
      return;
    }
    mol.Connectivity_Known = true;
  }
  for (int k = 4; k <= n; ++k) {
    if (!ref_ok(mol.Conn(1, k), n) || !ref_ok(mol.Conn(2, k), n) || !ref_ok(mol.Conn(3, k), n)) {
      set_groupmol_error("Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: " +
                         std::string(korv::trimmed(mol.AtName(k))));
      return;
    }
  }
  // All geometry below is read from mol while w is filled; writing in place would replace the
  // Cartesian positions that later atoms still need as references.
  Group_Molecule_Type w = mol;
  const Vec3f x1 = coor(mol, 1), x2 = coor(mol, 2), x3 = coor(mol, 3);
  // 2, 3. Atoms 1 to 3.
  set_coor(w, 1, Vec3f{});
  set_conn(w, 1, 0, 0, 0);
  set_coor(w, 2, Vec3f{{norm(sub(x2, x1)), 0.0f, 0.0f}});
  set_conn(w, 2, 1, 0, 0);
  if (mol.Conn(1, 3) == 1) {
    set_conn(w, 3, 1, 2, 0);
    set_coor(w, 3, Vec3f{{norm(sub(x3, x1)), angle_deg(sub(x3, x1), sub(x2, x1)), 0.0f}});
  } else {
    set_conn(w, 3, 2, 1, 0);
    set_coor(w, 3, Vec3f{{norm(sub(x3, x2)), angle_deg(sub(x3, x2), sub(x1, x2)), 0.0f}});
  }
  // 4. New molecule frame R (columns e1, e2, e3).
  const Vec3f e1 = unit(sub(x2, x1));
  // Built this way, e2 points to the side of atom 3, so atom 3 has y >= 0 in the new frame. That
  // agrees with its stored angle, which lies between 0 and 180 degrees.
  const Vec3f e3 = unit(cross(e1, sub(x3, x1)));
  const Vec3f e2 = cross(e3, e1);
  Mat3f r{};
  for (int i = 1; i <= 3; ++i) {
    r(i, 1) = e1(i);
    r(i, 2) = e2(i);
    r(i, 3) = e3(i);
  }
  // 5. New orientation N = M R; angles kept when N is not a rotation.
  w.Euler = mul(mol.Euler, r);
  {
    korv::Error_Pair_Guard guard(korv::Geometry_Error_Flag, korv::Geometry_Error_Message);
    // Cleared first so that the test after the call sees the outcome of this call alone.
    korv::Geometry_Error_Flag = false;
    float ph = 0.0f, th = 0.0f, ch = 0.0f;
    korv::Get_PhiTheChi_Units(w.Euler, ph, th, ch, "D");
    if (!korv::Geometry_Error_Flag) w.Orient = Vec3f{{ph, th, ch}};
  }
  // 6. New origin at atom 1: centre + Orth_Cr_cel (M x(1)), so that the
  // atoms keep their place in the cell.
  const Vec3f u0 = mul(cell.Orth_Cr_cel, mul(mol.Euler, x1));
  for (int i = 1; i <= 3; ++i) w.Centre(i) = mol.Centre(i) + u0(i);
  // 7. Atoms 4..n.
  for (int k = 4; k <= n; ++k) {
    const Vec3f xk = coor(mol, k);
    const Vec3f p1 = coor(mol, mol.Conn(1, k)), p2 = coor(mol, mol.Conn(2, k)), p3 = coor(mol, mol.Conn(3, k));
    float tor = korv::Calc_Torsion_Angle(xk, p1, p2, p3);
    // -180 and 180 describe the same geometry; a value such as -179.9995 is stored as 180, so that
    // rounding does not flip the sign of a planar arrangement.
    if (std::fabs(tor + 180.0f) < 0.001f) tor = 180.0f;
    set_coor(w, k, Vec3f{{norm(sub(xk, p1)), angle_deg(sub(xk, p1), sub(p2, p1)), tor}});
  }
  // 8.
  w.Coor_Type = "Z";
  mol = std::move(w);
}

// Prints the molecule without changing it. The parameter named unit is the output unit, 6 by
// default, and hides the vector helper of the same name inside this function.
void Write_Group_Molecule(const Group_Molecule_Type& mol, std::optional<int> unit) {
  const int lun = unit.value_or(6);
  const std::string name(korv::trimmed(mol.Name));
  const char c = mol.Coor_Type.empty() ? ' ' : mol.Coor_Type[0];
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  // Lower-case codes are accepted this way, and an empty Coor_Type ends in the UNKNOWN case.
  const char cu = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  korv::io::write_fmt(lun, "(/,/,a,a)", " =>  MOLECULE of name :  ", name);
  const char* kind = "UNKNOWN ";
  const char* head = "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ ";
  switch (cu) {
    case 'C':
      kind = "CARTESIAN COORDINATES";
      head = "Atom    Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ";
      break;
    case 'F':
      kind = "FRACTIONAL COORDINATES";
      head = "Atom    Type        X           Y           Z     N1  N2  N3      Biso        Occ ";
      break;
    case 'S':
      kind = "SPHERICAL COORDINATES";
      head = "Atom    Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ ";
      break;
    case 'Z':
      kind = "Z-MATRIX";
      head = "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ ";
      break;
    default:
      break;
  }
  korv::io::write_fmt(lun, "(a)", std::string("            Type of Molecular description: ") + kind);
  korv::io::write_fmt(lun, "(a,i3)", "                          Number of atoms: ", mol.Natoms);
  korv::io::write_fmt(lun, "(a,3f11.5)", "         Fractional coordinates of centre: ", mol.Centre(1), mol.Centre(2),
                      mol.Centre(3));
  const double rad = 0.017453292519943295;
  korv::io::write_fmt(lun, "(a,3f11.5,a,3f9.5,a)", "   Orientation POLAR angles (PHI,THE,CHI): ", mol.Orient(1),
                      mol.Orient(2), mol.Orient(3), " (radians:", mol.Orient(1) * rad, mol.Orient(2) * rad,
                      mol.Orient(3) * rad, ")");
  // Each letter counts only in its own place: T first, L second, S third. The fixed width of 3
  // lets all three places be read even when the text is shorter.
  const std::string th = korv::fixed_text(mol.Therm_Type, 3);
  if (th[0] == 'T')
    korv::io::write_fmt(lun, "(a,6f11.5)", "       T-tensor (T11,T22,T33,T12,T13,T23): ", mol.T_TLS(1), mol.T_TLS(2),
                        mol.T_TLS(3), mol.T_TLS(4), mol.T_TLS(5), mol.T_TLS(6));
  if (th[1] == 'L')
    korv::io::write_fmt(lun, "(a,6f11.5)", "       L-tensor (L11,L22,L33,L12,L13,L23): ", mol.L_TLS(1), mol.L_TLS(2),
                        mol.L_TLS(3), mol.L_TLS(4), mol.L_TLS(5), mol.L_TLS(6));
  if (th[2] == 'S') {
    const char* rows[3] = {"       S-tensor             (S11,S12,S13): ", "     + Refinement codes     (S21,S22,S23): ",
                           "                            (S31,S32,S33): "};
    for (int i = 1; i <= 3; ++i)
      korv::io::write_fmt(lun, "(a,3f11.5)", rows[i - 1], mol.S_TLS(i, 1), mol.S_TLS(i, 2), mol.S_TLS(i, 3));
  }
  korv::io::write_fmt(lun, "(T29,a)", head);
  const bool arrays = Group_Molecule_Allocated(mol);
  // Taking the smaller of the two sizes keeps the loops inside the arrays if Natoms and the
  // allocation differ; without arrays no atom line is printed.
  const int n = arrays ? std::min(mol.Natoms, mol.AtName.size()) : 0;
  for (int k = 1; k <= n; ++k)
    korv::io::write_fmt(lun, "(T29,a,2x,a,3f12.5,3i4,2f12.5)", mol.AtName(k), mol.AtSymb(k), mol.I_Coor(1, k),
                        mol.I_Coor(2, k), mol.I_Coor(3, k), mol.Conn(1, k), mol.Conn(2, k), mol.Conn(3, k),
                        mol.Biso(k), mol.Occ(k));
  // A mean position makes sense for Cartesian or fractional values, not for distances and angles,
  // so the other forms skip it.
  if (cu == 'C' || cu == 'F') {
    // Mean over the atoms summed (those not of type "ZE").
    float s[3] = {0.0f, 0.0f, 0.0f};
    int counted = 0;
    for (int k = 1; k <= n; ++k) {
      if (korv::fixed_text(mol.AtSymb(k), 4) == "ZE  ") continue;
      ++counted;
      for (int i = 0; i < 3; ++i) s[i] += mol.I_Coor(i + 1, k);
    }
    // When every atom was left out, the sums stay zero and are printed as they are instead of
    // being divided by zero.
    if (counted > 0)
      for (float& v : s) v /= static_cast<float>(counted);
    korv::io::write_fmt(lun, "(/,/,a,3f10.5)", "  => Geometrical centre of molecule ( " + name + " ):", s[0], s[1],
                        s[2]);
  }
  korv::io::write_fmt(lun, "(/,a)", "  => Euler Matrix of molecule ( " + name + " ):");
  for (int i = 1; i <= 3; ++i)
    korv::io::write_fmt(lun, "(T29,3f10.5)", mol.Euler(i, 1), mol.Euler(i, 2), mol.Euler(i, 3));
}

}  // namespace refine
