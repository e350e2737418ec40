/*
 * Runs the space group options as console dialogues: the menu calls one option for an answer and
 * is drawn again when that option returns. An option reads a symbol or a set of generators, has
 * the library fill a Space_Group_Type or derive symbols, and prints the result, in several cases
 * to the log too. The library reports errors through global flags such as Symm_Error_Flag, which
 * are read straight after the call, before the result is used. The options that work from
 * generators share read_generators, and those that need a group pass its result on to
 * build_from_generators.
 */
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
    // "1" is tried before "10", so the chain relies on Is_Option comparing a whole word and not
    // just the first character.
    if (Is_Option(ans, "1")) {
      Space_Group_Info();
    } else if (Is_Option(ans, "2")) {
      Symmetry_Operators_List();
    } else if (Is_Option(ans, "3")) {
      Group_From_Generators();
    } else if (Is_Option(ans, "4")) {
      Hall_From_Generators();
    } else if (Is_Option(ans, "5")) {
      Compare_Space_Groups();
    } else if (Is_Option(ans, "6")) {
      Laue_Point_Group();
    } else if (Is_Option(ans, "7")) {
      Operator_Symbols();
    } else if (Is_Option(ans, "8")) {
      Setting_Conversions();
    } else if (Is_Option(ans, "9")) {
      Non_Standard_From_Generators();
    } else if (Is_Option(ans, "10")) {
      Group_In_New_Basis();
    }
  }
}

// Prints the full report of a group to the screen and the log, then asks for the next symbol until
// a blank one is given. After an error, Pause keeps the message visible; the next round would
// clear it at once.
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

