// korv_crystallographic_symmetry, records and module state: the operator,
// space-group, Wyckoff and centring records, and the state every routine of
// the module shares (error pair, current lattice, hexagonal flag).
//
// Operators act on fractional coordinates as x' = Rotation.x + Translation;
// a product Op1.Op2 applies Op2 first.  Reals are single precision.
//
// Order of SymOp in a Space_Group_Type (m = Num_Ops, or 2 Num_Ops when
// centric):
//   1. SymOp(1..Num_Ops): the reduced set, the identity first;
//   2. centric groups: SymOp(Num_Ops+i) is SymOp(i) inverted through the
//      centre, translation reduced to [0,1);
//   3. for each centring translation L = 2..Num_Latt a block of m operators:
//      the first m with Latt_trans(:,L) added, reduced to [0,1).
// Hence Multiplicity = Num_Latt * m.  A fixed operator list ("FIX") keeps the
// caller's operators in the caller's order.
//
// Nothing here is reentrant: the module state is shared by all calls.
#pragma once

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "korv_arrays.h"
#include "korv_text.h"

namespace korv {

// Fixed limits of the module's records and working storage.
inline constexpr int Max_Sym_Ops = 384;        // reduced operators, generators or a fixed list
inline constexpr int Max_Latt_Vectors = 192;   // centring translations, null one included
// Operators a group may have in all: 48 rotations times every centring.
inline constexpr int Max_Group_Ops = 48 * Max_Latt_Vectors;
inline constexpr int Max_Generators = 23;      // generators read from a list
inline constexpr int Max_Wyckoff_Orbits = 26;  // special positions of one group
inline constexpr int Max_Orbit_Positions = 48; // positions of one special orbit

// One symmetry operator: x' = Rotation.x + Translation.  Rotation(i,j) is the
// coefficient of coordinate j in the i-th new coordinate (stored by columns).
struct Sym_Oper_Type {
  Mat3i Rotation{};
  Vec3f Translation{};
};

// Operator of a non-conventional setting, whose rotation need not be integral.
struct NS_Sym_Oper_Type {
  Mat3f Rotation{};
  Vec3f Translation{};
};

// Text of the given length made of zero characters (the zero-filled state of
// a fresh Wyckoff record, distinct from blanks).
inline std::string zero_text(size_t n) { return std::string(n, '\0'); }

// A text field of fixed length N held in place, without heap storage: the
// texts of the Wyckoff records.  It reads as a std::string_view of N
// characters; a new one is made of zero characters, and an assigned text is
// cut or blank-padded to N (as set_text does).
template <size_t N>
struct Fixed_Text {
  char c[N] = {};

  Fixed_Text() = default;
  Fixed_Text(std::string_view s) { assign(s); }  // implicit, as a text converts to a std::string field
  Fixed_Text& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  void assign(std::string_view s) {
    const size_t n = s.size() < N ? s.size() : N;
    if (n > 0) std::memmove(c, s.data(), n);
    if (n < N) std::memset(c + n, ' ', N - n);
  }

  static constexpr size_t size() { return N; }
  static constexpr size_t length() { return N; }
  bool empty() const { return N == 0; }
  char* data() { return c; }
  const char* data() const { return c; }
  char* begin() { return c; }
  char* end() { return c + N; }
  const char* begin() const { return c; }
  const char* end() const { return c + N; }
  char& operator[](size_t i) { return c[i]; }
  const char& operator[](size_t i) const { return c[i]; }
  std::string_view view() const { return std::string_view(c, N); }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(c, N); }
  operator std::string() const { return str(); }
  std::string substr(size_t pos, size_t n = std::string::npos) const { return std::string(view().substr(pos, n)); }
  size_t find(char ch, size_t pos = 0) const { return view().find(ch, pos); }
  size_t find(std::string_view t, size_t pos = 0) const { return view().find(t, pos); }
};

