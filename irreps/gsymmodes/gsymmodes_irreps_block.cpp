/*
 * Turns a space-group text and a propagation vector into the operator and matrix lines of an
 * irreps block. The text is reduced to a group number, the number picks a range of table entries,
 * and an entry is chosen when its star has the right number of arms and a least-squares fit of its
 * free parameters reproduces k. block_lines then formats the matrices for those fitted parameters,
 * for a unit in Write_Irreps_Block and for a file in the console dialogue. Both routes share the
 * global PIR_Table, which must have been read before any selection, and report its failures
 * through PIR_Error_Message.
 */
#include "gsymmodes_irreps_block.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_spacegroup.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_propagation_vectors.h"

namespace gsymmodes {

namespace {

std::string no_blanks(std::string s) {
  std::string t;
  for (char c : s)
    if (c != ' ') t += c;
  return t;
}

// Carriage returns and tabs go too, so a line from a file with CR LF ends compares like any other.
std::string rtrim(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r')) --n;
  return std::string(s.substr(0, n));
}

bool is_digit16(char c) { return c >= '1' && c <= '6'; }

// Least-squares values of the free parameters of record b of irrep ir that
// bring its k-vector onto k; the residual is the summed deviation.
Vec3d solve_parameters(int ir, int b, const korv::Vec3f& k, double& residual) {
  const PIR_Irrep& e = PIR_Table.irreps(ir);
  // A record is 16 small integers in four groups of four, each holding three numerators and their
  // common denominator. Group 0 is the constant part, groups 1 to 3 the coefficients of the three
  // parameters. Both k_pointer and b count from 1.
  const std::int8_t* r = PIR_Table.k_pool.data() + (e.k_pointer - 1) + 16 * (b - 1);
  // A zero denominator, here and in the coefficient groups, counts as 1 so that an empty group
  // does not divide by zero.
  const double q0 = r[3] == 0 ? 1.0 : r[3];
  double rhs[3], a[3][3] = {};  // a[i][g]: component i of coefficient group g
  bool free[3] = {};
  for (int i = 0; i < 3; ++i) rhs[i] = k.e[static_cast<size_t>(i)] - r[i] / q0;
  for (int g = 0; g < 3; ++g) {
    const std::int8_t* c = r + 4 * (g + 1);
    const double q = c[3] == 0 ? 1.0 : c[3];
    for (int i = 0; i < 3; ++i) {
      a[i][g] = c[i] / q;
      if (c[i] != 0) free[g] = true;
    }
  }
  // Normal equations over the free parameters, by Gaussian elimination with
  // partial pivoting (at most 3 x 3).
  int idx[3], m = 0;
  // Parameters whose coefficients are all zero stay out of the system, since they would add a zero
  // row; they keep the value 0 in the result.
  for (int g = 0; g < 3; ++g)
    if (free[g]) idx[m++] = g;
  // Column m holds the right-hand side. For the line (2a, a, 0) and k = (0.4, 0.2, 0) the system
  // is the single equation 5a = 1.0, hence a = 0.2.
  double n[3][4] = {};
  for (int p = 0; p < m; ++p) {
    for (int s = 0; s < m; ++s)
      for (int i = 0; i < 3; ++i) n[p][s] += a[i][idx[p]] * a[i][idx[s]];
    for (int i = 0; i < 3; ++i) n[p][m] += a[i][idx[p]] * rhs[i];
  }
  for (int c = 0; c < m; ++c) {
    int piv = c;
    for (int rr = c + 1; rr < m; ++rr)
      if (std::abs(n[rr][c]) > std::abs(n[piv][c])) piv = rr;
    for (int s = 0; s <= m; ++s) std::swap(n[c][s], n[piv][s]);
    // No usable pivot means this parameter depends on the others; the column is skipped and the
    // parameter is left at 0 below.
    if (std::abs(n[c][c]) < 1e-12) continue;
    // Rows above the pivot are cleared as well as those below, so no back substitution is needed
    // and each parameter is one division.
    for (int rr = 0; rr < m; ++rr) {
      if (rr == c) continue;
      const double f = n[rr][c] / n[c][c];
      for (int s = 0; s <= m; ++s) n[rr][s] -= f * n[c][s];
    }
  }
  Vec3d params{};
  for (int p = 0; p < m; ++p)
    if (std::abs(n[p][p]) >= 1e-12) params.e[static_cast<size_t>(idx[p])] = n[p][m] / n[p][p];
  // The fit always yields some parameters, so k is rebuilt from them to see whether it was really
  // met. For (2a, a, 0) and k = (0.4, 0.3, 0), a = 0.22 gives (0.44, 0.22, 0) and a residual of
  // 0.12. The differences are plain ones: k is not reduced by a reciprocal lattice vector here.
  const Vec3d kb = PIR_K_Vector(ir, b, params, true);
  residual = 0.0;
  for (int i = 0; i < 3; ++i) residual += std::abs(kb.e[static_cast<size_t>(i)] - k.e[static_cast<size_t>(i)]);
  return params;
}

}  // namespace

std::string Compact_SG_Symbol(std::string_view symbol) {
  std::vector<std::string> pieces;
  size_t i = 0;
  while (i < symbol.size()) {
    while (i < symbol.size() && symbol[i] == ' ') ++i;
    size_t j = i;
    while (j < symbol.size() && symbol[j] != ' ') ++j;
    if (j > i) pieces.push_back(std::string(symbol.substr(i, j - i)));
    i = j;
  }
  std::string joined;
  for (std::string p : pieces) {
    // Cutting to six characters comes before the underscore is put in: "P212121" becomes "P21212"
    // and then "P2_1212", which is no table symbol. Screw axes written without blanks between them
    // are therefore not recognised.
    if (p.size() > 6) p.resize(6);
    for (size_t c = 0; c + 1 < p.size(); ++c) {
      // Two adjacent digits from 1 to 6 are taken as a screw axis. Just the first pair of a piece
      // is split, so each axis needs its own blank-separated piece.
      if (is_digit16(p[c]) && is_digit16(p[c + 1])) {
        std::string rest = p.substr(c + 1);
        if (rest.size() > 6) rest.resize(6);
        p = p.substr(0, c + 1) + "_" + rest;
        break;
      }
    }
    joined += p;
  }
  if (joined.size() > 30) joined.resize(30);
  joined = no_blanks(joined);
  // "P2_12_12_1" just fills the ten characters; the table's symbols have to be cut at the same
  // length to match.
  if (joined.size() > 10) joined.resize(10);
  return joined;
}

int SG_Number_Of_Compact_Symbol(std::string_view compact) {
  const std::string c = rtrim(compact);
  for (int g = 1; g <= 230; ++g)
    if (c == SG_Compact_Symbols[g - 1]) return g;
  return 0;
}

// Returns -1, not 0, for a number outside 1 to 230, so callers must test for a value below 1 and
// not for 0 alone.
int SG_Number_Of_Text(std::string_view text) {
  const std::string t = rtrim(text);
  size_t a = t.find_first_not_of(' ');
  if (a == std::string::npos) return 0;
  char* end = nullptr;
  const long n = std::strtol(t.c_str() + a, &end, 10);
  // The whole text must be numeric to count as a number; trailing blanks are already gone, so " 62
  // " passes, while text with anything after the digits is tried as a symbol.
  if (end != t.c_str() + a && *end == '\0') return n >= 1 && n <= 230 ? static_cast<int>(n) : -1;
  return SG_Number_Of_Compact_Symbol(Compact_SG_Symbol(t));
}

std::vector<Selected_Irrep> Select_Irreps(int number, const korv::Vec3f& k, int star_arms) {
  std::vector<Selected_Irrep> out;
  if (number < 1 || number > PIR_Groups) return out;
  const auto [first, last] = PIR_Table.range[static_cast<size_t>(number)];
  // A range starting at 0 marks a group without entries in the table.
  if (first == 0) return out;
  const double tolerance = static_cast<double>(0.001f);
  for (int i = first; i <= last; ++i) {
    const PIR_Irrep& e = PIR_Table.irreps(i);
    // An entry without operators or k-vectors cannot give a block, and one with another number of
    // arms belongs to a different kind of k.
    if (e.op_count == 0 || e.k_count == 0 || e.star_size != star_arms) continue;
    // k is compared with the irrep's first k-vector record, its free
    // parameters solved for k (the table writes a line such as (2a, a, 0),
    // which k's own components put in place of the parameters never meet).
    double residual = 0.0;
    const Vec3d params = solve_parameters(i, 1, k, residual);
    if (residual <= tolerance) out.push_back(Selected_Irrep{i, e.dimension, e.label, params});
    if (out.size() >= static_cast<size_t>(PIR_Max_Ops)) break;
  }
  return out;
}

namespace {

// The lines of the block for group `number` and k (the comment line carries
// `text`); empty when no irrep matches or the extended group has no half
// star.  selected receives the irreps chosen.
std::vector<std::string> block_lines(int number, std::string_view text, const korv::Vec3f& k, bool extended,
                                     std::vector<Selected_Irrep>& selected) {
  std::vector<std::string> lines;
  korv::Space_Group_Type spg;
  // The group is built from its number, so the spelling of the symbol given by the user has no
  // influence on the star.
  korv::Set_SpaceGroup(std::to_string(number), spg);
  korv::Group_K_Type gk;
  korv::Set_Group_K(k, spg, gk);
  const int nk = gk.num_arms;
  selected = Select_Irreps(number, k, nk);
  if (selected.empty()) return lines;
  // The first irrep of the group sets the operator count for the whole block; a chosen irrep with
  // fewer operators ends the work further down with no lines.
  const int nops = PIR_Table.irreps(PIR_Table.range[static_cast<size_t>(number)][0]).op_count;
  // The extended form keeps the part of each matrix belonging to k, or to k and -k together. With
  // four arms and k not equivalent to -k the divisor is 2, so dimension 4 becomes 2. One arm with
  // k not equivalent to -k gives 1 / 2 = 0, and no block is made.
  const int divisor = extended ? (gk.k_is_minus_k ? nk : nk / 2) : 1;
  if (divisor < 1) return lines;
  std::vector<int> dims;
  for (const Selected_Irrep& s : selected) dims.push_back(s.dimension / divisor);
  for (int d : dims)
    if (d < 1) return lines;
  // Operator texts and matrices (single precision, as written).
  std::vector<std::string> texts(static_cast<size_t>(nops));
  std::vector<std::vector<korv::Array2<float>>> mats(selected.size());
  korv::Array2<double> D(PIR_Max_Dim, PIR_Max_Dim);
  for (size_t j = 0; j < selected.size(); ++j) {
    const PIR_Irrep& e = PIR_Table.irreps(selected[j].irrep);
    if (e.op_count < nops) return lines;
    for (int o = 1; o <= nops; ++o) {
      Mat4i M{};
      if (!pir_data_unpack_operatormatrix(selected[j].irrep, o, M)) return lines;
      korv::Mat3i R{};
      korv::Vec3f t{};
      for (int a = 1; a <= 3; ++a) {
        // Element (4,4) is the common denominator of the operator. Integer division suits the
        // rotation part, whereas the translation is divided in floating point to keep fractions
        // such as 1/2.
        for (int b = 1; b <= 3; ++b) R(a, b) = M(a, b) / M(4, 4);
        t(a) = static_cast<float>(M(a, 4)) / static_cast<float>(M(4, 4));
      }
      // The operator texts come from the first chosen irrep and stand above the matrices of all of
      // them, which relies on every irrep listing the operators in the same order.
      if (j == 0) {
        std::string st(40, ' ');
        korv::get_symsymbi(R, t, st);
        texts[static_cast<size_t>(o - 1)] = rtrim(st);
      }
      if (!pir_data_get_irmatrix(selected[j].irrep, selected[j].params, M, D, e.dimension)) return lines;
      korv::Array2<float> f(e.dimension, e.dimension);
      for (int b = 1; b <= e.dimension; ++b)
        for (int a = 1; a <= e.dimension; ++a) f(a, b) = static_cast<float>(D(a, b));
      mats[j].push_back(std::move(f));
    }
  }
  char buf[32];
  lines.push_back("! Put the number of operators, irreps and dimensions of each irrep   " + rtrim(text));
  std::string key = extended ? "EXTENDED_LITTLE_GROUP " : "FULL_GROUP_IR ";
  std::snprintf(buf, sizeof buf, "%4d%4d", nops, static_cast<int>(selected.size()));
  key += buf;
  for (int d : dims) {
    std::snprintf(buf, sizeof buf, "%3d", d);
    key += buf;
  }
  lines.push_back(key);
  for (int o = 1; o <= nops; ++o) {
    lines.push_back("SG_SYMM: " + texts[static_cast<size_t>(o - 1)]);
    for (size_t j = 0; j < selected.size(); ++j) {
      std::snprintf(buf, sizeof buf, "%2d", static_cast<int>(j + 1));
      // Removing blanks drops both the padding of the number and that of the label: "IRREPR# 4
      // (B2-     ):" becomes "IRREPR#4(B2-):".
      std::string line = no_blanks(std::string("IRREPR#") + buf + " (" + selected[j].label + "):");
      const korv::Array2<float>& m = mats[j][static_cast<size_t>(o - 1)];
      // This is the divided dimension: the extended form writes the leading d x d corner of the
      // full matrix.
      const int d = dims[j];
      // One element further than 1e-5 from an integer switches the whole matrix to the real
      // format, so a matrix never mixes the two. Elements outside the written corner are not
      // looked at.
      bool integral = true;
      for (int a = 1; a <= d; ++a)
        for (int b = 1; b <= d; ++b)
          if (std::abs(m(a, b) - std::nearbyint(m(a, b))) > 1e-5f) integral = false;
      line += "  ";
      for (int a = 1; a <= d; ++a)
        for (int b = 1; b <= d; ++b) {
          if (integral)
            std::snprintf(buf, sizeof buf, "%3ld", std::lround(m(a, b)));
          else
            std::snprintf(buf, sizeof buf, "%10.5f", static_cast<double>(m(a, b)));
          line += buf;
        }
      lines.push_back(line);
    }
  }
  return lines;
}

std::string f84(double x) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%8.4f", x);
  return buf;
}

std::string f105(double x) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%10.5f", x);
  return buf;
}

}  // namespace

