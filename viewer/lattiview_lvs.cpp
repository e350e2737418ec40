/*
 * Reads the text of a scene file into a Scene and writes a Scene back as such text. A read resets
 * the scene, splits the text into lines and lets Reader take them in order with a single cursor; a
 * handler that consumes a run of lines moves that cursor itself. Keywords are searched in an
 * upper-case copy of each line and the values are cut from the original at the same offset.
 * Colour, radius, symmetry and the current magnetic atom carry over between lines, so the order of
 * lines matters. Saving composes the whole text first and can merge in the comments and unknown
 * lines of the old file.
 */
#include "lattiview_lvs.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_crystal_metrics.h"
#include "korv_math_3d.h"
#include "korv_file_names.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_structure_files.h"
#include "korv_text.h"
#include "lattiview_atoms.h"
#include "lattiview_bonds.h"
#include "lattiview_elements.h"
#include "lattiview_moments.h"
#include "lattiview_polyhedra.h"

namespace lattiview {

namespace {

constexpr float rad = 0.017453292519943295f;

// The underscore counts as part of a word, which keeps a search for MAG_STRUCTURE from matching
// inside END_MAG_STRUCTURE. The cast is needed because isalnum is undefined for negative char
// values.
bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Works byte by byte, so the result has the length of the input and an offset found in it also
// fits the original text.
std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Free-format numbers: separated by blanks or commas.
std::vector<std::string> number_tokens(std::string_view t) {
  std::vector<std::string> r;
  std::string cur;
  for (char c : t) {
    if (c == ' ' || c == ',' || c == '\t') {
      // Empty tokens are dropped, so "1, 2" and "1,,2" both give two tokens.
      if (!cur.empty()) r.push_back(cur), cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) r.push_back(cur);
  return r;
}

// The whole token must be a finite number: "1.5x", "nan" and "1e99" are refused. v changes only on
// success, so callers can preset a default.
bool read_real(const std::string& tok, float& v) {
  if (tok.empty()) return false;
  char* end = nullptr;
  float x = std::strtof(tok.c_str(), &end);
  if (end == tok.c_str() || *end != '\0' || !std::isfinite(x)) return false;
  v = x;
  return true;
}

// Reads through a float, so "2.0" gives 2 and "2.5" is refused. The 1e9 bound keeps the cast
// within the range of int.
bool read_int(const std::string& tok, int& v) {
  float x;
  if (!read_real(tok, x) || x != std::floor(x) || std::fabs(x) > 1e9f) return false;
  v = static_cast<int>(x);
  return true;
}

// Needs n numbers at the front of the text and ignores what follows, so further keywords may stand
// after the values. On failure out may be partly filled; use it only when the result is true.
bool read_reals(std::string_view text, int n, float* out) {
  auto tok = number_tokens(text);
  if (static_cast<int>(tok.size()) < n) return false;
  for (int i = 0; i < n; ++i)
    if (!read_real(tok[static_cast<size_t>(i)], out[i])) return false;
  return true;
}

std::vector<std::string> words(std::string_view t) {
  std::vector<std::string> r;
  std::istringstream in{std::string(t)};
  std::string w;
  while (in >> w && r.size() < 10) r.push_back(w.substr(0, 50));
  return r;
}

// An end of npos (keyword not found) or at the end of the line gives an empty string, so a keyword
// without a value reads as no value.
std::string after(const std::string& line, size_t end, size_t n = 256) {
  if (end == std::string::npos || end >= line.size()) return std::string();
  return line.substr(end, n);
}

// L is the left-adjusted line in its own case, U the same text in upper case. They must keep equal
// lengths, since positions found in U are used to cut L.
struct Line {
  std::string L, U;
};

// State of one read, used for a single text and then dropped. It holds references to the scene and
// the file name, so both must outlive it; view may be null, and the orientation keywords are then
// ignored.
struct Reader {
  Scene& s;
  Quaternion* view;
  const std::string& file;
  std::vector<Line> lines;
  size_t i = 0;  // next line (0-based)
  LVS_Read_Report report;

  // Working state.
  Colour colour{0.5f, 0.5f, 0.5f, 1.0f};
  // The last radius used, not only the last one read: atom and bond lines without RADIUS overwrite
  // it with their default, and poly_line and skp_run pass on whatever it holds by then.
  float radius = 1.0f;
  bool nodisplay = false;
  // One run of GENR lines and one run of SYMM lines are accepted outside the block, and neither
  // once a space-group symbol has been given.
  bool group_given = false, generators_allowed = true, operators_allowed = true;
  // Counts the atoms taken outside the magnetic block. While it is zero, matom_line adds the
  // magnetic atoms to the scene itself and an operator list also sets the space group.
  int atoms_taken = 0;
  Vec3f lo{{2, 2, 2}}, hi{{-2, -2, -2}};
  korv::Cell_Type lib_cell;
  bool lib_cell_set = false;
  // Block state.
  bool in_block = false, centring = false, op_just_read = true, op_list = false, time_reversal = false,
       spherical = false, summed = false;
  // Starts with the text kept from the previous read, which stays in force when the block has no
  // LATTICE line.
  std::string lattice;
  std::vector<Vec3f> kvec;
  std::vector<std::string> ops;
  std::vector<std::vector<std::string>> mops;  // [op][set]
  // Number of magnetic operator sets. It follows the operator read last, and hand_symmetry fits
  // every row of the table to it.
  int nmsym = 0;
  int matoms = 0;
  // Stops the closing brace from handing over symmetry that the first MATOM line already passed
  // on.
  bool symmetry_handed = false;
  // True between a MATOM line that read well and the end of its SKP run; SKP lines met at other
  // times are ignored.
  bool atom_taken = false;
  bool m_hidden = false;
  std::string m_label, m_species;
  Vec3f m_pos{};
  bool envelope = false, edge = false, env_colour_given = false;
  Colour edge_colour{0, 0, 0, 1}, env_colour{};
  float scale = 1.0f;

  Reader(Scene& sc, Quaternion* v, const std::string& f, const std::string& lattice_kept)
      : s(sc), view(v), file(f), lattice(lattice_kept) {}

  // line_index counts from 0 and the message from 1. The cursor i has already moved past the line
  // being processed, so handlers pass i - 1 for their own line.
  void warn(size_t line_index, const std::string& what) {
    report.warnings.push_back(file + ":" + std::to_string(line_index + 1) + ": " + what);
  }

  bool has(const std::string& u, std::string_view key) const { return Keyword_End(u, key) != std::string::npos; }
  // Text of the original line after the keyword.
  std::string value(const Line& l, std::string_view key, size_t n = 256) const {
    return after(l.L, Keyword_End(l.U, key), n);
  }

  void widen(const Vec3f& p) {
    for (int k = 1; k <= 3; ++k) {
      lo(k) = std::min(lo(k), p(k));
      hi(k) = std::max(hi(k), p(k));
    }
  }

  // Each keyword replaces the whole orientation instead of adding to it. If a line holds several,
  // the last one tested here wins, so ROTAX overrides VIEW.
  void view_keywords(const Line& l) {
    float v[4];
    if (has(l.U, "VIEW") && read_reals(value(l, "VIEW"), 3, v)) {
      Vec3f d{{v[0], v[1], v[2]}};
      float len = Vector_Length(d);
      if (len > 1e-5f) {
        for (int k = 1; k <= 3; ++k) d(k) /= len;
        float th = std::acos(std::clamp(d(3), -1.0f, 1.0f)) / rad;
        // The axis is z x d and th the angle between z and d: VIEW 1 0 0 gives 90 degrees about
        // (0,1,0). For d along z the axis vanishes and the view is left as it was.
        Vec3f n{{-d(2), d(1), 0}};
        float nl = Vector_Length(n);
        if (nl > 1e-5f) *view = Quaternion_From_Axis_Angle(th, n);
      }
    }
    if (has(l.U, "ROTXYZ") && read_reals(value(l, "ROTXYZ"), 3, v)) {
      Quaternion qx = Quaternion_From_Axis_Angle(v[0], Vec3f{{1, 0, 0}});
      Quaternion qy = Quaternion_From_Axis_Angle(v[1], Vec3f{{0, 1, 0}});
      Quaternion qz = Quaternion_From_Axis_Angle(v[2], Vec3f{{0, 0, 1}});
      *view = Quaternion_Product(Quaternion_Product(qz, qy), qx);
    }
    if (has(l.U, "ROTAX") && read_reals(value(l, "ROTAX"), 4, v))
      *view = Quaternion_From_Axis_Angle(v[0], Vec3f{{v[1], v[2], v[3]}});
    if (has(l.U, "SPHER") && read_reals(value(l, "SPHER"), 2, v)) {
      float th = v[0] * rad, ph = v[1] * rad;
      // The same axis as for VIEW, with the direction given by theta and phi in degrees: SPHER 90
      // 0 also gives 90 degrees about (0,1,0).
      Vec3f n{{-std::sin(th) * std::sin(ph), std::sin(th) * std::cos(ph), 0}};
      if (Vector_Length(n) > 1e-5f) *view = Quaternion_From_Axis_Angle(v[0], n);
    }
  }

  // A run of lines holding key: the text after key on each.
  std::vector<std::string> run(const Line& first, std::string_view key) {
    std::vector<std::string> r{korv::adjustl(value(first, key, 80))};
    // Moves i past the lines taken, so read() does not see them again. The first line without the
    // key ends the run, and that includes a comment line.
    while (i < lines.size() && has(lines[i].U, key)) {
      r.push_back(korv::adjustl(value(lines[i], key, 80)));
      ++i;
    }
    return r;
  }

  void cell_line(const Line& l) {
    std::string t = value(l, "CELL", 132);
    // Blanks the standard uncertainties, so "5.431(2)" reads as 5.431.
    Blank_Parentheses(t);
    float v[6];
    if (read_reals(t, 6, v)) {
      Vec3f len{{v[0], v[1], v[2]}}, ang{{v[3], v[4], v[5]}};
      // Checked before anything is stored: a refused cell leaves the scene's cell, its colour and
      // its flags untouched.
      if (!Valid_Cell(len, ang)) {
        warn(i - 1, "the cell " + std::string(korv::trimmed(t)) + " is not a cell; the previous cell is kept");
        return;
      }
      korv::set_crystal_cell(len, ang, lib_cell);
      lib_cell_set = true;
      Set_Scene_Cell(s, len, ang);
      s.cell.hidden = nodisplay;
      s.cell.repeat = has(l.U, "MULTIPLE");
      float c[4];
      if (has(l.U, "COLOR") && read_reals(value(l, "COLOR"), 4, c)) s.cell.edge_colour = {c[0], c[1], c[2], c[3]};
    } else {
      // A CELL line without six readable numbers gives a cube of edge 10.
      Set_Scene_Cell(s, Vec3f{{10, 10, 10}}, Vec3f{{90, 90, 90}});
    }
  }

  // Label, species and position of an ATOM or MATOM line.
  bool atom_fields(const Line& l, std::string_view key, std::string& label, std::string& species, Vec3f& p) {
    std::string t = value(l, key, 132);
    Blank_Parentheses(t);
    auto w = words(t);
    // Words are split at blanks only, so the three coordinates must be separated by blanks: "Fe1
    // Fe 0,0,0" has three words and is refused.
    if (w.size() < 5) return false;
    label = korv::fixed_text(w[0], 10);
    species = korv::fixed_text(w[1], 2);
    // One free-format number from each word: "0.25," reads 0.25.
    for (int k = 0; k < 3; ++k) {
      const auto t = number_tokens(w[static_cast<size_t>(2 + k)]);
      float x;
      if (t.empty() || !read_real(t[0], x)) return false;
      p(k + 1) = x;
    }
    return true;
  }

  void add_atom(const Line& l, const std::string& label, const std::string& species, const Vec3f& p) {
    widen(p);
    float r = has(l.U, "RADIUS") ? radius : Default_Atom_Radius(species);
    radius = r;
    bool with_colour = has(l.U, "COLOR");
    // process() has already read the line's colour; COLOR here only decides whether it is passed.
    // If its four numbers did not read, the previous colour is used.
    Add_Scene_Atom(s, label, species, p, 0.5f, r, nodisplay, with_colour ? &colour : nullptr);
  }

  void atom_line(const Line& l, std::string_view key) {
    std::string label, species;
    Vec3f p;
    if (!atom_fields(l, key, label, species, p)) return;
    // Counted only when the fields have read, since a zero count changes how the magnetic block is
    // handled.
    ++atoms_taken;
    add_atom(l, label, species, p);
  }

  void bond_line(const Line& l, bool conn) {
    auto w = number_tokens(value(l, conn ? "CONN" : "BOND"));
    float dmin, dmax;
    // The first two tokens name the atoms and the next two give the shortest and longest distance.
    // A line that gives less is dropped without a warning.
    if (w.size() < 4 || !read_real(w[2], dmin) || !read_real(w[3], dmax)) return;
    // The neighbour search reaches as far as the species rules ask.
    if (conn) s.Max_Connection_Distance = std::max(s.Max_Connection_Distance, dmax);
    float r = has(l.U, "RADIUS") ? radius : 1.0f;
    radius = r;
    const Colour* c = has(l.U, "COLOR") ? &colour : nullptr;
    if (conn)
      Add_Bond_By_Symbols(s, w[0], w[1], dmin, dmax, r, nodisplay, c);
    else
      Add_Bond_By_Labels(s, w[0], w[1], dmin, dmax, r, nodisplay, c);
  }

  void poly_line(const Line& l) {
    auto w = number_tokens(value(l, "POLY"));
    if (w.empty()) return;
    const bool e = has(l.U, "EDGE") || has(l.U, "EDGECOL");  // EDGECOL holds EDGE
    std::array<float, 3> ec{0, 0, 0};
    float v[3];
    // The edges are black unless EDGECOL gives three readable numbers.
    if (has(l.U, "EDGECOL") && read_reals(value(l, "EDGECOL"), 3, v)) ec = {v[0], v[1], v[2]};
    Add_Polyhedron_Spec(s, w[0], nodisplay, has(l.U, "COLOR") ? &colour : nullptr, e, ec, radius);
  }

  // --- magnetic block -------------------------------------------------------

  // A propagation vector line: the line begins with "K " (a species or
  // label K1 elsewhere on a line is not one, nor is "K,0.5 0 0").
  static bool k_line(const std::string& u) { return !u.empty() && u[0] == 'K' && (u.size() == 1 || u[1] == ' '); }
  // A further line of the run: K as its first word.
  static bool k_more(const std::string& u) { return Keyword_End(u, "K") == 1; }

  // Collects consecutive propagation vectors. A line that does not read is warned about and
  // skipped, so later vectors move up: if the second of three fails, the third becomes k index 2.
  // The vectors reach the scene in hand_symmetry, so the run must stand before the first MATOM
  // line.
  void k_run(const Line& first, std::string_view key) {
    auto take = [&](const Line& l, size_t index) {
      float v[3];
      if (read_reals(value(l, key), 3, v))
        kvec.push_back(Vec3f{{v[0], v[1], v[2]}});
      else
        warn(index, "the propagation vector does not read");
    };
    take(first, i - 1);
    while (i < lines.size() && (key == "K" ? k_more(lines[i].U) : has(lines[i].U, key))) {
      take(lines[i], i);
      ++i;
    }
  }

  std::string magnetic_text_of(const std::string& w2, const std::string& w3) {
    // The third word is either a time-reversal sign, a text in u,v,w or one in mx,my,mz. Once a
    // sign has been seen, the remaining lines of the list are read as signs too.
    if (w3.find('u') == std::string::npos && w3.find("mx") == std::string::npos) time_reversal = true;
    if (time_reversal) {
      korv::Mat3i R;
      Vec3f t{};
      korv::read_xsym(w2, 1, R, &t);
      // The default of +1 stands if the sign does not read.
      int sgn = 1;
      read_int(w3, sgn);
      // A magnetic moment is an axial vector and turns with det(R) R, times the time-reversal
      // sign. For -x,-y,-z with +1, det is -1 and M is the identity: inversion leaves the moment
      // unchanged.
      int d = korv::determ_a_i(R);
      korv::Mat3i M;
      for (int a = 1; a <= 3; ++a)
        for (int b = 1; b <= 3; ++b) M(a, b) = d * sgn * R(a, b);
      std::string text = korv::blank_text(80);
      korv::get_symsymbi(M, Vec3f{}, text);
      text = std::string(korv::trimmed(text));
      for (char& c : text) c = c == 'x' ? 'u' : c == 'y' ? 'v' : c == 'z' ? 'w' : c;
      return text + ",0.0";
    }
    if (w3.find('u') != std::string::npos) return w3 + ",0.0";
    std::string r;
    for (char c : w3) {
      char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // Drops the m and renames the axes, so "mx,-my,mz" becomes "u,-v,w,0.0".
      if (lc == 'm' || c == ' ') continue;
      r += lc == 'x' ? 'u' : lc == 'y' ? 'v' : lc == 'z' ? 'w' : c;
    }
    return r + ",0.0";
  }

  void operator_list_run() {
    // A list gives one magnetic part per operator. The nonzero count also keeps block_step from
    // starting a second list when no operator could be read.
    nmsym = 1;
    --i;  // the line being processed is the first list line
    while (i < lines.size()) {
      const std::string& raw = lines[i].L;
      // The MATOM line is left unread, so read() takes it next as an ordinary line.
      if (raw.find("MATOM") != std::string::npos) break;
      std::string t = korv::adjustl(raw);
      ++i;
      if (!t.empty() && (t[0] == '!' || t[0] == '#')) continue;
      size_t bang = t.find('!', 1);
      if (bang != std::string::npos) t = t.substr(0, bang);
      // Lower case is required here, because magnetic_text_of looks for "u" and "mx" in that form.
      auto w = words(lower(t));
      if (w.size() < 3) {
        warn(i - 1, "an operator-list line needs a counter, an operator and its magnetic part");
        continue;
      }
      ops.push_back(w[1]);
      mops.push_back({magnetic_text_of(w[1], w[2])});
    }
    // With no atoms read before the block, its operators also serve as the scene's space group;
    // otherwise the group already in force stays.
    if (atoms_taken == 0 && !ops.empty()) Set_Scene_SpaceGroup(s, "  ", &ops, true);
  }

  // Passes the collected lattice, vectors and operators to the scene. It appends to ops when
  // centring is set, so it must run once per set of operators.
  void hand_symmetry() {
    if (centring) {
      // n is fixed before the loop because ops grows inside it. Every operator (R, t) gains a
      // partner (-R, -t) with the same magnetic texts, so two operators become four.
      size_t n = ops.size();
      for (size_t k = 0; k < n; ++k) {
        korv::Mat3i R;
        Vec3f t{};
        korv::read_xsym(ops[k], 1, R, &t);
        korv::Mat3i mR;
        Vec3f mt;
        for (int a = 1; a <= 3; ++a) {
          mt(a) = -t(a);
          for (int b = 1; b <= 3; ++b) mR(a, b) = -R(a, b);
        }
        std::string text = korv::blank_text(80);
        korv::get_symsymbi(mR, mt, text);
        ops.push_back(std::string(korv::trimmed(text)));
        mops.push_back(mops[k]);
      }
    }
    // Makes the table rectangular: every row gets exactly nmsym entries, with blank texts for
    // missing ones and surplus ones cut.
    std::vector<std::vector<std::string>> table(ops.size());
    for (size_t k = 0; k < ops.size(); ++k) {
      table[k] = k < mops.size() ? mops[k] : std::vector<std::string>{};
      table[k].resize(static_cast<size_t>(nmsym), korv::blank_text(80));
    }
    Set_Magnetic_Symmetry(s, lattice, kvec, ops, table, nmsym);
    Update_All_Atom_Positions(s);  // the atoms read so far take the block's operators
    symmetry_handed = true;
  }

  void matom_line(const Line& l) {
    // Must come before any SKP line, since skp_term checks its indices against the vectors and
    // operator sets stored in the scene. Vectors and operators read after this point in the block
    // are not handed over.
    if (matoms == 0) hand_symmetry();
    ++matoms;
    std::string label, species;
    Vec3f p;
    if (!atom_fields(l, "MATOM", label, species, p)) {  // adds nothing, says nothing
      atom_taken = false;
      return;
    }
    atom_taken = true;
    m_label = label, m_species = species, m_pos = p;
    m_hidden = nodisplay;
    // Without COLOR the moments take the species' colour, and keep it until a COLOR on a later
    // line of the SKP run.
    if (!has(l.U, "COLOR")) colour = Default_Atom_Colour(species);
    // A file that lists its atoms only in the magnetic block still shows them, not just their
    // moments.
    if (atoms_taken == 0) add_atom(l, label, species, p);
    envelope = has(l.U, "ENVELOP") || has(l.U, "ENVELOPCOL");
    edge = has(l.U, "EDGE") || has(l.U, "EDGECOL");
    float v[4];
    edge_colour = {0, 0, 0, 1};
    if (has(l.U, "EDGECOL") && read_reals(value(l, "EDGECOL"), 3, v)) edge_colour = {v[0], v[1], v[2], 1.0f};
    env_colour_given = has(l.U, "ENVELOPCOL") && read_reals(value(l, "ENVELOPCOL"), 4, v);
    if (env_colour_given) env_colour = {v[0], v[1], v[2], v[3]};
  }

  // Expects a k index, an operator set, three real parts, three imaginary parts and a phase. "1 1
  // 0 0 4 0 0 0 0" gives S = (0, 0, 4) with phase 0 for the first vector and set. False means that
  // a warning was issued and t must not be used.
  bool skp_term(std::string text, size_t index, Moment_Term& t) {
    auto tok = number_tokens(text);
    float c[7];
    if (tok.size() < 9 || !read_int(tok[0], t.k_index) || !read_int(tok[1], t.operator_set)) {
      warn(index, "the Fourier term does not give a k index, an operator set and seven numbers");
      return false;
    }
    for (int k = 0; k < 7; ++k)
      if (!read_real(tok[static_cast<size_t>(2 + k)], c[k])) {
        warn(index, "the Fourier term does not give a k index, an operator set and seven numbers");
        return false;
      }
    // (a component of 1e38 drew the arrow scaled by infinity: the products
    // of the drawing stay finite up to 1e18)
    for (int k = 0; k < 6; ++k)
      if (!(std::abs(c[k]) <= 1.0e18f)) {
        warn(index, "the Fourier term's components must lie within -1e18..1e18");
        return false;
      }
    // Both indices count from 1 and are checked against what the scene holds, not against what
    // this Reader has collected.
    int nk = static_cast<int>(s.magnetic.kvectors.size()), nm = s.magnetic.nmat;
    if (t.k_index < 1 || t.k_index > nk) {
      warn(index, "the k index " + std::to_string(t.k_index) + " names no stored propagation vector (there are " +
                      std::to_string(nk) + ")");
      return false;
    }
    if (t.operator_set < 1 || t.operator_set > nm) {
      warn(index, "the operator set " + std::to_string(t.operator_set) + " names no stored set (there are " +
                      std::to_string(nm) + ")");
      return false;
    }
    // The first pass fills the real parts from c[0..2], the second the imaginary parts from
    // c[3..5]; each keeps the half set by the other.
    for (int part = 0; part < 2; ++part) {
      float* v = c + 3 * part;
      Vec3f comp{{v[0], v[1], v[2]}};
      if (spherical) {
        // (m, phi, theta) -> Cartesian, then components along the cell
        // axes: (A v)_i L_i with A the Cartesian-to-fractional matrix.
        float th = v[2] * rad, ph = v[1] * rad;
        Vec3f cart{{v[0] * std::sin(th) * std::cos(ph), v[0] * std::sin(th) * std::sin(ph), v[0] * std::cos(th)}};
        if (lib_cell_set) {
          const auto& A = lib_cell.Orth_Cr_cel;
          // Multiplying by the axis length turns fractions back into lengths: with a right-angled
          // cell and a = 5, a moment of 4 along a gives 4 / 5 x 5 = 4. Without a cell the
          // Cartesian components are used as they are.
          for (int a = 1; a <= 3; ++a)
            comp(a) = (A(a, 1) * cart(1) + A(a, 2) * cart(2) + A(a, 3) * cart(3)) * lib_cell.cell_len(a);
        } else {
          comp = cart;
        }
      }
      for (int a = 0; a < 3; ++a) {
        auto& z = t.S[static_cast<size_t>(a)];
        z = part == 0 ? std::complex<float>(comp(a + 1), z.imag()) : std::complex<float>(z.real(), comp(a + 1));
      }
    }
    t.phase = c[6];
    t.colour = colour;
    return true;
  }

  // Gathers the Fourier terms of the current magnetic atom into one moment set. Terms that do not
  // read are left out, and if none remain no set is added.
  void skp_run(const Line& first) {
    std::vector<Moment_Term> terms;
    std::string t = value(first, "SKP", 132);
    Blank_Parentheses(t);
    Moment_Term term;
    if (skp_term(t, i - 1, term)) terms.push_back(term);
    while (i < lines.size()) {
      const Line& l = lines[i];
      float v[4];
      // The lines of the run do not pass through process(), so their COLOR is read here. It is
      // read before the term, which stores the colour current at that moment.
      if (has(l.U, "COLOR") && read_reals(value(l, "COLOR"), 4, v)) colour = {v[0], v[1], v[2], v[3]};
      if (!has(l.U, "SKP")) break;
      ++i;
      Moment_Term next;
      if (skp_term(value(l, "SKP"), i - 1, next)) terms.push_back(next);
    }
    atom_taken = false;
    Moment_Set_Options o;
    o.envelope = envelope;
    o.envelope_colour = env_colour_given ? &env_colour : nullptr;
    o.envelope_edge = edge;
    o.edge_colour = &edge_colour;
    o.edge_width = &radius;
    if (!terms.empty()) Add_Moment_Set(s, m_label, m_species, m_pos, terms, scale, m_hidden, summed, o);
    // SCALE and GROUP apply to one moment set, so they return to their defaults even when no set
    // was added.
    env_colour_given = false;
    summed = false;
    scale = 1.0f;
  }

  void block_step(const Line& l) {
    if (has(l.U, "LATTICE")) {
      std::string t = korv::adjustl(value(l, "LATTICE"));
      if (!t.empty() && t[0] == '-') {
        centring = true;
        lattice = t.size() > 1 ? t.substr(1, 1) : std::string(" ");
      } else {
        lattice = t.substr(0, 1);
      }
    }
    if (has(l.U, "MAGCENT")) centring = true;
    if (k_line(l.U)) {
      k_run(l, "K");
      return;
    }
    if (has(l.U, "KVECT")) {
      k_run(l, "KVECT");
      return;
    }
    if (has(l.U, "SYMM")) {
      ops.push_back(korv::adjustl(value(l, "SYMM", 80)));
      // Every operator gets its own, still empty, list of magnetic texts, so mops stays in step
      // with ops and mops.back() belongs to the last SYMM line.
      mops.emplace_back();
      nmsym = 0;
      op_just_read = true;
    }
    if (has(l.U, "MSYM") && op_just_read) {
      auto add = [&](const Line& m) {
        const std::string t = std::string(korv::trimmed(korv::adjustl(value(m, "MSYM", 80))));  // as read
        if (mops.empty()) {
          warn(i - 1, "a magnetic operator before any operator");
          return;
        }
        mops.back().push_back(t);
        nmsym = static_cast<int>(mops.back().size());
      };
      add(l);
      // i moves on before add() runs, so that i - 1 names the line being added in a warning.
      while (i < lines.size() && has(lines[i].U, "MSYM")) {
        ++i;
        add(lines[i - 1]);
      }
      op_just_read = false;
      return;
    }
    // Reached by a block line that none of the tests above took. Only a block without SYMM
    // operators can hold a list.
    if (op_list && ops.empty() && nmsym == 0) {
      operator_list_run();  // the line that ended the list is read next
      return;
    }
    if (has(l.U, "MATOM"))
      matom_line(l);
    else if (has(l.U, "SKP") && atom_taken)
      skp_run(l);
  }

  // The tests are separate and not alternatives, because one line may carry several keywords.
  // Those that set colour, radius and visibility come first, as the handlers further down use the
  // values of the same line.
  void process(const Line& l) {
    const std::string& U = l.U;
    if (has(U, "MOLECULE")) s.Molecule_Mode = true;
    if (has(U, "U,V,W") || has(U, "MX,MY,MZ") || has(U, "SHUB")) op_list = true;
    if (has(U, "ARROW_DISP")) s.Arrow_Offset = 0.0f;
    if (has(U, "SPHERICAL")) spherical = true;
    // The space-group keyword is found where a word begins with it, so a
    // SPACEGROUP line gives the symbol after SPACEG and holds GROUP too.
    const size_t spaceg_end = Keyword_Start_End(U, "SPACEG");
    if (has(U, "GROUP") || Keyword_Start_End(U, "SPACEGROUP") != std::string::npos) summed = true;
    // Set anew for every line, so NODISPLAY hides only what its own line creates.
    nodisplay = has(U, "NODISPLAY");
    float v[4];
    if (has(U, "COLOR") && read_reals(value(l, "COLOR"), 4, v)) colour = {v[0], v[1], v[2], v[3]};
    if (has(U, "RADIUS") && read_reals(value(l, "RADIUS"), 1, v)) radius = v[0];
    if (in_block && has(U, "SCALE") && read_reals(value(l, "SCALE"), 1, v)) scale = v[0];
    if (view) view_keywords(l);
    bool spaceg = spaceg_end != std::string::npos, spgr = has(U, "SPGR");
    if (spaceg || spgr) {
      group_given = true;
      std::string symbol = korv::adjustl(spaceg ? after(l.L, spaceg_end, 80) : value(l, "SPGR", 80));
      Set_Scene_SpaceGroup(s, korv::fixed_text(symbol, 80));
    }
    if (has(U, "GENR") && generators_allowed && !group_given) {
      auto g = run(l, "GENR");
      generators_allowed = false;
      Set_Scene_SpaceGroup(s, "  ", &g, false);
      return;
    }
    // Inside the magnetic block SYMM lines belong to block_step, which pairs them with their MSYM
    // lines.
    if (has(U, "SYMM") && operators_allowed && !group_given && !in_block) {
      auto g = run(l, "SYMM");
      operators_allowed = false;
      Set_Scene_SpaceGroup(s, "  ", &g, true);
      return;
    }
    if (has(U, "BKG") && read_reals(value(l, "BKG"), 4, v)) s.clear_colour = {v[0], v[1], v[2], v[3]};
    if (has(U, "BOX")) {
      float b[6];
      // Two different failures: six numbers that make no valid box keep the previous box, while a
      // BOX line without six numbers resets it.
      if (read_reals(value(l, "BOX"), 6, b)) {
        const std::string why = Box_Refusal(b[0], b[1], b[2], b[3], b[4], b[5]);
        if (why.empty()) Set_Scene_Box(s, b[0], b[1], b[2], b[3], b[4], b[5]);
        else warn(i - 1, why + "; the previous box is kept");
      } else
        Reset_Scene_Box(s);
    }
    if (has(U, "CELL")) cell_line(l);
    // ATOM matches only as a whole word, so a MATOM line does not count as ATOM. Outside a block
    // MATOM is read as an ordinary atom.
    if (!in_block && (has(U, "ATOM") || has(U, "MATOM"))) atom_line(l, has(U, "ATOM") ? "ATOM" : "MATOM");
    if (has(U, "BOND")) bond_line(l, false);
    if (has(U, "POLY")) poly_line(l);
    if (has(U, "CONN")) bond_line(l, true);
    bool first_open = !l.L.empty() && l.L[0] == '{', first_close = !l.L.empty() && l.L[0] == '}';
    if (has(U, "MAG_STRUCTURE") || first_open) {
      in_block = true;
      // Operators start afresh with each block. The function returns here, so block_step does not
      // see the opening line.
      ops.clear(), mops.clear(), nmsym = 0;
      return;
    }
    if (has(U, "END_MAG_STRUCTURE") || first_close) {
      // A block without magnetic atoms still gives its vectors and
      // operators to the scene (the k-vector editor's list).
      if (in_block && !symmetry_handed && (!kvec.empty() || !ops.empty())) hand_symmetry();
      in_block = false;
      ops.clear(), mops.clear(), kvec.clear(), nmsym = 0;
      return;
    }
    if (in_block) block_step(l);
  }

  void read() {
    while (i < lines.size()) {
      const Line& l = lines[i++];
      if (l.U.empty() || l.U[0] == '!' || l.U[0] == '#') continue;
      process(l);
    }
    // Done last, because the extent is known only after all atoms have been read.
    if (s.Molecule_Mode) Set_Scene_Box(s, lo(1), hi(1), lo(2), hi(2), lo(3), hi(3));
  }
};

std::string kept_lattice = " ";  // the lattice text left by the last read

// Prepares the lines for the keyword search. Empty lines are stored too, so that an index plus one
// is the line number in the file and warnings point to the right place.
void load_lines(Reader& r, const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 256) line.resize(256);
    for (char& c : line)
      if (c == '\t') c = ' ';
    Line l;
    l.L = korv::adjustl(line);
    l.L.resize(static_cast<size_t>(korv::len_trim(l.L)));
    l.U = upper(l.L);
    r.lines.push_back(std::move(l));
  }
}

LVS_Read_Report read_text(Scene& s, const std::string& text, const std::string& file, Quaternion* view) {
  // The lists of the scene are emptied before the first line is read, so nothing from the previous
  // scene mixes with the new one. The view starts at the identity, which a file without
  // orientation keywords keeps.
  Reader r(s, view, file, kept_lattice);
  load_lines(r, text);
  Reset_Scene_Box(s);
  Clear_Scene_Atoms(s);
  Clear_Bond_Specs(s);
  Clear_Moment_Sets(s);
  Clear_Polyhedron_Specs(s);
  Clear_Magnetic_Symmetry(s);
  if (view) *view = Quaternion_Identity();
  r.read();
  kept_lattice = r.lattice.empty() ? " " : r.lattice;
  r.report.opened = true;
  s.objects_stale = false;
  return r.report;
}

// Puts back settings that ARROW_DISP, MOLECULE, CONN and the group keywords change, so they do not
// carry over from the file before. bond_line only ever raises the connection distance, so 1.9 is
// its smallest value during a read.
void start_read(Scene& s) {
  s.Arrow_Offset = -0.5f;
  s.Molecule_Mode = false;
  s.Max_Connection_Distance = 1.9f;
  Reset_Scene_SpaceGroup(s);
}

}  // namespace

