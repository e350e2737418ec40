// Tests of the distance and angle survey with standard deviations.
//
// Reference structure: cubic ZrO2 (fluorite, Fm-3m, International Tables A
// No. 225), a = 5.09(1) A, Zr on 4a (0,0,0), O on 8c (1/4,1/4,1/4).  From the
// geometry alone: Zr-O = a*sqrt(3)/4 = 2.20403 A (8 around Zr, 4 around O),
// O-O = a/2 = 2.54500 A (6 around O); O-Zr-O = 70.53 (acos 1/3), 109.47
// (acos -1/3) and 180 degrees.  Standard deviations by hand, with the three
// cell lengths taken as independent parameters of sigma 0.01 and the
// coordinates fixed by symmetry: d(d)/dL_m = L_m * D_m^2 / d for the
// fractional difference D, so sigma(Zr-O) = sigma(a)/4 = 0.0025 and
// sigma(O-O) = sigma(a)/2 = 0.005; angle deviations from the three side
// deviations by the law of cosines.  The golden texts below were written out
// from the record layouts with those numbers (operators numbered as the
// group's list has them: 1-24 proper rotations, 25-48 with the inversion,
// 49-192 the same plus the F centrings).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_geometry.h"
#include "korv_io_units.h"
#include "korv_structure_files.h"
#include "korv_test_files.h"
#include "korv_text.h"

namespace korv {
namespace korv_geometry_survey_test {

using korv::test::read_file;
using korv::test::split_lines;

// Differences are reported without stopping: after a wrong line count the common part is still
// compared, and each message gives the line number counted from 1.
void expect_same_lines(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  EXPECT_EQ(got.size(), want.size());
  for (size_t n = 0; n < std::min(got.size(), want.size()); ++n) EXPECT_EQ(got[n], want[n]) << "line " << n + 1;
}

// The label is padded to 20 characters, and the coordinate deviations keep the defaults of
// Atom_Type unless the caller sets them.
Atom_Type make_atom(const char* label, float x, float y, float z) {
  Atom_Type a;
  a.label = fixed_text(label, 20);
  a.x = Vec3f{x, y, z};
  return a;
}

// The three inputs the survey takes by reference, kept together so that a test can build and pass
// them as one value.
struct Structure {
  Cell_Type cell;
  Space_Group_Type group;
  Atom_List_Type atoms;
};

// Builds the reference structure. The cell lengths carry a deviation of 0.01 and the angles none;
// sig_o is put on all three coordinates of O, while the deviations of Zr are left as make_atom
// gives them.
Structure zro2(float sig_o = 0.0f) {
  Structure s;
  set_crystal_cell(Vec3f{5.09f, 5.09f, 5.09f}, Vec3f{90.0f, 90.0f, 90.0f}, s.cell, 'A', Vec3f{0.01f, 0.01f, 0.01f},
                   Vec3f{0.0f, 0.0f, 0.0f});
  Set_SpaceGroup("F m -3 m", s.group);
  s.atoms.natoms = 2;
  // The array is indexed from 1, so Zr is atom 1 and O is atom 2, the numbers that appear in the
  // listing rows and in the coordination table.
  s.atoms.atom = Array1<Atom_Type>(2);
  s.atoms.atom(1) = make_atom("Zr", 0.0f, 0.0f, 0.0f);
  s.atoms.atom(2) = make_atom("O", 0.25f, 0.25f, 0.25f);
  s.atoms.atom(2).x_std = Vec3f{sig_o, sig_o, sig_o};
  return s;
}

// A primitive cubic cell (P 1) of edge a with the given atoms.
Structure p1_cubic(float a, const std::vector<Atom_Type>& list) {
  // No cell deviations are passed here, so distances in these structures print with a deviation of
  // zero, as in the DFIX line expected further down.
  Structure s;
  set_crystal_cell(Vec3f{a, a, a}, Vec3f{90.0f, 90.0f, 90.0f}, s.cell, 'A');
  Set_SpaceGroup("P 1", s.group);
  s.atoms.natoms = static_cast<int>(list.size());
  s.atoms.atom = Array1<Atom_Type>(s.atoms.natoms);
  // Shifts from the vector's index, which starts at 0, to the atom list's, which starts at 1.
  for (int n = 1; n <= s.atoms.natoms; ++n) s.atoms.atom(n) = list[static_cast<size_t>(n - 1)];
  return s;
}

// The survey of ZrO2 with dmax 3.0 and angles between bonds up to 2.3 A
// (the Zr-O bonds), all three outputs on.
struct Zro2Run {
  // Text collected on memory unit 61; cif comes from memory unit 62.
  std::string listing;
  std::string cif;
  // Read back from disk, because the survey opens and closes this file itself.
  std::string restraints;
};

// Units 61 and 62 must be open before the survey writes to them, and their contents must be
// fetched before they are closed. Unit 63 is only named here: the survey connects it and has to
// release it.
Zro2Run run_zro2(const std::string& file) {
  Structure s = zro2();
  EXPECT_EQ(io::open_unit_memory(61), io::io_ok);
  EXPECT_EQ(io::open_unit_memory(62), io::io_ok);
  // The angle limit of 2.3 lies between Zr-O at 2.204 and O-O at 2.545, so around O only the four
  // Zr neighbours form angles. The arguments after the atoms are listing, restraints and CIF unit,
  // hence 61, 63, 62.
  Write_Dist_Angle_Restraints(3.0f, 2.3f, s.cell, s.group, s.atoms, 61, 63, 62, std::string_view(file + "   "));
  EXPECT_FALSE(Geometry_Error_Flag) << Geometry_Error_Message;
  // The initialisers follow the order of the members: listing, CIF, restraints.
  Zro2Run r{io::memory_contents(61), io::memory_contents(62), read_file(file)};
  io::close_unit(61);
  io::close_unit(62);
  // A unit still connected here would mean that the survey had left the restraints file open.
  EXPECT_FALSE(io::unit_connected(63));
  return r;
}

// The literal begins with a line break because the listing itself starts with empty records. Zr
// has 8 distances and 28 angle blocks, O has 10 distances and 6 angle blocks. Operators 1-4 and
// 25-28 are the first to reach the eight O positions around Zr; later operators that land on the
// same points are dropped. In each block the two smaller angles share what is left of 180 degrees:
// (180 - 109.47) / 2 = 35.26.
const char* const golden_listing = R"GOLD(

    -------------------------------------------------------------------
    Distances less than  3.0000  to atom:  Zr     0.0000  0.0000  0.0000
    -------------------------------------------------------------------




 Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.


    1   2   1  ( Zr   )-(  O   ): 2.204(3)     0.2500  0.2500  0.2500  (0,0,0)      x,y,z
    1   2   2  ( Zr   )-(  O   ): 2.204(3)     0.2500 -0.2500 -0.2500  (0,0,0)      x,-y,-z
    1   2   3  ( Zr   )-(  O   ): 2.204(3)    -0.2500  0.2500 -0.2500  (0,0,0)      -x,y,-z
    1   2   4  ( Zr   )-(  O   ): 2.204(3)    -0.2500 -0.2500  0.2500  (0,0,0)      -x,-y,z
    1   2  25  ( Zr   )-(  O   ): 2.204(3)    -0.2500 -0.2500 -0.2500  (0,0,0)      -x,-y,-z
    1   2  26  ( Zr   )-(  O   ): 2.204(3)    -0.2500  0.2500  0.2500  (0,0,0)      -x,y,z
    1   2  27  ( Zr   )-(  O   ): 2.204(3)     0.2500 -0.2500  0.2500  (0,0,0)      x,-y,z
    1   2  28  ( Zr   )-(  O   ): 2.204(3)     0.2500  0.2500 -0.2500  (0,0,0)      x,y,-z