void Write_Irreps_Block(int unit, std::string_view directory, std::string_view space_group, const korv::Vec3f& k,
                        bool& table_loaded, bool& written, std::optional<std::string_view> extended,
                        std::string* why) {
  // the reason the table could not be read, kept for the later calls
  static std::string table_error;
  // Callers may pass no string for the reason; written is already false by the time this is used.
  auto fail = [why](const std::string& text) {
    if (why != nullptr) *why = text;
  };
  written = false;
  if (!table_loaded) {
    // Set before the read, so a failed read is not tried again on later calls; they repeat the
    // stored table_error instead. A caller passing false again forces a new read and clears the
    // old error.
    table_loaded = true;
    table_error.clear();
    if (!Read_PIR_Table(directory)) {
      table_error = rtrim(PIR_Error_Message);
      if (table_error.rfind(" => ", 0) == 0) table_error.erase(0, 4);
      // An empty table_error stands for success in the test below, so a failure without a message
      // needs a text of its own.
      if (table_error.empty()) table_error = "the table of irreps cannot be read";
    }
  }
  if (!table_error.empty()) return fail(table_error);
  if (rtrim(space_group).empty()) return fail("no space group is given");
  const int number = SG_Number_Of_Text(space_group);
  if (number < 1 || number > 230)
    return fail("the space group " + rtrim(space_group) + " is not one of the table's symbols");
  std::vector<Selected_Irrep> selected;
  // Cleared so that a message left by earlier work is not reported as the reason for this block.
  PIR_Error_Message.clear();
  const std::vector<std::string> lines = block_lines(number, space_group, k, extended.has_value(), selected);
  // the table module's own words where one of its routines failed
  if (lines.empty() && !rtrim(PIR_Error_Message).empty()) return fail(rtrim(PIR_Error_Message));
  if (lines.empty()) return fail("the table has no irreps of " + rtrim(space_group) + " for this k-vector");
  // The lines are complete before the first one is written, so a failure in the table never leaves
  // half a block on the unit.
  for (const std::string& l : lines) korv::io::write_line(unit, l);
  written = true;
}

