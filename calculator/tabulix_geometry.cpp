/*
 * Runs the geometry part of the calculator: a menu loop passes control to the routine chosen and
 * draws itself again when that routine returns. The cell entered in Cell_Menu is kept in
 * Current_Cell, and Cell_Given records that it holds a usable one, so both must change together. A
 * loaded structure supplies the cell only while none has been given. The zone axis routine works
 * on plane indices alone and needs no cell; its results go to the screen and the log.
 */
#include "tabulix_geometry.h"

#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_math_3d.h"
#include "korv_text.h"
#include "tabulix_atomistics.h"
#include "tabulix_console.h"

namespace tabulix {

namespace io = korv::io;

korv::Cell_Type Current_Cell{};
bool Cell_Given = false;

namespace {

void put_lines(std::initializer_list<const char*> lines) {
  for (const char* l : lines) Put(l);
}

// Six blanks and three 4-wide integers give 18 characters per triple, which keeps the joined
// triples under the column headings of the zone axis table.
std::string triple(const korv::Vec3i& v) { return "      " + io::fmt("(3i4)", v(1), v(2), v(3)); }

}  // namespace

void Geometry_Menu() {
  // Done once on entry, before the loop. A cell typed by the user sets Cell_Given, so coming back
  // to this menu does not replace it with the loaded one.
  if (Structure_Loaded && !Cell_Given) {
    Current_Cell = Loaded_Cell;
    Cell_Given = true;
  }
  for (;;) {
    Clear_Screen();
    put_lines({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "       Geometrical Calculations Menu ",
               "   ======================================", " ", " ", "  [0] Back...", "  ",
               "  [1] Enter unit cell parameters (or show current cell)", "  [2] Zone axis common to two planes",
               "  [3] Angle between two directions in direct space",
               "  [4] Angle between two directions in reciprocal space",
               "  [5] Angle between two directions one reciprocal space and the other in direct space",
               "  [6] Direction in direct space => unitary direction in reciprocal space",
               "  [7] Direction in reciprocal space => unitary direction in direct space",
               "  [8] Basis change matrix => get new unit cell parameters",
               "  [9] Zone axis: list of zone planes and angles,... special angles",
               " [10] Indexing edges of a trapezoidal plane",
               " [11] List of planes intersecting a given one at a particular Zone Axis",
               " [12] Get a new Cartesian system <u,v,w> entering Euler angles Chi, Phi, Theta", " "});
    const std::string ans = Read_Option();
    // A blank answer leaves the menu just as 0 does; an answer that fits no option falls through
    // the chain and the menu is drawn again.
    if (korv::text_equal(ans, "") || Is_Option(ans, "0")) return;
    if (Is_Option(ans, "1")) {
      Cell_Menu();
    } else if (Is_Option(ans, "2")) {
      Zone_Axis_Two_Planes();
    } else if (Is_Option(ans, "3")) {
      Angle_Two_Direct();
    } else if (Is_Option(ans, "4")) {
      Angle_Two_Recip();
    } else if (Is_Option(ans, "5")) {
      Angle_Recip_Direct();
    } else if (Is_Option(ans, "6")) {
      Direct_To_Recip_Unit();
    } else if (Is_Option(ans, "7")) {
      Recip_To_Direct_Unit();
    } else if (Is_Option(ans, "8")) {
      Basis_Change_Cell();
    } else if (Is_Option(ans, "9")) {
      Zone_Planes_Angles();
    } else if (Is_Option(ans, "10")) {
      Index_Trapezoid_Edges();
    } else if (Is_Option(ans, "11")) {
      Planes_At_Zone_Axis();
    } else if (Is_Option(ans, "12")) {
      Euler_Frame_Angles();
    }
  }
}

void Cell_Menu() {
  for (;;) {
    Clear_Screen();
    put_lines({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", " [0] Back...", " ",
               " [1] Enter unit cell parameters ", " [2] Show current Cell type", " "});
    Prompt(" OPTION: ");
    const char ans = Read_Answer(1)[0];
    if (ans == ' ' || ans == '0') return;
    if (ans == '1') {
      Prompt(" => Cartesian System choice (A-> x//a, C-> z//c), enter A or C: ");
      const char f = Read_Answer(1)[0];
      // Only A or a selects the x//a frame; any other reply, a blank included, means C.
      const char frame = (f == 'A' || f == 'a') ? 'A' : 'C';
      Prompt(" => Enter a,b,c,alpha,beta,gamma: ");
      const std::string line = Read_Answer(80);
      // A blank line here leaves the whole cell menu, not just the entry, and the current cell
      // stays as it was.
      if (korv::text_equal(line, "")) return;
      std::vector<double> p;
      // The six values are indexed below, so the read has to succeed first. This branch pauses by
      // itself because continue skips the pause at the end of the loop.
      if (!Read_Reals(line, 6, p)) {
        Put(" -> Error in the unit cell parameters ... retry!");
        Pause();
        continue;
      }
      // A cell the library refuses is reported and the previous cell kept.
      korv::Cell_Type cell;
      korv::set_crystal_cell(korv::Vec3f{{float(p[0]), float(p[1]), float(p[2])}},
                             korv::Vec3f{{float(p[3]), float(p[4]), float(p[5])}}, cell, frame);
      if (korv::Crys_Error_Flag) {
        Put(korv::trimmed(korv::Crys_Error_Message));
      } else {
        // The flag is set only after a cell has been accepted, and a later refused entry leaves it
        // and the earlier cell in force.
        Current_Cell = cell;
        korv::write_crystal_cell(Current_Cell);
        korv::write_crystal_cell(Current_Cell, Log_Unit);
        Cell_Given = true;
      }
    } else if (ans == '2') {
      if (Cell_Given) {
        korv::write_crystal_cell(Current_Cell);
        korv::write_crystal_cell(Current_Cell, Log_Unit);
      } else {
        Put(" -> You have to provide first the cell parameters!");
      }
    }
    Put(" ");
    Pause();
  }
}

void Zone_Axis_Two_Planes() {
  const char* title = "          Zone axis common to two planes";
  const char* rule = "    ===========================================";
  for (;;) {
    Clear_Screen();
    put_lines({" ", "        GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", title, rule, " ", " "});
    korv::Vec3i h[2];
    bool bad = false;
    const char* prompts[2] = {" => Enter the indices (hkl) of the  first plane (3 integers or <cr> for exit): ",
                              " => Enter the indices (hkl) of the second plane (3 integers or <cr> for exit): "};
    for (int p = 0; p < 2 && !bad; ++p) {
      Prompt(prompts[p]);
      const std::string line = Read_Answer(80);
      if (korv::text_equal(line, "")) return;
      std::vector<int> v;
      if (!Read_Ints(korv::adjustl(line), 3, v)) {
        Put(" -> Error in the indices ... retry!");
        Pause();
        // The break leaves only the inner loop; the flag then restarts the outer one, so after an
        // error in the second plane the first must be typed again too.
        bad = true;
        break;
      }
      h[p] = korv::Vec3i{{v[0], v[1], v[2]}};
    }
    if (bad) continue;
    // The title reaches the log only when both planes have been read, so abandoned entries leave
    // no heading there.
    for (const char* l : {" ", title, rule, " "}) Log(l);
    // The axis lies in both planes and is therefore normal to both index triples: (1 1 0) x (0 0
    // 1) gives [1 -1 0]. Swapping the planes reverses its sign.
    const korv::Vec3i zone = korv::cross_product_in(h[0], h[1]);
    const char* head1 = "    (Indices) Plane1  (Indices) Plane2    [Zone Axis]   ";
    const char* head2 = "     ==============    ==============     ============ ";
    const std::string result = triple(h[0]) + triple(h[1]) + triple(zone);
    Put(head1);
    Put(head2);
    Put(result);
    Log("");
    Log(head1);
    Log(head2);
    Log(result);
    Log("");
    Pause();
  }
}

}  // namespace tabulix
