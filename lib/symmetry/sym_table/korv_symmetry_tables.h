// korv_symmetry_tables: the compiled-in space-group tables.
//
//   Spgr_Info      612 tabulated settings of the 230 space groups (rows 1..612)
//   Wyckoff_Info   special Wyckoff positions of 273 settings (rows 1..273)
//   System_Equiv   Schoenflies symbol and changes of setting to the ML, KO,
//                  BC and ZA conventions, indexed by group number (1..230)
//   IT_Gen_Table   short symbol and generators of each standard setting
//
// The three growable tables are absent (empty) until their set_ routine fills
// them; every further set_ call restores the compiled-in content in place
// without allocating.  Readers index the tables directly; the find_ routines
// below are the searches that the readers share.
//
// Spgr_Info and Wyckoff_Info note every access that can write them (the
// non-const indexing, data, begin and end, an assignment); their set_ routine
// copies only when there was one since its last fill, so the group builder,
// which fills both at every build, pays nothing for tables nobody touched.
// Reading through row(i) (or a const reference) leaves that note alone.  A
// change made through a reference or pointer kept from before a fill is not
// seen by the next one: take the record anew after a fill to change it.
//
// Row order of Spgr_Info: by group number; the crystal systems occupy rows
// 1-14 (triclinic), 15-162 (monoclinic), 163-409 (orthorhombic), 410-494
// (tetragonal), 495-526 (trigonal), 527-553 (hexagonal), 554-612 (cubic).
// The first row of a number is the setting that a search by number yields.
#pragma once

#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_text.h"

namespace korv {

inline constexpr int Num_Spgr_Info = 612;
inline constexpr int Num_Wyckoff_Info = 273;
inline constexpr int Num_System_Equiv = 230;
inline constexpr int Num_IT_Gen = 230;

// One tabulated setting of a space group.
struct Spgr_Info_Type {
  int N = 0;                                 // space-group number 1..230
  std::string HM = blank_text(12);           // Hermann-Mauguin symbol, upper case
  std::string Hall = blank_text(16);         // Hall symbol
  int Laue = 0;                              // Laue class code 1..16
  int Pg = 0;                                // point-group code 1..41
  Vec<int, 6> Asu{};                         // xmin ymin zmin xmax ymax zmax, in 1/24
  std::string Setting_Code = blank_text(5);  // setting symbol ("b1", "2cab", "R", ...)
};

// Special Wyckoff positions of one setting, letter a first; the general
// position is not listed.  Orbit(k) for k > Num_Orbit is blank.
struct Wyckoff_Info_Type {
  std::string HM = blank_text(12);  // key: the HM of the settings row
  int Num_Orbit = 0;                // 0..26
  Vec<std::string, 26> Orbit = blank_orbits();

  static Vec<std::string, 26> blank_orbits() {
    Vec<std::string, 26> v;
    for (auto& s : v.e) s = blank_text(15);
    return v;
  }
};

// Changes of setting from the standard setting to four conventions, as
// coordinate triplets.  KO, BC and ZA stand behind one sign position.
struct System_Equiv_Type {
  std::string Schoenflies = blank_text(6);
  std::string ML = blank_text(17);
  std::string KO = blank_text(18);
  std::string BC = blank_text(32);
  std::string ZA = blank_text(18);
};

// An Array1 that notes the accesses that can write it (see above).
template <class T>
class Watched_Table {
 public:
  T& operator()(int i) {
    changed_ = true;
    return a_(i);
  }
  const T& operator()(int i) const { return a_(i); }
  const T& row(int i) const { return a_(i); }  // a read that is not noted
  int size() const { return a_.size(); }
  bool empty() const { return a_.empty(); }
  T* data() {
    changed_ = true;
    return a_.data();
  }
  const T* data() const { return a_.data(); }
  auto begin() {
    changed_ = true;
    return a_.begin();
  }
  auto end() {
    changed_ = true;
    return a_.end();
  }
  auto begin() const { return a_.begin(); }
  auto end() const { return a_.end(); }
  operator const Array1<T>&() const { return a_; }
  Watched_Table& operator=(const Array1<T>& v) {
    a_ = v;
    changed_ = true;
    return *this;
  }
  // For the set_ and remove_ routines: the array itself, the note, clearing it.
  Array1<T>& unwatched() { return a_; }
  bool changed() const { return changed_; }
  void clear_changed() { changed_ = false; }