bool Irreps_Block_Dialogue(std::istream& in, std::ostream& screen, const std::string& output) {
  const char* suite = std::getenv("PRAVELIN");
  // Without the variable the table is looked for relative to the current directory.
  const std::string dir = suite ? std::string(suite) + "/" : std::string();
  if (!Read_PIR_Table(dir)) {
    screen << PIR_Error_Message << '\n';
    return false;
  }
  // The file is replaced at the start (a dialogue that asks for nothing
  // leaves it empty); the blocks are written into it at the end.
  {
    std::string reason;
    if (!korv::io::write_file_replacing(output, "", reason)) {
      screen << " => " << reason << '\n';
      return false;
    }
  }
  std::ostringstream file;
  // Each break ends the questions but not the work: blocks gathered so far still go to the output
  // after the loop.
  for (;;) {
    screen << " => Enter the space Group (HM-symbol or number): " << std::flush;
    std::string text;
    if (!std::getline(in, text)) break;
    if (text.size() > 20) text.resize(20);
    if (rtrim(text).empty()) break;
    const int number = SG_Number_Of_Text(text);
    if (number < 1 || number > 230) break;
    const std::string compact = SG_Compact_Symbols[number - 1];
    screen << "  SPACE GROUP SYMBOL: " << compact << '\n';
    // The heading is stored before k is asked for, so a dialogue cut off at that point still
    // leaves the heading in the file.
    file << "  SPACE GROUP SYMBOL: " << compact << '\n';
    const auto [first, last] = PIR_Table.range[static_cast<size_t>(number)];
    // Arbitrary parameter values that let free components be recognised in the list: the line (2a,
    // a, 0) is shown as 0.2460 0.1230 0.0000.
    const Vec3d shown{{0.123, 0.456, 0.321}};
    for (int i = first; first > 0 && i <= last; ++i) {
      const PIR_Irrep& e = PIR_Table.irreps(i);
      if (e.k_count == 0) continue;
      const Vec3d kv = PIR_K_Vector(i, 1, shown, true);
      char buf[64];
      std::snprintf(buf, sizeof buf, "%5d", i - first + 1);
      screen << " Irrep#" << buf << ": " << e.label << " Dimension: ";
      std::snprintf(buf, sizeof buf, "%2d", e.dimension);
      screen << buf << " k-vector: " << f84(kv.e[0]) << f84(kv.e[1]) << f84(kv.e[2]) << '\n';
    }
    screen << " => Enter the propagation vector: " << std::flush;
    std::string kline;
    if (!std::getline(in, kline)) break;
    std::istringstream ks(kline);
    korv::Vec3f k{};
    if (!(ks >> k.e[0] >> k.e[1] >> k.e[2])) break;
    screen << " => Extended Little Group (ELG) or Full Irreps (FI): " << std::flush;
    std::string kind;
    if (!std::getline(in, kind)) break;
    // Blanks are dropped and three characters kept, then compared in upper case. Any answer other
    // than ELG, even "Extended", which becomes "EXT", selects the full irreps.
    kind = no_blanks(kind).substr(0, std::min<size_t>(3, no_blanks(kind).size()));
    for (char& c : kind) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::vector<Selected_Irrep> selected;
    const std::vector<std::string> lines = block_lines(number, text, k, kind == "ELG", selected);
    // No matching irrep, or no half star for the extended form, ends the dialogue instead of
    // asking again. Past this point selected has at least one entry and lines has its two header
    // lines.
    if (lines.empty()) break;
    file << lines[0] << '\n' << lines[1] << '\n';
    screen << " => Star of +/-K : \n";
    const PIR_Irrep& e1 = PIR_Table.irreps(selected[0].irrep);
    for (int b = 1; b <= e1.k_count; ++b) {
      const Vec3d kv = PIR_K_Vector(selected[0].irrep, b, selected[0].params, true);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%2d", b);
      screen << "    k" << buf << ": " << f84(kv.e[0]) << f84(kv.e[1]) << f84(kv.e[2]) << '\n';
    }
    // Allocated once at the largest dimension and reused for each irrep; the loops below print the
    // leading part that the irrep fills.
    korv::Array2<double> P(PIR_Max_Dim, PIR_Max_Dim), D(PIR_Max_Dim, PIR_Max_Dim);
    for (const Selected_Irrep& s : selected) {
      const PIR_Irrep& e = PIR_Table.irreps(s.irrep);
      screen << " =>  Irrep(" << e.label << ")\n";
      for (int o = 1; o <= e.op_count; ++o) {
        Mat4i M{};
        pir_data_unpack_operatormatrix(s.irrep, o, M);
        korv::Mat3i R{};
        korv::Vec3f t{};
        for (int a = 1; a <= 3; ++a) {
          for (int b = 1; b <= 3; ++b) R(a, b) = M(a, b) / M(4, 4);
          t(a) = static_cast<float>(M(a, 4)) / static_cast<float>(M(4, 4));
        }
        std::string st(40, ' ');
        korv::get_symsymbi(R, t, st);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%3d", o);
        screen << buf << "  " << rtrim(st) << '\n';
        irr_data_unpack_irmatrix_pointoperator(s.irrep, o, P, PIR_Max_Dim);
        screen << "        P(R)-matrix:";
        for (int a = 1; a <= e.dimension; ++a)
          for (int b = 1; b <= e.dimension; ++b) screen << f105(P(a, b));
        screen << '\n';
        pir_data_get_irmatrix(s.irrep, s.params, M, D, PIR_Max_Dim);
        screen << "  D(g={R|v})-matrix:";
        for (int a = 1; a <= e.dimension; ++a)
          for (int b = 1; b <= e.dimension; ++b) screen << f105(D(a, b));
        screen << '\n';
      }
    }
    for (size_t i = 2; i < lines.size(); ++i) file << lines[i] << '\n';
  }
  screen << '\n';
  std::string reason;
  // With nothing gathered the file is already empty from the replacement at the start, so no
  // second write is needed.
  if (!file.str().empty() && !korv::io::write_file_replacing(output, file.str(), reason)) {
    screen << " => " << reason << '\n';
    return false;
  }
  return true;
}

}  // namespace gsymmodes