   -------------------------------------------------------
   -  Angles around atom:  Zr     0.0000  0.0000  0.0000
   -------------------------------------------------------


     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 3.599(5)
    (  O   )-( Zr   )-(  O   ): 109.5(2)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
         (  O   ) :  0.25000  0.25000  0.25000  (  O   ) :  0.25000 -0.25000 -0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 3.599(5)
    (  O   )-( Zr   )-(  O   ): 109.5(2)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
         (  O   ) :  0.25000  0.25000  0.25000  (  O   ) : -0.25000  0.25000 -0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 3.599(5)
    (  O   )-( Zr   )-(  O   ): 109.5(2)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
         (  O   ) :  0.25000  0.25000  0.25000  (  O   ) : -0.25000 -0.25000  0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 4.408(5)
    (  O   )-( Zr   )-(  O   ): 180.0(3)
    ( Zr   )-(  O   )-(  O   ): 0.00(10)
    ( Zr   )-(  O   )-(  O   ): 0.00(10)
         (  O   ) :  0.25000  0.25000  0.25000  (  O   ) : -0.25000 -0.25000 -0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 2.545(5)
    (  O   )-( Zr   )-(  O   ): 70.53(18)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
         (  O   ) :  0.25000  0.25000  0.25000  (  O   ) : -0.25000  0.25000  0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 2.545(5)
    (  O   )-( Zr   )-(  O   ): 70.53(18)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
         (  O   ) :  0.25000  0.25000  0.25000  (  O   ) :  0.25000 -0.25000  0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 2.545(5)
    (  O   )-( Zr   )-(  O   ): 70.53(18)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
         (  O   ) :  0.25000  0.25000  0.25000  (  O   ) :  0.25000  0.25000 -0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 3.599(5)
    (  O   )-( Zr   )-(  O   ): 109.5(2)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
         (  O   ) :  0.25000 -0.25000 -0.25000  (  O   ) : -0.25000  0.25000 -0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 3.599(5)
    (  O   )-( Zr   )-(  O   ): 109.5(2)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
         (  O   ) :  0.25000 -0.25000 -0.25000  (  O   ) : -0.25000 -0.25000  0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 2.545(5)
    (  O   )-( Zr   )-(  O   ): 70.53(18)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
         (  O   ) :  0.25000 -0.25000 -0.25000  (  O   ) : -0.25000 -0.25000 -0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 4.408(5)
    (  O   )-( Zr   )-(  O   ): 180.0(3)
    ( Zr   )-(  O   )-(  O   ): 0.00(10)
    ( Zr   )-(  O   )-(  O   ): 0.00(10)
         (  O   ) :  0.25000 -0.25000 -0.25000  (  O   ) : -0.25000  0.25000  0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 2.545(5)
    (  O   )-( Zr   )-(  O   ): 70.53(18)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
         (  O   ) :  0.25000 -0.25000 -0.25000  (  O   ) :  0.25000 -0.25000  0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 2.545(5)
    (  O   )-( Zr   )-(  O   ): 70.53(18)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
         (  O   ) :  0.25000 -0.25000 -0.25000  (  O   ) :  0.25000  0.25000 -0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 3.599(5)
    (  O   )-( Zr   )-(  O   ): 109.5(2)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
         (  O   ) : -0.25000  0.25000 -0.25000  (  O   ) : -0.25000 -0.25000  0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 2.545(5)
    (  O   )-( Zr   )-(  O   ): 70.53(18)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
         (  O   ) : -0.25000  0.25000 -0.25000  (  O   ) : -0.25000 -0.25000 -0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 2.545(5)
    (  O   )-( Zr   )-(  O   ): 70.53(18)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
         (  O   ) : -0.25000  0.25000 -0.25000  (  O   ) : -0.25000  0.25000  0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 4.408(5)
    (  O   )-( Zr   )-(  O   ): 180.0(3)
    ( Zr   )-(  O   )-(  O   ): 0.00(10)
    ( Zr   )-(  O   )-(  O   ): 0.00(10)
         (  O   ) : -0.25000  0.25000 -0.25000  (  O   ) :  0.25000 -0.25000  0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 2.545(5)
    (  O   )-( Zr   )-(  O   ): 70.53(18)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
         (  O   ) : -0.25000  0.25000 -0.25000  (  O   ) :  0.25000  0.25000 -0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 2.545(5)
    (  O   )-( Zr   )-(  O   ): 70.53(18)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
         (  O   ) : -0.25000 -0.25000  0.25000  (  O   ) : -0.25000 -0.25000 -0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 2.545(5)
    (  O   )-( Zr   )-(  O   ): 70.53(18)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
         (  O   ) : -0.25000 -0.25000  0.25000  (  O   ) : -0.25000  0.25000  0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 2.545(5)
    (  O   )-( Zr   )-(  O   ): 70.53(18)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
    ( Zr   )-(  O   )-(  O   ): 54.74(14)
         (  O   ) : -0.25000 -0.25000  0.25000  (  O   ) :  0.25000 -0.25000  0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 4.408(5)
    (  O   )-( Zr   )-(  O   ): 180.0(3)
    ( Zr   )-(  O   )-(  O   ): 0.00(10)
    ( Zr   )-(  O   )-(  O   ): 0.00(10)
         (  O   ) : -0.25000 -0.25000  0.25000  (  O   ) :  0.25000  0.25000 -0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 3.599(5)
    (  O   )-( Zr   )-(  O   ): 109.5(2)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
         (  O   ) : -0.25000 -0.25000 -0.25000  (  O   ) : -0.25000  0.25000  0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 3.599(5)
    (  O   )-( Zr   )-(  O   ): 109.5(2)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
         (  O   ) : -0.25000 -0.25000 -0.25000  (  O   ) :  0.25000 -0.25000  0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 3.599(5)
    (  O   )-( Zr   )-(  O   ): 109.5(2)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
         (  O   ) : -0.25000 -0.25000 -0.25000  (  O   ) :  0.25000  0.25000 -0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 3.599(5)
    (  O   )-( Zr   )-(  O   ): 109.5(2)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
         (  O   ) : -0.25000  0.25000  0.25000  (  O   ) :  0.25000 -0.25000  0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 3.599(5)
    (  O   )-( Zr   )-(  O   ): 109.5(2)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
         (  O   ) : -0.25000  0.25000  0.25000  (  O   ) :  0.25000  0.25000 -0.25000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 3.599(5)
    (  O   )-( Zr   )-(  O   ): 109.5(2)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
    ( Zr   )-(  O   )-(  O   ): 35.26(11)
         (  O   ) :  0.25000 -0.25000  0.25000  (  O   ) :  0.25000  0.25000 -0.25000


    -------------------------------------------------------------------
    Distances less than  3.0000  to atom:   O     0.2500  0.2500  0.2500
    -------------------------------------------------------------------




 Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.