// Returns the index just after the first occurrence of key as a whole word, or npos. Both
// arguments are compared as they stand, so u must be in upper case, and key must not be empty.
// "ATOM" is not found in "MATOM FE"; in "CELL 5" the result for "CELL" is 4.
size_t Keyword_End(const std::string& u, std::string_view key) {
  size_t from = 0;
  while (true) {
    size_t p = u.find(key, from);
    if (p == std::string::npos) return p;
    size_t e = p + key.size();
    bool left = p == 0 || !word_char(u[p - 1]) || !word_char(key.front());
    bool right = e >= u.size() || !word_char(u[e]) || !word_char(key.back());
    if (left && right) return e;
    // A rejected hit does not end the search: in "MATOM ATOM" the second word is still found.
    from = p + 1;
  }
}

// Tests the left side only, so a longer word that starts with key also counts: SPACEG is found in
// "SPACEGROUP" and gives 6.
size_t Keyword_Start_End(const std::string& u, std::string_view key) {
  for (size_t p = u.find(key); p != std::string::npos; p = u.find(key, p + 1))
    if (p == 0 || !word_char(u[p - 1])) return p + key.size();
  return std::string::npos;
}

void Blank_Parentheses(std::string& t) {
  while (true) {
    size_t a = t.find('(');
    if (a == std::string::npos) return;
    size_t b = t.find(')', a);
    if (b == std::string::npos) return;
    // Overwriting with blanks keeps the length and separates the neighbours. Each pass removes an
    // opening parenthesis, so the loop ends; one without a partner stops it and stays.
    for (size_t k = a; k <= b; ++k) t[k] = ' ';
  }
}