 private:
  Array1<T> a_;
  bool changed_ = true;
};

// Module data.
extern Watched_Table<Spgr_Info_Type> Spgr_Info;        // 1..612 when present
extern Watched_Table<Wyckoff_Info_Type> Wyckoff_Info;  // 1..273 when present
extern Array1<System_Equiv_Type> System_Equiv;  // 1..230 when present
extern Array1<std::string> IT_Gen_Table;        // 1..230, 120 characters each
extern bool IT_Gen_Table_Set;
extern bool SymTab_Error_Flag;
extern std::string SymTab_Error_Message;  // 150 characters

// Presence of the growable tables.
bool spgr_info_present();
bool wyckoff_info_present();
bool system_equiv_present();

// Filling (creates the table when absent, then stores every record) and
// freeing (does nothing when absent).
void set_spgr_info();
void set_wyckoff_info();
void set_system_equiv();
void set_it_gen();
void remove_spgr_info();
void remove_wyckoff_info();
void remove_system_equiv();

// Clears SymTab_Error_Flag and blanks SymTab_Error_Message.
void init_err_symtab();

// Generators of a space group given by number ("14", " 62 ") or by its short
// Hermann-Mauguin symbol in the standard setting, any case ("P 21/c").
// On success writes characters 12..120 of the generator-table entry (a blank,
// the generators separated by semicolons, blanks) into generators, cut or
// padded to its length.  A symbol shorter than the 10-character symbol field
// matches the first entry whose symbol begins with it ("C 2/" gives C 2/m).
// A number outside 1..230 fails with the generators of group 1 (x,y,z); an
// unknown or blank symbol fails and leaves generators unchanged.  Failure
// sets SymTab_Error_Flag with " Error in the symbol or number of the space
// group".  Fills IT_Gen_Table when needed.
void get_generators(std::string_view symbol, std::string& generators);

// Searches of the settings table; each returns the first matching row, or 0
// when none matches or Spgr_Info is absent.
//   by number:  the first row whose N equals n
//   by HM:      the symbol upper-cased, its first 12 characters against HM
//   by Hall:    case_fold: the first 16 characters of both upper-cased;
//               otherwise the symbol against Hall exactly
int find_spgr_by_number(int n);
int find_spgr_by_hm(std::string_view symbol);
int find_spgr_by_hall(std::string_view symbol, bool case_fold = true);

// A Hermann-Mauguin symbol written without its blanks ("Pnma", "P21/c",
// "Ia-3d", any case; blanks it has are left out too) against the table's
// symbols with their blanks removed.  The double-glide symbol e of the
// standard settings of groups 39, 41, 64, 67 and 68 (Aem2, Aea2, Cmce, Cmme,
// Ccce; International Tables Vol. A, 5th ed., 2002, 1.2 and 4.1.2.3) is
// read as the glide the table writes (Abm2, Aba2, Cmca, Cmma, Ccca).
// Returns the first row of the one tabulated symbol that matches, 0 when
// none or several do; count (when given) receives the number of distinct
// symbols that match.
int find_spgr_by_compact_hm(std::string_view symbol, int* count = nullptr);

// Search of the Wyckoff table: the first 12 characters of hm against the key,
// exactly (no case folding).  0 when none matches or Wyckoff_Info is absent.
int find_wyckoff_by_hm(std::string_view hm);

}  // namespace korv
