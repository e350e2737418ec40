/*
 * Runs the text menu for calculations on a crystal structure and on single atom positions. Loading
 * a file fills a set of namespace variables, which the listing of the structure and the
 * polarisation then read; both turn back with a message while nothing is loaded. The multiplicity
 * of a position stands apart: it asks for its own space group and leaves the loaded structure
 * alone. Results go to the screen, and the structure listing and the polarisation are repeated in
 * the log.
 */
#include "tabulix_atomistics.h"

#include <cmath>
#include <vector>

#include "korv_file_names.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_structure_files.h"
#include "korv_text.h"
#include "tabulix_console.h"

namespace tabulix {

namespace io = korv::io;

// Cell, space group, atoms and charge totals belong together and are replaced together, after a
// file has been read without error.
korv::Cell_Type Loaded_Cell{};
korv::Space_Group_Type Loaded_SpG{};
korv::Atom_List_Type Loaded_Atoms{};
// Holds the last answer typed at the file prompt, a blank or refused one included. Whether a
// structure is present is told by Structure_Loaded, not by this name.
std::string Structure_File = korv::blank_text(256);
bool Structure_Loaded = false;
float Total_Positive_Charge = 0.0f;
// Kept as a magnitude, so it is zero or positive; the minus sign is added when it is printed.
float Total_Negative_Charge = 0.0f;

namespace {

const char* const calc_title = "     GENERAL CRYSTALLOGRAPHY CALCULATOR ";

// Clears before it writes, so a message that must be read needs a Pause before the next call.
// Nothing goes to the log from here.
void screen(std::initializer_list<const char*> lines) {
  Clear_Screen();
  for (const char* l : lines) Put(l);
}

// A line to the screen and then to the log.
void both(std::string_view line) {
  Put(line);
  Log(line);
}

}  // namespace

// Each option returns here and the menu is drawn again. A blank answer leaves like 0, and an
// unknown one just redraws.
void Atomistics_Menu() {
  for (;;) {
    screen({" ", calc_title, " ", "     Atomistic Calculations ", " ==============================", " ", " ",
            " [0] Back...", " ", " [1] Multiplicity of an atom position",
            " [2] Read a KLF or CIF file to load a crystal structure", " [3] Show current structure information",
            " [4] Calculate Ionic Dipolar moment & polarisation of a symmetrized single unit cell", " "});
    const std::string ans = Read_Option();
    if (korv::text_equal(ans, "") || Is_Option(ans, "0")) return;
    if (Is_Option(ans, "1")) Position_Multiplicity();
    else if (Is_Option(ans, "2")) Load_Structure();
    else if (Is_Option(ans, "3")) Show_Structure();
    else if (Is_Option(ans, "4")) Ionic_Polarisation();
  }
}

// Sums multiplicity times charge over the listed atoms, giving totals for the whole cell. In
// fluorite, Ca 2+ with multiplicity 4 and F 1- with multiplicity 8 give 8 and 8. An empty list
// gives two zeros.
void Charge_Totals(const korv::Atom_List_Type& atoms, float& positive, float& negative) {
  positive = negative = 0.0f;
  for (int i = 1; i <= atoms.natoms; ++i) {
    const float q = atoms.atom(i).charge, m = static_cast<float>(atoms.atom(i).mult);
    // A charge of at most 0.01 counts with the negative ones.
    if (q > 0.01f) positive += m * q;
    else negative += m * std::fabs(q);
  }
}

// Two nested loops: the outer one asks for a group, the inner one for positions in it. A blank
// position goes back to the group, a blank group to the menu.
void Position_Multiplicity() {
  for (;;) {
    screen({" ", calc_title, " ", "     Space Groups Information ", " ================================", " ", " "});
    Prompt(" Space Group (HM/Hall/Num): ");
    const std::string symbol = korv::adjustl(Read_Answer(30));
    if (korv::text_equal(symbol, "")) return;
    korv::Space_Group_Type grp;
    korv::Set_SpaceGroup(symbol, grp);
    if (korv::Symm_Error_Flag) {
      Put(korv::trimmed(korv::Symm_Error_Message));
      Pause();
      continue;
    }
    for (;;) {
      screen({" ", "       GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "     Multiplicity and Occupancy of Position ",
              "   ===========================================", " ", " "});
      Prompt(" Position: ");
      const std::string pos = korv::adjustl(Read_Answer(30));
      if (korv::text_equal(pos, "")) break;
      for (const char* l : {" ", "     Multiplicity and Occupancy of Position ",
                            "   ===========================================", " "})
        Log(l);
      korv::Array1<float> vet(3);
      korv::Array1<int> ivet(3);
      int iv = 0;
      korv::GETNUM(pos, vet, ivet, iv);  // a fourth number is refused by its bound
      // Anything but three readable numbers asks again, before vet is used.
      if (korv::String_Error_Flag || iv != 3) continue;
      const int m = korv::get_multip_pos(korv::Vec3f{{vet(1), vet(2), vet(3)}}, grp);
      // The share of the general multiplicity. In P m -3 m, with 48 operators, the origin has
      // multiplicity 1 and gives 1/48 = 0.0208; a general position gives 1.
      const float occ = static_cast<float>(m) / static_cast<float>(grp.Multiplicity);
      Put(" ");
      Put(" Multiplicity: " + io::fmt("(i4)", m) + "     Occupancy(SHELX/Pravelin) proportional to: " +
          io::fmt("(f7.4)", occ));
      Pause();
    }
  }
}

// Asks until a file has been read or the answer is blank. A blank answer leaves the structure
// loaded earlier in place.
void Load_Structure() {
  for (;;) {
    screen({" ", calc_title, " ", "     Atomistic Calculations ", " ================================",
            " Reading a KLF or CIF file ...", " "});
    Prompt(" => Enter the full name of the file: ");
    Structure_File = Read_Answer(4096);  // a path of any usual length
    if (korv::text_equal(Structure_File, "")) return;
    for (const char* l : {" ", "     Atomistic Calculations ", " ================================",
                          " Reading a KLF or CIF file ...", " "})
      Log(l);
    const std::string name(korv::trimmed(korv::adjustl(Structure_File)));
    // The kind from the name as typed, its folders included.
    std::string mode;
    // The test looks for lower-case text anywhere in the name, .cif first: a.cif.klf is read as
    // CIF, and a name ending in .CIF is refused.
    if (name.find(".cif") != std::string::npos) mode = "CIF";
    else if (name.find(".klf") != std::string::npos) mode = "KLF";
    if (mode.empty()) {
      Put(" => Illegal File name: " + name);
      Pause();
      continue;
    }
    if (!io::file_exists(name)) {
      Put(" => File: " + name + "  does not exist!");
      Pause();
      continue;
    }
    // Read into temporaries: a refused file leaves the loaded structure whole.
    korv::Cell_Type cell;
    korv::Space_Group_Type spg;
    korv::Atom_List_Type atoms;
    korv::Read_Structure_File(name, cell, spg, atoms, mode);
    if (korv::StructFiles_Error_Flag) {
      Put(korv::trimmed(korv::StructFiles_Error_Message));
      continue;
    }
    // The reading has succeeded, so the loaded structure is replaced as a whole. The totals are
    // worked out from Loaded_Atoms and must follow its assignment, since the polarisation uses
    // them later.
    Loaded_Cell = cell;
    Loaded_SpG = spg;
    Loaded_Atoms = atoms;
    Put(" => File: " + name + " successfully read!");
    Structure_Loaded = true;
    Charge_Totals(Loaded_Atoms, Total_Positive_Charge, Total_Negative_Charge);
    Pause();
    return;
  }
}

// Three pages with a pause after each: cell, space group, atoms with the charge totals. Each
// writer is called twice, the second time with the log's unit.
void Show_Structure() {
  screen({" ", calc_title, " ", "     Atomistic Calculations ", " ================================",
          " Showing Cell, Space Group and Atom positions ...", " "});
  if (!Structure_Loaded) {
    Put("");
    Put(" => A CIF or KLF file must read before using this option! ");
    Put("");
    Pause();
    return;
  }
  for (const char* l : {" ", "     Atomistic Calculations ", " ================================",
                        " Showing Cell, Space Group and Atom positions ...", " "})
    Log(l);
  for (const char* l : {"", " => UNIT CELL information: ", ""}) Log(l);
  for (const char* l : {"", " => UNIT CELL information: ", ""}) Put(l);
  korv::write_crystal_cell(Loaded_Cell);
  korv::write_crystal_cell(Loaded_Cell, Log_Unit);
  Pause();
  Clear_Screen();
  for (const char* l : {"", " => SPACE GROUP information: ", ""}) Put(l);
  korv::write_spacegroup(Loaded_SpG, std::nullopt, true);
  korv::write_spacegroup(Loaded_SpG, Log_Unit, true);
  Pause();
  Clear_Screen();
  for (const char* l : {"", " => ATOMS information: ", ""}) Put(l);
  korv::Write_Atom_List(Loaded_Atoms, 1);
  korv::Write_Atom_List(Loaded_Atoms, 1, Log_Unit);
  // The test for a total above zero avoids printing a negative zero when the structure has no
  // anions.
  const std::string lines[4] = {"",
                                " => Total positive charge per unit cell: " + io::fmt("(f12.4)", Total_Positive_Charge),
                                " => Total negative charge per unit cell: " + io::fmt("(f12.4)", Total_Negative_Charge > 0.0f ? -Total_Negative_Charge : 0.0f),
                                ""};
  for (const std::string& l : lines) Put(l);
  for (const std::string& l : lines) Log(l);
  Pause();
}

// Takes the plain dot product, so both vectors must be Cartesian; fractional ones would give a
// wrong angle in an oblique cell. The result is in degrees, from 0 to 180. A vector of no length
// gives a message and 0, which a caller can't tell from parallel vectors.
float Angle_Two_Vectors(const korv::Vec3f& u, const korv::Vec3f& v) {
  float uu = 0.0f, vv = 0.0f, uv = 0.0f;
  for (int i = 1; i <= 3; ++i) {
    uu += u(i) * u(i);
    vv += v(i) * v(i);
    uv += u(i) * v(i);
  }
  const float nu = std::sqrt(uu), nv = std::sqrt(vv);
  if (nu < 1.0e-5f || nv < 1.0e-5f) {
    Put(" -> One of the directions is [0 0 0] ... retry!");
    Pause();
    return 0.0f;
  }
  // Rounding can carry the cosine of parallel vectors slightly past 1, where the arc cosine is
  // undefined.
  const float c = std::clamp(uv / nu / nv, -1.0f, 1.0f);
  return korv::acosd_sp(c);
}

// Spreads each ion over its equivalent places on the cell's boundary, finds the centres of
// positive and negative charge, and takes the dipole as the positive charge times their
// separation.
void Ionic_Polarisation() {
  screen({" ", "               GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "                     Atomistic Calculations ",
          " =======================================================================",
          " Calculating the ionic polarisation of a single symmetrized unit cell...", " "});
  if (!Structure_Loaded) {
    Put(" => A CIF or KLF file must read before using this option! ");
    Pause();
    return;
  }
  // One atom without a charge is enough to refuse. The limit also means that an eighth of an
  // accepted charge still exceeds 0.0001, so the sign test against tol further down sorts it
  // correctly.
  for (int i = 1; i <= Loaded_Atoms.natoms; ++i) {
    if (std::fabs(Loaded_Atoms.atom(i).charge) <= 0.001f) {
      Put(" => Calculation of P impossible. No charges have been provided! ");
      Pause();
      return;
    }
  }
  for (const char* l : {" ", "                     Atomistic Calculations ",
                        " =======================================================================",
                        " Calculating the ionic polarisation of a single symmetrized unit cell...", " "})
    Log(l);

  // Charge centres weighted by the effective charges, so that cations (or
  // anions) of different charge give the dipole sum of q r of the cell.
  constexpr float tol = 1.0e-5f;
  double wpos = 0.0, wneg = 0.0;
  double spos[3] = {0, 0, 0}, sneg[3] = {0, 0, 0};
  // An orbit point at the origin gains seven copies, the largest number possible, so eight places
  // per operator are enough.
  const int room = 8 * std::max(Loaded_SpG.Multiplicity, 1);
  korv::Array2<float> orbit(3, std::max(Loaded_SpG.Multiplicity, 1));
  std::vector<korv::Vec3f> points(static_cast<size_t>(room));
  std::vector<float> qeff(static_cast<size_t>(room));
  for (int ia = 1; ia <= Loaded_Atoms.natoms; ++ia) {
    const korv::Atom_Type& at = Loaded_Atoms.atom(ia);
    const float q = at.charge;
    int n = 0;
    korv::get_orbit(at.x, Loaded_SpG, n, orbit);
    int m = 0;
    std::fill(qeff.begin(), qeff.end(), 0.0f);
    for (int i = 1; i <= n; ++i) points[static_cast<size_t>(m++)] = korv::Vec3f{{orbit(1, i), orbit(2, i), orbit(3, i)}};
    // The orbit fills places 0 to n-1 and the copies are added behind it. The loop runs to n, so
    // copies are not copied again.
    m = n;
    for (int i = 0; i < n; ++i) {
      const korv::Vec3f p = points[static_cast<size_t>(i)];
      // A coordinate of zero puts the point on a face of the cell; two zeros mean an edge, three a
      // corner.
      const bool sx = std::fabs(p(1)) < tol, sy = std::fabs(p(2)) < tol, sz = std::fabs(p(3)) < tol;
      std::vector<korv::Vec3f> copies;
      float share = q;
      const float x = p(1), y = p(2), z = p(3);
      // The corner comes first because it would also pass the tests for edges and faces. Each case
      // divides the charge by the number of places, so the sum stays q: Na+ at the origin becomes
      // eight charges of 0.125 centred on (1/2,1/2,1/2), and an ion at (0,0,0.3) four of 0.25
      // centred on (1/2,1/2,0.3).
      if (sx && sy && sz) {
        share = q / 8.0f;
        copies = {{{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}, {{1, 1, 0}}, {{1, 0, 1}}, {{0, 1, 1}}, {{1, 1, 1}}};
      } else if (sx && sy) {
        share = q / 4.0f;
        copies = {{{x + 1, y, z}}, {{x, y + 1, z}}, {{x + 1, y + 1, z}}};
      } else if (sx && sz) {
        share = q / 4.0f;
        copies = {{{x + 1, y, z}}, {{x, y, z + 1}}, {{x + 1, y, z + 1}}};
      } else if (sy && sz) {
        share = q / 4.0f;
        copies = {{{x, y + 1, z}}, {{x, y, z + 1}}, {{x, y + 1, z + 1}}};
      } else if (sx) {
        share = q / 2.0f;
        copies = {{{x + 1, y, z}}};
      } else if (sy) {
        share = q / 2.0f;
        copies = {{{x, y + 1, z}}};
      } else if (sz) {
        share = q / 2.0f;
        copies = {{{x, y, z + 1}}};
      }
      qeff[static_cast<size_t>(i)] = share;
      for (const korv::Vec3f& c : copies) {
        points[static_cast<size_t>(m)] = c;
        qeff[static_cast<size_t>(m++)] = share;
      }
    }
    std::string label(korv::trimmed(at.label));
    label += ",  Charge: ";
    // Fits the text to 15 characters, right-justified: Na1 makes 14 and gets one blank in front,
    // while a longer label loses characters at the end.
    label = label.size() >= 15 ? label.substr(0, 15) : std::string(15 - label.size(), ' ') + label;
    both(" => Atom: " + label + io::fmt("(f8.2)", q) + "     Modified Multiplicity:" + io::fmt("(i3)", m));
    double a[3] = {0, 0, 0};
    for (int k = 0; k < m; ++k) {
      const korv::Vec3f& p = points[static_cast<size_t>(k)];
      const float qk = qeff[static_cast<size_t>(k)];
      both(" => (x,y,z): " + io::fmt("(3f9.5)", p(1), p(2), p(3)) + "  Qeff=" + io::fmt("(f9.5)", qk));
      for (int j = 0; j < 3; ++j) {
        // Negative charges are summed with their sign turned, so both weights are positive and
        // each quotient below is a true centre.
        if (qk > tol) spos[j] += qk * p(j + 1);
        else sneg[j] += -qk * p(j + 1);
        // This mean counts each place once whatever its charge; a full set of corners gives zero.
        a[j] += p(j + 1) - 0.5;
      }
      if (qk > tol) wpos += qk;
      else wneg += -qk;
    }
    both("    Average of vector positions w.r.to (1/2,1/2,1/2): (" +
         io::fmt("(3f10.5)", float(a[0] / m), float(a[1] / m), float(a[2] / m)) + " )");
  }
  // Without both signs one centre would be a division by zero. An empty atom list also ends here.
  if (wpos <= 0.0 || wneg <= 0.0) {
    Put(" => Calculation of P impossible: the cell needs both positive and negative charges! ");
    Pause();
    return;
  }
  korv::Vec3f cp, cn, dfrac;
  for (int j = 1; j <= 3; ++j) {
    cp(j) = float(spos[j - 1] / wpos);
    cn(j) = float(sneg[j - 1] / wneg);
    // Still in fractions of the cell edges. When the positive and negative totals balance, this
    // product equals the sum of charge times position over the cell.
    dfrac(j) = Total_Positive_Charge * (cp(j) - cn(j));
  }
  korv::Vec3f d = korv::cart_vector("D", dfrac, Loaded_Cell);
  // Removes rounding noise, so that a cell whose centres coincide gives a moment of exactly zero.
  // Any moment left is then longer than 0.0001, well above tol.
  for (int j = 1; j <= 3; ++j)
    if (std::fabs(d(j)) <= 1.0e-4f) d(j) = 0.0f;
  const float f = std::sqrt(d(1) * d(1) + d(2) * d(2) + d(3) * d(3));
  // A stand-by direction for a zero moment, which has none of its own; the polarisation multiplied
  // into it is then zero as well.
  korv::Vec3f u{{0.0f, 0.0f, 1.0f}};
  if (f > tol) u = korv::Vec3f{{d(1) / f, d(2) / f, d(3) / f}};
  korv::Vec3f sep;
  for (int j = 1; j <= 3; ++j) sep(j) = cp(j) - cn(j);
  const korv::Vec3f dsep = korv::cart_vector("D", sep, Loaded_Cell);
  const float dist = std::sqrt(dsep(1) * dsep(1) + dsep(2) * dsep(2) + dsep(3) * dsep(3));
  // One electron charge times one Angstrom, 1.6021766e-19 C times 1e-10 m.
  const float moment_cm = 1.6021766e-29f * f;
  // One electron per square Angstrom is 1602.1765 microcoulomb per square centimetre. A moment of
  // 2 in a cell of 64 cubic Angstrom gives 1602.1765 * 2 / 64 = 50.07.
  const float p = 1602.1765f * f / Loaded_Cell.cell_vol;
  const std::string lines[8] = {
      " => Geometric centre of Q+ (fract. coordinates)       :(" + io::fmt("(3f8.4)", cp(1), cp(2), cp(3)) + " )",
      " => Geometric centre of Q- (fract. coordinates)       :(" + io::fmt("(3f8.4)", cn(1), cn(2), cn(3)) + " )",
      " => Distance between  Q+  and  Q- (Angstrom)          : " + io::fmt("(f8.4)", dist),
      " => Ionic Dipolar Moment/UnitCell  (Coulomb.Metre)    :  " + io::fmt("(e11.4)", moment_cm),
      " => Ionic Dipolar Moment/UnitCell  (electron.Angstrom): " + io::fmt("(f8.4)", f),
      " => Cartesian Dipolar Moment vector(electron.Angstrom):(" + io::fmt("(3f8.4)", d(1), d(2), d(3)) + " )",
      " => Ionic Polarization/UnitVolume  (uCoulomb/cm^2)    : " + io::fmt("(f8.4)", p),
      " => Cartesian Polarization vector  (uCoulomb/cm^2)    :(" +
          io::fmt("(3f8.4)", p * u(1), p * u(2), p * u(3)) + " )"};
  Put("");
  for (const std::string& l : lines) Put(l);
  Log("");
  for (const std::string& l : lines) Log(l);
  // A zero moment would make Angle_Two_Vectors stop with its message once for each axis.
  if (f > tol) {
    const char* axes[3] = {" => Angle of Polarisation vector with a-axis          :",
                           " => Angle of Polarisation vector with b-axis          :",
                           " => Angle of Polarisation vector with c-axis          :"};
    for (int j = 1; j <= 3; ++j) {
      korv::Vec3f e{};
      e(j) = 1.0f;
      // The axis is a unit step in fractional coordinates, turned into Cartesian ones like d, so
      // the angle also holds in oblique cells.
      const float th = Angle_Two_Vectors(korv::cart_vector("D", e, Loaded_Cell), d);
      both(std::string(axes[j - 1]) + io::fmt("(f7.1)", th) + " degrees");
    }
  }
  Pause();
}

}  // namespace tabulix