LVS_Read_Report Read_LVS_Text(Scene& s, const std::string& text, const std::string& file, Quaternion* view) {
  start_read(s);
  return read_text(s, text, file, view);
}

LVS_Read_Report Read_LVS_File(Scene& s, const std::string& file, Quaternion* view, bool retry) {
  start_read(s);
  std::string name(korv::trimmed(file));
  // Only a missing file or a failed open is tried again, up to ten times with retry set. Any other
  // failure returns at once with a warning that names the reason.
  for (int attempt = 0; attempt < (retry ? 10 : 1); ++attempt) {
    // Within the limits of the suite's line reader; a device (an endless
    // one among them) is refused before it is opened.
    std::string text;
    const int read = korv::io::read_file_text(name, text);
    if (read == korv::io::io_ok) return read_text(s, text, name, view);
    if (read != korv::io::io_no_file && read != korv::io::io_open_failed) {
      LVS_Read_Report refused;
      refused.warnings.push_back("The file " + name + " cannot be read: " + korv::io::iostat_text(read));
      return refused;
    }
  }
  return LVS_Read_Report{};
}

// Writes the scene in the keywords Reader understands. Cell and group come before the atoms and
// the magnetic block, because the reader acts on lines in order.
std::string LVS_Text(const Scene& s, const Quaternion& view) {
  std::string out = "BKG";
  for (float c : s.clear_colour) out += fmt_real(c, 7, 3);
  out += '\n';
  if (s.has_cell) {
    const Scene_Cell& c = s.cell;
    out += "CELL ";
    for (float v : {c.a, c.b, c.c, c.alpha, c.beta, c.gamma}) out += fmt_real(v, 10, 4) + (std::fabs(v) >= 1e4f ? " " : "");
    out += " COLOR";
    for (float v : c.edge_colour) out += fmt_real(v, 7, 3);
    // An absent keyword is replaced by as many blanks, which keeps the columns in place.
    out += c.repeat ? " MULTIPLE" : "         ";
    out += c.hidden ? " NODISPLAY" : "          ";
    out += '\n';
  }
  if (s.box_set) {
    out += "BOX";
    for (float b : s.box) out += fmt_real(b, 8, 3);
    out += '\n';
  }
  float angle;
  Vec3f axis;
  Quaternion_To_Axis_Angle(view, angle, axis);
  // The orientation is saved as one ROTAX line, whichever keyword it was read from; the angle is
  // in degrees.
  out += "ROTAX " + fmt_real(angle, 9, 3) + fmt_real(axis(1), 9, 5) + fmt_real(axis(2), 9, 5) + fmt_real(axis(3), 9, 5) + '\n';
  if (s.has_group) {
    std::string hm(korv::trimmed(s.group.HM_Symbol));
    // A symbol is written only if there is one to read back. Otherwise the GENR lines follow one
    // another without a gap, as the reader accepts a single unbroken run.
    if (!hm.empty() && lower(hm) != "unknown") {
      out += "SPACEG " + korv::fixed_text(hm, 20) + '\n';
    } else {
      // A group without a symbol: its operators as generators.
      for (int k = 1; k <= s.group.Multiplicity; ++k)
        out += "GENR " + std::string(korv::trimmed(s.group.SymopSymb(k))).substr(0, 50) + '\n';
    }
  }
  Write_Atom_Lines(s, out);
  Write_Bond_Lines(s, out);
  Write_Magnetic_Block(s, out);  // the two braces alone without a magnetic structure
  Write_Poly_Lines(s, out);
  return out;
}