    2   1   1  (  O   )-( Zr   ): 2.204(3)     0.0000  0.0000  0.0000  (0,0,0)      x,y,z
    2   1  49  (  O   )-( Zr   ): 2.204(3)     0.5000  0.5000  0.0000  (0,0,0)      x+1/2,y+1/2,z
    2   1  97  (  O   )-( Zr   ): 2.204(3)     0.5000  0.0000  0.5000  (0,0,0)      x+1/2,y,z+1/2
    2   1 145  (  O   )-( Zr   ): 2.204(3)     0.0000  0.5000  0.5000  (0,0,0)      x,y+1/2,z+1/2
    2   2  26  (  O   )-(  O   ): 2.545(5)    -0.2500  0.2500  0.2500  (0,0,0)      -x,y,z
    2   2  26  (  O   )-(  O   ): 2.545(5)     0.7500  0.2500  0.2500  (1,0,0)      -x,y,z
    2   2  27  (  O   )-(  O   ): 2.545(5)     0.2500 -0.2500  0.2500  (0,0,0)      x,-y,z
    2   2  27  (  O   )-(  O   ): 2.545(5)     0.2500  0.7500  0.2500  (0,1,0)      x,-y,z
    2   2  28  (  O   )-(  O   ): 2.545(5)     0.2500  0.2500 -0.2500  (0,0,0)      x,y,-z
    2   2  28  (  O   )-(  O   ): 2.545(5)     0.2500  0.2500  0.7500  (0,0,1)      x,y,-z


   -------------------------------------------------------
   -  Angles around atom:   O     0.2500  0.2500  0.2500
   -------------------------------------------------------


     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 3.599(5)
    ( Zr   )-(  O   )-( Zr   ): 109.5(2)
    (  O   )-( Zr   )-( Zr   ): 35.26(11)
    (  O   )-( Zr   )-( Zr   ): 35.26(11)
         ( Zr   ) :  0.00000  0.00000  0.00000  ( Zr   ) :  0.50000  0.50000  0.00000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 3.599(5)
    ( Zr   )-(  O   )-( Zr   ): 109.5(2)
    (  O   )-( Zr   )-( Zr   ): 35.26(11)
    (  O   )-( Zr   )-( Zr   ): 35.26(11)
         ( Zr   ) :  0.00000  0.00000  0.00000  ( Zr   ) :  0.50000  0.00000  0.50000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 3.599(5)
    ( Zr   )-(  O   )-( Zr   ): 109.5(2)
    (  O   )-( Zr   )-( Zr   ): 35.26(11)
    (  O   )-( Zr   )-( Zr   ): 35.26(11)
         ( Zr   ) :  0.00000  0.00000  0.00000  ( Zr   ) :  0.00000  0.50000  0.50000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 3.599(5)
    ( Zr   )-(  O   )-( Zr   ): 109.5(2)
    (  O   )-( Zr   )-( Zr   ): 35.26(11)
    (  O   )-( Zr   )-( Zr   ): 35.26(11)
         ( Zr   ) :  0.50000  0.50000  0.00000  ( Zr   ) :  0.50000  0.00000  0.50000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 3.599(5)
    ( Zr   )-(  O   )-( Zr   ): 109.5(2)
    (  O   )-( Zr   )-( Zr   ): 35.26(11)
    (  O   )-( Zr   )-( Zr   ): 35.26(11)
         ( Zr   ) :  0.50000  0.50000  0.00000  ( Zr   ) :  0.00000  0.50000  0.50000

     Atm-1   Atm-2   Atm-3            d12 = 2.204(3)        d23 = 2.204(3)        d13 = 3.599(5)
    ( Zr   )-(  O   )-( Zr   ): 109.5(2)
    (  O   )-( Zr   )-( Zr   ): 35.26(11)
    (  O   )-( Zr   )-( Zr   ): 35.26(11)
         ( Zr   ) :  0.50000  0.00000  0.50000  ( Zr   ) :  0.00000  0.50000  0.50000)GOLD";

// Operators are numbered differently here than in the listing: its 2, 3 and 4 appear as 4, 3 and
// 2, and its 25 to 28 as -1, -4, -3 and -2. Angles of 35.26 and 0 degrees are absent because they
// lie under the default limit of 45. The 18 distances of the listing come down to two independent
// ones, Zr-O and O-O.
const char* const golden_restraints = R"GOLD( FILE with lines for soft distance and angle constraints (restraints).
 It is intended to help editing PCR files with restraints by pasting, 
 after correcting the values as wished, to the appropriate lines.  
 Lines with repeated identical distances have been excluded because symmetry 
 already force a hard constraint.
 Accidental coincidences have also been excluded, check that in list of distances! 

 Warning! 
 Symmetry constrained angles have not been eliminated,
 this has to be performed by hand!

=> Help for possible angle restraints around atom Zr                  
O      Zr       O      1   4   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000 109.47   0.23
O      Zr       O      1   3   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000 109.47   0.23
O      Zr       O      1   2   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000 109.47   0.23
O      Zr       O      1  -1   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000 180.00   0.28
Zr       O      O      1  -4   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
Zr       O      O     -4   1   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
O      Zr       O      1  -4   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  70.53   0.18
Zr       O      O      1  -3   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
Zr       O      O     -3   1   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
O      Zr       O      1  -3   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  70.53   0.18
Zr       O      O      1  -2   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
Zr       O      O     -2   1   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
O      Zr       O      1  -2   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  70.53   0.18
Zr       O      O      4  -1   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
Zr       O      O     -1   4   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
Zr       O      O      4  -3   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
Zr       O      O     -3   4   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
Zr       O      O      4  -2   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
Zr       O      O     -2   4   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
Zr       O      O      3  -1   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
Zr       O      O     -1   3   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
Zr       O      O      3  -4   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
Zr       O      O     -4   3   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
Zr       O      O      3  -2   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
Zr       O      O     -2   3   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
Zr       O      O      2  -1   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
Zr       O      O     -1   2   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
Zr       O      O      2  -4   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
Zr       O      O     -4   2   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
Zr       O      O      2  -3   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
Zr       O      O     -3   2   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  54.74   0.14
=> Help for possible angle restraints around atom O                   
Zr     O       Zr      1   1   0.0000  0.0000  0.0000   0.5000  0.5000  0.0000 109.47   0.23
Zr     O       Zr      1   1   0.0000  0.0000  0.0000   0.5000  0.0000  0.5000 109.47   0.23
Zr     O       Zr      1   1   0.0000  0.0000  0.0000   0.0000  0.5000  0.5000 109.47   0.23

=> Total number of independent distances:     2
   List of possible restraints: 

 At1   At2  ITnum     T1        T2        T3          DIST   SIGMA
  Zr    O       1   0.00000   0.00000   0.00000      2.2040 0.0025
  O     O      -4   0.00000   0.00000   0.00000      2.5450 0.0050

   ========================================= 
   List of possible restraints in KLF format 
   ========================================= 


=> Total number of independent distance restraints:     2
DFIX   2.20403  0.00250  Zr  O
DFIX   2.54500  0.00500  O  O_26

=> Total number of possible angle restraints:     6
AFIX   109.471    0.231   O  Zr   O_2
AFIX   180.000    0.276   O  Zr   O_25
AFIX    54.736    0.142  Zr   O   O_26
AFIX    54.736    0.142  Zr   O_26   O
AFIX    70.529    0.176   O  Zr   O_26
AFIX   109.471    0.231  Zr  O  Zr_49
)GOLD";