// Exact comparison, character by character and of the same length (as
// std::string's ==; text_equal compares blank-padded).
template <size_t N>
bool operator==(const Fixed_Text<N>& a, std::string_view b) {
  return a.view() == b;
}
template <size_t N>
bool operator==(const Fixed_Text<N>& a, const Fixed_Text<N>& b) {
  return a.view() == b.view();
}
template <size_t N>
std::ostream& operator<<(std::ostream& os, const Fixed_Text<N>& t) {
  return os << t.view();
}

// One special position of a group.
struct Wyckoff_Orbit_Type {
  int Multiplicity = 0;                        // Num_Latt * Num_Positions
  std::string Site = zero_text(6);             // site-symmetry text
  int Num_Positions = 0;                       // 0..48
  Fixed_Text<40> Representative{};             // representative position text
  Vec<Fixed_Text<40>, Max_Orbit_Positions> Positions{};  // "x,0,z", ...
};

// The orbits of a Wyckoff record, Orbit(1..26): storage is taken only for
// the orbits written, so that a fresh record and its copies allocate
// nothing.  Writing Orbit(k) gives room for 1..k; reading an orbit never
// written gives the zero-filled orbit of a fresh record.
struct Wyckoff_Orbits {
  Wyckoff_Orbit_Type& operator()(int k) {
    KORV_CHECK_INDEX(k >= 1 && k <= Max_Wyckoff_Orbits, "Wyckoff_Orbits");
    if (static_cast<size_t>(k) > held.size()) held.resize(static_cast<size_t>(k));
    return held[static_cast<size_t>(k - 1)];
  }
  const Wyckoff_Orbit_Type& operator()(int k) const {
    KORV_CHECK_INDEX(k >= 1 && k <= Max_Wyckoff_Orbits, "Wyckoff_Orbits");
    if (static_cast<size_t>(k) > held.size()) return fresh();
    return held[static_cast<size_t>(k - 1)];
  }
  static constexpr int size() { return Max_Wyckoff_Orbits; }
  // Orbits with storage (those written so far), and room for 1..n at once.
  int in_use() const { return static_cast<int>(held.size()); }
  void reserve_orbits(int n) {
    if (n > 0 && static_cast<size_t>(n) > held.size()) held.resize(static_cast<size_t>(n));
  }

  static const Wyckoff_Orbit_Type& fresh() {
    static const Wyckoff_Orbit_Type zero{};
    return zero;
  }

  std::vector<Wyckoff_Orbit_Type> held;
};

// The special positions of a group, in the order of the Wyckoff table.
struct Wyckoff_Type {
  int Num_Orbit = 0;  // 0..26
  Wyckoff_Orbits Orbit{};
};

// One space group.  Fields in the order of the record.
struct Space_Group_Type {
  int Spg_Number = 0;                         // 1..230 when tabulated, else 0
  std::string HM_Symbol = blank_text(20);
  std::string Hall_Symbol = blank_text(16);
  std::string GHall_Symbol = blank_text(90);  // generalised Hall symbol
  std::string Crystal_System = blank_text(12);
  std::string Laue_Class = blank_text(5);
  std::string Point_Group = blank_text(5);
  std::string Setting_Choice = blank_text(5);
  std::string Setting_Type = blank_text(90);
  bool Hexagonal = false;
  std::string Lattice_Letter = blank_text(1);  // P A B C I R F Z
  std::string Lattice_Symbol = blank_text(2);  // family letter + lattice letter ("mC")
  int Num_Latt = 0;                            // centring translations, null one included
  Array2<float> Latt_trans;                    // (3, Num_Latt); column 1 is (0,0,0)
  std::string Bravais_Lattice = blank_text(51);
  std::string Centre_Text = blank_text(80);
  int Centric_Code = 0;  // 0: centric, -1 off origin; 1: acentric; 2: centric, -1 at origin
  Vec3f Centre_Coord{};
  int Num_Ops = 0;         // reduced set
  int Multiplicity = 0;    // entries of SymOp and SymopSymb
  int Num_Generators = 0;  // inversion and centrings not counted
  Array1<Sym_Oper_Type> SymOp;
  Array1<std::string> SymopSymb;  // texts of 50 characters
  Wyckoff_Type Wyckoff{};
  Array2<float> Asym_Unit = Array2<float>(3, 2, 0.0f);  // column 1 minima, column 2 maxima
};