namespace {

// Every word the reader acts on, wherever it stands in a line.
constexpr std::string_view reader_words[] = {
    "ARROW_DISP", "ATOM",   "BKG",      "BOND",    "BOX",        "CELL",       "COLOR",       "CONN",
    "EDGE",       "EDGECOL", "END_MAG_STRUCTURE", "ENVELOP", "ENVELOPCOL", "GENR",  "GROUP",  "KVECT",
    "LATTICE",    "MAGCENT", "MAG_STRUCTURE", "MATOM", "MOLECULE", "MSYM", "MULTIPLE", "MX,MY,MZ",
    "NODISPLAY",  "POLY",   "RADIUS",   "ROTAX",   "ROTXYZ",     "SCALE",      "SHUB",        "SKP",
    "SPACEG",     "SPACEGROUP", "SPGR", "SPHER",   "SPHERICAL",  "SYMM",       "U,V,W",       "VIEW"};

struct Text_Line {
  std::string raw;    // as in the file, without its line end
  std::string upper;  // left-adjusted, tabs as blanks, upper case
};

// Unlike load_lines this does not cut long lines, so a user's line returns to the file at full
// length.
std::vector<Text_Line> text_lines(const std::string& text) {
  std::vector<Text_Line> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // written back with the writer's line ends
    std::string u = line;
    for (char& c : u) c = c == '\t' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    out.push_back({line, korv::adjustl(u)});
  }
  return out;
}