// Holds only the two loops; the head before them is put together in the test that uses this text.
// A site code is the operator number followed by the translation with 5 added to each component,
// so 26_655 is operator 26 moved by (1,0,0), the listing row with x = 0.75. Angle rows exist only
// for the angle at the central atom, 28 around Zr and 6 around O.
const char* const golden_cif_loops = R"GOLD(loop_
   _geom_bond_atom_site_label_1
   _geom_bond_atom_site_label_2
   _geom_bond_distance
   _geom_bond_site_symmetry_2
   _geom_bond_publ_flag
Zr    O     2.204(3)      1_555 ?
Zr    O     2.204(3)      2_555 ?
Zr    O     2.204(3)      3_555 ?
Zr    O     2.204(3)      4_555 ?
Zr    O     2.204(3)     25_555 ?
Zr    O     2.204(3)     26_555 ?
Zr    O     2.204(3)     27_555 ?
Zr    O     2.204(3)     28_555 ?
O     Zr    2.204(3)      1_555 ?
O     Zr    2.204(3)     49_555 ?
O     Zr    2.204(3)     97_555 ?
O     Zr    2.204(3)    145_555 ?
O     O     2.545(5)     26_555 ?
O     O     2.545(5)     26_655 ?
O     O     2.545(5)     27_555 ?
O     O     2.545(5)     27_565 ?
O     O     2.545(5)     28_555 ?
O     O     2.545(5)     28_556 ?

loop_
   _geom_angle_atom_site_label_1
   _geom_angle_atom_site_label_2
   _geom_angle_atom_site_label_3
   _geom_angle
   _geom_angle_site_symmetry_1
   _geom_angle_site_symmetry_3
   _geom_angle_publ_flag
  O   Zr    O     109.5(2)       1_555    2_555 ?
  O   Zr    O     109.5(2)       1_555    3_555 ?
  O   Zr    O     109.5(2)       1_555    4_555 ?
  O   Zr    O     180.0(3)       1_555   25_555 ?
  O   Zr    O     70.53(18)      1_555   26_555 ?
  O   Zr    O     70.53(18)      1_555   27_555 ?
  O   Zr    O     70.53(18)      1_555   28_555 ?
  O   Zr    O     109.5(2)       2_555    3_555 ?
  O   Zr    O     109.5(2)       2_555    4_555 ?
  O   Zr    O     70.53(18)      2_555   25_555 ?
  O   Zr    O     180.0(3)       2_555   26_555 ?
  O   Zr    O     70.53(18)      2_555   27_555 ?
  O   Zr    O     70.53(18)      2_555   28_555 ?
  O   Zr    O     109.5(2)       3_555    4_555 ?
  O   Zr    O     70.53(18)      3_555   25_555 ?
  O   Zr    O     70.53(18)      3_555   26_555 ?
  O   Zr    O     180.0(3)       3_555   27_555 ?
  O   Zr    O     70.53(18)      3_555   28_555 ?
  O   Zr    O     70.53(18)      4_555   25_555 ?
  O   Zr    O     70.53(18)      4_555   26_555 ?
  O   Zr    O     70.53(18)      4_555   27_555 ?
  O   Zr    O     180.0(3)       4_555   28_555 ?
  O   Zr    O     109.5(2)      25_555   26_555 ?
  O   Zr    O     109.5(2)      25_555   27_555 ?
  O   Zr    O     109.5(2)      25_555   28_555 ?
  O   Zr    O     109.5(2)      26_555   27_555 ?
  O   Zr    O     109.5(2)      26_555   28_555 ?
  O   Zr    O     109.5(2)      27_555   28_555 ?
 Zr    O   Zr     109.5(2)       1_555   49_555 ?
 Zr    O   Zr     109.5(2)       1_555   97_555 ?
 Zr    O   Zr     109.5(2)       1_555  145_555 ?
 Zr    O   Zr     109.5(2)      49_555   97_555 ?
 Zr    O   Zr     109.5(2)      49_555  145_555 ?
 Zr    O   Zr     109.5(2)      97_555  145_555 ?)GOLD";

// Covers the order in which neighbours are found as well as the numbers, since the rows follow the
// loops over atoms, operators and translations. A changed loop order would fail here even with the
// same set of neighbours.
TEST(SurveyZrO2, ListingIsTheGoldenText) {
  // Each ZrO2 test names its own restraints file, so tests sharing a directory do not overwrite
  // each other's output.
  const Zro2Run r = run_zro2("SurveyZrO2_Listing.tpcr");
  // Trailing blanks carry no meaning in a listing.
  expect_same_lines(split_lines(r.listing, true), split_lines(golden_listing, false));
}

TEST(SurveyZrO2, RestraintsFileIsTheGoldenText) {
  // The name is given with trailing blanks: the file is opened without them.
  const Zro2Run r = run_zro2("SurveyZrO2_Restraints.tpcr");
  // The file is compared as one string, so trailing blanks and the last line break count too,
  // unlike in the listing test.
  EXPECT_EQ(r.restraints, golden_restraints);
}

// The expected text is built from three parts: a fixed head, the operator texts taken from the
// group, and the golden loops.
TEST(SurveyZrO2, CifBlockIsTheGoldenText) {
  const Zro2Run r = run_zro2("SurveyZrO2_Cif.tpcr");
  // Built a second time because run_zro2 returns only the output texts, and the operator texts are
  // needed here.
  const Structure s = zro2();
  std::vector<std::string> want = {
      " ",
      "#=============================================================================#",
      "#                      UNIT CELL INFORMATION                                  #",
      "#=============================================================================#",
      "_symmetry_cell_setting                Cubic",
      "_symmetry_space_group_name_H-M       'F m -3 m'",
      "_symmetry_space_group_name_Hall      '-F 4 2 3'",
      " ",
      "loop_",
      "    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'"};
  // The 192 operator texts are the group's own.
  ASSERT_EQ(s.group.Multiplicity, 192);
  // The identity has to be operator 1: the golden rows use code 1_555 for atoms left where they
  // are.
  EXPECT_EQ(std::string(trimmed(s.group.SymopSymb(1))), "x,y,z");
  // Operators are numbered from 1 and written in quotes, one on each line, in the order of the
  // group's list. That order gives the site codes of the bond and angle rows their meaning.
  for (int k = 1; k <= 192; ++k) want.push_back("'" + std::string(trimmed(s.group.SymopSymb(k))) + "'");
  for (const char* l : {" ", "#=============================================================================#",
                        "#                       MOLECULAR GEOMETRY                                    #",
                        "#=============================================================================#"})
    want.push_back(l);
  for (const std::string& l : split_lines(golden_cif_loops, false)) want.push_back(l);
  // Blanks at line ends are kept in this comparison, and the head does contain lines made of a
  // single blank.
  expect_same_lines(split_lines(r.cif, false), want);
}