// Sets the Laue class and point group stored in the group beside the ones get_laue_pg works out
// from it, so that the two can be compared by eye.
void Laue_Point_Group() {
  korv::Space_Group_Type grp;
  for (;;) {
    Clear_Screen();
    put_lines({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ",
               "     Determination of the Laue class and Point Group ",
               " ======================================================="});
    // The title is logged before the symbol is read, so it appears in the log once per round, also
    // for the round that a blank answer ends.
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
    // The four values are padded to 5 characters and start at offsets 6, 21, 39 and 54, which puts
    // them under the four column headings.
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

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_symmetry_tables.h"

namespace tabulix {

namespace {

namespace io = korv::io;

constexpr int max_generators = 10;
// Has to differ from Log_Unit, which stays open while symoper.dat is written.
constexpr int symoper_unit = 13;

// Ok means that gen(1) to gen(ngen) are filled. Leave sends the caller back to its menu. Again
// means that the error has already been shown and paused on, so the caller only has to restart its
// loop.
enum class Gen_Read { Ok, Leave, Again };

// Questions of one generator set.
struct Gen_Questions {
  const char* tables = " Generators from International Tables ?(Y/[N]): ";
  const char* symbol = " Give the space group symbol: ";
  // The width passed to Read_Answer for the symbol; callers with a shorter field lower it to 20 or
  // 12.
  int symbol_len = 30;
  const char* count = " Give the number of generators (max 10): ";
};

std::string generator_line(int i, const std::string& g) {
  return "  => Generator #" + io::fmt("(i3)", i) + ": " + korv::fixed_text(g, 30);
}

// A set of generators, from the tables or typed one by one.
Gen_Read read_generators(const Gen_Questions& q, korv::Array1<std::string>& gen, int& ngen) {
  // Starts from blank entries and a count of zero, so a set read earlier into the same array can't
  // leak into this one.
  gen = korv::Array1<std::string>(max_generators);
  for (int i = 1; i <= max_generators; ++i) gen(i) = korv::blank_text(30);
  ngen = 0;
  Prompt(q.tables);
  // Only "Y" or "y" selects the tables; a blank or any other letter takes the default, typing the
  // generators.
  const std::string yes = korv::u_case(Read_Answer(1));
  if (yes == "Y") {
    Prompt(q.symbol);
    // A blank symbol is looked up too: the tables refuse it as any other.
    const std::string symbol = Read_Answer(q.symbol_len);
    std::string text = korv::blank_text(140);
    korv::get_generators(symbol, text);
    if (korv::SymTab_Error_Flag) {
      Put(" => " + std::string(korv::trimmed(korv::SymTab_Error_Message)));
      Put(" ");
      Pause();
      return Gen_Read::Again;
    }
    // The tables deliver the whole set as one text with ';' between generators, so it is split
    // into the same form as typed ones.
    ngen = Split_Generators(text, gen);
    for (int i = 1; i <= ngen; ++i) Put(generator_line(i, gen(i)));
    return Gen_Read::Ok;
  }
  Put(" ");
  std::vector<double> v;
  if (!Read_Free(q.count, "i", v)) return Gen_Read::Leave;
  // The count is limited to the array size: an answer of 12 asks for 10 generators. Zero or a
  // negative count leaves the option.
  ngen = std::min(max_generators, static_cast<int>(v[0]));
  if (ngen <= 0) return Gen_Read::Leave;
  for (int i = 1; i <= ngen; ++i) {
    Prompt(" -> Give the generator number " + std::to_string(i) + ": ");
    gen(i) = Read_Answer(30);
  }
  return Gen_Read::Ok;
}

// Makes a group from gen(1) to gen(ngen), with a blank symbol and mode "GEN". On false the message
// has been shown and paused on, so callers can go straight to the next round, and grp must not be
// used.
bool build_from_generators(const korv::Array1<std::string>& gen, int ngen, korv::Space_Group_Type& grp) {
  korv::Set_SpaceGroup(" ", grp, &gen, ngen, "GEN");
  if (!korv::Symm_Error_Flag) return true;
  Put(korv::trimmed(korv::Symm_Error_Message));
  Pause();
  return false;
}

void log_generators(const korv::Array1<std::string>& gen, int ngen) {
  Log("");
  Log(" Space Group generated from the set of generators:");
  for (int i = 1; i <= ngen; ++i) Log(generator_line(i, gen(i)));
}

void title(std::initializer_list<const char*> lines) {
  Clear_Screen();
  for (const char* l : lines) Put(l);
}

}  // namespace

// Cuts text at each ';' into entries of 30 characters and returns their number. The caller
// allocates gen, and its size is the limit; pieces beyond it are dropped. "x,y,z;-x,-y,-z" has its
// ';' at offset 5, so the first piece is offsets 0 to 4, the second starts at 6, and the result is
// 2. Unlike Cut_Generators, pieces aren't left-adjusted.
int Split_Generators(std::string_view text, korv::Array1<std::string>& gen) {
  int n = 0;
  size_t start = 0;
  const std::string t(korv::trimmed(text));
  while (n < gen.size()) {
    const size_t semi = t.find(';', start);
    gen(++n) = korv::fixed_text(t.substr(start, semi == std::string::npos ? std::string::npos : semi - start), 30);
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return n;
}

// Lays the operators out in two columns on lines of 80 characters, 39 for the left entry and 41
// for the right. With three operators the first line holds 1 and 2, and the second holds 3 with
// its right half blank.
std::vector<std::string> Operator_Page(const korv::Space_Group_Type& grp) {
  std::vector<std::string> page;
  std::string text = korv::blank_text(80);
  for (int i = 1; i <= grp.Multiplicity; ++i) {
    korv::get_symsymbi(grp.SymOp(i).Rotation, grp.SymOp(i).Translation, text);
    const std::string entry = " => SYMM(" + io::fmt("(i3)", i) + "): " + std::string(korv::trimmed(text));
    if (i % 2 == 1) {
      page.push_back(korv::fixed_text(entry, 39) + std::string(41, ' '));
    } else {
      // An even entry fills the right half of the line that the odd entry before it pushed, so
      // page can't be empty here.
      page.back().replace(39, 41, korv::fixed_text(entry, 41));
    }
  }
  // An even number of operators gets a blank line at the end: four operators give three lines.
  if (grp.Multiplicity % 2 == 0) page.push_back(std::string(80, ' '));
  return page;
}

// Lists the operators of one group on the screen or in symoper.dat. A bad symbol or a file that
// can't be opened restarts the dialogue; once a listing has been attempted the option returns.
void Symmetry_Operators_List() {
  korv::Space_Group_Type grp;
  for (;;) {
    title({" ", "              GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ",
           "     List of the full list of Symmetry Operators (File/Screen) ",
           " ==================================================================", " ", " "});
    Prompt(" Space Group (HM/Hall/Num): ");
    const std::string symbol = korv::adjustl(Read_Answer(20));
    if (korv::text_equal(symbol, "")) return;
    korv::Set_SpaceGroup(symbol, grp);
    if (korv::Symm_Error_Flag) {
      Put(korv::trimmed(korv::Symm_Error_Message));
      Pause();
      continue;
    }
    Put(" ");
    Prompt(" Output on Screen or File ([S]/F)? ");
    std::string where = korv::u_case(Read_Answer(20));
    // Blank is the screen; an answer that names neither asks again.
    while (where[0] != 'S' && where[0] != 'F' && !korv::text_equal(where, "")) {
      Prompt(" Output on Screen or File ([S]/F)? ");
      where = korv::u_case(Read_Answer(20));
    }
    // A blank answer passes the loop above and isn't 'F', so it means the screen.
    const bool to_file = where[0] == 'F';
    int unit = io::stdout_unit;
    if (to_file) {
      io::OpenSpec how;
      // A symoper.dat from an earlier listing is replaced, not extended.
      how.status = io::FileStatus::Replace;
      how.action = io::FileAction::Write;
      if (io::open_unit(symoper_unit, "symoper.dat", how) != io::io_ok) {
        File_Not_Written("symoper.dat");
        Pause();
        continue;
      }
      // From here on the same write_line calls serve both targets; only the unit differs.
      unit = symoper_unit;
    }
    io::write_line(unit, " Full list of Symmetry Operators for space group: " +
                             std::string(korv::trimmed(grp.HM_Symbol)));
    io::write_line(unit, " ============================================================");
    io::write_line(unit, " General Multiplicity: " + io::fmt("(i4)", grp.Multiplicity));
    io::write_line(unit, "");
    for (const std::string& l : Operator_Page(grp)) io::write_line(unit, l);
    if (to_file) {
      // The close is checked as well, because a write error may show only when buffered text is
      // flushed.
      if (io::close_unit(symoper_unit) != io::io_ok) {
        File_Not_Written("symoper.dat");
        Pause();
      }
    } else {
      Pause();
    }
    return;
  }
}

// Builds one group from generators and reports it. The log also receives the generators, ahead of
// the report, so that the entry shows what the group was made from. Success ends the option, while
// a failed lookup or build asks again.
void Group_From_Generators() {
  korv::Space_Group_Type grp;
  korv::Array1<std::string> gen;
  int ngen = 0;
  for (;;) {
    title({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ",
           "     Space Group from Generators (Jones Faithful representation)",
           " ===================================================================", " ", " "});
    const Gen_Read r = read_generators(Gen_Questions{}, gen, ngen);
    if (r == Gen_Read::Leave) return;
    if (r == Gen_Read::Again || !build_from_generators(gen, ngen, grp)) continue;
    korv::write_spacegroup(grp, std::nullopt, true);
    log_generators(gen, ngen);
    korv::write_spacegroup(grp, Log_Unit, true);
    Put(" ");
    Pause();
    return;
  }
}

// Builds the group from its generators first and derives the Hall symbol from that group, not from
// the typed text. The symbol goes to the screen and, below the list of generators, to the log.
void Hall_From_Generators() {
  korv::Space_Group_Type grp;
  korv::Array1<std::string> gen;
  int ngen = 0;
  korv::set_spgr_info();
  Gen_Questions q;
  q.symbol = " Give the number or the space group symbol : ";
  for (;;) {
    title({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "     Hall Symbol from a set of Generators",
           " ============================================", " ", " "});
    const Gen_Read r = read_generators(q, gen, ngen);
    if (r == Gen_Read::Leave) return;
    if (r == Gen_Read::Again || !build_from_generators(gen, ngen, grp)) continue;
    std::string hall = korv::blank_text(16);
    korv::get_hallsymb_from_gener(grp, &hall);
    Put(" ");
    Put("  Calculated Hall Symbol : " + hall);
    Put(" ");
    log_generators(gen, ngen);
    Log("  Calculated Hall Symbol : " + hall);
    Pause();
    return;
  }
}

void Compare_Space_Groups() {
  // Comes before the loop because the searches and the Spgr_Info rows used for SET2 belong to the
  // space group tables.
  korv::set_spgr_info();
  korv::Space_Group_Type g1, g2;
  korv::Array1<std::string> gen;
  int ngen = 0;
  for (;;) {
    title({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "       Comparison of Two Space Groups",
           "   ======================================", " ", " ", " [1] Generators <-> Generators",
           " [2] Generators <-> International Tables", " "});
    Prompt(" OPTION: ");
    // Only the first character counts, and a blank leaves the option.
    const char kind = Read_Answer(1)[0];
    if (kind == ' ') return;
    if (kind != '1' && kind != '2') {
      Put(" Wrong Option");
      continue;
    }
    Put(" ");
    Gen_Questions q1;
    q1.tables = " Generators from International Tables SET1 ?(Y/[N]): ";
    q1.symbol = " Give the space group symbol (SET1)  : ";
    q1.symbol_len = 20;
    q1.count = " Give the number of generators SET 1 (max 10): ";
    Gen_Read r = read_generators(q1, gen, ngen);
    if (r == Gen_Read::Leave) return;
    if (r == Gen_Read::Again || !build_from_generators(gen, ngen, g1)) continue;
    Put(" ");
    if (kind == '1') {
      Gen_Questions q2 = q1;
      q2.tables = " Generators from International Tables SET2 ?(Y/[N]): ";
      q2.symbol = " Give the space group symbol (SET2)  : ";
      q2.count = " Give the number of generators SET 2 (max 10): ";
      // gen and ngen can be reused for the second set because g1 has already been built from the
      // first.
      r = read_generators(q2, gen, ngen);
      if (r == Gen_Read::Leave) return;
      if (r == Gen_Read::Again || !build_from_generators(gen, ngen, g2)) continue;
    } else {
      Prompt(" Space Group SET2 (HM/Hall/Num): ");
      const std::string text = korv::adjustl(Read_Answer(80));
      if (korv::text_equal(text, "")) return;
      korv::Array1<float> vet(1);
      korv::Array1<int> ivet(1);
      int iv = 0;
      korv::GETNUM(text, vet, ivet, iv);
      std::string symbol, mode;
      // A text that reads as exactly one number is taken as a group number: "14" gives iv of 1 and
      // ivet(1) of 14. Other text is searched as an HM symbol first and as a Hall symbol after
      // that.
      if (!korv::String_Error_Flag && iv == 1) {
        const int row = korv::find_spgr_by_number(ivet(1));
        // An unknown number or symbol restarts the whole comparison, so SET1 is asked for again
        // too.
        if (row == 0) continue;
        symbol = korv::Spgr_Info.row(row).HM;
        mode = "HMS";
      } else if (const int row = korv::find_spgr_by_hm(text); row != 0) {
        const std::string& hm = korv::Spgr_Info.row(row).HM;
        const bool suffix = hm.find(':') != std::string::npos;
        // An HM entry with a ':' suffix is handed on by its Hall symbol, and mode has to change
        // with it so that Set_SpaceGroup reads the text as the right kind of symbol.
        symbol = suffix ? korv::Spgr_Info.row(row).Hall : hm;
        mode = suffix ? "HAL" : "HMS";
      } else if (const int hrow = korv::find_spgr_by_hall(text); hrow != 0) {
        symbol = korv::Spgr_Info.row(hrow).Hall;
        mode = "HAL";
      } else {
        continue;
      }
      // No generators are passed here; the group is built from symbol alone, read according to
      // mode.
      korv::Set_SpaceGroup(symbol, g2, nullptr, std::nullopt, mode);
      if (korv::Symm_Error_Flag) {
        Put(korv::trimmed(korv::Symm_Error_Message));
        Pause();
        continue;
      }
    }
    Put(" ");
    Put(korv::spgr_equal(g1, g2) ? "  These Space Groups are EQUAL" : "  These Space Groups are NOT EQUAL");
    Put(" ");
    // A finished comparison goes back to the option question, where a blank answer leaves.
    Pause();
  }
}

// Derives symbols for single operators, so no group is built and the generators needn't form one.
// After a set has been shown, the next one is asked for; a count of zero leaves.
void Operator_Symbols() {
  korv::Array1<std::string> gen;
  int ngen = 0;
  Gen_Questions q;
  q.symbol = " Give the space group symbol : ";
  q.symbol_len = 12;
  for (;;) {
    title({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "     Derivation symbols for symmetry operations",
           " ==================================================", " ", " "});
    for (const char* l : {" ", "     Derivation symbols for symmetry operations",
                          " ==================================================", " "})
      Log(l);
    const Gen_Read r = read_generators(q, gen, ngen);
    if (r == Gen_Read::Leave) return;
    if (r == Gen_Read::Again) continue;
    std::string text = korv::blank_text(80), symbol = korv::blank_text(80);
    for (int j = 1; j <= ngen; ++j) {
      korv::Mat3i rot{};
      korv::Vec3f tr{};
      // The generator is parsed into a rotation and a translation, and text is written back from
      // these, so the line shows the operator as it was understood beside its symbol.
      korv::read_xsym(gen(j), 1, rot, &tr);
      korv::get_symsymbi(rot, tr, text);
      korv::symmetry_symbol_xyz(gen(j), symbol);
      Put(" ");
      Put(" Generator: " + std::to_string(j) + "     : " + korv::fixed_text(gen(j), 30));
      const std::string line = "    Symbol: " + std::string(6, ' ') + std::string(korv::trimmed(text)) + "   " +
                               std::string(korv::trimmed(symbol));
      Put(line);
      Log(line);
    }
    Put(" ");
    Pause();
  }
}

}  // namespace tabulix