// A space group in a non-conventional setting (real rotations).
struct NS_Space_Group_Type {
  int Spg_Number = 0;
  std::string HM_Symbol = blank_text(20);
  std::string Hall_Symbol = blank_text(16);
  std::string GHall_Symbol = blank_text(90);
  std::string Crystal_System = blank_text(12);
  std::string Laue_Class = blank_text(5);
  std::string Point_Group = blank_text(5);
  std::string Setting_Choice = blank_text(5);
  std::string Setting_Type = blank_text(90);
  std::string Lattice_Letter = blank_text(1);
  std::string Lattice_Symbol = blank_text(2);
  int Num_Latt = 0;
  Array2<float> Latt_trans;
  std::string Bravais_Lattice = blank_text(51);
  std::string Centre_Text = blank_text(80);
  int Centric_Code = 0;
  Vec3f Centre_Coord{};
  int Num_Ops = 0;
  int Multiplicity = 0;
  int Num_Generators = 0;
  Array1<NS_Sym_Oper_Type> SymOp;
  Array1<std::string> SymopSymb;
};

// A list of centring vectors, one per column of LTr (3 or 4 rows).
struct Centring_Vectors_Type {
  int Num_Vectors = 0;
  Array2<float> LTr;
};

// Texts of Centric_Code 0, 1 and 2.
inline const char* const Centre_Texts[3] = {"Centric (-1 not at origin)", "Acentric",
                                            "Centric (-1 at origin)"};

// ---- Working records of the closure and rotation tables -------------------

// One operator in integers: rotation in rows/columns 1..3, translation in
// twelfths (0..11), or in the units of its table, in column 4, last row
// (0,0,0,1).
using Op12_Type = Mat<int, 4, 4>;

// Largest operator table (the reduced set of a crystallographic group).
inline constexpr int Max_Table_Ops = 24;

// The table: entries 1..Count (at most 24), in the order they were added;
// translations in units of 1/Base (twelfths for every tabulated group).
struct Operator_Table_Type {
  int Count = 0;
  int Base = 12;
  Vec<Op12_Type, Max_Table_Ops> Entry{};
};

namespace sym12 {

// A set of centring vectors in twelfths (lattice code 8).
struct Centring12_Type {
  int Count = 0;
  Vec<Vec3i, Max_Latt_Vectors> V{};
};

}  // namespace sym12

// One point operation with its texts (fixed widths, blanks significant).
struct Rot_Table_Entry {
  Mat3i Rot{};
  std::string_view Op_Text;   // "( x, y, z)" 10 chars (cubic), "( x  ,   y, z)" 14 (hexagonal)
  std::string_view Symel;     // element and location, 14 chars: "  2 ( 0, 0, z)"
  std::string_view Kovalev;   // 3 chars: " h4"
  std::string_view Mag_Text;  // 19 chars: "(-Mx,-My, Mz)      "
};

// ---- Module state ----------------------------------------------------------

extern bool Symm_Error_Flag;
extern std::string Symm_Error_Message;  // 150 characters

extern std::string Current_Lattice_Letter;  // 1 character, of the last latsym call
extern int Current_Lattice_Code;            // 1..8 for P A B C I R F Z
extern int Current_Num_Lat;                 // 1..192, the null translation included
extern Array2<float> Current_Latt_Vectors;  // (3, 192); columns 1..Current_Num_Lat used
extern bool Current_Hexagonal;              // hexagonal rotation table in the symbol routines

// Clears the error pair.
void init_err_symm();
// Sets the error pair (message cut or padded to 150 characters).
void set_symm_error(std::string_view message);

// Gives latt room for n centring vectors, all zero; 4 rows when flag is true.
void allocate_lattice_centring(Centring_Vectors_Type& latt, int n, std::optional<bool> flag = std::nullopt);

}  // namespace korv