// Coordination numbers, distances and their deviations against the geometry,
// here with coordinate sigmas s on O: sigma^2 = sum_m (L_m D_m^2 sL)^2 / d^2 +
// a^2 s^2 per point carrying s (the gradient of d with respect to a
// fractional coordinate is a^2 D / d).
TEST(SurveyZrO2, CoordinationTableAgainstTheGeometry) {
  // Large enough to dominate: for Zr-O the cell part of the variance is 6.25e-6 and the coordinate
  // part 1.04e-4.
  const float s_o = 0.002f;
  Structure s = zro2(s_o);
  // Without any unit the survey writes nothing and only fills Coordination_Table, which is all
  // this test reads.
  Write_Dist_Angle_Restraints(3.0f, 2.3f, s.cell, s.group, s.atoms);
  ASSERT_FALSE(Geometry_Error_Flag);
  const double a = 5.09, sa = 0.01;
  const double d_zro = a * std::sqrt(3.0) / 4.0, d_oo = a / 2.0;
  // One end, the O atom, carries a coordinate deviation, so a^2 s^2 enters once. The cell part
  // reduces to sa^2/16, and the result is about 0.01048.
  const double s_zro = std::sqrt(sa * sa / 16.0 + a * a * s_o * s_o);
  // Both ends are O atoms, so the coordinate term enters twice. The cell part is sa^2/4, and the
  // result is about 0.01524.
  const double s_oo = std::sqrt(sa * sa / 4.0 + 2.0 * a * a * s_o * s_o);
  // An alias of the shared table, so it shows the result of the latest survey call and not a copy.
  const Coordination_Table_Type& t = Coordination_Table;
  // The counts are asserted before the loops below, which read that many entries from each row.
  ASSERT_EQ(t.coord_number(1), 8);
  ASSERT_EQ(t.coord_number(2), 10);
  for (int n = 1; n <= 8; ++n) {
    // All eight neighbours of Zr are images of atom 2, since the nearest Zr-Zr distance, a/sqrt(2)
    // = 3.60, lies beyond dmax.
    EXPECT_EQ(t.neighbour_index(n, 1), 2);
    EXPECT_NEAR(t.distance(n, 1), d_zro, 2e-5);
    EXPECT_NEAR(t.distance_sigma(n, 1), s_zro, 2e-6);
  }
  // The order of the row is not assumed: the neighbours of O are sorted by atom index and counted
  // separately.
  int zr = 0, o = 0;
  for (int n = 1; n <= 10; ++n) {
    // The stored image is the neighbour's position by the stored operator
    // and translation, at the stored distance.
    const int j = t.neighbour_index(n, 2);
    // Applies the operator alone; the stored lattice translation is added in the sum below, the
    // same order as in the search.
    const Vec3f x = applyso(s.group.SymOp(t.sym_operator(n, 2)), s.atoms.atom(j).x);
    double d2 = 0.0;
    // 0.25 is the coordinate of the central O on every axis. The cell is cubic, so the fractional
    // differences only need scaling by a, with no cross terms.
    for (int m = 1; m <= 3; ++m) d2 += std::pow((x(m) + t.translation(m, n, 2) - 0.25) * a, 2.0);
    EXPECT_NEAR(std::sqrt(d2), t.distance(n, 2), 2e-5);
    if (j == 1) {
      ++zr;
      EXPECT_NEAR(t.distance(n, 2), d_zro, 2e-5);
      EXPECT_NEAR(t.distance_sigma(n, 2), s_zro, 2e-6);
    } else {
      ++o;
      EXPECT_NEAR(t.distance(n, 2), d_oo, 2e-5);
      EXPECT_NEAR(t.distance_sigma(n, 2), s_oo, 2e-6);
    }
  }
  // Together these make up the coordination number of 10 asserted above.
  EXPECT_EQ(zr, 4);
  EXPECT_EQ(o, 6);
}

// With every output on, the table is the same as with none.
TEST(SurveyZrO2, OutputsDoNotChangeTheTable) {
  // A nonzero deviation on O makes the compared distance deviations depend on the coordinates as
  // well as on the cell.
  Structure s = zro2(0.001f);
  Write_Dist_Angle_Restraints(3.0f, 2.3f, s.cell, s.group, s.atoms);
  // Has to be a copy: the next survey refills the shared table, and a reference would compare the
  // new table with itself.
  const Coordination_Table_Type bare = Coordination_Table;
  io::open_unit_memory(64);
  io::open_unit_memory(65);
  // The same limits and structure as in the first call; only the output arguments differ.
  Write_Dist_Angle_Restraints(3.0f, 2.3f, s.cell, s.group, s.atoms, 64, 66, 65,
                              std::string_view("SurveyZrO2_OutputsDoNotChangeTheTable.tpcr"));
  io::close_unit(64);
  io::close_unit(65);
  // A reference is enough here, since no survey runs after this point.
  const Coordination_Table_Type& full = Coordination_Table;
  ASSERT_EQ(full.natoms, bare.natoms);
  for (int i = 1; i <= 2; ++i) {
    // Asserted, because the inner loop takes its length from the first table and reads both.
    ASSERT_EQ(full.coord_number(i), bare.coord_number(i));
    for (int n = 1; n <= bare.coord_number(i); ++n) {
      EXPECT_EQ(full.neighbour_index(n, i), bare.neighbour_index(n, i));
      EXPECT_EQ(full.sym_operator(n, i), bare.sym_operator(n, i));
      // Exact equality of floats is intended: both runs do the same arithmetic on the same input,
      // so no tolerance is needed.
      EXPECT_EQ(full.distance(n, i), bare.distance(n, i));
      EXPECT_EQ(full.distance_sigma(n, i), bare.distance_sigma(n, i));
      for (int m = 1; m <= 3; ++m) EXPECT_EQ(full.translation(m, n, i), bare.translation(m, n, i));
    }
  }
}

// The CIF geometry block appended to a minimal CIF of the structure.
void write_zro2_cif(const std::string& name, const std::string& block) {
  // The hand-written part supplies the cell and the two atom sites but no symmetry. A reader can
  // therefore learn the group and its operators only from the block that the survey wrote.
  std::ofstream f(name);
  f << "data_zro2\n"
       "_cell_length_a 5.09(1)\n_cell_length_b 5.09(1)\n_cell_length_c 5.09(1)\n"
       "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
       "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
       "_atom_site_fract_z\nZr Zr 0 0 0\nO O 0.25 0.25 0.25\n"
    << block;
}