// The first word and its occurrence: "ATOM#3" for the third ATOM line.
std::string line_key(const std::string& upper, std::unordered_map<std::string, int>& seen) {
  const std::string word = upper.substr(0, upper.find(' '));
  // Counting from 1 per first word pairs the third ATOM line of one text with the third of the
  // other, whatever their contents. The map must be empty at the start of each text.
  return word + "#" + std::to_string(++seen[word]);
}

}  // namespace

// Carries comments, blank lines and lines without a known keyword from old_text into the newly
// written text. Each follows the scene line it stood after: a comment below CELL goes below the
// new CELL line, and one above the first scene line goes on top.
std::string Keep_User_Lines(const std::string& old_text, const std::string& text) {
  const std::vector<Text_Line> old_lines = text_lines(old_text), lines = text_lines(text);
  std::unordered_map<std::string, int> seen;
  std::unordered_map<std::string, size_t> place;  // key -> 1 + index of the scene's line
  // Stored as index + 1, so that position 0 is free to mean the top of the text.
  for (size_t j = 0; j < lines.size(); ++j) place[line_key(lines[j].upper, seen)] = j + 1;
  seen.clear();
  // after[k]: the user's lines that follow the scene's line k (1-based; 0: on top).
  std::vector<std::vector<const std::string*>> after(lines.size() + 1);
  size_t anchor = 0;
  bool in_block = false, any = false;
  for (const Text_Line& l : old_lines) {
    const std::string& u = l.upper;
    bool user = u.empty() || u[0] == '!' || u[0] == '#';
    // Inside the magnetic block only blank and comment lines are the user's, since lines of an
    // operator list hold no keyword and would otherwise be kept beside the newly written block.
    if (!user && !in_block) {
      user = u[0] != '{' && u[0] != '}' && Keyword_End(u, "K") != 1;
      // A line is the user's only if no reader word occurs anywhere in it. A keyword added to
      // process() must therefore join reader_words, or its old lines would be kept as well as
      // written anew.
      for (std::string_view w : reader_words) user = user && Keyword_End(u, w) == std::string::npos;
    }
    if (user) {
      // Stores pointers into old_lines, which is const and lives until the output is built.
      after[anchor].push_back(&l.raw);
      any = true;
      continue;
    }
    if (Keyword_End(u, "END_MAG_STRUCTURE") != std::string::npos || u[0] == '}')
      in_block = false;
    else if (Keyword_End(u, "MAG_STRUCTURE") != std::string::npos || u[0] == '{')
      in_block = true;
    const auto at = place.find(line_key(u, seen));
    if (at != place.end()) anchor = at->second;  // a line gone keeps its followers after the one before
  }
  // With nothing to keep, the text is returned exactly as given.
  if (!any) return text;
  std::string out;
  for (const std::string* u : after[0]) out += *u + '\n';
  for (size_t j = 0; j < lines.size(); ++j) {
    out += lines[j].raw + '\n';
    for (const std::string* u : after[j + 1]) out += *u + '\n';
  }
  return out;
}

bool Save_LVS_File(const Scene& s, const std::string& file, const Quaternion& view, Save_Error_State& error,
                   bool being_edited, bool keep_user_lines) {
  // Clears the error of an earlier save, so the state describes this call alone.
  error = Save_Error_State{};
  std::string name(korv::trimmed(file));
  if (being_edited) {
    error.flag = true;
    error.message = " The file is being edited! Please close the file before saving!";
    return false;
  }
  // The full text exists before the file is touched, and the old contents must be read before they
  // are replaced.
  std::string text = LVS_Text(s, view);
  if (keep_user_lines) {
    std::string old_text;
    // If the old file cannot be read, for instance because it does not exist yet, the scene's text
    // is saved without a merge.
    if (korv::io::read_file_text(name, old_text) == korv::io::io_ok)
      text = Keep_User_Lines(old_text, text);
  }
  std::string reason;
  if (!korv::io::write_file_replacing(name, text, reason)) {
    error.flag = true;
    error.message = " Error opening the file " + name + " (" + reason + ")";
    return false;
  }
  return true;
}

}  // namespace lattiview
