/*
 * Runs the interactive reflections menu and the calculations behind it. An option first gets a
 * valid space group, then loops over reflections or s intervals until an exit answer brings the
 * user back to the menu, which draws itself again. The screen functions do the asking and
 * printing; the functions that build equivalents, search unique reflections and write the file
 * leave the console alone and fill or read lists owned by the caller. Those lists keep their size
 * between calls, so the returned count, not the list size, tells how many entries are valid.
 * Library refusals are seen through the korv error flags, read right after the call concerned.
 */
#include "tabulix_reflections.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "tabulix_console.h"

namespace tabulix {

namespace io = korv::io;

namespace {

// Fixed unit of the output file, so only one such file can be open at a time; Write_Unique_File
// closes it before it returns.
constexpr int unique_file_unit = 12;

void put_lines(std::initializer_list<const char*> lines) {
  for (const char* l : lines) Put(l);
}

const char* const calc_title = "     GENERAL CRYSTALLOGRAPHY CALCULATOR ";

// The option's header after the cleared screen.
void header(const char* title, const char* rule, const char* top = calc_title) {
  Clear_Screen();
  put_lines({" ", top, " ", title, rule, " ", " "});
}

// Asks for the group until one is accepted; false when the user leaves.
bool ask_group(korv::Space_Group_Type& grp, const char* prompt, const std::function<void()>& draw) {
  // A blank answer is the only way out without a group. After a refusal the pause must come before
  // draw(), which clears the screen and would wipe the message.
  for (;;) {
    Prompt(prompt);
    const std::string symbol = korv::adjustl(Read_Answer(20));
    if (korv::text_equal(symbol, "")) return false;
    korv::Set_SpaceGroup(symbol, grp);
    if (!korv::Symm_Error_Flag) return true;
    Put(korv::trimmed(korv::Symm_Error_Message));
    Pause();
    draw();
  }
}

// Appends v right-aligned in w places (I edit), or w asterisks when it does
// not fit; no allocation once line has its capacity.
void append_int(std::string& line, int v, int w) {
  char b[24];
  // snprintf returns the length the full text needs, even when b is too short, so n > w detects
  // overflow: -1000 in 4 places needs 5 characters and becomes ****. Widths must stay below the
  // size of b, since the other branch copies n characters from it.
  const int n = std::snprintf(b, sizeof b, "%*d", w, v);
  if (n > w) line.append(static_cast<size_t>(w), '*');
  else line.append(b, static_cast<size_t>(n));
}

// Appends v as Fw.d.
void append_fixed(std::string& line, float v, int w, int d) {
  char b[48];
  // The same overflow test as in append_int; 0.125 with w = 10 and d = 5 gives three blanks and
  // 0.12500. A huge value may be cut short in b, but then n > w and b is not read.
  const int n = std::snprintf(b, sizeof b, "%*.*f", w, d, static_cast<double>(v));
  if (n > w) line.append(static_cast<size_t>(w), '*');
  else line.append(b, static_cast<size_t>(n));
}

// Always three fields of 4 places, so (1 0 0) takes 12 characters and columns line up.
std::string indices(const korv::Vec3i& h) { return io::fmt("(3i4)", h(1), h(2), h(3)); }

std::string group_line(const korv::Space_Group_Type& grp) {
  return "  Space Group: " + std::string(korv::trimmed(grp.HM_Symbol));
}

// Needs at least three values; the callers pass what Read_Free read with a format starting with
// iii.
korv::Vec3i to_hkl(const std::vector<double>& v) {
  return korv::Vec3i{{int(v[0]), int(v[1]), int(v[2])}};
}

}  // namespace

// Each pass redraws the menu, so an answer that matches no option just shows it again; blank or 0
// leaves.
void Reflections_Menu() {
  for (;;) {
    Clear_Screen();
    put_lines({" ", calc_title, " ", "     Reflections Menu ", " ========================", " ", " ", " [0] Back...",
               " ", " [1] Asymmetric Unit in Reciprocal Space",
               " [2] Change an arbitrary reflection to the Asymmetric Unit", " [3] Systematic Absence of Reflections",
               " [4] List of Equivalent Reflections",
               " [5] List of unique reflections within a range of S or D (output to a File)",
               " [6] Multiplicity of reflections", " "});
    const std::string ans = Read_Option();
    if (korv::text_equal(ans, "") || Is_Option(ans, "0")) return;
    if (Is_Option(ans, "1")) Reciprocal_ASU_Option();
    else if (Is_Option(ans, "2")) Reflections_Into_ASU();
    else if (Is_Option(ans, "3")) Systematic_Absence_Option();
    else if (Is_Option(ans, "4")) Equivalent_Reflections_List();
    else if (Is_Option(ans, "5")) Unique_Reflections_File();
    else if (Is_Option(ans, "6")) Reflection_Multiplicity_Option();
  }
}

// Applies the operators from the second on and keeps a result only if its indices are new. Entries
// past the returned count may be left over from an earlier, larger group, so callers must stop at
// that count.
int Equivalent_List(const korv::Space_Group_Type& grp, const korv::Vec3i& h, float phi,
                    std::vector<Phased_Reflection>& list) {
  // At least one slot, because list[0] is written whatever the multiplicity. The loop adds at most
  // one entry per further operator, so m slots are enough.
  const size_t m = static_cast<size_t>(std::max(grp.Multiplicity, 1));
  if (list.size() < m) list.resize(m);
  int n = 1;
  list[0] = {h, phi};
  for (int i = 2; i <= grp.Multiplicity; ++i) {
    korv::Vec3i k;
    float ph = 0.0f;
    korv::hkl_rpi(h, phi, grp.SymOp(i), k, ph);
    bool known = false;
    for (int j = 0; j < n && !known; ++j) known = list[static_cast<size_t>(j)].h == k;
    if (!known) list[static_cast<size_t>(n++)] = {k, ph};
  }
  return n;
}

int Unique_Reflections(const korv::Cell_Type& cell, const korv::Space_Group_Type& grp, float s1, float s2,
                       korv::Array1<korv::Reflect_Type>& list) {
  // Room for the reflections of the sphere of radius 2 smax in reciprocal
  // space (volume (4/3) pi (2 smax)^3 V per lattice point), the list grown
  // and the search repeated only when that does not suffice.
  const double smax = std::max(s1, s2);
  const double sphere = 4.0 / 3.0 * M_PI * std::pow(2.0 * smax, 3) * cell.cell_vol;
  // Friedel's law alone halves the points, so 0.6 leaves a margin over the 0.5 needed in P 1. For
  // a 60 A cube and smax = 0.2001 the sphere holds about 58000 points and room becomes about
  // 44800. The cap is applied while the value is still a double, so the conversion to int cannot
  // overflow.
  int room = static_cast<int>(std::min(2.0e8, 10000.0 + 0.6 * sphere));
  for (;;) {
    // A list already large enough from an earlier interval is reused; it never shrinks.
    if (list.size() < room) list = korv::Array1<korv::Reflect_Type>(room);
    int n = 0;
    bool ok = true;
    korv::hkl_uni_reflect(cell, grp, true, s1, s2, "s", n, list, std::nullopt, &ok);
    if (ok || room >= 200000000) return n;
    // room is below 200 million here, so doubling it stays within int.
    room = std::min(200000000, 2 * room);
  }
}

// Writes the first n entries of list, which counts from 1. The limits appear in the order typed,
// so 0.2501 0 is not sorted in the heading.
bool Write_Unique_File(std::string_view path, const korv::Space_Group_Type& grp, const korv::Cell_Type& cell,
                       float s1, float s2, const korv::Array1<korv::Reflect_Type>& list, int n) {
  io::OpenSpec how;
  // An existing file of that name is overwritten, so giving the same name for a second interval
  // leaves only the second list.
  how.status = io::FileStatus::Replace;
  how.action = io::FileAction::Write;
  const int u = unique_file_unit;
  if (io::open_unit(u, path, how) != io::io_ok) return false;
  io::write_line(u, "    LIST OF UNIQUE REFLECTIONS");
  io::write_line(u, " ================================");
  korv::write_spacegroup(grp, u);
  korv::write_crystal_cell(cell, u);
  io::write_line(u, "");
  io::write_line(u, " => List of reflections within: " + io::fmt("(2f8.4)", s1, s2) + " 1/Ang");
  io::write_line(u, "");
  io::write_line(u, "");
  io::write_line(u, "   h   k   l    m     1/d         #");
  io::write_line(u, "   ================================");
  std::string line;
  // A row takes 4+4+4+5+10+8 = 35 characters, so the one buffer serves all rows without growing.
  line.reserve(64);
  for (int i = 1; i <= n; ++i) {
    const korv::Reflect_Type& r = list(i);
    line.clear();  // (3i4,i5,f10.5,i8)
    for (int k = 1; k <= 3; ++k) append_int(line, r.h(k), 4);
    append_int(line, r.mult, 5);
    append_fixed(line, r.s, 10, 5);
    append_int(line, i, 8);
    io::write_line(u, line);
  }
  // A failed close also counts as failure, and the caller then asks for another name.
  return io::close_unit(u) == io::io_ok;
}

void Reciprocal_ASU_Option() {
  const auto draw = [] {
    header("     Asymmetric Unit in Reciprocal Space", " ===========================================");
  };
  korv::Space_Group_Type grp;
  // Unlike the other options, a blank reflection here leads back to the group prompt; a blank
  // group then returns to the menu.
  for (;;) {
    draw();
    if (!ask_group(grp, " => Space Group (HM/Hall/Num): ", draw)) return;
    korv::write_asu(grp);
    Put("");
    Pause();
    for (;;) {
      Prompt(" Enter a reflection [3 integers] <cr> -> stops: ");
      const std::string line = Read_Answer(20);
      if (korv::text_equal(line, "")) break;
      std::vector<int> v;
      // Input that does not give three integers, such as 1 2, is dropped and the prompt repeated.
      if (!Read_Ints(line, 3, v)) continue;
      const korv::Vec3i h{{v[0], v[1], v[2]}};
      const korv::Vec3i k = korv::get_hequiv_asu(h, grp);
      Put(" Input reflection: " + indices(h) + "   Equivalent reflection in A.U.: " + indices(k));
    }
  }
}

void Systematic_Absence_Option() {
  const auto draw = [] {
    header("     Systematic Absence of Reflections", "  =======================================");
  };
  korv::Space_Group_Type grp;
  draw();
  if (!ask_group(grp, " => Space Group (HM/Hall/Num): ", draw)) return;
  // The first pass keeps the screen with the group just typed; later ones follow a pause and start
  // from a cleared screen.
  for (bool first = true;; first = false) {
    if (!first) draw();
    Put("");
    Put(group_line(grp));
    std::vector<double> v;
    const bool got = Read_Free("  Reflection hkl (0 0 0 for exit): ", "iii", v);
    Put("");
    if (!got) return;
    const korv::Vec3i h = to_hkl(v);
    if (korv::hkl_equali(h, korv::Vec3i{})) return;
    Put(korv::hkl_absenti(h, grp) ? " This reflexion IS a Systematic Absence"
                                  : " This reflexion IS NOT a Systematic Absence");
    Put("");
    Pause();
  }
}

void Reflection_Multiplicity_Option() {
  const auto draw = [] { header("        Multiplicity of Reflections", "  ======================================"); };
  korv::Space_Group_Type grp;
  draw();
  if (!ask_group(grp, " Space Group (HM/Hall/Num): ", draw)) return;
  for (bool first = true;; first = false) {
    if (!first) draw();
    Put("");
    Put(group_line(grp));
    std::vector<double> v;
    const bool got = Read_Free("  Reflection hkl (0 0 0 for exit): ", "iii", v);
    Put("");
    if (!got) return;
    const korv::Vec3i h = to_hkl(v);
    if (korv::hkl_equali(h, korv::Vec3i{})) return;
    // The flag true counts Friedel mates together, so (1 2 3) in P 1 has multiplicity 2.
    const int m = korv::hkl_multi(h, grp, true);
    Put("      Multiplicity of reflection: " + indices(h) + " : " + io::fmt("(i6)", m));
    Put("");
    Pause();
  }
}

void Equivalent_Reflections_List() {
  const auto draw = [] { header("     List of equivalent reflections ", " ======================================"); };
  korv::Space_Group_Type grp;
  draw();
  if (!ask_group(grp, " => Space Group (HM/Hall/Num): ", draw)) return;
  std::vector<Phased_Reflection> list;
  for (bool first = true;; first = false) {
    if (!first) draw();
    Put("");
    Put(group_line(grp));
    std::vector<double> v;
    const bool got = Read_Free("  Reflection hkl and phase (0 0 0 0 for exit): ", "iiir", v);
    Put("");
    if (!got) return;
    const korv::Vec3i h = to_hkl(v);
    if (korv::hkl_equali(h, korv::Vec3i{})) return;
    const int n = Equivalent_List(grp, h, float(v[3]), list);
    int lines = 0;
    // Two entries go on a line; with an odd count the last one stands alone.
    for (int i = 0; i < n; i += 2) {
      const Phased_Reflection& a = list[static_cast<size_t>(i)];
      std::string line = "     " + indices(a.h) + io::fmt("(f8.1)", a.phase);
      if (i + 1 < n) {
        const Phased_Reflection& b = list[static_cast<size_t>(i + 1)];
        line += std::string(10, ' ') + indices(b.h) + io::fmt("(f8.1)", b.phase);
      }
      Put(line);
      // Pauses after every 12 lines. The 48 equivalents of a general m-3m reflection fill 24
      // lines, so there are two pauses here and the closing one below.
      if (++lines % 12 == 0) {
        Put("");
        Pause();
        Put("");
      }
    }
    Put("");
    Pause();
  }
}

void Reflections_Into_ASU() {
  const auto draw = [] {
    header("     Put Reflections in the Asymmetric Unit", " ==============================================");
  };
  korv::Space_Group_Type grp;
  draw();
  if (!ask_group(grp, " => Space Group (HM/Hall/Num): ", draw)) return;
  std::vector<Phased_Reflection> list;
  for (bool first = true;; first = false) {
    if (!first) draw();
    Put("");
    Put(group_line(grp));
    std::vector<double> v;
    const bool got = Read_Free("  Reflection hkl and phase (0 0 0 0 for exit): ", "iiir", v);
    Put("");
    Put("");
    if (!got) return;
    const korv::Vec3i h = to_hkl(v);
    if (korv::hkl_equali(h, korv::Vec3i{})) return;
    const int n = Equivalent_List(grp, h, float(v[3]), list);
    // Tests each equivalent in turn and prints its own indices, since the phase belongs to those
    // and not to the result of asu_hkl.
    for (int i = 0; i < n; ++i) {
      const Phased_Reflection& e = list[static_cast<size_t>(i)];
      const korv::Vec3i a = korv::asu_hkl(e.h, grp);
      const korv::Vec3i minus{{-e.h(1), -e.h(2), -e.h(3)}};
      // A zero result, or one equal to -h, means the equivalent itself is not in the unit. In P 1,
      // (-1 -2 -3) maps to (1 2 3) and is skipped, as its phase is not that of the mate.
      if (a == korv::Vec3i{} || a == minus) continue;
      Put(" Reflection in asymmetric unit: " + indices(e.h) + io::fmt("(f8.1)", e.phase));
    }
    Put("");
    Pause();
  }
}

void Unique_Reflections_File() {
  const auto draw = [] {
    header("     Output List of Unique Reflections to a file  ", "   ===============================================",
           "         GENERAL CRYSTALLOGRAPHY CALCULATOR ");
  };
  korv::Space_Group_Type grp;
  draw();
  if (!ask_group(grp, " => Space Group (HM/Hall/Num): ", draw)) return;
  korv::Cell_Type cell;
  for (;;) {
    std::vector<double> p;
    if (!Read_Free(" Unit Cell Parameters ( a b c alpha beta gamma): ", "rrrrrr", p)) return;
    korv::set_crystal_cell(korv::Vec3f{{float(p[0]), float(p[1]), float(p[2])}},
                           korv::Vec3f{{float(p[3]), float(p[4]), float(p[5])}}, cell);
    if (!korv::Crys_Error_Flag) break;
    // A cell the library refuses would make the search meaningless.
    Put(korv::trimmed(korv::Crys_Error_Message));
    Pause();
    draw();
  }
  // Declared outside the loop so that a later interval can reuse the storage.
  korv::Array1<korv::Reflect_Type> list;
  for (bool first = true;; first = false) {
    if (!first) draw();
    Put("");
    std::vector<double> s;
    if (!Read_Free(" INTERVAL in Sin_Theta/Lambda (0 0 for exit): ", "rr", s)) return;
    const float s1 = float(s[0]), s2 = float(s[1]);
    // Both limits must be near zero or negative to leave; 0.2501 0 is a valid interval, as the
    // limits may come in either order.
    if (s1 < 0.00001f && s2 < 0.00001f) return;
    Put("");
    const int n = Unique_Reflections(cell, grp, s1, s2, list);
    // The search result is kept while names are asked for, so a refused name costs no new search.
    for (;;) {
      Put("");
      Prompt(" Name of the output file: ");
      const std::string name = Read_Answer(4096);  // a path of any usual length
      // Without this exit, blank answers at the end of the input would repeat the prompt forever.
      if (korv::text_equal(name, "") && Input_Ended()) return;
      // A blank name creates no file: refused and asked again, as any other.
      if (!korv::text_equal(name, "") && Write_Unique_File(korv::trimmed(name), grp, cell, s1, s2, list, n)) break;
      File_Not_Written(korv::trimmed(name), "cannot be created");
      Pause();
    }
  }
}

}  // namespace tabulix