// Parses the output with the gemmi library through a small Python script and compares a one-line
// summary. The test is skipped where Python or gemmi is absent.
TEST(SurveyZrO2, CifBlockReadByAnIndependentReader) {
  const Zro2Run r = run_zro2("SurveyZrO2_Gemmi.tpcr");
  write_zro2_cif("SurveyZrO2_Gemmi.cif", r.cif);
  {
    // The surrounding braces close the stream, so the script is completely on disk before Python
    // is started.
    std::ofstream py("SurveyZrO2_Gemmi.py");
    // The script leaves with code 77 if gemmi cannot be imported. Otherwise it prints the numbers
    // of operators, bonds and angles, whether each label in the loops is a known atom site, the
    // distinct distance and angle texts, and the group symbol.
    py << "import sys\n"
          "try:\n"
          "    import gemmi\n"
          "except ImportError:\n"
          "    sys.exit(77)\n"
          "b = gemmi.cif.read_file(sys.argv[1]).sole_block()\n"
          "sites = set(b.find_loop('_atom_site_label'))\n"
          "bonds = b.find('_geom_bond_', ['atom_site_label_1', 'atom_site_label_2', 'distance',\n"
          "                               'site_symmetry_2', 'publ_flag'])\n"
          "angles = b.find('_geom_angle', ['_atom_site_label_1', '_atom_site_label_2', '_atom_site_label_3', ''])\n"
          "ops = list(b.find_loop('_symmetry_equiv_pos_as_xyz'))\n"
          "known = all(r[0] in sites and r[1] in sites for r in bonds)\n"
          "known = known and all(r[0] in sites and r[1] in sites and r[2] in sites for r in angles)\n"
          "d = sorted(set(r[2] for r in bonds))\n"
          "a = sorted(set(r[3] for r in angles))\n"
          "print(len(ops), len(bonds), len(angles), known, ' '.join(d), ' '.join(a),\n"
          "      b.find_value('_symmetry_space_group_name_H-M'))\n";
  }
  // Both output streams go to the .out file, so a Python error message can be shown when the exit
  // code is not 0.
  const int rc =
      std::system("/usr/bin/python3 SurveyZrO2_Gemmi.py SurveyZrO2_Gemmi.cif > SurveyZrO2_Gemmi.out 2>&1");
  // Code 127 is the shell's answer when the command is not found. Any other nonzero exit code is
  // not skipped and fails the assertion below.
  if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) == 77 || WEXITSTATUS(rc) == 127)
    GTEST_SKIP() << "python3 gemmi not present";
  const std::string out = read_file("SurveyZrO2_Gemmi.out");
  // The summary is attached to the failure, since on an error it holds the Python traceback.
  ASSERT_EQ(WEXITSTATUS(rc), 0) << out;
  // 192 operators; 8 + 4 + 6 bonds; angles above 45 degrees: 28 around Zr
  // (12 x 70.53, 12 x 109.47, 4 x 180) and 6 x 109.47 around O.  Angle
  // deviations by hand: every O-O side d3 (a/2, a/sqrt(2), a sqrt(3)/2) has
  // sigma(d3) = sigma(a)/2 = 0.005; with e = 0.0025/2.20403 and r = 180/pi,
  // r sqrt(2 e^2 + (d3 0.005 / 2.20403^2)^2) = 0.176, 0.231 and 0.276.
  EXPECT_EQ(out, "192 18 34 True 2.204(3) 2.545(5) 109.5(2) 180.0(3) 70.53(18) 'F m -3 m'\n");
}

// Reads the written block back with the library's own CIF reader, so writer and reader are checked
// against each other for the group, the atoms and the operator list.
TEST(SurveyZrO2, CifFileReadByOurReader) {
  const Zro2Run r = run_zro2("SurveyZrO2_OwnReader.tpcr");
  write_zro2_cif("SurveyZrO2_OwnReader.cif", r.cif);
  const std::vector<std::string> text = split_lines(read_file("SurveyZrO2_OwnReader.cif"), false);
  Array1<std::string> lines(static_cast<int>(text.size()));
  // The reader takes an array indexed from 1, while split_lines gives a vector indexed from 0.
  for (int n = 1; n <= lines.size(); ++n) lines(n) = text[static_cast<size_t>(n - 1)];
  Cell_Type cell;
  Space_Group_Type group;
  Atom_List_Type atoms;
  Init_Err_Structure_Files();  // the reader leaves the pair to its caller
  Read_CIF_Structure(lines, lines.size(), cell, group, atoms);
  EXPECT_NEAR(cell.cell_len(1), 5.09f, 1e-5f);
  // The hand-written part has no symmetry entries, so 192 shows that the group was recovered from
  // the block.
  EXPECT_EQ(group.Multiplicity, 192);
  EXPECT_EQ(std::string(trimmed(group.HM_Symbol)), "F m -3 m");
  // Asserted because the next line reads atom 1.
  ASSERT_EQ(atoms.natoms, 2);
  EXPECT_EQ(std::string(trimmed(atoms.atom(1).label)), "Zr");
  int n_ini = 1, n_end = lines.size(), nop = 0;
  // 200 slots leave room for the 192 operators expected, each preset to 50 blanks.
  Array1<std::string> ops(200, blank_text(50));
  Read_CIF_Symmetry_Operators(lines, n_ini, n_end, nop, ops);
  EXPECT_EQ(nop, 192);
}

// Restraints are told apart by the first four characters of the labels:
// Fe-Oxyg1 and Fe-Oxyg2 have the same printed distance (a/2 = 2 A) and
// labels that share four characters, so they are one restraint (the file's
// head warns of such coincidences); the bond seen from O (Oxyg1-Fe) and the
// second image of each bond repeat it.  The CIF rows carry the labels of
// _atom_site_label.
TEST(SurveyFaults, RestraintsMergedOnFourCharacterLabels) {
  // With an edge of 4 each Fe-O distance is 2.0, inside the limit of 2.1, while O-O is 2.83 and
  // stays outside. Only Fe-O bonds and the angles between them are found.
  Structure s = p1_cubic(4.0f, {make_atom("Fe", 0.0f, 0.0f, 0.0f), make_atom("Oxyg1", 0.5f, 0.0f, 0.0f),
                                make_atom("Oxyg2", 0.0f, 0.5f, 0.0f)});
  io::open_unit_memory(67);
  // No listing unit is given, so this also runs the restraints and CIF outputs without a listing.
  Write_Dist_Angle_Restraints(2.1f, 2.1f, s.cell, s.group, s.atoms, std::nullopt, 68, 67,
                              std::string_view("SurveyFaults_WholeLabels.tpcr"));
  ASSERT_FALSE(Geometry_Error_Flag) << Geometry_Error_Message;
  const std::string cif = io::memory_contents(67);
  io::close_unit(67);
  std::vector<std::string> dfix;
  // Only the DFIX lines are collected, so the head and the tables of the restraints file do not
  // matter here.
  for (const std::string& l : split_lines(read_file("SurveyFaults_WholeLabels.tpcr"), false))
    if (l.rfind("DFIX", 0) == 0) dfix.push_back(l);
  // The first image met is the one at x - 1 (translations run upwards).
  const std::vector<std::string> want = {"DFIX   2.00000  0.00000  Fe  Oxyg1_1.455"};
  // In the label suffix 1.455 the 1 is the operator and 455 the translation (-1,0,0) with 5 added
  // to each component: 0.5 - 1 = -0.5, again 2.0 from Fe.
  EXPECT_EQ(dfix, want);
  // Bond rows: two of Fe to each O, two of each O to Fe.
  std::multiset<std::string> pairs, triples;
  // Becomes 1 after the last tag of the bond loop and 2 after the last tag of the angle loop; rows
  // met while it is 0 belong to the head.
  int section = 0;
  for (const std::string& l : split_lines(cif, false)) {
    // The publication flag is the last tag in each loop header, so data rows start on the line
    // after it.
    if (l == "   _geom_bond_publ_flag" || l == "   _geom_angle_publ_flag") {
      ++section;
      continue;
    }
    // Skips the head, blank lines, loop keywords and the remaining tag lines, which leaves only
    // data rows.
    if (section == 0 || l.empty() || l == "loop_" || l.rfind("   _", 0) == 0) continue;
    std::istringstream w(l);
    std::string a1, a2, a3;
    // In a bond row the third word is the distance and is not used; in an angle row all three
    // words are labels.
    w >> a1 >> a2 >> a3;
    if (section == 1)
      pairs.insert(a1 + "-" + a2);
    else
      triples.insert(a1 + "-" + a2 + "-" + a3);
  }
  // A multiset ignores the order of the rows but counts repeats, so a missing or doubled image of
  // a bond is still noticed.
  EXPECT_EQ(pairs, (std::multiset<std::string>{"Fe-Oxyg1", "Fe-Oxyg1", "Fe-Oxyg2", "Fe-Oxyg2", "Oxyg1-Fe",
                                                "Oxyg1-Fe", "Oxyg2-Fe", "Oxyg2-Fe"}));
  // Angles above 45 degrees: around Fe 180 (twice) and 90 (four times);
  // around each O the straight Fe-O-Fe.
  EXPECT_EQ(triples, (std::multiset<std::string>{"Oxyg1-Fe-Oxyg1", "Oxyg1-Fe-Oxyg2", "Oxyg1-Fe-Oxyg2",
                                                  "Oxyg1-Fe-Oxyg2", "Oxyg1-Fe-Oxyg2", "Oxyg2-Fe-Oxyg2",
                                                  "Fe-Oxyg1-Fe", "Fe-Oxyg2-Fe"}));
}

