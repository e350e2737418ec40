#include "tabulix_spacegroups.h"

#include <string>

#include "korv_crystallographic_symmetry.h"
#include "korv_text.h"
#include "tabulix_console.h"

namespace tabulix {

namespace {

// The left-adjusted 20-character symbol answer; blank when the user leaves.
std::string read_symbol() {
  Prompt(" Space Group (HM/Hall/Num): ");
  return korv::adjustl(Read_Answer(20));
}

void put_lines(std::initializer_list<const char*> lines) {
  for (const char* l : lines) Put(l);
}

}  // namespace

void Space_Group_Menu() {
  for (;;) {
    Clear_Screen();
    put_lines({"     CRYSTRALLOGRAPHIC CALCULATOR ", " ", "     Space Groups Menu ", " =========================", " ",
               " ", " [0] Back...", " ",
               " [ 1] Space Group Information (Complete information on the Screen)",
               " [ 2] List of the full list of Symmetry Operators (File/Screen)",
               " [ 3] Construct a Space Group from a set of Generators", " [ 4] Hall Symbol from a set of Generators",
               " [ 5] Comparison of Two Space Groups", " [ 6] Determination of the Laue class and Point Group",
               " [ 7] Determination of the Symbol for Symmetry Operators",
               " [ 8] Conversions: IT -> Kovalev, Miller&Love, Zack, etc...", " [ 9] Non-conventional space groups",
               " [10] Space Group in a new base and origin", " "});
    const std::string ans = Read_Option();
    if (korv::text_equal(ans, "") || Is_Option(ans, "0")) return;
    if (Is_Option(ans, "1")) {
      Space_Group_Info();
    } else if (Is_Option(ans, "6")) {
      Laue_Point_Group();
    }
  }
}

void Space_Group_Info() {
  korv::Space_Group_Type grp;
  for (;;) {
    Clear_Screen();
    put_lines({" ", "                   GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ",
               "     Space Groups Information (Complete information on the Screen)",
               "   ==================================================================", " ", " "});
    const std::string symbol = read_symbol();
    if (korv::text_equal(symbol, "")) return;
    korv::Set_SpaceGroup(symbol, grp);
    if (korv::Symm_Error_Flag) {
      Put(korv::trimmed(korv::Symm_Error_Message));
      Pause();
      continue;
    }
    korv::write_spacegroup(grp, std::nullopt, true);
    korv::write_spacegroup(grp, Log_Unit, true);
    Put(" ");
    Pause();
  }
}

void Laue_Point_Group() {
  korv::Space_Group_Type grp;
  for (;;) {
    Clear_Screen();
    put_lines({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ",
               "     Determination of the Laue class and Point Group ",
               " ======================================================="});
    Log(" ");
    Log("     Determination of the Laue class and Point Group ");
    Log(" =======================================================");
    put_lines({" ", " "});
    const std::string symbol = read_symbol();
    if (korv::text_equal(symbol, "")) return;
    korv::Set_SpaceGroup(symbol, grp);
    if (korv::Symm_Error_Flag) {
      Put(korv::trimmed(korv::Symm_Error_Message));
      Pause();
      continue;
    }
    std::string laue = korv::blank_text(5), pg = korv::blank_text(5);
    korv::get_laue_pg(grp, laue, pg);
    const std::string value = "      " + korv::fixed_text(grp.Laue_Class, 5) + std::string(10, ' ') +
                              korv::fixed_text(grp.Point_Group, 5) + std::string(13, ' ') +
                              korv::fixed_text(laue, 5) + std::string(10, ' ') + korv::fixed_text(pg, 5);
    const char* heading[] = {"             Table                       Calculated",
                             "    Laue Group   Point Group       Laue Group   Point Group",
                             "   ========================================================="};
    put_lines({" ", " "});
    for (const char* h : heading) Put(h);
    Put(value);
    Log("");
    Log(" ");
    Log(" ");
    for (const char* h : heading) Log(h);
    Log(value);
    Log("");
    Pause();
  }
}

}  // namespace tabulix
