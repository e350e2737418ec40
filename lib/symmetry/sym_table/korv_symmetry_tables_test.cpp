#include "korv_symmetry_tables.h"
#include "korv_symmetry_tables_index.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "korv_string_utilities.h"

namespace korv {
namespace korv_symmetry_tables_test {

// ---------------------------------------------------------------------------
// Independent reference facts (International Tables for Crystallography,
// Volume A): the 32 crystal classes by space-group number, with the order of
// the point group and whether it holds the inversion.

struct CrystalClass {
  int first, last;      // space-group numbers
  int order;            // order of the point group
  bool centric;         // holds the inversion
  std::set<int> pg;     // point-group codes of its orientations
  std::set<int> laue;   // Laue class codes (rhombohedral axes aside)
};

const std::vector<CrystalClass>& crystal_classes() {
  static const std::vector<CrystalClass> classes = {
      {1, 1, 1, false, {1}, {1}},             {2, 2, 2, true, {2}, {1}},
      {3, 5, 2, false, {3}, {2}},             {6, 9, 2, false, {4}, {2}},
      {10, 15, 4, true, {5}, {2}},            {16, 24, 4, false, {6}, {3}},
      {25, 46, 4, false, {7, 8, 9}, {3}},     {47, 74, 8, true, {10}, {3}},
      {75, 80, 4, false, {11}, {4}},          {81, 82, 4, false, {12}, {4}},
      {83, 88, 8, true, {13}, {4}},           {89, 98, 8, false, {14}, {5}},
      {99, 110, 8, false, {15}, {5}},         {111, 122, 8, false, {16, 17}, {5}},
      {123, 142, 16, true, {18}, {5}},        {143, 146, 3, false, {19}, {8}},
      {147, 148, 6, true, {20}, {8}},         {149, 155, 6, false, {21, 24}, {9, 10}},
      {156, 161, 6, false, {22, 25}, {9, 10}}, {162, 167, 12, true, {23, 26}, {9, 10}},
      {168, 173, 6, false, {27}, {11}},       {174, 174, 6, false, {28}, {11}},
      {175, 176, 12, true, {29}, {11}},       {177, 182, 12, false, {30}, {12}},
      {183, 186, 12, false, {31}, {12}},      {187, 190, 12, false, {32, 33}, {12}},
      {191, 194, 24, true, {34}, {12}},       {195, 199, 12, false, {35}, {13}},
      {200, 206, 24, true, {36}, {13}},       {207, 214, 24, false, {37}, {14}},
      {215, 220, 24, false, {38}, {14}},      {221, 230, 48, true, {39}, {14}},
  };
  return classes;
}

const CrystalClass& class_of(int n) {
  for (const auto& c : crystal_classes()) {
    if (n >= c.first && n <= c.last) return c;
  }
  ADD_FAILURE() << "no class for group " << n;
  return crystal_classes().front();
}

// The 24 groups tabulated with two origins and the 7 rhombohedral groups.
const std::set<int> kTwoOrigins = {48,  50,  59,  68,  70,  85,  86,  88,  125, 126, 129, 130,
                                   133, 134, 137, 138, 141, 142, 201, 203, 222, 224, 227, 228};
const std::set<int> kRhombohedral = {146, 148, 155, 160, 161, 166, 167};

// Lattice points per cell of a centring letter (rhombohedral R on hexagonal axes).
int lattice_points(char letter) {
  switch (letter) {
    case 'P': return 1;
    case 'A': case 'B': case 'C': case 'I': return 2;
    case 'R': return 3;
    case 'F': return 4;
  }
  ADD_FAILURE() << "unknown lattice letter " << letter;
  return 0;
}

bool has_suffix(const std::string& hm, std::string_view suffix) {
  std::string_view t = trimmed(hm);
  return t.size() >= suffix.size() && t.substr(t.size() - suffix.size()) == suffix;
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> w;
  std::string cur;
  for (char c : text) {
    if (c == ' ') {
      if (!cur.empty()) w.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) w.push_back(cur);
  return w;
}

// Determinant of the linear part of a coordinate triplet "y+z,x+z,x+y-1/4".
int triplet_determinant(std::string_view text) {
  std::array<std::array<int, 3>, 3> m{};
  int row = 0;
  size_t i = 0;
  while (i < text.size() && text[i] != ' ') {
    char c = text[i];
    if (c == ',') { ++row; ++i; continue; }
    int sign = 1;
    if (c == '+' || c == '-') { sign = c == '-' ? -1 : 1; ++i; }
    int coef = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') { coef = coef * 10 + (text[i] - '0'); ++i; digits = true; }
    if (i < text.size() && text[i] >= 'x' && text[i] <= 'z') {
      m[static_cast<size_t>(row)][static_cast<size_t>(text[i] - 'x')] += sign * (digits ? coef : 1);
      ++i;
    } else if (i < text.size() && text[i] == '/') {  // fractional constant
      ++i;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    }
  }
  EXPECT_EQ(row, 2) << text;
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// A symmetry operator x' = R x + t, t in 1/24 of the cell edges, reduced to 0..23.
struct Op {
  std::array<int, 9> r{};  // by rows
  std::array<int, 3> t{};
  auto operator<=>(const Op&) const = default;
};

// An operator from a coordinate triplet ("-x+1/2,y,-z+1/2", "x-y,x,z+1/6").
Op parse_op(std::string_view text) {
  Op op;
  int row = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ',') { ++row; ++i; continue; }
    int sign = 1;
    if (text[i] == '+' || text[i] == '-') { sign = text[i] == '-' ? -1 : 1; ++i; }
    int num = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') { num = num * 10 + (text[i] - '0'); ++i; digits = true; }
    if (i < text.size() && text[i] >= 'x' && text[i] <= 'z') {
      op.r[static_cast<size_t>(3 * row + (text[i] - 'x'))] += sign * (digits ? num : 1);
      ++i;
    } else {
      int den = 1;
      if (i < text.size() && text[i] == '/') {
        ++i;
        den = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') { den = den * 10 + (text[i] - '0'); ++i; }
      }
      EXPECT_TRUE(digits && den > 0 && 24 % den == 0) << text;
      if (den > 0) op.t[static_cast<size_t>(row)] += sign * num * (24 / den);
    }
  }
  EXPECT_EQ(row, 2) << text;
  for (int& v : op.t) v = ((v % 24) + 24) % 24;
  return op;
}

Op compose(const Op& a, const Op& b) {  // a after b
  Op c;
  for (size_t i = 0; i < 3; ++i) {
    int t = a.t[i];
    for (size_t j = 0; j < 3; ++j) {
      t += a.r[3 * i + j] * b.t[j];
      for (size_t k = 0; k < 3; ++k) c.r[3 * i + k] += a.r[3 * i + j] * b.r[3 * j + k];
    }
    c.t[i] = ((t % 24) + 24) % 24;
  }
  return c;
}

// Generators of a coordinate-triplet text separated by semicolons.
std::vector<Op> parse_generator_text(std::string_view generators) {
  std::vector<Op> gens;
  std::string cur;
  for (char c : std::string(generators) + ";") {
    if (c == ';') {
      if (!cur.empty()) gens.push_back(parse_op(cur));
      cur.clear();
    } else if (c != ' ') {
      cur += c;
    }
  }
  return gens;
}

Op make_op(std::array<int, 9> r, std::array<int, 3> t = {}) {
  Op op;
  op.r = r;
  for (size_t i = 0; i < 3; ++i) op.t[i] = ((t[i] % 24) + 24) % 24;
  return op;
}

// The operators of a cell, modulo whole lattice translations, generated by gens.
std::vector<Op> close_group(const std::vector<Op>& gens) {
  const Op identity = make_op({1, 0, 0, 0, 1, 0, 0, 0, 1});
  std::set<Op> group = {identity};
  std::vector<Op> todo = {identity};
  while (!todo.empty() && group.size() <= 400) {
    const Op g = todo.back();
    todo.pop_back();
    for (const Op& h : gens) {
      const Op gh = compose(h, g);
      if (group.insert(gh).second) todo.push_back(gh);
    }
  }
  return {group.begin(), group.end()};
}

// Generators of a Hall symbol (S. R. Hall, Acta Cryst. A37 (1981) 517-525;
// International Tables for Crystallography, Vol. B, section 1.4.2): lattice
// translations, the inversion of a leading "-", one matrix per rotation
// symbol with its default or marked axis, translation letters and screw
// subscripts, and an origin shift (vx vy vz) in twelfths, S' = V S V^-1.
// Returns an empty list for a symbol it cannot read.
std::vector<Op> parse_hall(std::string_view hall) {
  std::vector<std::string> w = words(hall);
  std::vector<Op> gens;
  if (w.empty()) return gens;
  std::array<int, 3> shift{};  // in 1/24
  if (w.back().back() == ')') {
    if (w.size() < 4) return {};
    for (size_t k = 0; k < 3; ++k) {
      std::string v = w[w.size() - 3 + k];
      std::erase(v, '(');
      std::erase(v, ')');
      shift[k] = 2 * std::stoi(v);
    }
    w.resize(w.size() - 3);
  }
  std::string lattice = w[0];
  if (lattice[0] == '-') {
    gens.push_back(make_op({-1, 0, 0, 0, -1, 0, 0, 0, -1}));
    lattice.erase(0, 1);
  }
  const std::map<char, std::vector<std::array<int, 3>>> centring = {
      {'P', {}},
      {'A', {{0, 12, 12}}},
      {'B', {{12, 0, 12}}},
      {'C', {{12, 12, 0}}},
      {'I', {{12, 12, 12}}},
      {'R', {{16, 8, 8}, {8, 16, 16}}},
      {'F', {{0, 12, 12}, {12, 0, 12}, {12, 12, 0}}},
  };
  auto lat = centring.find(lattice[0]);
  if (lattice.size() != 1 || lat == centring.end()) return {};
  for (const auto& t : lat->second) gens.push_back(make_op({1, 0, 0, 0, 1, 0, 0, 0, 1}, t));

  // Rotation matrices (by rows) for the axes x, y, z; ' and " axes relative to z,
  // and the body diagonal *.
  using M = std::array<int, 9>;
  const std::map<std::pair<int, char>, M> rot = {
      {{1, 'z'}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},   {{1, 'x'}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {{1, 'y'}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},   {{2, 'z'}, {-1, 0, 0, 0, -1, 0, 0, 0, 1}},
      {{2, 'x'}, {1, 0, 0, 0, -1, 0, 0, 0, -1}}, {{2, 'y'}, {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
      {{3, 'z'}, {0, -1, 0, 1, -1, 0, 0, 0, 1}}, {{3, 'x'}, {1, 0, 0, 0, 0, -1, 0, 1, -1}},
      {{3, 'y'}, {-1, 0, 1, 0, 1, 0, -1, 0, 0}}, {{4, 'z'}, {0, -1, 0, 1, 0, 0, 0, 0, 1}},
      {{4, 'x'}, {1, 0, 0, 0, 0, -1, 0, 1, 0}},  {{4, 'y'}, {0, 0, 1, 0, 1, 0, -1, 0, 0}},
      {{6, 'z'}, {1, -1, 0, 1, 0, 0, 0, 0, 1}},  {{6, 'x'}, {1, 0, 0, 0, 1, -1, 0, 1, 0}},
      {{6, 'y'}, {0, 0, 1, 0, 1, 0, -1, 0, 1}},  {{2, '\''}, {0, -1, 0, -1, 0, 0, 0, 0, -1}},
      {{2, '"'}, {0, 1, 0, 1, 0, 0, 0, 0, -1}},  {{3, '*'}, {0, 0, 1, 1, 0, 0, 0, 1, 0}},
  };
  int previous_order = 0;
  for (size_t k = 1; k < w.size(); ++k) {
    std::string g = w[k];
    bool improper = false;
    if (g[0] == '-') {
      improper = true;
      g.erase(0, 1);
    }
    if (g.empty() || !std::isdigit(static_cast<unsigned char>(g[0]))) return {};
    const int order = g[0] - '0';
    size_t i = 1;
    int screw = 0;
    if (i < g.size() && std::isdigit(static_cast<unsigned char>(g[i]))) screw = g[i++] - '0';
    char axis = 0;
    std::array<int, 3> t{};
    for (; i < g.size(); ++i) {
      const char c = g[i];
      if (c == 'x' || c == 'y' || c == 'z' || c == '\'' || c == '"' || c == '*') {
        axis = c;
      } else if (c >= 'a' && c <= 'w') {
        const std::map<char, std::array<int, 3>> letters = {
            {'a', {12, 0, 0}}, {'b', {0, 12, 0}}, {'c', {0, 0, 12}}, {'n', {12, 12, 12}},
            {'u', {6, 0, 0}},  {'v', {0, 6, 0}},  {'w', {0, 0, 6}},  {'d', {6, 6, 6}}};
        auto l = letters.find(c);
        if (l == letters.end()) return {};
        for (size_t q = 0; q < 3; ++q) t[q] += l->second[q];
      } else {
        return {};
      }
    }
    if (axis == 0) {
      if (k == 1) {
        axis = 'z';
      } else if (order == 2 && (previous_order == 2 || previous_order == 4)) {
        axis = 'x';
      } else if (order == 2 && (previous_order == 3 || previous_order == 6)) {
        axis = '\'';
      } else if (order == 3) {
        axis = '*';
      } else if (order == 1) {
        axis = 'z';
      } else {
        return {};
      }
    }
    auto r = rot.find({order, axis});
    if (r == rot.end()) return {};
    if (screw > 0) {
      const size_t along = axis == 'x' ? 0 : axis == 'y' ? 1 : 2;
      t[along] += 24 * screw / order;
    }
    M m = r->second;
    if (improper) {
      for (int& v : m) v = -v;
    }
    gens.push_back(make_op(m, t));
    previous_order = order;
  }
  // Origin shift: x -> R x + t + (I - R) v.
  for (Op& op : gens) {
    for (size_t i = 0; i < 3; ++i) {
      int d = shift[i];
      for (size_t j = 0; j < 3; ++j) d -= op.r[3 * i + j] * shift[j];
      op.t[i] = (((op.t[i] + d) % 24) + 24) % 24;
    }
  }
  return gens;
}

// Whether every sampled general point has an image under ops in the box.
int uncovered_points(const std::vector<Op>& ops, const Vec<int, 6>& box, int samples, unsigned long long& seed) {
  auto uniform = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  int uncovered = 0;
  for (int sample = 0; sample < samples; ++sample) {
    const double x[3] = {uniform(), uniform(), uniform()};
    bool inside_some = false;
    for (const Op& op : ops) {
      bool inside = true;
      for (size_t i = 0; i < 3 && inside; ++i) {
        double y = op.t[i] / 24.0;
        for (size_t j = 0; j < 3; ++j) y += op.r[3 * i + j] * x[j];
        const double lo = box(static_cast<int>(i) + 1) / 24.0, hi = box(static_cast<int>(i) + 4) / 24.0;
        const double k = std::ceil(lo - 1e-9 - y);  // smallest shift reaching the lower limit
        inside = y + k <= hi + 1e-9;
      }
      if (inside) {
        inside_some = true;
        break;
      }
    }
    uncovered += !inside_some;
  }
  return uncovered;
}

// ---------------------------------------------------------------------------
// Filling and freeing

TEST(SymmetryTables, SetRefillsInPlaceAndRemoveFrees) {
  remove_spgr_info();
  remove_spgr_info();  // absent: nothing happens
  EXPECT_FALSE(spgr_info_present());
  EXPECT_EQ(find_spgr_by_number(14), 0);

  set_spgr_info();
  ASSERT_TRUE(spgr_info_present());
  ASSERT_EQ(Spgr_Info.size(), 612);
  const Spgr_Info_Type original = Spgr_Info(125);

  // A caller's changes are undone by the next fill, in the same storage.
  Spgr_Info(125).N = 99;
  Spgr_Info(125).Hall = fixed_text("P 1", 16);
  Spgr_Info(125).Asu(4) = -7;
  const char* storage = Spgr_Info(125).Hall.data();
  set_spgr_info();
  EXPECT_EQ(Spgr_Info.size(), 612);
  EXPECT_EQ(Spgr_Info(125).N, original.N);
  EXPECT_EQ(Spgr_Info(125).Hall, original.Hall);
  EXPECT_EQ(Spgr_Info(125).Asu, original.Asu);
  EXPECT_EQ(Spgr_Info(125).Hall.data(), storage);

  // A change through a reference taken before the last fill is undone too.
  Spgr_Info_Type& kept = Spgr_Info(5);
  const Spgr_Info_Type row5 = kept;
  set_spgr_info();
  kept.N = 77;
  kept.HM[0] = 'Q';
  set_spgr_info();
  EXPECT_EQ(Spgr_Info(5).N, row5.N);
  EXPECT_EQ(Spgr_Info(5).HM, row5.HM);

  remove_spgr_info();
  EXPECT_FALSE(spgr_info_present());
  set_spgr_info();
  EXPECT_EQ(Spgr_Info.size(), 612);
  EXPECT_EQ(Spgr_Info(125).HM, original.HM);
}

// Every change a caller can make to Wyckoff_Info is undone by the next fill,
// also when the fill before it found nothing to do, and when a text was
// given storage of its own.
TEST(SymmetryTables, WyckoffFillUndoesEveryChange) {
  remove_wyckoff_info();
  set_wyckoff_info();
  const Array1<Wyckoff_Info_Type> original = Wyckoff_Info;
  const int row = find_wyckoff_by_hm("P 2/C");
  ASSERT_GT(row, 0);
  auto same_table = [&] {
    for (int i = 1; i <= original.size(); ++i) {
      const Wyckoff_Info_Type &a = original(i), &b = Wyckoff_Info(i);
      if (a.HM != b.HM || a.Num_Orbit != b.Num_Orbit || a.Orbit != b.Orbit) return false;
    }
    return Wyckoff_Info.size() == original.size();
  };
  const std::string long_text = "x,y,z and a text too long to be held in the record";
  struct Change {
    const char* what;
    void (*apply)(Wyckoff_Info_Type&, const std::string&);
  } changes[] = {
      {"a character of an orbit", [](Wyckoff_Info_Type& r, const std::string&) { r.Orbit(1)[0] = 'Q'; }},
      {"the orbit count", [](Wyckoff_Info_Type& r, const std::string&) { r.Num_Orbit = 25; }},
      {"a character of the key", [](Wyckoff_Info_Type& r, const std::string&) { r.HM[0] = 'Z'; }},
      {"an orbit given a long text", [](Wyckoff_Info_Type& r, const std::string& t) { r.Orbit(2) = t; }},
      {"an orbit blanked", [](Wyckoff_Info_Type& r, const std::string&) { r.Orbit(3) = blank_text(15); }},
  };
  for (const Change& c : changes) {
    set_wyckoff_info();  // a fill with nothing to undo
    ASSERT_TRUE(same_table()) << c.what;
    c.apply(Wyckoff_Info(row), long_text);
    set_wyckoff_info();
    EXPECT_TRUE(same_table()) << c.what;
    // The same change made again after that fill is undone as well.
    c.apply(Wyckoff_Info(row), long_text);
    set_wyckoff_info();
    EXPECT_TRUE(same_table()) << c.what << ", made again";
  }
  // An orbit whose storage the caller gave a long text keeps it through the
  // fills; a change of its characters in place is still undone.
  Wyckoff_Info(row).Orbit(4) = long_text;
  set_wyckoff_info();
  ASSERT_TRUE(same_table());
  Wyckoff_Info(row).Orbit(4)[1] = 'q';
  set_wyckoff_info();
  EXPECT_TRUE(same_table());
  // A change through a reference taken before the last fill.
  Wyckoff_Info_Type& kept = Wyckoff_Info(row);
  set_wyckoff_info();
  kept.Num_Orbit = 25;
  kept.Orbit(1)[0] = 'Q';
  set_wyckoff_info();
  EXPECT_TRUE(same_table()) << "a reference from before the fill";
  remove_wyckoff_info();
  set_wyckoff_info();
  EXPECT_TRUE(same_table());
}

TEST(SymmetryTables, WyckoffAndConventionTablesFillAndFree) {
  remove_wyckoff_info();
  remove_system_equiv();
  EXPECT_FALSE(wyckoff_info_present());
  EXPECT_FALSE(system_equiv_present());
  set_wyckoff_info();
  set_system_equiv();
  ASSERT_EQ(Wyckoff_Info.size(), 273);
  ASSERT_EQ(System_Equiv.size(), 230);

  const int row = find_wyckoff_by_hm("P 2/C");
  ASSERT_GT(row, 0);
  Wyckoff_Info(row).Num_Orbit = 26;
  Wyckoff_Info(row).Orbit(26) = fixed_text("x,x,x", 15);
  System_Equiv(70).BC = blank_text(32);
  set_wyckoff_info();
  set_system_equiv();
  EXPECT_EQ(Wyckoff_Info(row).Num_Orbit, 6);
  EXPECT_EQ(Wyckoff_Info(row).Orbit(26), blank_text(15));
  // Row 70: the 31-character text behind its sign position fills the field.
  EXPECT_EQ(System_Equiv(70).BC, " x+y+z-15/8,-x-y+z+5/8,x-y-z+5/8");

  remove_wyckoff_info();
  remove_wyckoff_info();
  remove_system_equiv();
  remove_system_equiv();
  EXPECT_FALSE(wyckoff_info_present());
  EXPECT_FALSE(system_equiv_present());
}

TEST(SymmetryTables, FieldsHaveTheirDeclaredWidths) {
  set_spgr_info();
  set_wyckoff_info();
  set_system_equiv();
  set_it_gen();
  for (const auto& r : Spgr_Info) {
    ASSERT_EQ(r.HM.size(), 12u);
    ASSERT_EQ(r.Hall.size(), 16u);
    ASSERT_EQ(r.Setting_Code.size(), 5u);
  }
  for (const auto& w : Wyckoff_Info) {
    ASSERT_EQ(w.HM.size(), 12u);
    for (const auto& o : w.Orbit.e) ASSERT_EQ(o.size(), 15u);
  }
  for (const auto& e : System_Equiv) {
    ASSERT_EQ(e.Schoenflies.size(), 6u);
    ASSERT_EQ(e.ML.size(), 17u);
    ASSERT_EQ(e.KO.size(), 18u);
    ASSERT_EQ(e.BC.size(), 32u);
    ASSERT_EQ(e.ZA.size(), 18u);
  }
  for (const auto& g : IT_Gen_Table) ASSERT_EQ(g.size(), 120u);
}

// ---------------------------------------------------------------------------
// Settings table

TEST(SymmetryTables, SettingsRowsFollowTheGroupNumbersAndSystemBlocks) {
  set_spgr_info();
  // Crystal systems: group-number ranges and their row blocks.
  struct Block { int first_row, last_row, first_n, last_n; };
  const Block blocks[] = {
      {1, 14, 1, 2},         {15, 162, 3, 15},     {163, 409, 16, 74},   {410, 494, 75, 142},
      {410, 426, 75, 88},    {427, 494, 89, 142},  {495, 526, 143, 167}, {495, 502, 143, 148},
      {527, 553, 168, 194},  {554, 612, 195, 230},
  };
  for (const Block& b : blocks) {
    EXPECT_EQ(Spgr_Info(b.first_row).N, b.first_n) << "row " << b.first_row;
    EXPECT_EQ(Spgr_Info(b.last_row).N, b.last_n) << "row " << b.last_row;
  }
  std::set<int> seen;
  for (int i = 1; i <= 612; ++i) {
    const int n = Spgr_Info(i).N;
    ASSERT_TRUE(n >= 1 && n <= 230) << "row " << i;
    if (i > 1) {
      EXPECT_LE(Spgr_Info(i - 1).N, n) << "row " << i;
    }
    seen.insert(n);
  }
  EXPECT_EQ(seen.size(), 230u);
}

TEST(SymmetryTables, ClassCodesAgreeWithTheGroupNumber) {
  set_spgr_info();
  for (int i = 1; i <= 612; ++i) {
    const Spgr_Info_Type& r = Spgr_Info(i);
    const CrystalClass& c = class_of(r.N);
    EXPECT_TRUE(c.pg.count(r.Pg)) << "row " << i << " Pg " << r.Pg;
    if (has_suffix(r.HM, ":R")) {
      // Rhombohedral axes: -3 R for the class -3 and 3, -3m R for the others.
      EXPECT_EQ(r.Laue, r.N <= 148 ? 6 : 7) << "row " << i;
    } else {
      EXPECT_TRUE(c.laue.count(r.Laue)) << "row " << i << " Laue " << r.Laue;
    }
  }
}

TEST(SymmetryTables, HallSymbolsAgreeWithTheGroups) {
  set_spgr_info();
  std::map<std::string, int> group_of_hall;
  for (int i = 1; i <= 612; ++i) {
    const Spgr_Info_Type& r = Spgr_Info(i);
    const std::vector<std::string> hall = words(r.Hall);
    ASSERT_GE(hall.size(), 2u) << "row " << i;
    // A Hall symbol names one group: repeated symbols stay within a group.
    auto [it, fresh] = group_of_hall.emplace(trimmed(r.Hall), r.N);
    if (!fresh) {
      EXPECT_EQ(it->second, r.N) << "row " << i << " " << r.Hall;
    }

    // An inversion centre: at the origin ("-P") or as a -1 generator elsewhere.
    bool inversion = hall[0][0] == '-';
    for (size_t k = 1; k < hall.size() && hall[k][0] != '('; ++k) inversion = inversion || hall[k].rfind("-1", 0) == 0;
    EXPECT_EQ(inversion, class_of(r.N).centric) << "row " << i << " " << r.Hall;

    // The Hall lattice letter is the HM lattice letter; rhombohedral axes are primitive.
    const char lattice = hall[0].back();
    EXPECT_EQ(lattice, has_suffix(r.HM, ":R") ? 'P' : r.HM[0]) << "row " << i;
  }
}

TEST(SymmetryTables, OrientationCodesFollowTheHallSymbol) {
  set_spgr_info();
  for (int i = 1; i <= 612; ++i) {
    const Spgr_Info_Type& r = Spgr_Info(i);
    const std::vector<std::string> hall = words(r.Hall);
    if (r.N >= 111 && r.N <= 122) {
      // Class -42m: a second generator 2 (axes along the cell edges) is the
      // orientation -42m, a -2 (planes normal to them) the orientation -4m2.
      ASSERT_GE(hall.size(), 3u) << "row " << i;
      EXPECT_EQ(r.Pg, hall[2][0] == '-' ? 17 : 16) << "row " << i << " " << r.HM << " " << r.Hall;
    } else if (r.N >= 149 && r.N <= 167 && r.HM[0] == 'P') {
      // Trigonal classes on a hexagonal P cell: the axis mark " puts the
      // two-fold axes or planes on a + b (32, 3m, -3m), no mark on a (312, 31m, -31m).
      ASSERT_GE(hall.size(), 3u) << "row " << i;
      const bool on_a_plus_b = hall[2].find('"') != std::string::npos;
      const int expected = (r.N <= 155 ? 21 : r.N <= 161 ? 22 : 23) + (on_a_plus_b ? 0 : 3);
      EXPECT_EQ(r.Pg, expected) << "row " << i << " " << r.HM << " " << r.Hall;
    }
  }
}

TEST(SymmetryTables, StandardBoxesCoverTheCellUnderTheGroup) {
  // Each group is generated from the generator table, which describes the
  // setting of the row whose HM is its upper-cased symbol.  Every general
  // point must have an image in that row's box.
  set_spgr_info();
  set_it_gen();
  unsigned long long seed = 12345;
  for (int n = 1; n <= 230; ++n) {
    const std::string& entry = IT_Gen_Table(n);
    const int row = find_spgr_by_hm(u_case(trimmed(slice(entry, 1, 10))));
    ASSERT_GT(row, 0) << n;
    ASSERT_EQ(Spgr_Info(row).N, n);
    const std::vector<Op> ops = close_group(parse_generator_text(slice(entry, 13, 120)));
    // Order of the group in its cell: point-group order times lattice points.
    ASSERT_EQ(static_cast<int>(ops.size()), class_of(n).order * lattice_points(entry[0])) << n;
    EXPECT_EQ(uncovered_points(ops, Spgr_Info(row).Asu, 300, seed), 0)
        << "group " << n << " row " << row << " " << Spgr_Info(row).HM;
  }
}

TEST(SymmetryTables, HallSymbolsGenerateGroupsOfTheRightOrderAndCoverTheBoxes) {
  // The group of each row's Hall symbol has the order of its class times the
  // lattice points of its cell, and every general point has an image in the box.
  set_spgr_info();
  unsigned long long seed = 54321;
  for (int i = 1; i <= 612; ++i) {
    const Spgr_Info_Type& r = Spgr_Info(i);
    const std::vector<Op> gens = parse_hall(r.Hall);
    ASSERT_FALSE(gens.empty()) << "row " << i << " " << r.Hall;
    const std::vector<Op> ops = close_group(gens);
    const int points = has_suffix(r.HM, ":R") ? 1 : lattice_points(r.HM[0]);
    EXPECT_EQ(static_cast<int>(ops.size()), class_of(r.N).order * points) << "row " << i << " " << r.Hall;
    EXPECT_EQ(uncovered_points(ops, r.Asu, 200, seed), 0) << "row " << i << " " << r.HM << " " << r.Hall;
  }
}

TEST(SymmetryTables, FirstRowOfEachNumberIsTheDefaultSetting) {
  set_spgr_info();
  for (int n = 1; n <= 230; ++n) {
    const int row = find_spgr_by_number(n);
    ASSERT_GT(row, 0) << n;
    const Spgr_Info_Type& r = Spgr_Info(row);
    const std::string code(trimmed(r.Setting_Code));
    if (n >= 3 && n <= 15) {
      EXPECT_TRUE(code == "b" || code == "b1") << n;
      EXPECT_EQ(words(r.HM).size(), 4u) << n << ": full symbol";
    } else if (kTwoOrigins.count(n)) {
      EXPECT_TRUE(has_suffix(r.HM, ":1")) << n;
      EXPECT_EQ(code, "1") << n;
      // The other origin follows with the bare symbol.
      const std::string bare(trimmed(r.HM).substr(0, len_trim(r.HM) - 2));
      const int second = find_spgr_by_hm(bare);
      ASSERT_GT(second, row) << n;
      EXPECT_EQ(Spgr_Info(second).N, n);
      EXPECT_EQ(trimmed(Spgr_Info(second).Setting_Code), "2") << n;
    } else if (kRhombohedral.count(n)) {
      EXPECT_EQ(code, "H") << n;
      const int r_axes = find_spgr_by_hm(std::string(trimmed(r.HM)) + ":R");
      ASSERT_GT(r_axes, row) << n;
      EXPECT_EQ(trimmed(Spgr_Info(r_axes).Setting_Code), "R") << n;
    } else {
      EXPECT_FALSE(has_suffix(r.HM, ":1") || has_suffix(r.HM, ":R")) << n;
    }
  }
  // Only those groups carry a ":1" first row.
  int first_rows_with_origin_1 = 0;
  for (int n = 1; n <= 230; ++n) first_rows_with_origin_1 += has_suffix(Spgr_Info(find_spgr_by_number(n)).HM, ":1");
  EXPECT_EQ(first_rows_with_origin_1, 24);
}

TEST(SymmetryTables, SearchesBySymbolNumberAndHall) {
  set_spgr_info();
  struct Case { int (*find)(std::string_view); std::string text; int n; };
  // The group numbers are those of the International Tables.
  const Case cases[] = {
      {find_spgr_by_hm, "P 1 21/C 1", 14},   {find_spgr_by_hm, "p 1 21/c 1", 14},
      {find_spgr_by_hm, "P 21/C", 14},       {find_spgr_by_hm, "P N M A", 62},
      {find_spgr_by_hm, "F D -3 M", 227},    {find_spgr_by_hm, "f d -3 m:1", 227},
      {find_spgr_by_hm, "R -3 C:R", 167},    {find_spgr_by_hm, "P 63/M M C", 194},
      {find_spgr_by_hm, "I A -3 D", 230},    {find_spgr_by_hm, "P 42/N B C:1", 133},
      {[](std::string_view s) { return find_spgr_by_hall(s); }, "-p 2ybc", 14},
      {[](std::string_view s) { return find_spgr_by_hall(s); }, "-P 2ac 2n", 62},
      {[](std::string_view s) { return find_spgr_by_hall(s); }, "-F 4vw 2vw 3", 227},
  };
  for (const Case& c : cases) {
    const int row = c.find(c.text);
    ASSERT_GT(row, 0) << c.text;
    EXPECT_EQ(Spgr_Info(row).N, c.n) << c.text;
  }
  // Row positions that readers rely on.
  struct Placed { int row; std::string hm, hall, code; };
  const std::pair<int, Placed> by_number[] = {
      {85, {420, "P 4/N:1", "P 4ab -1ab", "1"}}, {146, {498, "R 3", "R 3", "H"}},
      {200, {559, "P M -3", "-P 2 2 3", ""}},     {230, {611, "I A -3 D", "-I 4bd 2c 3", ""}},
  };
  for (const auto& [n, p] : by_number) {
    const int row = find_spgr_by_number(n);
    EXPECT_EQ(row, p.row) << n;
    EXPECT_EQ(trimmed(Spgr_Info(row).HM), p.hm) << n;
    EXPECT_EQ(trimmed(Spgr_Info(row).Hall), p.hall) << n;
    EXPECT_EQ(trimmed(Spgr_Info(row).Setting_Code), p.code) << n;
  }
  EXPECT_EQ(find_spgr_by_hm("P 4/N"), 421);
  EXPECT_EQ(find_spgr_by_hm("R 3:R"), 499);
  EXPECT_EQ(find_spgr_by_hm("P M 3"), 560);
  EXPECT_EQ(find_spgr_by_hall("-p 2 2 3"), 559);
  EXPECT_EQ(trimmed(Spgr_Info(612).HM), "I A 3 D");
  // By number: the first row, never a later setting.
  const int r14 = find_spgr_by_number(14);
  EXPECT_EQ(r14, 125);
  EXPECT_EQ(trimmed(Spgr_Info(r14).HM), "P 1 21/C 1");
  EXPECT_EQ(trimmed(Spgr_Info(r14).Setting_Code), "b1");
  EXPECT_EQ(find_spgr_by_number(0), 0);
  EXPECT_EQ(find_spgr_by_number(231), 0);
  // A text on two rows is found on the earlier one.
  EXPECT_EQ(find_spgr_by_hm("P 1 2/C 1"), find_spgr_by_number(13));
  // An HM search compares 12 characters: the rest of a longer text is not read.
  EXPECT_EQ(find_spgr_by_hm("P 1 21/C 1  extra"), r14);
  EXPECT_EQ(find_spgr_by_hm("P 1 21/C"), 0);
  // Exact Hall search keeps the notation's case.
  EXPECT_EQ(find_spgr_by_hall("-P 2ybc", false), r14);
  EXPECT_EQ(find_spgr_by_hall("-P 2YBC", false), 0);
}

// The hashed searches of the group builder give the rows of the linear
// searches on filled tables: every key of both tables as written, in the
// other case, with trailing blanks, cut short, with text past the compared
// width, and texts that are no key.
TEST(SymmetryTables, HashedSearchesAgreeWithTheLinearOnes) {
  set_spgr_info();
  set_wyckoff_info();
  auto variants = [](const std::string& key) {
    const std::string t(trimmed(key));
    std::string lower = t;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::vector<std::string>{key, t, lower, t + "   ", t.substr(0, t.size() > 0 ? t.size() - 1 : 0),
                                    " " + t, t + "  extra", t + "x"};
  };
  long compared = 0, found = 0;
  for (int i = 1; i <= Spgr_Info.size(); ++i) {
    for (const std::string& v : variants(Spgr_Info(i).HM)) {
      EXPECT_EQ(find_spgr_by_hm_filled(v), find_spgr_by_hm(v)) << "HM '" << v << "'";
      found += find_spgr_by_hm(v) > 0;
      ++compared;
    }
    for (const std::string& v : variants(Spgr_Info(i).Hall)) {
      EXPECT_EQ(find_spgr_by_hall_filled(v), find_spgr_by_hall(v, true)) << "Hall '" << v << "'";
      ++compared;
    }
  }
  for (int i = 1; i <= Wyckoff_Info.size(); ++i)
    for (const std::string& v : variants(Wyckoff_Info(i).HM)) {
      EXPECT_EQ(find_wyckoff_by_hm_filled(v), find_wyckoff_by_hm(v)) << "Wyckoff '" << v << "'";
      ++compared;
    }
  for (const char* v : {"", " ", "P", "Q 1", "-P 2ybc-", "P 1 21/c 1"}) {
    EXPECT_EQ(find_spgr_by_hm_filled(v), find_spgr_by_hm(v)) << v;
    EXPECT_EQ(find_spgr_by_hall_filled(v), find_spgr_by_hall(v, true)) << v;
    EXPECT_EQ(find_wyckoff_by_hm_filled(v), find_wyckoff_by_hm(v)) << v;
  }
  EXPECT_GT(found, 612 * 2);  // each symbol found at least as written and trimmed
  EXPECT_GT(compared, 10000);
}

// ---------------------------------------------------------------------------
// Wyckoff table

TEST(SymmetryTables, WyckoffRowsAreKeyedBySettingsAndCountTheLetters) {
  set_spgr_info();
  set_wyckoff_info();
  std::map<int, int> rows_per_group;
  for (int i = 1; i <= 273; ++i) {
    const Wyckoff_Info_Type& w = Wyckoff_Info(i);
    const int s = find_spgr_by_hm(w.HM);
    ASSERT_GT(s, 0) << "key " << w.HM << " is no settings symbol";
    ++rows_per_group[Spgr_Info(s).N];
    ASSERT_TRUE(w.Num_Orbit >= 0 && w.Num_Orbit <= 26) << i;
    for (int k = 1; k <= 26; ++k) {
      const std::string& o = w.Orbit(k);
      if (k > w.Num_Orbit) {
        EXPECT_EQ(len_trim(o), 0) << "row " << i << " orbit " << k;
        continue;
      }
      EXPECT_GT(len_trim(o), 4) << "row " << i << " orbit " << k;
      EXPECT_LE(len_trim(o), 12) << "row " << i << " orbit " << k;
      EXPECT_EQ(std::string(trimmed(o)).find_first_not_of("xyz0123456789+-/,"), std::string::npos) << o;
    }
  }
  // 230 standard settings, 2 more cell choices for 5, 8, 12, 13, 14 and 15,
  // a second origin for the 24 groups, rhombohedral axes for the 7 groups.
  EXPECT_EQ(rows_per_group.size(), 230u);
  for (const auto& [n, count] : rows_per_group) {
    const int expected = 1 + (std::set<int>{5, 8, 12, 13, 14, 15}.count(n) ? 2 : 0) + (kTwoOrigins.count(n) ? 1 : 0) +
                         (kRhombohedral.count(n) ? 1 : 0);
    EXPECT_EQ(count, expected) << "group " << n;
  }
}

TEST(SymmetryTables, WyckoffLetterCountsOfReferenceGroups) {
  set_wyckoff_info();
  // Number of Wyckoff letters less the general position (International Tables, Vol. A).
  const std::pair<const char*, int> cases[] = {
      {"P 1", 0},   {"P -1", 8},    {"P 2/M", 14},      {"P 21/C", 4},       {"P M M M", 26},
      {"P N M A", 3}, {"P 4/M M M", 20}, {"I 4/M M M", 14}, {"P 6/M M M", 17}, {"R -3 M", 8},
      {"P M -3 M", 13}, {"F M -3 M", 11}, {"F D -3 M", 8}, {"I A -3 D", 7},    {"P 21 21 21", 0},
  };
  for (const auto& [hm, count] : cases) {
    const int row = find_wyckoff_by_hm(hm);
    ASSERT_GT(row, 0) << hm;
    EXPECT_EQ(Wyckoff_Info(row).Num_Orbit, count) << hm;
  }
  // Full monoclinic symbols, other axes and lower case have no key.
  for (const char* hm : {"P 1 2/C 1", "P 1 1 2/A", "p -1", "A 1", "P N"}) EXPECT_EQ(find_wyckoff_by_hm(hm), 0) << hm;
  const int p2c = find_wyckoff_by_hm("P 2/C");
  ASSERT_GT(p2c, 0);
  EXPECT_EQ(trimmed(Wyckoff_Info(p2c).Orbit(6)), "1/2,y,1/4");
  // Site of letter a of F d -3 m, origin choice 2 (point symmetry -43m at 1/8,1/8,1/8).
  EXPECT_EQ(trimmed(Wyckoff_Info(find_wyckoff_by_hm("F D -3 M")).Orbit(1)), "1/8,1/8,1/8");
}

// Points of a Wyckoff family {R u + t}: the orbit of a point under ops, and
// whether a point lies on the family, both modulo lattice translations.
using Point = std::array<double, 3>;

double wrap(double v) { return v - std::floor(v); }

bool same_point(const Point& a, const Point& b) {
  for (size_t i = 0; i < 3; ++i) {
    const double d = std::fabs(wrap(a[i] - b[i] + 0.5) - 0.5);
    if (d > 1e-7) return false;
  }
  return true;
}

Point apply(const Op& op, const Point& p) {
  Point q{};
  for (size_t i = 0; i < 3; ++i) {
    double v = op.t[i] / 24.0;
    for (size_t j = 0; j < 3; ++j) v += op.r[3 * i + j] * p[j];
    q[i] = wrap(v);
  }
  return q;
}

std::vector<Point> orbit_of(const Point& p, const std::vector<Op>& ops) {
  std::vector<Point> orbit;
  for (const Op& op : ops) {
    const Point q = apply(op, p);
    bool seen = false;
    for (const Point& o : orbit) seen = seen || same_point(o, q);
    if (!seen) orbit.push_back(q);
  }
  return orbit;
}

// Whether R u + t = q + n for some real u and integer n (|n| <= 3): least
// squares on the columns of R that are used, then the residual.
bool on_family(const Op& family, const Point& q) {
  std::vector<size_t> cols;
  for (size_t j = 0; j < 3; ++j) {
    if (family.r[j] != 0 || family.r[3 + j] != 0 || family.r[6 + j] != 0) cols.push_back(j);
  }
  for (int n1 = -3; n1 <= 3; ++n1) {
    for (int n2 = -3; n2 <= 3; ++n2) {
      for (int n3 = -3; n3 <= 3; ++n3) {
        const int n[3] = {n1, n2, n3};
        Point rhs{};
        for (size_t i = 0; i < 3; ++i) rhs[i] = q[i] + n[i] - family.t[i] / 24.0;
        // Normal equations A^T A u = A^T rhs, solved by Gaussian elimination.
        const size_t m = cols.size();
        double a[3][4] = {};
        for (size_t r = 0; r < m; ++r) {
          for (size_t c = 0; c < m; ++c) {
            for (size_t i = 0; i < 3; ++i) a[r][c] += family.r[3 * i + cols[r]] * family.r[3 * i + cols[c]];
          }
          for (size_t i = 0; i < 3; ++i) a[r][m] += family.r[3 * i + cols[r]] * rhs[i];
        }
        bool singular = false;
        for (size_t c = 0; c < m && !singular; ++c) {
          size_t pivot = c;
          for (size_t r = c + 1; r < m; ++r) {
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
          }
          if (std::fabs(a[pivot][c]) < 1e-12) { singular = true; break; }
          for (size_t k = 0; k <= m; ++k) std::swap(a[c][k], a[pivot][k]);
          for (size_t r = 0; r < m; ++r) {
            if (r == c) continue;
            const double f = a[r][c] / a[c][c];
            for (size_t k = 0; k <= m; ++k) a[r][k] -= f * a[c][k];
          }
        }
        if (singular) {
          ADD_FAILURE() << "dependent parameters in a Wyckoff family";
          return false;
        }
        Point u{};
        for (size_t c = 0; c < m; ++c) u[cols[c]] = a[c][m] / a[c][c];
        bool fits = true;
        for (size_t i = 0; i < 3 && fits; ++i) {
          double v = 0;
          for (size_t j = 0; j < 3; ++j) v += family.r[3 * i + j] * u[j];
          fits = std::fabs(v - rhs[i]) < 1e-7;
        }
        if (fits) return true;
      }
    }
  }
  return false;
}

// A generic value of the free parameters x, y, z.
constexpr Point kGeneric = {0.0731952, 0.1914637, 0.3367219};

Point family_point(const Op& family) {
  Point p{};
  for (size_t i = 0; i < 3; ++i) {
    double v = family.t[i] / 24.0;
    for (size_t j = 0; j < 3; ++j) v += family.r[3 * i + j] * kGeneric[j];
    p[i] = wrap(v);
  }
  return p;
}

TEST(SymmetryTables, WyckoffPositionsAreDistinctSpecialOrbitsOfTheirGroups) {
  // For every Wyckoff row: the group of its settings row's Hall symbol
  // (order: point-group order times lattice points), each position taken at
  // a generic value of its free parameters, expanded by the group.  A special
  // position's multiplicity divides the group order and is smaller than it;
  // the multiplicities do not decrease from letter to letter (International
  // Tables, Vol. A, section 2.2.11); and no image of one position's point
  // lies on the family of another position of no greater multiplicity.
  set_spgr_info();
  set_wyckoff_info();
  for (int i = 1; i <= 273; ++i) {
    const Wyckoff_Info_Type& w = Wyckoff_Info(i);
    const int row = find_spgr_by_hm(w.HM);
    ASSERT_GT(row, 0) << w.HM;
    const Spgr_Info_Type& s = Spgr_Info(row);
    const std::vector<Op> ops = close_group(parse_hall(s.Hall));
    const int order = class_of(s.N).order * (has_suffix(s.HM, ":R") ? 1 : lattice_points(s.HM[0]));
    ASSERT_EQ(static_cast<int>(ops.size()), order) << w.HM << " " << s.Hall;

    std::vector<Op> families;
    std::vector<std::vector<Point>> orbits;
    for (int k = 1; k <= w.Num_Orbit; ++k) {
      families.push_back(parse_op(trimmed(w.Orbit(k))));
      orbits.push_back(orbit_of(family_point(families.back()), ops));
      const int m = static_cast<int>(orbits.back().size());
      const char letter = static_cast<char>('a' + k - 1);
      EXPECT_EQ(order % m, 0) << w.HM << " " << letter << " " << w.Orbit(k) << ": multiplicity " << m;
      EXPECT_LT(m, order) << w.HM << " " << letter << " " << w.Orbit(k) << ": not special";
      if (k > 1) {
        EXPECT_GE(m, static_cast<int>(orbits[orbits.size() - 2].size())) << w.HM << " " << letter << " " << w.Orbit(k);
      }
    }
    for (size_t j = 0; j < families.size(); ++j) {
      for (size_t k = 0; k < families.size(); ++k) {
        if (j == k) continue;
        // A point of higher site symmetry may lie on a family of lower one
        // (0,0,0 on x,0,0); one of equal or lower symmetry may not.
        if (orbits[j].size() < orbits[k].size()) continue;
        bool shared = false;
        for (const Point& q : orbits[j]) shared = shared || on_family(families[k], q);
        EXPECT_FALSE(shared) << w.HM << ": position " << static_cast<char>('a' + j) << " " << w.Orbit(static_cast<int>(j) + 1)
                             << " lies on position " << static_cast<char>('a' + k) << " " << w.Orbit(static_cast<int>(k) + 1);
      }
    }
  }
}

TEST(SymmetryTables, WyckoffMultiplicitiesOfReferenceGroups) {
  // Multiplicities of the special positions, letter a first (International
  // Tables, Vol. A); the cell of a centred group counts all lattice points.
  set_spgr_info();
  set_wyckoff_info();
  const std::pair<const char*, std::vector<int>> cases[] = {
      {"P 21/C", {2, 2, 2, 2}},
      {"P M -3 M", {1, 1, 3, 3, 6, 6, 8, 12, 12, 12, 24, 24, 24}},
      {"F M -3 M", {4, 4, 8, 24, 24, 32, 48, 48, 48, 96, 96}},
      {"F D -3 M", {8, 8, 16, 16, 32, 48, 96, 96}},
      {"I A -3 D", {16, 16, 24, 24, 32, 48, 48}},
      {"R -3 M", {3, 3, 6, 9, 9, 18, 18, 18}},
      {"R -3 M:R", {1, 1, 2, 3, 3, 6, 6, 6}},
      {"P 6/M M M", {1, 1, 2, 2, 2, 3, 3, 4, 6, 6, 6, 6, 6, 12, 12, 12, 12}},
      {"P 4/M M M", {1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 4, 4, 8, 8, 8, 8, 8}},
      {"P N M A", {4, 4, 4}},
      {"I 4/M M M", {2, 2, 4, 4, 4, 8, 8, 8, 8, 8, 16, 16, 16, 16}},
      {"P 4/N N C", {2, 2, 4, 4, 4, 8, 8, 8, 8, 8}},
      {"P 4/N N C:1", {2, 2, 4, 4, 4, 8, 8, 8, 8, 8}},
      {"P 42 2 2", {2, 2, 2, 2, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4}},
      {"I 41 2 2", {4, 4, 8, 8, 8, 8}},
  };
  for (const auto& [hm, expected] : cases) {
    const int w = find_wyckoff_by_hm(hm);
    ASSERT_GT(w, 0) << hm;
    const std::vector<Op> ops = close_group(parse_hall(Spgr_Info(find_spgr_by_hm(hm)).Hall));
    std::vector<int> got;
    for (int k = 1; k <= Wyckoff_Info(w).Num_Orbit; ++k) {
      got.push_back(static_cast<int>(orbit_of(family_point(parse_op(trimmed(Wyckoff_Info(w).Orbit(k)))), ops).size()));
    }
    EXPECT_EQ(got, expected) << hm;
  }
}

// ---------------------------------------------------------------------------
// Repeated Hall symbols

// The operators of a setting in the coordinates of another setting of the
// same orthorhombic group: x' = Q x, W' = Q W Q^-1, for the ITA setting
// symbols (the new basis vectors in terms of the standard ones).
Op permuted(const Op& op, const std::array<int, 9>& q) {
  std::array<int, 9> qt{};  // a signed permutation: Q^-1 = Q^T
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) qt[3 * i + j] = q[3 * j + i];
  }
  Op out;
  for (size_t i = 0; i < 3; ++i) {
    int t = 0;
    for (size_t j = 0; j < 3; ++j) {
      t += q[3 * i + j] * op.t[j];
      for (size_t k = 0; k < 3; ++k) {
        for (size_t l = 0; l < 3; ++l) out.r[3 * i + l] += q[3 * i + j] * op.r[3 * j + k] * qt[3 * k + l];
      }
    }
    out.t[i] = ((t % 24) + 24) % 24;
  }
  return out;
}

std::array<int, 9> setting_matrix(std::string_view code) {
  // Coordinates in the setting from the standard ones, by rows.
  if (!code.empty() && (code[0] == '1' || code[0] == '2')) code.remove_prefix(1);
  if (code.empty()) return {1, 0, 0, 0, 1, 0, 0, 0, 1};
  if (code == "ba-c") return {0, 1, 0, 1, 0, 0, 0, 0, -1};
  if (code == "cab") return {0, 0, 1, 1, 0, 0, 0, 1, 0};
  if (code == "-cba") return {0, 0, -1, 0, 1, 0, 1, 0, 0};
  if (code == "bca") return {0, 1, 0, 0, 0, 1, 1, 0, 0};
  if (code == "a-cb") return {1, 0, 0, 0, 0, 1, 0, -1, 0};
  ADD_FAILURE() << "unknown setting " << code;
  return {};
}

std::set<Op> operators_in_standard_axes(const Spgr_Info_Type& r) {
  const std::array<int, 9> q = setting_matrix(trimmed(r.Setting_Code));
  std::array<int, 9> qt{};
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) qt[3 * i + j] = q[3 * j + i];
  }
  std::set<Op> ops;
  for (const Op& op : close_group(parse_hall(r.Hall))) ops.insert(permuted(op, qt));
  return ops;
}

TEST(SymmetryTables, OrthorhombicSettingsAreAxisPermutationsOfTheStandardOne) {
  // The settings of an orthorhombic group share its origin: their operators,
  // taken back to the standard axes by the setting symbol, are those of the
  // standard row of the same origin choice.  This checks the Hall symbols of
  // rows 382/384, 386/388 and 390/392 against the standard row 382.  The six
  // ":1" rows of groups 62, 63, 64 and 72 carry another origin and no setting
  // symbol, and are left out.
  set_spgr_info();
  std::map<std::pair<int, char>, std::set<Op>> standard;  // by group and origin mark
  for (int i = 163; i <= 409; ++i) {
    const Spgr_Info_Type& r = Spgr_Info(i);
    const std::string code(trimmed(r.Setting_Code));
    const char origin = has_suffix(r.HM, ":1") ? '1' : '2';
    if (origin == '1' && !kTwoOrigins.count(r.N)) continue;
    const std::set<Op> ops = operators_in_standard_axes(r);
    auto [it, fresh] = standard.emplace(std::make_pair(r.N, origin), ops);
    if (fresh) {
      EXPECT_TRUE(code.empty() || code == "1" || code == "2") << "row " << i << " first of its origin: " << code;
    } else {
      EXPECT_TRUE(it->second == ops) << "row " << i << " " << r.HM << " " << r.Hall << " (" << code << ")";
    }
  }
}

// The origin shifts s (multiples of 1/8, in 1/24) that carry the operators
// one onto two: with the origin moved to s, x2 = x1 - s, an operator (R, t)
// becomes (R, t + (R - I) s).
std::vector<std::array<int, 3>> origin_shifts(const std::vector<Op>& one, const std::set<Op>& two) {
  std::vector<std::array<int, 3>> shifts;
  for (int s = 0; s < 512; ++s) {
    const std::array<int, 3> v = {3 * (s % 8), 3 * (s / 8 % 8), 3 * (s / 64)};
    std::set<Op> moved;
    for (const Op& op : one) {
      Op m = op;
      for (size_t a = 0; a < 3; ++a) {
        int d = -v[a];
        for (size_t b = 0; b < 3; ++b) d += op.r[3 * a + b] * v[b];
        m.t[a] = (((op.t[a] + d) % 24) + 24) % 24;
      }
      moved.insert(m);
    }
    if (moved == two) shifts.push_back(v);
  }
  return shifts;
}

TEST(SymmetryTables, TheTwoOriginChoicesDescribeOneGroup) {
  // The operators of origin choice 1, moved to an origin at some point s
  // (x -> x - s, a multiple of 1/8), are those of origin choice 2 in the same
  // axes; and the origin-2 operators hold the inversion at the origin.
  set_spgr_info();
  int pairs = 0;
  for (int i = 1; i <= 612; ++i) {
    const Spgr_Info_Type& r = Spgr_Info(i);
    if (!has_suffix(r.HM, ":1") || !kTwoOrigins.count(r.N)) continue;
    const std::string bare(trimmed(r.HM).substr(0, len_trim(r.HM) - 2));
    const int j = find_spgr_by_hm(bare);
    ASSERT_GT(j, i) << r.HM;
    ++pairs;
    const std::vector<Op> one = close_group(parse_hall(r.Hall));
    const std::vector<Op> two_list = close_group(parse_hall(Spgr_Info(j).Hall));
    const std::set<Op> two(two_list.begin(), two_list.end());
    EXPECT_TRUE(two.count(make_op({-1, 0, 0, 0, -1, 0, 0, 0, -1}))) << Spgr_Info(j).HM;
    EXPECT_FALSE(origin_shifts(one, two).empty()) << "rows " << i << " " << r.HM << " " << r.Hall << " and " << j << " " << Spgr_Info(j).Hall;
  }
  // 24 groups in the standard axes, and the further axis settings with
  // distinct symbols (ITA): two of 50 (P N C B, P C N A), two of 59
  // (P N M M, P M N M), five of 68.
  EXPECT_EQ(pairs, 24 + 2 + 2 + 5);
}

TEST(SymmetryTables, WyckoffLettersAgreeBetweenTheTwoOrigins) {
  // Each position of a ":1" Wyckoff row, taken at a generic point and moved
  // to origin choice 2, lies (up to an operation of the group) on the
  // position of the same letter in the bare row: ITA letters name the same
  // positions in both origin choices.  Some origin shift that carries the
  // operators of one choice onto the other must do this for every letter.
  set_spgr_info();
  set_wyckoff_info();
  int pairs = 0;
  for (int i = 1; i <= 273; ++i) {
    const Wyckoff_Info_Type& w1 = Wyckoff_Info(i);
    if (!has_suffix(w1.HM, ":1")) continue;
    const std::string bare(trimmed(w1.HM).substr(0, len_trim(w1.HM) - 2));
    const int j = find_wyckoff_by_hm(fixed_text(bare, 12));
    ASSERT_GT(j, 0) << w1.HM;
    const Wyckoff_Info_Type& w2 = Wyckoff_Info(j);
    ++pairs;
    ASSERT_EQ(w1.Num_Orbit, w2.Num_Orbit) << w1.HM;
    const std::vector<Op> one = close_group(parse_hall(Spgr_Info(find_spgr_by_hm(w1.HM)).Hall));
    const std::vector<Op> two_list = close_group(parse_hall(Spgr_Info(find_spgr_by_hm(w2.HM)).Hall));
    const std::set<Op> two(two_list.begin(), two_list.end());
    bool some_shift_fits = false;
    std::string misfit;
    for (const std::array<int, 3>& v : origin_shifts(one, two)) {
      bool fits = true;
      for (int k = 1; k <= w1.Num_Orbit && fits; ++k) {
        Point p = family_point(parse_op(trimmed(w1.Orbit(k))));
        for (size_t a = 0; a < 3; ++a) p[a] = wrap(p[a] - v[a] / 24.0);
        const Op family = parse_op(trimmed(w2.Orbit(k)));
        bool on = false;
        for (const Point& q : orbit_of(p, two_list)) on = on || on_family(family, q);
        if (!on) {
          fits = false;
          misfit = std::string(1, static_cast<char>('a' + k - 1)) + " " + std::string(trimmed(w1.Orbit(k)));
        }
      }
      some_shift_fits = some_shift_fits || fits;
    }
    EXPECT_TRUE(some_shift_fits) << w1.HM << " and " << w2.HM << ": position " << misfit;
  }
  // The 24 groups with two origin choices (ITA), in their standard axes.
  EXPECT_EQ(pairs, 24);
}

// The short monoclinic symbol of a full one: the "1" parts dropped.
std::string short_monoclinic(std::string_view hm) {
  std::string out;
  for (const std::string& w : words(hm)) {
    if (w == "1") continue;
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

TEST(SymmetryTables, RepeatedHallSymbolsNameOneSetting) {
  // Where two rows share a Hall symbol, they are one setting under two
  // spellings: a full and a short monoclinic symbol, the same text twice
  // (rows 111 and 113), the m-3 and m3 forms of a cubic symbol, or the two
  // symbols of group 68 (e glide) whose operators agree in standard axes.
  set_spgr_info();
  std::map<std::string, int> first;
  int repeats = 0;
  for (int i = 1; i <= 612; ++i) {
    const Spgr_Info_Type& r = Spgr_Info(i);
    auto [it, fresh] = first.emplace(std::string(trimmed(r.Hall)), i);
    if (fresh) continue;
    ++repeats;
    const Spgr_Info_Type& f = Spgr_Info(it->second);
    ASSERT_EQ(f.N, r.N) << "rows " << it->second << ", " << i;
    const std::string a(trimmed(f.HM)), b(trimmed(r.HM));
    std::string a3 = a;
    for (size_t p = a3.find("-3"); p != std::string::npos; p = a3.find("-3")) a3.erase(p, 1);
    bool spelling = false;
    if (r.N >= 3 && r.N <= 15) {
      spelling = (a == b || short_monoclinic(a) == b) && f.Setting_Code == r.Setting_Code;
    } else if (r.N >= 195) {
      spelling = a3 == b && f.Setting_Code == r.Setting_Code;
    } else if (r.N == 68) {
      spelling = has_suffix(f.HM, ":1") && has_suffix(r.HM, ":1") &&
                 operators_in_standard_axes(f) == operators_in_standard_axes(r);
    }
    EXPECT_TRUE(spelling) << "rows " << it->second << " " << a << " and " << i << " " << b << ": " << r.Hall;
  }
  // Monoclinic: 38 short-symbol rows and row 113; group 68: three :1 pairs;
  // cubic: the old spelling of each of the 17 groups of classes m-3 and m-3m.
  EXPECT_EQ(repeats, 39 + 3 + 17);
  // A search by a repeated Hall symbol finds the earlier row.
  const std::pair<const char*, int> earlier[] = {
      {"P 2y", 15}, {"-P 2yc", 111}, {"C 2 2 -1bc", 382}, {"A 2 2 -1ac", 386}, {"B 2 2 -1bc", 390}, {"-P 2 2 3", 559}};
  for (const auto& [hall, row] : earlier) {
    EXPECT_EQ(find_spgr_by_hall(hall), row) << hall;
    EXPECT_EQ(find_spgr_by_hall(hall, false), row) << hall;
  }
}

// ---------------------------------------------------------------------------
// Setting-convention table

TEST(SymmetryTables, SchoenfliesSymbolsOfReferenceGroups) {
  set_system_equiv();
  const std::pair<int, const char*> cases[] = {
      {1, "C1_1"}, {2, "C1_i"}, {14, "C5_2h"}, {19, "D4_2"}, {62, "D16_2h"}, {82, "S2_4"},
      {141, "D19_4h"}, {167, "D6_3d"}, {194, "D4_6h"}, {198, "T4"}, {205, "T6_h"},
      {214, "O8"}, {225, "O5_h"}, {227, "O7_h"}, {230, "O10_h"},
  };
  for (const auto& [n, s] : cases) EXPECT_EQ(trimmed(System_Equiv(n).Schoenflies), s) << n;
}

TEST(SymmetryTables, SchoenfliesSymbolsCountTheGroupsOfEachPointGroup) {
  // Point group in Schoenflies notation for each crystal class, in the order
  // of crystal_classes(); the serial is the place of the group in its class.
  const std::pair<const char*, const char*> schoenflies[] = {
      {"C", "1"},  {"C", "i"},  {"C", "2"},  {"C", "s"},  {"C", "2h"}, {"D", "2"},  {"C", "2v"}, {"D", "2h"},
      {"C", "4"},  {"S", "4"},  {"C", "4h"}, {"D", "4"},  {"C", "4v"}, {"D", "2d"}, {"D", "4h"}, {"C", "3"},
      {"C", "3i"}, {"D", "3"},  {"C", "3v"}, {"D", "3d"}, {"C", "6"},  {"C", "3h"}, {"C", "6h"}, {"D", "6"},
      {"C", "6v"}, {"D", "3h"}, {"D", "6h"}, {"T", ""},   {"T", "h"},  {"O", ""},   {"T", "d"},  {"O", "h"},
  };
  set_system_equiv();
  const auto& classes = crystal_classes();
  ASSERT_EQ(classes.size(), 32u);
  for (size_t c = 0; c < classes.size(); ++c) {
    for (int n = classes[c].first; n <= classes[c].last; ++n) {
      std::string expected = std::string(schoenflies[c].first) + std::to_string(n - classes[c].first + 1);
      if (*schoenflies[c].second != '\0') expected += std::string("_") + schoenflies[c].second;
      EXPECT_EQ(System_Equiv(n).Schoenflies, fixed_text(expected, 6)) << n;
    }
  }
}

TEST(SymmetryTables, ConventionChangesHaveTheDeterminantsOfTheirCells) {
  set_system_equiv();
  set_it_gen();
  const std::set<int> ko_mirrored = {26, 30, 62, 63, 64};  // x and y exchanged
  for (int n = 1; n <= 230; ++n) {
    const System_Equiv_Type& e = System_Equiv(n);
    for (const std::string* f : {&e.KO, &e.BC, &e.ZA}) {
      EXPECT_TRUE((*f)[0] == '-' || ((*f)[0] == ' ' && (*f)[1] != ' ')) << n << " sign position: " << *f;
    }
    EXPECT_NE(e.ML[0], ' ') << n;
    const bool rh = kRhombohedral.count(n) > 0;
    EXPECT_EQ(triplet_determinant(e.ML), 1) << n << " ML " << e.ML;
    EXPECT_EQ(triplet_determinant(adjustl(e.KO)), rh ? 3 : (ko_mirrored.count(n) ? -1 : 1)) << n << " KO " << e.KO;
    EXPECT_EQ(triplet_determinant(adjustl(e.ZA)), rh ? 3 : 1) << n << " ZA " << e.ZA;
    // A primitive cell of a centred lattice holds one lattice point.
    EXPECT_EQ(triplet_determinant(adjustl(e.BC)), lattice_points(IT_Gen_Table(n)[0])) << n << " BC " << e.BC;
  }
}

// ---------------------------------------------------------------------------
// Generator table and get_generators

TEST(SymmetryTables, GeneratorTableEntries) {
  set_it_gen();
  EXPECT_TRUE(IT_Gen_Table_Set);
  EXPECT_EQ(IT_Gen_Table(14), fixed_text("P 21/c    : -x,y+1/2,-z+1/2; -x,-y,-z", 120));
  EXPECT_EQ(len_trim(IT_Gen_Table(227)), 114);
  std::set<std::string> symbols;
  int centric = 0;
  for (int n = 1; n <= 230; ++n) {
    const std::string& e = IT_Gen_Table(n);
    ASSERT_EQ(e.substr(10, 2), ": ") << n;
    symbols.insert(u_case(trimmed(slice(e, 1, 10))));
    // Only the centrosymmetric groups end with the inversion.
    const std::string_view gens = trimmed(e);
    const bool ends_with_inversion = gens.size() >= 8 && gens.substr(gens.size() - 8) == "-x,-y,-z";
    EXPECT_EQ(ends_with_inversion, class_of(n).centric) << n;
    centric += ends_with_inversion;
    // The centring translations come first.
    const char lattice = e[0];
    const std::string first = std::string(slice(e, 13, 26));
    if (lattice == 'P' && n > 1) {  // entry 1 is the identity alone
      EXPECT_NE(first.find('-'), std::string::npos) << n << ": no pure translation";
    } else if (lattice == 'I') {
      EXPECT_EQ(first, "x+1/2,y+1/2,z+") << n;
    } else if (lattice == 'R') {
      EXPECT_EQ(first, "x+1/3,y+2/3,z+") << n;
    }
  }
  EXPECT_EQ(symbols.size(), 230u);  // distinct, also without regard to case
  EXPECT_EQ(centric, 92);           // the 92 centrosymmetric space groups
}

TEST(SymmetryTables, GetGeneratorsByNumberAndSymbol) {
  std::string g15(120, '?');
  get_generators("15", g15);
  EXPECT_FALSE(SymTab_Error_Flag);
  EXPECT_EQ(g15, fixed_text(" x+1/2,y+1/2,z; -x,y,-z+1/2; -x,-y,-z", 120));

  auto by = [](std::string_view s, size_t len = 130) {
    std::string out(len, '?');
    get_generators(s, out);
    EXPECT_FALSE(SymTab_Error_Flag) << "\"" << s << "\"";
    return out;
  };
  // Each text names the group of the number beside it.
  const std::pair<std::string, int> cases[] = {
      {" 62 ", 62},           {"62 and more", 62},     {"62,7", 62},       {"+62", 62},
      {"p 21/c", 14},         {fixed_text("P 21/C", 20), 14},               {"P 2", 3},
      {"c m c a", 64},        {"C M C A", 64},         {"R 3", 146},       {"F d -3 m", 227},
      {fixed_text("P 21 21 21", 30), 19},              {"p 63/m m c", 194},
      // A text shorter than the symbol field finds the first symbol that
      // begins with it (International Tables order: C 2/m is 12, P 21/m 11).
      {"C 2/", 12},           {"P 21/", 11},           {"P", 1},           {"", 1},
      {"P 4/n", 85},          {"f m -3", 202},
  };
  for (const auto& [text, n] : cases) EXPECT_EQ(by(text), by(std::to_string(n))) << "\"" << text << "\"";
  EXPECT_NE(by("62"), by("14"));
  // The result keeps the caller's length: cut or blank-filled.
  EXPECT_EQ(by("14", 10), " -x,y+1/2,");
  EXPECT_EQ(by("1", 140), fixed_text(" x,y,z", 140));
}

TEST(SymmetryTables, GetGeneratorsFailures) {
  // Unknown symbols, symbols of other settings, Hall symbols, blank texts
  // and a number beyond the integer range.
  const std::string failures[] = {"99999999999999", "P 1 21/C 1", "-P 2ybc", "P 21/c extra", "P 21 21 21X",
                                  "   ",            "P N N N:1",  "C m c e", ",5",           "C 2/X"};
  for (const std::string& s : failures) {
    std::string out(120, '#');
    SymTab_Error_Message = blank_text(150);
    get_generators(s, out);
    EXPECT_TRUE(SymTab_Error_Flag) << "\"" << s << "\"";
    EXPECT_EQ(trimmed(SymTab_Error_Message), " Error in the symbol or number of the space group") << s;
    EXPECT_EQ(SymTab_Error_Message.size(), 150u);
    EXPECT_EQ(out, std::string(120, '#')) << "\"" << s << "\"";
  }
  // A number outside 1..230 fails with the identity generator of group 1.
  for (const char* s : {"0", "-3", "231", " 500 x"}) {
    std::string out(120, '#');
    get_generators(s, out);
    EXPECT_TRUE(SymTab_Error_Flag) << "\"" << s << "\"";
    EXPECT_EQ(out, fixed_text(" x,y,z", 120)) << "\"" << s << "\"";
  }
  // A later success clears the flag but keeps the message.
  std::string out(120, ' ');
  get_generators("2", out);
  EXPECT_FALSE(SymTab_Error_Flag);
  EXPECT_EQ(trimmed(SymTab_Error_Message), " Error in the symbol or number of the space group");
  EXPECT_EQ(trimmed(out), " -x,-y,-z");
}

TEST(SymmetryTables, GetGeneratorsFillsTheTableOnce) {
  std::string out(120, ' ');
  get_generators("1", out);
  ASSERT_TRUE(IT_Gen_Table_Set);
  const std::string saved = IT_Gen_Table(5);
  IT_Gen_Table(5) = fixed_text("C 2       : marker", 120);
  for (int k = 0; k < 3; ++k) get_generators("7", out);
  get_generators("5", out);
  EXPECT_EQ(trimmed(out), " marker");
  IT_Gen_Table(5) = saved;
}

TEST(SymmetryTables, PnThreeMTwoFoldAxesInTheirLetterOrder) {
  // International Tables A, P n -3 m (224): 24i ..2 on 1/2,y,-y and 24j ..2
  // on 1/2,y,y+1/2 in origin choice 2; 1/4,y,-y+1/2 is 24j and
  // 1/4,y,y+1/2 is 24i in origin choice 1 (cctbx's table and spglib agree;
  // no origin shift of the normaliser exchanges them).
  set_wyckoff_info();
  const struct {
    const char* hm;
    const char* i;
    const char* j;
  } rows[] = {{"P N -3 M", "1/2,y,-y", "1/2,y,y+1/2"}, {"P N -3 M:1", "1/4,y,y+1/2", "1/4,y,-y+1/2"}};
  for (const auto& r : rows) {
    const int row = find_wyckoff_by_hm(fixed_text(r.hm, 12));
    ASSERT_GT(row, 0) << r.hm;
    EXPECT_EQ(trimmed(Wyckoff_Info(row).Orbit(9)), r.i) << r.hm;
    EXPECT_EQ(trimmed(Wyckoff_Info(row).Orbit(10)), r.j) << r.hm;
  }
}

// The Schoenflies symbol of every group is that of the International
// Tables (Vol. A), letter, superscript, "_", subscript (D2h^16 is D16_2h);
// cctbx (sgtbx) as the optional oracle.
TEST(SystemEquiv, SchoenfliesSymbolsAreThoseOfTheTables) {
  if (std::system("/usr/bin/python3 -c 'import cctbx.sgtbx' > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-cctbx is not installed (optional oracle)";
  {
    std::ofstream py("schoenflies.py");
    py << "from cctbx import sgtbx\n"
          "for n in range(1, 231):\n"
          "    s = sgtbx.space_group_symbols(n).schoenflies()\n"
          "    base, sup = s.split('^')\n"
          "    print(n, base[0] + sup + ('_' + base[1:] if len(base) > 1 else ''))\n";
  }
  ASSERT_EQ(std::system("/usr/bin/python3 schoenflies.py > schoenflies.txt 2>&1"), 0);
  set_system_equiv();
  std::ifstream in("schoenflies.txt");
  int rows = 0;
  int n = 0;
  for (std::string want; in >> n >> want; ++rows) {
    ASSERT_TRUE(n >= 1 && n <= Num_System_Equiv) << n;
    EXPECT_EQ(std::string(trimmed(System_Equiv(n).Schoenflies)), want) << "group " << n;
  }
  EXPECT_EQ(rows, 230);
}

}  // namespace korv_symmetry_tables_test

}  // namespace korv