// More neighbours than a row holds: one atom in P 1 with a = 0.5 A has about
// 4/3 pi (3.0/0.5)^3 = 905 lattice images within 3 A, more than the row
// capacity (dmax/0.4)^3 = 421.  The error names the short name; the
// restraints file keeps its head, gets no lists and is closed; the CIF block
// keeps its head only.
TEST(SurveyFaults, TooManyNeighboursLeavesTheHeadOnly) {
  // The atom has a one-character label, so the error message also shows the two blanks that
  // short_name puts before it.
  Structure s = p1_cubic(0.5f, {make_atom("X", 0.0f, 0.0f, 0.0f)});
  io::open_unit_memory(69);
  // The search overflows on the first atom, before any angle is worked out, so the angle limit of
  // 1.0 has no effect on the result.
  Write_Dist_Angle_Restraints(3.0f, 1.0f, s.cell, s.group, s.atoms, std::nullopt, 70, 69,
                              std::string_view("SurveyFaults_TooMany.tpcr"));
  EXPECT_TRUE(Geometry_Error_Flag);
  // The three blanks before X are one from the message and two from the short name; the blanks
  // after it are trimmed.
  EXPECT_EQ(std::string(trimmed(Geometry_Error_Message)), " => Too many distances around atom:   X");
  // (3.0 / 0.4)^3 is 421.875, cut down to a whole number.
  EXPECT_EQ(Coordination_Table.max_coor, 421);
  // The early return has to close the restraints unit itself, because Finish_Restraints_File is
  // never reached.
  EXPECT_FALSE(io::unit_connected(70));
  // The file can be read here only because the survey has closed it.
  const std::vector<std::string> file = split_lines(read_file("SurveyFaults_TooMany.tpcr"), false);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.front(), " FILE with lines for soft distance and angle constraints (restraints).");
  // Counts the lines that start one of the closing lists or belong to the DFIX list; not one may
  // appear after an overflow.
  int lists = 0;
  for (const std::string& l : file)
    if (l.rfind("DFIX", 0) == 0 || l.rfind("=> Total number", 0) == 0 || l.rfind("   List of", 0) == 0) ++lists;
  EXPECT_EQ(lists, 0);
  // The last line written is the end of the head.
  const auto last = std::find_if(file.rbegin(), file.rend(), [](const std::string& l) { return !l.empty(); });
  // Guards the dereference below in case the file held only blank lines.
  ASSERT_NE(last, file.rend());
  // No angle help line follows the head either, because those are written after the neighbour
  // search of an atom has completed.
  EXPECT_EQ(*last, " this has to be performed by hand!");
  const std::string cif = io::memory_contents(69);
  io::close_unit(69);
  EXPECT_NE(cif.find("MOLECULAR GEOMETRY"), std::string::npos);
  // The survey returns before Finish_CIF_Geometry, so not even the header of the bond loop is
  // present.
  EXPECT_EQ(cif.find("_geom_bond"), std::string::npos);
}

// A restraints file that cannot be opened is reported; the table is filled.
TEST(SurveyFaults, UnopenableRestraintsFileIsReported) {
  // The path points into a directory that does not exist, so opening the file for writing fails
  // while the structure itself is valid.
  Structure s = zro2();
  Write_Dist_Angle_Restraints(3.0f, 2.3f, s.cell, s.group, s.atoms, std::nullopt, 71, std::nullopt,
                              std::string_view("no_such_directory/SurveyFaults_Unopenable.tpcr"));
  // The flag has to be set at the end of the survey, although the search after the failed opening
  // ran without an error.
  EXPECT_TRUE(Geometry_Error_Flag);
  // The message must name the file, which tells the caller which output is missing.
  EXPECT_NE(Geometry_Error_Message.find("no_such_directory/SurveyFaults_Unopenable.tpcr"), std::string::npos);
  // The same counts as with a working file: the failed opening switches off the restraints output
  // alone.
  EXPECT_EQ(Coordination_Table.coord_number(1), 8);
  EXPECT_EQ(Coordination_Table.coord_number(2), 10);
}

// dmax_angles of 0.001 or less switches every angle output off; the listing
// unit 0 writes no listing.
TEST(SurveyEdges, AnglesOff) {
  // All three outputs are on, so each one is checked for having distances and no angles.
  Structure s = zro2();
  io::open_unit_memory(72);
  io::open_unit_memory(73);
  // The value is exactly the limit. The survey asks for more than 0.001, so this must still count
  // as off.
  Write_Dist_Angle_Restraints(3.0f, 0.001f, s.cell, s.group, s.atoms, 72, 74, 73,
                              std::string_view("SurveyEdges_AnglesOff.tpcr"));
  const std::string listing = io::memory_contents(72);
  const std::string cif = io::memory_contents(73);
  io::close_unit(72);
  io::close_unit(73);
  const std::string tpcr = read_file("SurveyEdges_AnglesOff.tpcr");
  // The distance section must remain; only the angle section is left out.
  EXPECT_NE(listing.find("Distances less than"), std::string::npos);
  EXPECT_EQ(listing.find("Angles around atom"), std::string::npos);
  // Without angle candidates the CIF block has no angle loop at all, not an empty one.
  EXPECT_EQ(cif.find("_geom_angle"), std::string::npos);
  EXPECT_NE(cif.find("_geom_bond_distance"), std::string::npos);
  EXPECT_EQ(tpcr.find("=> Help for possible angle"), std::string::npos);
  // The restraints file differs from the CIF here: it keeps its angle summary and reports a count
  // of 0.
  EXPECT_NE(tpcr.find("=> Total number of possible angle restraints:     0"), std::string::npos);
  EXPECT_NE(tpcr.find("=> Total number of independent distances:     2"), std::string::npos);
  // Switching angles off must not shorten the neighbour search.
  EXPECT_EQ(Coordination_Table.coord_number(2), 10);
}

