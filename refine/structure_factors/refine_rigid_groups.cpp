/*
 * Builds the rigid groups of one phase from its atom list and replaces the fractional coordinates
 * of their atoms by those the group parameters imply; atoms of molecule groups are only
 * registered. A first pass over the atoms opens groups, sets their rotations and places the atoms;
 * a second lists the results and converts the thermal factors of free atoms from U to beta. Group,
 * molecule and atom tables are shared by the run and indexed run-wide, so phases must be set up in
 * ascending order: each one leaves the group count from which the next starts.
 */
#include "refine_rigid_groups.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "korv_chemical_tables.h"
#include "korv_error_pair.h"
#include "korv_geometry.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_3d.h"
#include "korv_text.h"
#include "refine_job_model.h"
#include "refine_messages.h"
#include "refine_particle_form_factor.h"
#include "refine_shell_state.h"

namespace refine {

std::vector<Rigid_Group_Type> Rigid_Groups(Max_Rigid_Groups);
int Group_Count = 0;
// Entry p holds the number of groups in the phases before p. There is one entry more than there
// are phases because the set-up of phase p writes entry p + 1.
korv::Array1<int> Phase_Group_Offset(1, 17, 0);
korv::Array1<int> Phase_Setup_Done(1, 16, 0);
korv::Array1<int> Phase_Molecule_Count(1, 16, 0);
int Molecule_Offset = 0, Molecule_Position = 0;
korv::Array1<int> Molecule_First_Atom(1, Max_Rigid_Molecules, 0), Molecule_Atom_Count(1, Max_Rigid_Molecules, 0);
// Last phase parameter taken by a TLS group. It starts one below the first slot, and each option 5
// group moves it on by 21.
int TLS_Slot_Last = TLS_First_Slot - 1;
namespace {
// Needed because the atoms of a molecule need not be consecutive: a free atom may stand between
// them.
std::vector<std::vector<int>> Molecule_Members;  // [k - 1]: run-wide atoms
}
// Gives the run-wide number of atom i of molecule k. With members 10, 11 and 13, i = 3 gives 13;
// without a member list the atoms are taken as consecutive and the same call gives 12. The
// fallback does not check k, which must lie within the molecule tables.
int Molecule_Atom(int k, int i) {
  if (k >= 1 && size_t(k) <= Molecule_Members.size()) {
    const auto& v = Molecule_Members[size_t(k - 1)];
    if (i >= 1 && size_t(i) <= v.size()) return v[size_t(i - 1)];
  }
  return Molecule_First_Atom(k) + i - 1;
}
bool Echo_File_Written = false;
bool TLS_Banner_Shown = false;

namespace {
std::string Conversion_Kind;  // kind of the last conversion of the run
}
korv::Array1<std::string> Label_Letters;
korv::Array1<int> Group_Code;
// For a free atom this is the position in the cell's Cartesian frame; for a placed group atom it
// is the vector from the group origin, already rotated. Atoms of molecule groups get no entry from
// the set-up.
korv::Array2<float> Group_Atom_Cartesian;
korv::Array2<float> Group_Atom_Spherical;
korv::Array1<float> Group_Atom_Mass;

namespace {

using korv::Mat3f;
using korv::Vec3f;
namespace io = korv::io;

constexpr int L7 = 7;
constexpr float Two_Pi2 = 19.739208802178716f;  // 2 pi^2

// Symbols are two characters, upper case and padded with a blank, and must match exactly.
struct Mass_Entry {
  const char* symbol;
  float mass;
};
// Masses (u) of the refinement program's table; the noble gases are not in
// it, so a group atom of one stops the centre-of-mass sum.
constexpr Mass_Entry Mass_Table[] = {
    {"H ", 1.0f},     {"D ", 2.0f},     {"LI", 6.94f},    {"BE", 9.01f},    {"B ", 10.81f},   {"C ", 12.01f},
    {"N ", 14.01f},   {"O ", 16.0f},    {"F ", 19.0f},    {"NA", 22.99f},   {"MG", 24.31f},   {"AL", 26.98f},
    {"SI", 28.09f},   {"P ", 30.97f},   {"S ", 32.06f},   {"CL", 35.45f},   {"K ", 39.1f},    {"CA", 40.08f},
    {"SC", 44.96f},   {"TI", 47.9f},    {"V ", 50.94f},   {"CR", 52.0f},    {"MN", 54.94f},   {"FE", 55.85f},
    {"CO", 58.93f},   {"NI", 58.71f},   {"CU", 63.55f},   {"ZN", 65.38f},   {"GA", 69.74f},   {"GE", 72.59f},
    {"AS", 74.92f},   {"SE", 78.96f},   {"BR", 79.9f},    {"RB", 85.47f},   {"SR", 87.62f},   {"Y ", 88.91f},
    {"ZR", 91.22f},   {"NB", 92.91f},   {"MO", 95.94f},   {"TC", 98.91f},   {"RU", 101.07f},  {"RH", 102.91f},
    {"PD", 106.4f},   {"AG", 107.87f},  {"CD", 112.41f},  {"IN", 114.82f},  {"SN", 118.69f},  {"SB", 121.75f},
    {"TE", 127.6f},   {"I ", 126.9f},   {"CS", 132.91f},  {"BA", 137.33f},  {"LA", 138.91f},  {"HF", 178.49f},
    {"TA", 180.95f},  {"W ", 183.85f},  {"RE", 186.21f},  {"OS", 190.2f},   {"IR", 192.22f},  {"PT", 195.09f},
    {"AU", 196.97f},  {"HG", 200.59f},  {"TL", 204.37f},  {"PB", 207.2f},   {"BI", 208.98f},  {"PO", 209.0f},
    {"AT", 210.0f},   {"FR", 223.0f},   {"RA", 226.03f},  {"AC", 227.0f},   {"CE", 140.12f},  {"PR", 140.91f},
    {"ND", 144.24f},  {"PM", 145.0f},   {"SM", 150.4f},   {"EU", 151.96f},  {"GD", 157.25f},  {"TB", 158.93f},
    {"DY", 162.5f},   {"HO", 164.93f},  {"ER", 167.26f},  {"TM", 168.93f},  {"YB", 173.04f},  {"LU", 174.97f},
    {"TH", 232.04f},  {"PA", 231.04f},  {"U ", 238.03f},  {"NP", 237.05f},  {"PU", 244.0f},   {"AM", 243.0f},
    {"CM", 247.0f},   {"BK", 247.0f},   {"CF", 251.0f},   {"ES", 254.0f},   {"FM", 257.0f},   {"MD", 258.0f},
    {"NO", 259.0f},   {"LR", 260.0f}};

Vec3f col(const korv::Array2<float>& a, int k) { return Vec3f{{a(1, k), a(2, k), a(3, k)}}; }
void set_col(korv::Array2<float>& a, int k, const Vec3f& v) {
  for (int i = 1; i <= 3; ++i) a(i, k) = v(i);
}
Vec3f mul(const Mat3f& m, const Vec3f& v) {
  Vec3f r{};
  for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  return r;
}
// Multiplies by the transpose, which for a rotation matrix is the inverse.
Vec3f mul_t(const Mat3f& m, const Vec3f& v) {
  Vec3f r{};
  for (int i = 1; i <= 3; ++i) r(i) = m(1, i) * v(1) + m(2, i) * v(2) + m(3, i) * v(3);
  return r;
}
Vec3f values(const Refine_Atom_Type& a, int first) {
  return Vec3f{{a.Values(first), a.Values(first + 1), a.Values(first + 2)}};
}
void set_values(Refine_Atom_Type& a, int first, const Vec3f& v) {
  for (int i = 0; i < 3; ++i) a.Values(first + i) = v(i + 1);
}
Vec3f spherical(const Vec3f& car) {
  Vec3f s{};
  korv::get_spheric_coord_sp(car, s(1), s(2), s(3));
  return s;
}
Vec3f from_spherical(const Vec3f& s) {
  Vec3f c{};
  korv::get_cart_from_spher_sp(s(1), s(2), s(3), c);
  return c;
}

// A stop of the set-up: its text on the screen (not in the listing), then
// the stop box; a stop without box text ends the run after the screen line.
[[noreturn]] void stop(std::string_view screen, std::string_view box) {
  if (!screen.empty()) Show_Message(korv::trimmed(screen));
  if (box.empty()) throw Run_Abort{std::string(korv::trimmed(screen)), 1};
  Stop_Warning_Box(box, 1);
  throw Run_Abort{std::string(korv::trimmed(box)), 1};  // not reached: a non-zero stop throws
}

// Group numbers start at 1. The reference is lost when Rigid_Groups is resized, so the set-up
// enlarges the vector before it takes one.
Rigid_Group_Type& group(int g) { return Rigid_Groups[static_cast<size_t>(g - 1)]; }

// Group number of every atom of the phase as the set-up counts them: g0,
// raised at each atom of code 1.  Used for the satellite reference check.
bool reference_in_group(int natoms, int offset, int g0, int ref_group, int ref_atom) {
  // The labels are split again here because Group_Code is filled only up to the atom the
  // generation pass has reached. With g0 = 2 the first group of the phase is number 3, so a
  // reference into another phase is not found.
  int counter = g0;
  for (int k = 1; k <= natoms; ++k) {
    std::string letters;
    int code = 0;
    Split_Atom_Label(Job.Atoms(offset + k).Label, letters, code);
    if (code == 1) ++counter;
    if (counter == ref_group && offset + k == ref_atom) return true;
  }
  return false;
}

// Internal values 9-11 of an atom of kind `kind` from its frame vector v.
Vec3f internal_of_kind(int kind, const Vec3f& v) {
  switch (kind) {
    case 1:
      return v;
    case 2: {
      Vec3f c{};
      korv::get_cylindr_coord_sp(v, c(1), c(2), c(3));
      return c;
    }
    default:
      return spherical(v);
  }
}

}  // namespace

// Discards all groups, molecules and marks and starts with zeroed tables. The group and molecule
// tables never go below their default limits, and the other tables hold at least one phase and one
// atom, so zero arguments are accepted.
void Size_Rigid_Groups(int natoms, int phases, int groups, int molecules) {
  Rigid_Groups.assign(static_cast<size_t>(std::max(groups, Max_Rigid_Groups)), Rigid_Group_Type{});
  const int np = std::max(phases, 1);
  Phase_Group_Offset = korv::Array1<int>(1, np + 1, 0);
  Phase_Setup_Done = korv::Array1<int>(1, np, 0);
  Phase_Molecule_Count = korv::Array1<int>(1, np, 0);
  const int nm = std::max(molecules, Max_Rigid_Molecules);
  Molecule_First_Atom = korv::Array1<int>(1, nm, 0);
  Molecule_Atom_Count = korv::Array1<int>(1, nm, 0);
  Molecule_Members.assign(size_t(nm), {});
  const int na = std::max(natoms, 1);
  Label_Letters = korv::Array1<std::string>(1, na, std::string(2, ' '));
  Group_Code = korv::Array1<int>(1, na, 0);
  Group_Atom_Cartesian = korv::Array2<float>(3, na, 0.0f);
  Group_Atom_Spherical = korv::Array2<float>(3, na, 0.0f);
  Group_Atom_Mass = korv::Array1<float>(1, na, 0.0f);
  Group_Count = 0;
  Molecule_Offset = Molecule_Position = 0;
  TLS_Slot_Last = TLS_First_Slot - 1;
}

// Cuts the label at its first digit or colon: "PO12" gives "PO" and 12, "Fe" gives "Fe" and 0. For
// the set-up, number 0 means a free atom, 1 opens a group and any other number continues the open
// group.
void Split_Atom_Label(std::string_view label, std::string& letters, int& number) {
  const size_t n = korv::len_trim(label);
  size_t p = n;
  for (size_t i = 0; i < n; ++i)
    if ((label[i] >= '0' && label[i] <= '9') || label[i] == ':') {
      p = i;
      break;
    }
  if (p == n) {
    letters = korv::fixed_text(label.substr(0, std::min<size_t>(2, label.size())), 2);
    number = 0;
    return;
  }
  letters = korv::fixed_text(label.substr(0, p), 2);
  const std::string tail(korv::trimmed(korv::adjustl(label.substr(p))));
  int v = 0;
  const auto [end, ec] = std::from_chars(tail.data(), tail.data() + tail.size(), v);
  // The whole tail must be a number that fits an int. "C1A", a tail that begins with a colon and
  // an overflowing number all give 0, which makes the atom a free one.
  number = (ec == std::errc() && end == tail.data() + tail.size()) ? v : 0;
}

// Changes symbol in place to two upper-case characters, so "Fe" becomes "FE". When nothing
// matches, mass keeps the caller's value and only not_found tells the difference.
void Element_Mass(std::string& symbol, float& mass, int& not_found) {
  symbol = korv::fixed_text(symbol, 2);
  for (char& c : symbol)
    if (static_cast<unsigned char>(c) >= 97) c = static_cast<char>(c - 32);
  for (const Mass_Entry& e : Mass_Table)
    if (symbol == e.symbol) {
      mass = e.mass;
      not_found = 0;
      return;
    }
  not_found = 1;
}

// Must be called after each change of theta, phi or chi (radians), since the matrices are stored
// and not derived on use. The rotation is rot_axis times rot_chi: first a turn by chi about the
// group's z axis, then that axis is brought to the direction (theta, phi). With theta = 90 degrees
// and phi = 0 the third column is (1,0,0), so group z points along Cartesian x.
void Set_Group_Rotation(Rigid_Group_Type& g) {
  const float ct = std::cos(g.theta), st = std::sin(g.theta);
  const float cp = std::cos(g.phi), sp = std::sin(g.phi);
  const float cc = std::cos(g.chi), sc = std::sin(g.chi);
  g.rot_axis = Mat3f::from_rows({{ct * cp, -sp, st * cp}, {ct * sp, cp, st * sp}, {-st, 0.0f, ct}});
  g.rot_chi = Mat3f::from_rows({{cc, -sc, 0.0f}, {sc, cc, 0.0f}, {0.0f, 0.0f, 1.0f}});
  g.rotation = Mat3f::from_rows({{ct * cp * cc - sp * sc, -ct * cp * sc - sp * cc, st * cp},
                                 {ct * sp * cc + cp * sc, cp * cc - ct * sp * sc, st * sp},
                                 {-st * cc, st * sc, ct}});
  g.d_rotation_theta = Mat3f::from_rows({{-st * cp * cc, st * cp * sc, ct * cp},
                                         {-st * sp * cc, st * sp * sc, ct * sp},
                                         {-ct * cc, ct * sc, -st}});
  // The last row is zero because phi turns about the Cartesian z axis and leaves z components
  // alone.
  g.d_rotation_phi = Mat3f::from_rows({{-ct * sp * cc - cp * sc, ct * sp * sc - cp * cc, -st * sp},
                                       {ct * cp * cc - sp * sc, -sp * cc - ct * cp * sc, st * cp},
                                       {0.0f, 0.0f, 0.0f}});
  // The last column is zero because a turn by chi does not move the group's own axis.
  g.d_rotation_chi = Mat3f::from_rows({{-ct * cp * sc - sp * cc, -ct * cp * cc + sp * sc, 0.0f},
                                       {-ct * sp * sc + cp * cc, -cp * sc - ct * sp * cc, 0.0f},
                                       {st * sc, st * cc, 0.0f}});
}

// Sets up one phase: natoms atoms that start after offset in the run-wide list. With quiet set,
// nothing is shown or listed, centres of mass are left at the origin and an unknown option is
// tolerated, but coordinates and thermal factors are still updated. Invalid input ends the run by
// an exception.
void Rigid_Body_TLS_Setup(int pattern, int phase, int natoms, int offset, bool quiet) {
  // 1. The banner, once in the program's life.
  if (!quiet && !TLS_Banner_Shown) {
    TLS_Banner_Shown = true;
    const std::string banner = "        Rigid-body-constraints / TLS option  Version 2.0 (January 2005)";
    const std::string rule = "    " + std::string(72, '=');
    Show_Message("");
    Show_Message(banner);
    Show_Message("");
    Show_Message(rule);
    if (io::unit_connected(L7))
      for (const std::string& t : {std::string(), banner, std::string(), rule, std::string()}) io::write_line(L7, t);
  }
  // 2. Entry.
  // The tables are sized per run; a job bigger than the room made grows them
  // (before the phase is marked: sizing clears the marks).
  if (offset + natoms > Group_Code.size() || phase < 1 || phase > Phase_Molecule_Count.size())
    Size_Rigid_Groups(std::max(offset + natoms, Job.Atoms.size()), std::max(phase, Job.Phases.size()));
  // Slots are counted within the parameters of one phase, so each phase begins again at the first
  // one.
  TLS_Slot_Last = TLS_First_Slot - 1;
  if (phase >= 1 && phase <= Phase_Setup_Done.size()) Phase_Setup_Done(phase) = 1;
  // Groups are numbered on from the preceding phases. Starting from the stored offset, and not
  // from Group_Count, gives the same numbers when a phase is set up again.
  const int g0 = phase == 1 ? 0 : Phase_Group_Offset(phase);
  Molecule_Offset = 0;
  for (int k = 1; k < phase; ++k) Molecule_Offset += Phase_Molecule_Count(k);
  Group_Count = g0;
  Molecule_Position = Molecule_Offset;
  Phase_Molecule_Count(phase) = 0;

  const korv::Cell_Type& cell = Job.Phases(phase).Cell;
  const int cry = Job.Options.Cry;
  Mat3f frame{};  // frame matrix F of the option-3 group opened last
  int first_atom = 0;

  // 4. Generation pass.
  for (int j = 1; j <= natoms; ++j) {
    const int m = offset + j;
    Refine_Atom_Type& a = Job.Atoms(m);
    Split_Atom_Label(a.Label, Label_Letters(m), Group_Code(m));
    Group_Atom_Mass(m) = 0.0f;
    // A free atom does not close the open group; a later atom with a number above 1 still joins
    // it.
    if (Group_Code(m) == 0) {
      set_col(Group_Atom_Cartesian, m, mul(cell.Cr_Orth_cel, values(a, 1)));
      continue;
    }
    if (Group_Code(m) == 1) {
      // 5. Opening group g at m.
      if (Group_Count + 1 > static_cast<int>(Rigid_Groups.size()))
        Rigid_Groups.resize(static_cast<size_t>(Group_Count) + 1 + Max_Rigid_Groups);
      const int gnum = ++Group_Count;
      Rigid_Group_Type& g = group(gnum);
      // Clears what an earlier set-up left in this record; otherwise the running mass and centre
      // would go on from the old sums.
      g = Rigid_Group_Type{};
      g.label = Label_Letters(m);
      first_atom = m;
      // A negative option asks for the listing, so dropping the sign here suppresses it for the
      // group.
      if (std::abs(cry) >= 2) a.Values(6) = std::fabs(a.Values(6));
      const float p6 = a.Values(6);
      int option = static_cast<int>(std::lround(p6));
      // Parameter 6 carries two numbers: 3.01 is option 3 with fraction 1, and -2.03 is option -2
      // with fraction 3. Rounding is needed because 3.01 - 3 is not exact in single precision. For
      // a satellite the fraction is the number of its reference group, which must stay below 50,
      // as 2.50 already rounds to option 3.
      g.fraction = std::abs(static_cast<int>(std::lround(100.0f * (p6 - static_cast<float>(option)))));
      if (option == 0) {
        option = 1;
        a.Values(6) = 1.0f;
      }
      g.option = option;
      switch (std::abs(option)) {
        case 1:
          break;
        case 5: {
          g.tls_flag = 1;
          g.tls_slot = TLS_Slot_Last + 1;
          // The group needs slots s + 1 to s + 21, so a last slot of exactly N_Phase_Params - 21
          // still fits.
          if (TLS_Slot_Last > N_Phase_Params - 21) {
            stop(io::fmt("(a,i0,a,i0)", "==> Dimension of MPAR = ", N_Phase_Params, " too low ! Dimension required : ",
                         TLS_Slot_Last + 21),
                 "Dimension out of range with TLS option");
          }
          auto& pv = Job.Patterns(pattern).Phase(phase).Params.Values;
          const int s = TLS_Slot_Last;
          for (int i = 1; i <= 6; ++i) {
            // T takes slots 1 to 6 after s, L takes 7 to 12 and S takes 13 to 21.
            g.t_tensor(i) = pv(s + i);
            g.l_tensor(i) = pv(s + 6 + i);
          }
          g.s_tensor(1) = pv(s + 13);
          g.s_tensor(3) = pv(s + 15);
          // 0 - (S11 + S33): no negative zero in the table or the listing.
          g.s_tensor(2) = 0.0f - (g.s_tensor(1) + g.s_tensor(3));
          // The middle diagonal term is not free: it is set so that the trace of S vanishes, and
          // is written back so that the parameter agrees with the group. S11 = 0.01 and S33 = 0.02
          // give -0.03.
          pv(s + 14) = g.s_tensor(2);
          for (int i = 4; i <= 9; ++i) g.s_tensor(i) = pv(s + 12 + i);
          TLS_Slot_Last = s + 21;
          break;
        }
        case 2: {
          g.reference_group = g.fraction;
          // Value 16 packs two run-wide atom numbers: 12.05 means reference atom 12 and second
          // atom 5. A fraction above one half rounds up and leaves a negative second number (12.95
          // gives 13 and -5), which the range check below rejects.
          g.reference_atom = static_cast<int>(std::lround(a.Values(16)));
          g.second_reference_atom =
              static_cast<int>(std::lround(100.0f * (a.Values(16) - static_cast<float>(g.reference_atom))));
          // the reference atom is looked for first, then the order of the groups
          if (!reference_in_group(natoms, offset, g0, g.reference_group, g.reference_atom)) {
            Show_Message(io::fmt("(a,i2,a)", " => The satellite group No", gnum, " has not a reference group"));
            stop("   or the reference group is not correct", " Satellite group without ref. group");
          }
          // The reference group must already be complete, because its angles and the new position
          // of its atom are read here. A group that names itself is stopped too.
          if (g.reference_group >= gnum) stop("", "Put Main Group before its satellites");
          const int n2 = g.second_reference_atom;
          if (n2 != 0 && (n2 < 1 || n2 > Job.Atoms.size())) {
            Show_Message(io::fmt("(a,i2,a)", " => The satellite group No", gnum, " has not a reference group"));
            stop("   or the reference group is not correct", " Satellite group without ref. group");
          }
          g.reference_position = values(Job.Atoms(g.reference_atom), 1);
          // Keeps the satellite's origin parameters equal to the position of the reference atom.
          set_values(a, 12, g.reference_position);
          if (n2 == 0) {
            // Without a second atom the satellite takes over the axis of its reference group; chi
            // remains its own.
            a.Values(7) = group(g.reference_group).theta;
            a.Values(8) = group(g.reference_group).phi;
          } else {
            g.second_reference_position = values(Job.Atoms(n2), 1);
            Vec3f d{};
            for (int i = 1; i <= 3; ++i) d(i) = g.reference_position(i) - g.second_reference_position(i);
            // The axis runs from the second reference atom to the first; only its direction is
            // used, not its length.
            const Vec3f s = spherical(mul(cell.Cr_Orth_cel, d));
            a.Values(7) = s(2);
            a.Values(8) = s(3);
          }
          break;
        }
        case 3: {
          float ph = 0.0f, th = 0.0f, ch = 0.0f;
          korv::Error_Pair_Guard guard(korv::Geometry_Error_Flag, korv::Geometry_Error_Message);
          korv::Get_Frame_Orientation(values(a, 1), values(a, 9), values(a, 12), cell.Cr_Orth_cel, ph, th, ch,
                                      &frame);
          a.Values(8) = ph;
          a.Values(7) = th;
          a.Values(15) = ch;
          // The conversion from a frame is done once. A later set-up then finds a plain group and
          // uses the internal values stored below, while the sign still carries the listing
          // request. The fraction is dropped, so a centre of mass asked for here is not computed
          // again later.
          a.Values(6) = a.Values(6) < 0.0f ? -1.0f : 1.0f;
          break;
        }
        case 4:
          if (Molecule_Position + 1 > Molecule_First_Atom.size()) {
            // Enlarges both tables together and copies the entries in use, since molecules of
            // earlier phases must keep their numbers.
            korv::Array1<int> first(1, Molecule_Position + Max_Rigid_Molecules, 0), count = first;
            for (int i = 1; i <= Molecule_Position; ++i) {
              first(i) = Molecule_First_Atom(i);
              count(i) = Molecule_Atom_Count(i);
            }
            Molecule_First_Atom = std::move(first);
            Molecule_Atom_Count = std::move(count);
          }
          ++Molecule_Position;
          ++Phase_Molecule_Count(phase);
          Molecule_First_Atom(Molecule_Position) = m;
          Molecule_Atom_Count(Molecule_Position) = 0;
          if (Molecule_Members.size() < size_t(Molecule_Position)) Molecule_Members.resize(size_t(Molecule_Position));
          Molecule_Members[size_t(Molecule_Position - 1)].clear();
          break;
        default:
          // the quiet regeneration of a value pass does nothing more here
          if (quiet) break;
          Show_Message(io::fmt("(a,i2,a)", " => Group No", gnum, " unknown option"));
          stop("", " abs(P6) must be equal to: 1, 2, 3, 4 OR 5");
      }
      // The angles are read only now because the satellite and frame cases have just written
      // values 7, 8 and 15.
      g.theta = a.Values(7);
      g.phi = a.Values(8);
      g.chi = a.Values(15);
      Set_Group_Rotation(g);
      g.origin = std::abs(option) == 2 ? g.reference_position : values(a, 12);
    }
    // 4.4 Group atom of the group opened last.
    if (Group_Count <= g0) {
      // No group of this phase is open: the label test's line, with the
      // letters of the last group of the run (blank without one) and why.
      const std::string last = Group_Count > 0 ? group(Group_Count).label : std::string("  ");
      stop(" =>PB : Atoms in a group must have the same label i.e \"" + last + "\": atom " +
               std::string(korv::trimmed(a.Label)) + " follows no group of its phase",
           "  Atoms in a group must have the same label");
    }
    Rigid_Group_Type& g = group(Group_Count);
    // Only the letters are compared: "P2" may follow "P1", while "O2" stops the run.
    if (Label_Letters(m) != g.label) {
      stop(" =>PB : Atoms in a group must have the same label i.e \"" + g.label + "\"",
           "  Atoms in a group must have the same label");
    }
    const int opt = std::abs(g.option);
    if (opt == 4) {
      ++Molecule_Atom_Count(Molecule_Position);
      Molecule_Members[size_t(Molecule_Position - 1)].push_back(m);
      continue;
    }
    if (opt == 3) {
      // Frame coordinates of the atom, stored in its own kind.
      const Vec3f x = values(a, 1), o = values(Job.Atoms(first_atom), 12);
      Vec3f d{};
      for (int i = 1; i <= 3; ++i) d(i) = x(i) - o(i);
      // Takes the vector from the group origin into the frame: fractional difference to Cartesian,
      // then the transposed frame matrix.
      const Vec3f v = mul_t(frame, mul(cell.Cr_Orth_cel, d));
      set_col(Group_Atom_Spherical, m, spherical(v));
      set_values(a, 9, internal_of_kind(a.Mag, v));
    } else {
      // Mag tells how values 9 to 11 are given: 0 spherical, 1 Cartesian, 2 cylindrical. They are
      // brought to spherical form because the chi turn and the derivatives start from it.
      switch (a.Mag) {
        case 0:
          set_col(Group_Atom_Spherical, m, values(a, 9));
          break;
        case 1:
          set_col(Group_Atom_Spherical, m, spherical(values(a, 9)));
          break;
        case 2: {
          const Vec3f c = values(a, 9);
          Vec3f v{};
          korv::get_cart_from_cylin_sp(c(1), c(2), c(3), v);
          set_col(Group_Atom_Spherical, m, spherical(v));
          break;
        }
        default:
          break;
      }
    }
    // 4.4.3 Position.
    const Vec3f s = col(Group_Atom_Spherical, m);
    // Adding chi to the azimuth is the turn about the group's z axis, so rot_axis alone completes
    // the rotation. An atom at r = 1, theta = 90 degrees, phi = 30 degrees with chi = 60 degrees
    // comes to (0,1,0) before the axis is turned.
    const float cx = s(1) * std::sin(s(2)) * std::cos(s(3) + g.chi);
    const float cy = s(1) * std::sin(s(2)) * std::sin(s(3) + g.chi);
    const Vec3f gc = mul(g.rot_axis, Vec3f{{cx, cy, s(1) * std::cos(s(2))}});
    set_col(Group_Atom_Cartesian, m, gc);
    // A frame group goes back through the same frame matrix that gave its internal coordinates, so
    // its atoms keep their input positions apart from rounding.
    const Vec3f f = mul(cell.Orth_Cr_cel, opt == 3 ? mul(frame, from_spherical(s)) : gc);
    set_values(a, 1, Vec3f{{g.origin(1) + f(1), g.origin(2) + f(2), g.origin(3) + f(3)}});
    // 4.4.4 Centre of mass, counted on the reference group of a satellite.
    Rigid_Group_Type& c = opt == 2 ? group(g.reference_group) : g;
    // For a satellite the test must look at the reference group, as the satellite's own fraction
    // is a group number and not a request for the centre of mass.
    if (c.fraction == 1 && quiet) {
      // no centre-of-mass work in the quiet regeneration
      c.mass = 0.0f;
      c.centre_of_mass = Vec3f{};
      Group_Atom_Mass(m) = 0.0f;
    } else if (c.fraction == 1) {
      std::string sym = korv::fixed_text(a.Typ, 2);
      float mu = 0.0f;
      int nf = 0;
      Element_Mass(sym, mu, nf);
      if (nf != 0)
        stop(" => Undefined atom : " + korv::fixed_text(a.Typ, 4) + " in centre of mass calculations",
             " Problem with IPG=1 option");
      // Running mean, so the old mass must be used before it is raised. Carbon (12.01) at x = 0
      // followed by oxygen (16) at x = 1.4 gives 22.4 / 28.01 = 0.80. The first atom meets mass 0
      // and divides by its own mass.
      for (int i = 1; i <= 3; ++i) c.centre_of_mass(i) = (c.centre_of_mass(i) * c.mass + mu * gc(i)) / (c.mass + mu);
      c.mass += mu;
      Group_Atom_Mass(m) = mu;
    }
  }
  // 6.
  if (phase + 1 <= Phase_Group_Offset.size()) Phase_Group_Offset(phase + 1) = Group_Count;

  // 7. Listing pass; free atoms: U to beta, beta = 2 pi^2 Orth_Cr_cel U
  // Orth_Cr_cel^T (Trueblood et al., Acta Cryst. A52 (1996) 770).
  // (nothing of it shown or listed by a quiet set-up)
  const bool to_listing = !quiet && io::unit_connected(L7);
  auto say = [quiet](const std::string& t) {
    if (!quiet) Show_Message(t);
  };
  auto both = [&](const std::string& t) {
    say(t);
    if (to_listing) io::write_line(L7, t);
  };
  auto listing = [&](const std::string& t) {
    if (to_listing) io::write_line(L7, t);
  };
  bool listed = false;
  for (int g = g0 + 1; g <= Group_Count; ++g) listed = listed || group(g).option < 0;
  if (listed) {
    say("");
    say(io::fmt("(a,i2)", "==========> Phase ", phase));
    listing("");
    listing(io::fmt("(a,i2)", " ==========> Phase ", phase));
  }
  // 7.2 Centres of mass of frame groups.
  for (int g = g0 + 1; g <= Group_Count; ++g) {
    const Rigid_Group_Type& r = group(g);
    if (std::abs(r.option) != 3 || r.fraction != 1) continue;
    // The centre is held relative to the group origin in Cartesian axes; it is turned into a
    // fractional shift and added to the origin.
    const Vec3f f = mul(cell.Orth_Cr_cel, r.centre_of_mass);
    listing("");
    listing(io::fmt("(a,i2,a,f8.1,a)", " => Mass of RBG no.: ", g, " is ", r.mass, " atomic units"));
    listing(io::fmt("(a,3f9.4)", " => Fractional coordinates of the Center of Mass:", r.origin(1) + f(1),
                    r.origin(2) + f(2), r.origin(3) + f(3)));
    listing("");
  }
  // Distance in A between two fractional points of the phase.
  auto distance = [&](const Vec3f& p, const Vec3f& q) {
    Vec3f d{};
    for (int i = 1; i <= 3; ++i) d(i) = p(i) - q(i);
    const Vec3f c = mul(cell.Cr_Orth_cel, d);
    return std::sqrt(c(1) * c(1) + c(2) * c(2) + c(3) * c(3));
  };
  auto zero_distance = [&](const Refine_Atom_Type& p, const Refine_Atom_Type& q) {
    both(" **** The distance (" + p.Label + ")-(" + q.Label + ") is zero ****");
  };
  // Counts the groups by the same rule as the generation pass, so gl meets the record made for
  // each atom.
  int gl = g0;
  for (int j = 1; j <= natoms; ++j) {
    const int m = offset + j;
    Refine_Atom_Type& a = Job.Atoms(m);
    if (Group_Code(m) != 0) {
      if (Group_Code(m) == 1) ++gl;
      const Rigid_Group_Type& g = group(gl);
      const int opt = g.option;
      // Only negative options are listed. Group atoms leave the loop in this branch, so the
      // conversion to beta further down is for free atoms alone.
      if (opt >= 0 || opt == -4) continue;
      const int n1 = g.reference_atom, n2 = g.second_reference_atom;
      if (Group_Code(m) == 1) {
        if (opt == -2) {
          both(io::fmt("(a,a,a,i2,a,a,a,a,a,i2)", " ==> Satellite group ", g.label, " Nr ", gl,
                       "  -> reference atoms : (", Job.Atoms(n1).Label, ",",
                       Job.Atoms(n2 > 0 ? n2 : n1).Label,
                       ") of group Nr ", g.reference_group));
        } else {
          both("");
          both(io::fmt("(a,a,a,i2)", " ==> Standard option : rigid-body group ", g.label, " Nr ", gl));
          if (opt == -3) both(" ==> Generating spherical coordinates");
        }
        both(io::fmt("(a,a,a,3f6.3,a,f6.3,a,f6.3,a,f6.3)", " ", g.label, " :", g.origin(1), g.origin(2), g.origin(3),
                     "    Theta :", g.theta, "  Phi :", g.phi, "  Chi :", g.chi));
        if (opt == -5) {
          // T in A^2, L in degrees^2, S in degrees A.
          const Vec3f f = mul(cell.Orth_Cr_cel, g.centre_of_mass);
          const float c1 = g.origin(1) + f(1), c2 = g.origin(2) + f(2), c3 = g.origin(3) + f(3);
          listing(io::fmt("(a,a,3f6.3)", " ==> TLS option: coord. ", "of centre of mass:", c1, c2, c3));
          say(io::fmt("(a,a,3f7.3)", " ==> TLS option: coord.", " of centre of mass:", c1, c2, c3));
          const auto& T = g.t_tensor;
          const auto& S = g.s_tensor;
          auto L = [&](int i) { return g.l_tensor(i) * 3282.8064f; };
          auto Sd = [&](int i) { return S(i) * 57.29578f; };
          if (to_listing) {
            // T and L print their upper triangles, S all nine terms. The order of the arguments
            // shows how S is stored: 1 to 3 are the diagonal, 4 to 6 are 12, 13 and 23, and 7 to 9
            // are 21, 31 and 32.
            const std::string rows = io::fmt(
                "('    |',3(f6.4,' '),'|    |', 3(f6.2,' '),'|    |',3(f6.4,' '),'|',/, ' T= |       ',2(f6.4,' '),"
                "'| L= |       ',2(f6.2,' '),'| S= |', 3(f6.4,' '),'|'/ '    |              ',(f6.4,' '),"
                "'|    |              ',(f6.2,' '),'|    |', 3(f6.4,' '),'|')",
                T(1), T(4), T(5), L(1), L(4), L(5), Sd(1), Sd(4), Sd(5), T(2), T(6), L(2), L(6), Sd(7), Sd(2), Sd(6),
                T(3), L(3), Sd(8), Sd(9), Sd(3));
            // The format yields several records in one string; each is written as a line of its
            // own.
            size_t start = 0;
            while (start <= rows.size()) {
              const size_t end = rows.find('\n', start);
              io::write_line(L7, rows.substr(start, end == std::string::npos ? std::string::npos : end - start));
              if (end == std::string::npos) break;
              start = end + 1;
            }
          }
          say(io::fmt("(1X,2X,'|',3(f6.4,1X),'|',1X,2X,'|', 3(f6.2,1X),'|',1X,2X,'|',3(f6.4,1X),'|')", T(1),
                               T(4), T(5), L(1), L(4), L(5), Sd(1), Sd(4), Sd(5)));
          say(io::fmt("(1X,'T=|',7X,2(f6.4,1X),'|',1X,'L=|',7X,2(f6.2,1X),'|',1X,'S=|',3(f6.4,1X),'|')", T(2),
                               T(6), L(2), L(6), Sd(7), Sd(2), Sd(6)));
          say(io::fmt("(1X,2X,'|',14X,(f6.4,1X),'|',1X,2X,'|',14X,(f6.2,1X),'|',1X,2X,'|', 3(f6.4,1X),'|')",
                               T(3), L(3), Sd(8), Sd(9), Sd(3)));
          if (to_listing)
            Analyse_TL_Tensors(g.label, g.t_tensor, g.l_tensor, gl, L7, 8, Current_Cycle, Job.Options.NCY);
        }
        if (opt != -2) both(" Nr   X     Y     Z     Biso      D     Alpha     Rz");
      }
      if (opt == -2) {
        // Satellite atoms: distance to the reference atom and, with a second
        // reference atom, the angle at the first.
        const Vec3f x = values(a, 1);
        const float d1 = distance(g.reference_position, x);
        if (d1 < 1.0e-6f) zero_distance(a, Job.Atoms(n1));
        const int c0 = Group_Code(m), c1 = Group_Code(n1);
        const float rz = Group_Atom_Spherical(3, m);
        float alpha = 0.0f;
        if (n2 > 0) {
          const float d2 = distance(g.reference_position, g.second_reference_position);
          if (d2 < 1.0e-6f) {
            both(" *** PB of distance in the main chain ***");
            zero_distance(Job.Atoms(n2), Job.Atoms(n1));
          }
          const float d3 = distance(g.second_reference_position, x);
          if (d3 < 1.0e-6f) zero_distance(a, Job.Atoms(n2));
          if (d1 >= 1.0e-6f && d2 >= 1.0e-6f) {
            // Law of cosines for the angle at the first reference atom: d1 = d2 = 1.5 and d3 =
            // 2.45 give -0.334, about 109.5 degrees. The clamp keeps a rounding error on collinear
            // atoms from giving acos an argument beyond 1, and the test before it prevents
            // division by zero.
            const float c = std::max(-1.0f, std::min(1.0f, (d1 * d1 + d2 * d2 - d3 * d3) / (2.0f * d1 * d2)));
            alpha = std::acos(c) * 57.29578f;
          }
        }
        // An angle of zero also stands for "no second atom" or a distance too small to use, and
        // then the short line is printed.
        if (std::fabs(alpha) <= 1.0e-7f) {
          both(io::fmt("(1x,i2,3f6.3,f8.3,2(a,i2),2(a,f6.3))", c0, x(1), x(2), x(3), a.Values(4), " D(", c0, "-", c1,
                       ") :", d1, "                      RZ:", rz));
        } else {
          both(io::fmt("(' ',i2,3f6.3,f8.3,' D(',i2,'-',i2,') :',f6.3,' (',i2,'-',i2,'-',i2,') :',f8.3,' RZ:',f6.3)",
                       c0, x(1), x(2), x(3), a.Values(4), c0, c1, d1, c0, c1, Group_Code(n2), alpha, rz));
        }
        continue;
      }
      both(io::fmt("(1x,i2,3f6.3,4f8.3)", Group_Code(m), a.Values(1), a.Values(2), a.Values(3), a.Values(4),
                   Group_Atom_Spherical(1, m), Group_Atom_Spherical(2, m), Group_Atom_Spherical(3, m)));
      continue;
    }
    if (a.Values(6) < 0.0f)
      both(io::fmt("(a,a,3f6.3,a,f6.3)", " ", a.Label, a.Values(1), a.Values(2), a.Values(3), "  Biso:", a.Values(4)));
    float sum = 0.0f;
    for (int k = 13; k <= 18; ++k) sum += std::fabs(a.Values(k));
    // All six anisotropic terms are zero, so there is nothing to convert or list.
    if (sum < 1.0e-7f) continue;
    // Value 7 is the kind of the six terms: 1 for U, 0 for beta already. Anything else ends the
    // run.
    const long n = std::lround(a.Values(7));
    if (n != 0 && n != 1) stop("Error in converting atomic temperature factors", "");
    if (n == 1) {
      Mat3f u = Mat3f::from_rows({{a.Values(13), a.Values(16), a.Values(17)},
                                  {a.Values(16), a.Values(14), a.Values(18)},
                                  {a.Values(17), a.Values(18), a.Values(15)}});
      const Mat3f& o = cell.Orth_Cr_cel;
      Mat3f b{};
      for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 3; ++k) {
          // Summed in double and rounded once at the end. In a cubic cell of 10 A the diagonal of
          // Orth_Cr_cel is 0.1, so U11 = 0.01 gives 19.739 * 0.01 * 0.01 = 0.00197.
          double t = 0.0;
          for (int p = 1; p <= 3; ++p)
            for (int q = 1; q <= 3; ++q) t += double(o(i, p)) * u(p, q) * o(k, q);
          b(i, k) = static_cast<float>(Two_Pi2 * t);
        }
      a.Values(13) = b(1, 1);
      a.Values(14) = b(2, 2);
      a.Values(15) = b(3, 3);
      a.Values(16) = b(1, 2);
      a.Values(17) = b(1, 3);
      a.Values(18) = b(2, 3);
      Job.Options.Dum = 1;
      Conversion_Kind = "Uij";
    }
    // A negative value 8 asks for the factors to be listed, also when they were given as beta.
    if (a.Values(8) < 0.0f) {
      const std::string head = "==> Converting " + Conversion_Kind + " factors into Betaij factors";
      const std::string betas = io::fmt("(a,6f10.5)", " Betaij: ", a.Values(13), a.Values(14), a.Values(15),
                                        a.Values(16), a.Values(17), a.Values(18));
      listing(head);
      listing(betas);
      if (n != 0) say(head);
      say(betas);
    }
    // Marks the terms as beta. Without this the next set-up of the phase would convert them a
    // second time.
    a.Values(7) = 0.0f;
  }
}

}  // namespace refine