// Three collinear atoms give 180 and 0 degrees, never a NaN; images of an atom
// itself are neighbours, the atom itself is not.
TEST(SurveyEdges, CollinearAndSelfImages) {
  // One atom in a cube of edge 2 has six images at 2.0; the next ones, at 2.83, lie beyond the
  // limit of 2.1.
  Structure s = p1_cubic(2.0f, {make_atom("C", 0.0f, 0.0f, 0.0f)});
  io::open_unit_memory(75);
  Write_Dist_Angle_Restraints(2.1f, 2.1f, s.cell, s.group, s.atoms, 75);
  const std::string listing = io::memory_contents(75);
  io::close_unit(75);
  EXPECT_FALSE(Geometry_Error_Flag);
  // Six and not seven: the atom at its own position is left out, while its lattice images count.
  ASSERT_EQ(Coordination_Table.coord_number(1), 6);
  for (int n = 1; n <= 6; ++n) EXPECT_NEAR(Coordination_Table.distance(n, 1), 2.0f, 1e-6f);
  // 15 pairs: 3 opposite (180, 0, 0) and 12 at right angles (90, 45, 45).
  int straight = 0, right = 0;
  // An opposite pair has sides 2, 2 and 4, so the cosine is 0.5 * (1 + 1 - 4) = -1, the very edge
  // of the range of the arc cosine.
  for (const std::string& l : split_lines(listing, true)) {
    // Matching from the start of the line picks whole angle records. The 0 and 45 degree records
    // of the same blocks match neither pattern, so each pair is counted once.
    if (l.rfind("    (  C   )-(  C   )-(  C   ): 180.0", 0) == 0) ++straight;
    if (l.rfind("    (  C   )-(  C   )-(  C   ): 90.0", 0) == 0) ++right;
    // Checked on every line, since a bad value could turn up in any angle or deviation.
    EXPECT_EQ(l.find("NaN"), std::string::npos);
  }
  EXPECT_EQ(straight, 3);
  EXPECT_EQ(right, 12);
}

// Distance deviations on a triclinic cell against a finite-difference
// propagation done here in double precision on d^2 = D' G D (G the metric
// tensor from a, b, c, alpha, beta, gamma: no Cartesian frame involved), the
// six cell parameters and the coordinates of both points independent.  The
// cell is built in both Cartesian frames.
double metric_distance(const double p[6], const double x1[3], const double x2[3]) {
  // The parameters come as a, b, c, alpha, beta, gamma with the angles in degrees, so each cosine
  // needs this factor. The points are fractional coordinates.
  const double r = std::acos(-1.0) / 180.0;
  const double ca = std::cos(p[3] * r), cb = std::cos(p[4] * r), cg = std::cos(p[5] * r);
  const double g[3][3] = {{p[0] * p[0], p[0] * p[1] * cg, p[0] * p[2] * cb},
                          {p[0] * p[1] * cg, p[1] * p[1], p[1] * p[2] * ca},
                          {p[0] * p[2] * cb, p[1] * p[2] * ca, p[2] * p[2]}};
  double d2 = 0.0;
  // Summing over all nine index pairs counts each off-diagonal term twice, as the quadratic form
  // requires.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) d2 += (x2[i] - x1[i]) * g[i][j] * (x2[j] - x1[j]);
  return std::sqrt(d2);
}

// Checks the survey's analytic derivatives in an oblique cell, where errors hidden by the right
// angles of the cubic tests would show.
TEST(SurveySigmas, TriclinicFiniteDifferences) {
  const double par[6] = {5.1, 6.2, 7.3, 80.0, 95.0, 105.0};
  // These must be the same values as those given to set_crystal_cell and in the same order, with
  // the angle deviations in degrees.
  const double sig[6] = {0.01, 0.02, 0.015, 0.1, 0.2, 0.05};
  // The distance and its deviation do not depend on how the Cartesian axes are laid in the cell,
  // so both frames are held to the same reference values.
  for (char frame : {'A', 'C'}) {
    Structure s;
    set_crystal_cell(Vec3f{5.1f, 6.2f, 7.3f}, Vec3f{80.0f, 95.0f, 105.0f}, s.cell, frame,
                     Vec3f{0.01f, 0.02f, 0.015f}, Vec3f{0.1f, 0.2f, 0.05f});
    Set_SpaceGroup("P 1", s.group);
    s.atoms.natoms = 2;
    s.atoms.atom = Array1<Atom_Type>(2);
    s.atoms.atom(1) = make_atom("A1", 0.1f, 0.2f, 0.3f);
    // Different deviations on each axis and atom make a mixed-up axis or atom visible in the
    // result.
    s.atoms.atom(1).x_std = Vec3f{0.001f, 0.002f, 0.0015f};
    s.atoms.atom(2) = make_atom("B1", 0.3f, 0.25f, 0.1f);
    s.atoms.atom(2).x_std = Vec3f{0.002f, 0.001f, 0.001f};
    // An angle limit of 0 switches angles off; only the distances in the table are needed.
    Write_Dist_Angle_Restraints(5.5f, 0.0f, s.cell, s.group, s.atoms);
    ASSERT_FALSE(Geometry_Error_Flag);
    const Coordination_Table_Type& t = Coordination_Table;
    // Makes sure that the loop below has several neighbours to check and does not pass on an empty
    // row.
    ASSERT_GE(t.coord_number(1), 4) << frame;
    for (int n = 1; n <= t.coord_number(1); ++n) {
      const int j = t.neighbour_index(n, 1);
      double x1[3], x2[3];
      // P 1 has only the identity operator, so adding the translation to the listed coordinates
      // gives the image. The local arrays count from 0 and the library vectors from 1.
      for (int m = 0; m < 3; ++m) {
        x1[m] = s.atoms.atom(1).x(m + 1);
        x2[m] = s.atoms.atom(j).x(m + 1) + t.translation(m + 1, n, 1);
      }
      const double d = metric_distance(par, x1, x2);
      EXPECT_NEAR(t.distance(n, 1), d, 2e-5) << frame << " " << n;
      // Collects squared contributions from twelve independent quantities: six cell parameters and
      // three coordinates of each point.
      double var = 0.0;
      // The step of the central differences, used for lengths, angles in degrees and fractional
      // coordinates alike.
      const double h = 1e-6;
      for (int k = 0; k < 6; ++k) {
        double pp[6], pm[6];
        // Both copies start from the reference cell, so each pass changes exactly one parameter.
        for (int q = 0; q < 6; ++q) pp[q] = pm[q] = par[q];
        pp[k] += h;
        pm[k] -= h;
        // The slope is multiplied by the deviation of the same parameter. For the angles the slope
        // is per degree and the deviation in degrees, so no conversion is needed.
        var += std::pow((metric_distance(pp, x1, x2) - metric_distance(pm, x1, x2)) / (2 * h) * sig[k], 2.0);
      }
      for (int m = 0; m < 3; ++m) {
        // First the coordinates of the central atom are moved while the neighbour stays fixed; c
        // and e below do the same for the neighbour.
        double a[3] = {x1[0], x1[1], x1[2]}, b[3] = {x1[0], x1[1], x1[2]};
        a[m] += h;
        b[m] -= h;
        var += std::pow((metric_distance(par, a, x2) - metric_distance(par, b, x2)) / (2 * h) *
                            s.atoms.atom(1).x_std(m + 1),
                        2.0);
        double c[3] = {x2[0], x2[1], x2[2]}, e[3] = {x2[0], x2[1], x2[2]};
        c[m] += h;
        e[m] -= h;
        // Uses the deviations of the listed atom j for its translated image. When j is the central
        // atom itself, both ends still contribute as independent points.
        var += std::pow((metric_distance(par, x1, c) - metric_distance(par, x1, e)) / (2 * h) *
                            s.atoms.atom(j).x_std(m + 1),
                        2.0);
      }
      // Allows a relative error of 0.1 percent, plus a small absolute margin for values close to
      // zero.
      EXPECT_NEAR(t.distance_sigma(n, 1), std::sqrt(var), 1e-3 * std::sqrt(var) + 1e-7) << frame << " " << n;
    }
  }
}

}  // namespace korv_geometry_survey_test

}  // namespace korv
