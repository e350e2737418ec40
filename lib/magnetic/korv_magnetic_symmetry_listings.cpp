/*
 * Writes one group of the magnetic database as a readable listing, as length-framed binary records
 * or as labelled text lines. The entry points share one path: the number is resolved to a database
 * entry, the hexagonal label flag is set for the scope, and the BNS and OG tables are walked
 * through Desc, a view that gives both the same member names. Loop bounds come from the held-count
 * functions, while the printed counts are the stored ones. Text goes through Listing, which may
 * hold an unfinished line and keeps the first write error; binary output goes straight to the
 * stream, whose state is tested once at the end.
 */
#include "korv_magnetic_symmetry_listings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_magnetic_database.h"
#include "korv_math_3d.h"
#include "korv_text.h"

namespace korv {

// Read only while Wyckoff positions of the readable listing are written. Both dumps call
// position_text without it and so keep the u,v,w form whatever its value.
bool Moment_Operator_Form = false;

namespace {

// One description (BNS or OG) of a database entry.
struct Desc {
  // The counts are copies but the tables are references into the entry, so a Desc must not outlive
  // the entry it was made from.
  int op_count;
  const Array1<int>& op_point;
  const Array2<int>& op_trans;
  const Array1<int>& op_den;
  const Array1<int>& op_time;
  int lattice_count;
  const Array2<int>& lattice;
  const Array1<int>& lattice_den;
  const Array3<int>& site_trans;
  const Array2<int>& site_den;
  const Array2<Mat3i>& site_xyz;
  const Array2<Mat3i>& site_mxyz;
};

// The initializers are matched to the members of Desc by position. Several tables share a type, so
// two of them swapped here or in og_desc would still compile and print wrong data.
Desc bns_desc(const Magnetic_Group_Entry_Type& e) {
  return {e.op_count,          e.bns_op_point, e.bns_op_trans,   e.bns_op_den,   e.bns_op_time,  e.bns_lattice_count,
          e.bns_lattice,       e.bns_lattice_den, e.bns_site_trans, e.bns_site_den, e.bns_site_xyz, e.bns_site_mxyz};
}

Desc og_desc(const Magnetic_Group_Entry_Type& e) {
  return {e.op_count,     e.og_op_point,     e.og_op_trans,   e.og_op_den,   e.og_op_time,  e.og_lattice_count,
          e.og_lattice,   e.og_lattice_den,  e.og_site_trans, e.og_site_den, e.og_site_xyz, e.og_site_mxyz};
}

// A zero denominator gives 0 instead of infinity or NaN, so such a component reads as no
// translation.
float ratio(int num, int den) { return den == 0 ? 0.0f : static_cast<float>(num) / static_cast<float>(den); }

// Entries a description really holds (the tables are sized from the counts;
// never index past them).
int ops_held(const Desc& d) {
  // A count of 8 over tables that hold 6 operators gives 6, and a negative count gives 0. The
  // translations are stored one operator per column, hence cols() where the other tables use
  // size().
  return std::clamp(d.op_count, 0,
                    std::min({d.op_point.size(), d.op_trans.cols(), d.op_den.size(), d.op_time.size()}));
}
int lattice_held(const Desc& d) {
  return std::clamp(d.lattice_count, 0, std::min(d.lattice.cols(), d.lattice_den.size()));
}
// The sites are counted once for the entry and serve both descriptions, so this bound needs no
// Desc.
int sites_held(const Magnetic_Group_Entry_Type& e) {
  return std::clamp(e.site_count, 0,
                    std::min({e.site_position_count.size(), e.site_multiplicity.size(), e.site_letter.size()}));
}
int positions_held(const Magnetic_Group_Entry_Type& e, const Desc& d, int k) {
  // A site outside the second or third extents has no positions to read. The caller must already
  // keep k within sites_held, because site_position_count(k) is read below without a check of its
  // own.
  if (k > d.site_xyz.cols() || k > d.site_mxyz.cols() || k > d.site_den.cols() || k > d.site_trans.extent(3) ||
      d.site_trans.extent(1) < 3)
    return 0;
  return std::clamp(e.site_position_count(k), 0,
                    std::min({d.site_xyz.rows(), d.site_mxyz.rows(), d.site_den.rows(), d.site_trans.extent(2)}));
}

// The point label depends on Current_Hexagonal, so a Hexagonal_Scope must be alive in the caller.
// Callers trim or pad the result to the width they need.
std::string seitz_text(const Desc& d, int i) {
  const Vec3f t{{ratio(d.op_trans(1, i), d.op_den(i)), ratio(d.op_trans(2, i), d.op_den(i)),
                 ratio(d.op_trans(3, i), d.op_den(i))}};
  std::string s = blank_text(30);
  get_seitz_symbol(d.op_point(i), d.op_time(i), t, s);
  return s;
}

Vec3f lattice_vector(const Desc& d, int i) {
  return Vec3f{{ratio(d.lattice(1, i), d.lattice_den(i)), ratio(d.lattice(2, i), d.lattice_den(i)),
                ratio(d.lattice(3, i), d.lattice_den(i))}};
}

std::string translation_text(const Vec3f& v) {
  std::string s = blank_text(30);
  get_transl_symbol(v, s);
  return s;
}

// A working copy of one position: x acts on the coordinates, t is the translation and y acts on
// the moment. Being a copy, it can be moved to another setting without altering the database.
struct Position {
  Mat3i x{};
  Vec3f t{};
  Mat3i y{};
};

Position position(const Desc& d, int j, int k) {
  Position p;
  p.x = d.site_xyz(j, k);
  p.y = d.site_mxyz(j, k);
  // The three components share one denominator per position: numerators 1, 0, 2 over 4 give
  // (1/4,0,1/2).
  for (int i = 1; i <= 3; ++i) p.t(i) = ratio(d.site_trans(i, j, k), d.site_den(j, k));
  return p;
}

std::string position_text(const Position& p, bool moment_form = false) {
  std::string s = blank_text(35);
  if (moment_form)
    get_shubnikov_operator_symbol(p.x, p.y, p.t, s, true);
  else
    get_shubnikov_operator_symbol(p.x, p.y, p.t, s);
  return s;
}

// Tag, label and separating blank take 4 + 12 + 1 columns, which leaves 17 of the 34 for the
// symbol. The binary records rely on this fixed width too.
std::string bns_text(const Magnetic_Group_Entry_Type& e) {
  return fixed_text("BNS:" + fixed_text(e.bns_label, 12) + " " + std::string(trimmed(e.bns_symbol)), 34);
}
std::string og_text(const Magnetic_Group_Entry_Type& e) {
  return fixed_text(" OG:" + fixed_text(e.og_label, 12) + " " + std::string(trimmed(e.og_symbol)), 34);
}

// The OG-to-BNS transformation: og_bns_matrix holds the BNS basis vectors as
// its columns; the symbol takes them as rows, hence the transpose.
std::string og_bns_text(const Magnetic_Group_Entry_Type& e) {
  Mat3i rows{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) rows(i, j) = e.og_bns_matrix(j, i);
  // The origin is stored as three integers over one common denominator.
  const Vec3f o{{ratio(e.og_bns_origin(1), e.og_bns_denominator), ratio(e.og_bns_origin(2), e.og_bns_denominator),
                 ratio(e.og_bns_origin(3), e.og_bns_denominator)}};
  std::string s = blank_text(30);
  get_trasfm_symbol(rows, o, s);
  return std::string(trimmed(s));
}

// Hexagonal point-operator labels for the call, the caller's flag restored.
struct Hexagonal_Scope {
  // Initialized before the constructor body runs, so it holds the caller's value and not the one
  // assigned there.
  bool saved = Current_Hexagonal;
  explicit Hexagonal_Scope(const Magnetic_Group_Entry_Type& e) {
    Current_Hexagonal = e.bns_num(1) >= 143 && e.bns_num(1) <= 194;
  }
  ~Hexagonal_Scope() { Current_Hexagonal = saved; }
  // A copy would restore the flag a second time, possibly while another scope still depends on it.
  Hexagonal_Scope(const Hexagonal_Scope&) = delete;
  Hexagonal_Scope& operator=(const Hexagonal_Scope&) = delete;
};

// The entry of a number, loading the database on first need.
int entry_of(int number, const Magnetic_Group_Entry_Type*& e) {
  // The range test comes first so that a bad number does not trigger a load. The pointer e is
  // assigned only on the io_ok path.
  if (number < 1 || number > Magnetic_Group_Max) return io::io_bad_value;
  if (!MagDatabase_Loaded) Load_Magnetic_Database_Text();
  // The flag is tested again because the load may have failed; the size test keeps the index below
  // inside a table shorter than the nominal maximum.
  if (!MagDatabase_Loaded || Magnetic_Groups.size() < number) return io::io_no_file;
  e = &Magnetic_Groups(number);
  return io::io_ok;
}

std::string i3(int v) { return io::fmt("(i3)", v); }
std::string i4(int v) { return io::fmt("(i4)", v); }

// Lines of a listing.  Entries of the compact layout gather in an open line
// that the next line written continues and ends.
struct Listing {
  explicit Listing(int u) : lun(u) {}
  int lun;
  // Keeps the first failure. Later lines are still attempted, but their results do not replace it.
  int ios = io::io_ok;
  std::string open;
  void put(std::string_view s) {
    const int r = io::write_line(lun, open + std::string(s));
    // Cleared even when the write failed, so the same text is not carried into the next line.
    open.clear();
    if (ios == io::io_ok && r != io::io_ok) ios = r;
  }
  void append(std::string_view s) { open += s; }
  // Needed when the last entries did not fill their line, as with a single position in the compact
  // layout. With nothing open it writes nothing, so no stray blank line appears.
  void finish() {
    if (!open.empty()) put("");
  }
};

// The setting of a non-standard listing: (Q, q) and Q^-1.
struct Setting {
  // q multiplies from the right and q_inv from the left. They must stay inverse to each other; the
  // inverse mode simply exchanges them.
  Mat3f q{}, q_inv{};
  Vec3f origin{};
};

// Both matrices become Q^-1 M Q. The translation also picks up the origin shift, and the result is
// reduced, so a listing in the identity setting can still differ from the stored text: -1/2
// appears as 1/2.
Position transformed(const Position& p, const Setting& s) {
  Position r;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double a = 0.0, b = 0.0;
      for (int k = 1; k <= 3; ++k)
        for (int l = 1; l <= 3; ++l) {
          a += static_cast<double>(s.q_inv(i, k)) * p.x(k, l) * s.q(l, j);
          b += static_cast<double>(s.q_inv(i, k)) * p.y(k, l) * s.q(l, j);
        }
      // The inverse is in floating point, so a sum meant to be 1 may come out slightly below it; a
      // plain cast would truncate that to 0.
      r.x(i, j) = static_cast<int>(std::lround(a));
      r.y(i, j) = static_cast<int>(std::lround(b));
    }
  // t' = Q^-1 (t + (X - I) q), reduced into [0, 1).
  double u[3];
  // For X = -I, t = 0 and origin (1/4,0,0) the first component is (-1 - 1) * 1/4 = -1/2, which the
  // final reduction turns into 1/2. This vector must be complete before Q^-1 is applied, since
  // that product mixes its components.
  for (int i = 1; i <= 3; ++i) {
    u[i - 1] = p.t(i);
    for (int j = 1; j <= 3; ++j) u[i - 1] += (p.x(i, j) - (i == j ? 1 : 0)) * static_cast<double>(s.origin(j));
  }
  Vec3f t{};
  for (int i = 1; i <= 3; ++i) {
    double v = 0.0;
    for (int j = 1; j <= 3; ++j) v += s.q_inv(i, j) * u[j - 1];
    t(i) = static_cast<float>(v);
  }
  r.t = modulo_lat_v(t);
  return r;
}

void heading(Listing& out, int dashes, std::string_view title) {
  const std::string d = "   " + std::string(static_cast<size_t>(dashes), '-') + " ";
  out.put("");
  out.put(d);
  out.put(title);
  out.put(d);
  out.put("");
}

void operator_block(Listing& out, const Desc& d, std::string_view label) {
  out.put(std::string(label) + i3(d.op_count));
  const int n = ops_held(d);
  for (int i = 1; i <= n; ++i) {
    out.append("   #" + i3(i) + ": " + fixed_text(trimmed(seitz_text(d, i)), 25));
    // Four entries share a line in both layouts. The put after the loop is unconditional, so 2
    // operators end their line there, while 8 give two full lines followed by a line of two
    // blanks.
    if (i % 4 == 0) out.put("  ");
  }
  out.put("  ");
}

void lattice_block(Listing& out, const Desc& d, std::string_view label, bool full) {
  out.put(std::string(label) + i3(d.lattice_count));
  const int n = lattice_held(d);
  for (int i = 1; i <= n; ++i) {
    const Vec3f v = lattice_vector(d, i);
    const std::string entry = "   #" + i3(i) + ": " + fixed_text(trimmed(translation_text(v)), 20);
    if (full) {
      out.put(entry + "    " + io::fmt("(3f8.4)", v(1), v(2), v(3)));
    } else {
      // The last compact line may stay open here. The next put of two blanks, from wyckoff_block
      // or from the caller, completes it; in the full layout that same put makes a line of its
      // own.
      out.append(entry);
      if (i % 4 == 0) out.put("  ");
    }
  }
}

void wyckoff_block(Listing& out, const Magnetic_Group_Entry_Type& e, const Desc& d, bool og, std::string_view label,
                   bool full, const Setting* setting) {
  out.put("  ");
  out.put(std::string(label) + i3(e.site_count));
  const int ns = sites_held(e);
  for (int k = 1; k <= ns; ++k) {
    // Also ends a partly filled position line of the previous site in the compact layout.
    out.put("  ");
    out.put("   Wyckoff site #" + i3(k) + ": " + i4(e.site_position_count(k)) + i4(e.site_multiplicity(k)) +
            fixed_text(e.site_letter(k), 1));
    const int np = positions_held(e, d, k);
    for (int j = 1; j <= np; ++j) {
      Position p = position(d, j, k);
      // Only this path reduces translations. Without a setting the positions are printed as the
      // tables hold them.
      if (setting != nullptr) p = transformed(p, *setting);
      const std::string text = position_text(p, Moment_Operator_Form);
      if (full) {
        out.put("   #" + i3(j) + ": " + (og ? fixed_text(text, 35) : std::string(trimmed(text))));
      } else {
        // Three positions fill a line, so 8 positions give lines of 3, 3 and 2, the last one left
        // open.
        out.append("   #" + i3(j) + ": " + fixed_text(text, 35));
        if (j % 3 == 0) out.put("  ");
      }
    }
  }
}

// Unformatted sequential records.
struct Records {
  std::ostream& os;
  // The length is repeated after the bytes, so a reader can check the frame or step backwards. A
  // single integer takes 4 + 4 + 4 = 12 bytes.
  void rec(const std::string& bytes) {
    const auto n = static_cast<std::uint32_t>(bytes.size());
    word(n);
    os.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    word(n);
  }
  void word(std::uint32_t v) {
    // Shifting out the bytes fixes the order in the file independently of the host's own byte
    // order.
    const char b[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                       static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 24) & 0xff)};
    os.write(b, 4);
  }
  static std::string int_bytes(int v) {
    const auto u = static_cast<std::uint32_t>(v);
    // The braces select the initializer-list constructor, so zero bytes are kept and the string
    // has length 4.
    return std::string{static_cast<char>(u & 0xff), static_cast<char>((u >> 8) & 0xff),
                       static_cast<char>((u >> 16) & 0xff), static_cast<char>((u >> 24) & 0xff)};
  }
  void integer(int v) { rec(int_bytes(v)); }
  void description(const Magnetic_Group_Entry_Type& e, const Desc& d) {
    integer(d.op_count);
    for (int i = 1; i <= ops_held(d); ++i) rec(fixed_text(seitz_text(d, i), 30));
    integer(d.lattice_count);
    for (int i = 1; i <= lattice_held(d); ++i) rec(fixed_text(translation_text(lattice_vector(d, i)), 30));
    integer(e.site_count);
    for (int k = 1; k <= sites_held(e); ++k) {
      // One record of 4 + 4 + 1 = 9 bytes, not three separate ones.
      rec(int_bytes(e.site_position_count(k)) + int_bytes(e.site_multiplicity(k)) + fixed_text(e.site_letter(k), 1));
      for (int j = 1; j <= positions_held(e, d, k); ++j) rec(fixed_text(position_text(position(d, j, k)), 35));
    }
  }
};

// Each item is put as a complete line and nothing is appended, so the caller needs no finish().
void labelled_description(Listing& out, const Magnetic_Group_Entry_Type& e, const Desc& d, bool og) {
  out.put(std::string(og ? "# Operators (OG) :" : "# Operators:") + i4(d.op_count));
  for (int i = 1; i <= ops_held(d); ++i) out.put(trimmed(seitz_text(d, i)));
  out.put(std::string(og ? "# Lattice vectors (OG):" : "# Lattice vectors:") + i4(d.lattice_count));
  for (int i = 1; i <= lattice_held(d); ++i) out.put(trimmed(translation_text(lattice_vector(d, i))));
  out.put(std::string(og ? "# Wyckoff sites (OG):" : "# Wyckoff sites:") + i4(e.site_count));
  for (int k = 1; k <= sites_held(e); ++k) {
    out.put("Wyckoff site #" + i3(k) + ": " + i4(e.site_position_count(k)) + i4(e.site_multiplicity(k)) +
            fixed_text(e.site_letter(k), 1));
    for (int j = 1; j <= positions_held(e, d, k); ++j) out.put(trimmed(position_text(position(d, j, k))));
  }
}

}  // namespace

int write_magnetic_data(int number, std::optional<int> unit, const Mat3f* matrix, const Vec3f* origin,
                        std::optional<bool> direct, std::optional<std::string_view> description) {
  const Magnetic_Group_Entry_Type* ep = nullptr;
  if (const int r = entry_of(number, ep); r != io::io_ok) return r;
  const Magnetic_Group_Entry_Type& e = *ep;

  // Both pointers are required; with only one of them given the standard setting is listed.
  const bool nonstd = matrix != nullptr && origin != nullptr;
  Setting setting;
  if (nonstd) {
    Mat3f p{}, p_inv{};
    // The caller's rows are the new basis vectors, while the formulas want them as columns.
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) p(i, j) = (*matrix)(j, i);
    int fail = 0;
    matrix_inverse(p, p_inv, fail);
    if (fail != 0) {
      io::write_line(io::stdout_unit, " => Inversion Matrix Failed in: write_magnetic_data!");
      return io::io_bad_value;
    }
    // The inversion is done before any output is opened, so a singular matrix leaves the unit
    // untouched.
    if (direct.value_or(true)) {
      setting.q = p;
      setting.q_inv = p_inv;
      setting.origin = *origin;
    } else {
      setting.q = p_inv;
      setting.q_inv = p;
      // The origin of the inverse is -P^-1 p. For 2a,b,c with p = (1/4,0,0) the first component is
      // -(1/2 * 1/4) = -1/8.
      for (int i = 1; i <= 3; ++i) {
        float s = 0.0f;
        for (int j = 1; j <= 3; ++j) s -= p_inv(i, j) * (*origin)(j);
        setting.origin(i) = s;
      }
    }
  }
  const bool full = unit.has_value();
  Listing out(unit.value_or(io::stdout_unit));
  std::string kind = "BNS";
  // Padding to three characters turns "OG" into "OG ", which is why the comparisons below carry a
  // trailing blank. For types other than 4 the argument is ignored, and a kind that matches
  // neither name drops the Wyckoff blocks.
  if (description && e.group_type == 4) kind = fixed_text(description->substr(0, 3), 3);
  const Hexagonal_Scope hex(e);
  const Desc bns = bns_desc(e);
  const Desc og = og_desc(e);

  out.put(" ");
  out.put("");
  out.put(" Group Ordering Number (BNS): " + i4(number));
  out.put("         Magnetic Group type: " + i4(e.group_type));
  out.put("      Magnetic Group Symbols: " + bns_text(e) + og_text(e));

  if (!nonstd) {
    if (e.group_type != 4) {
      heading(out, 25, "   Common BNS-OG Description ");
      operator_block(out, bns, "   Number of operators: ");
      lattice_block(out, bns, "  Number of lattice translations: ", full);
      wyckoff_block(out, e, bns, false, "  Number of Wyckoff positions: ", full, nullptr);
    } else {
      out.put("       OG-BNS transformation: " + og_bns_text(e));
      heading(out, 35, "   Belov-Neronova-Smirnova Description ");
      operator_block(out, bns, "   Number of BNS operators: ");
      lattice_block(out, bns, "  Number of BNS lattice translations: ", full);
      if (kind == "BNS") wyckoff_block(out, e, bns, false, "  Number of BNS Wyckoff positions: ", full, nullptr);
      out.put("  ");
      heading(out, 31, "   Opechowski-Guccione Description ");
      operator_block(out, og, "   Number of OG operators: ");
      lattice_block(out, og, "  Number of OG lattice translations: ", full);
      if (kind == "OG ") wyckoff_block(out, e, og, true, "  Number of OG Wyckoff positions: ", full, nullptr);
      out.put("  ");
    }
  } else {
    Mat3i rows{};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) rows(i, j) = static_cast<int>(std::lround(setting.q(j, i)));
    std::string st = blank_text(30);
    get_trasfm_symbol(rows, setting.origin, st, true);
    const std::string setting_line =
        "   The operators are transformed from the standard setting to: " + std::string(trimmed(st));
    if (e.group_type != 4) {
      heading(out, 59, "   Common BNS/OG Description in non-standard setting ");
      out.put(setting_line);
      wyckoff_block(out, e, bns, false, "  Number of Wyckoff positions: ", full, &setting);
    } else if (kind == "BNS") {
      heading(out, 59, "   Belov-Neronova-Smirnova Description in non-standard setting ");
      out.put(setting_line);
      wyckoff_block(out, e, bns, false, "  Number of BNS Wyckoff positions: ", full, &setting);
      out.put("  ");
    } else if (kind == "OG ") {
      heading(out, 57, "   Opechowski-Guccione Description in a non-standard setting ");
      out.put(setting_line);
      wyckoff_block(out, e, og, true, "  Number of OG Wyckoff positions: ", full, &setting);
      out.put("  ");
    } else {
      out.put("  ");
    }
  }
  // Must come before ios is returned, because writing the open line can itself record the first
  // error.
  out.finish();
  return out.ios;
}

int Write_Magnetic_Group_Unformatted(int number, std::ostream& unit) {
  const Magnetic_Group_Entry_Type* ep = nullptr;
  if (const int r = entry_of(number, ep); r != io::io_ok) return r;
  const Magnetic_Group_Entry_Type& e = *ep;
  const Hexagonal_Scope hex(e);
  Records out{unit};
  out.integer(number);
  out.integer(e.group_type);
  out.rec(bns_text(e));
  out.rec(og_text(e));
  if (e.group_type == 4) out.rec(og_bns_text(e));
  out.description(e, bns_desc(e));
  if (e.group_type == 4) out.description(e, og_desc(e));
  // A failed stream stays failed and ignores later writes, so one test here covers the records
  // written above.
  return unit.good() ? io::io_ok : io::io_write_error;
}

int Write_Magnetic_Group_Labelled(int number, int unit) {
  const Magnetic_Group_Entry_Type* ep = nullptr;
  if (const int r = entry_of(number, ep); r != io::io_ok) return r;
  const Magnetic_Group_Entry_Type& e = *ep;
  const Hexagonal_Scope hex(e);
  Listing out(unit);
  // Unlike bns_text, the label is trimmed and the symbol is not cut to a column width. The OG text
  // starts with a blank of its own, hence two blanks between the parts.
  const std::string b = "BNS:" + std::string(trimmed(e.bns_label)) + " " + std::string(trimmed(e.bns_symbol));
  const std::string o = " OG:" + std::string(trimmed(e.og_label)) + " " + std::string(trimmed(e.og_symbol));
  out.put("Group Number:" + io::fmt("(i5)", number) + " " + b + " " + o);
  out.put("Group Type:" + io::fmt("(i5)", e.group_type));
  if (e.group_type == 4) out.put(og_bns_text(e));
  labelled_description(out, e, bns_desc(e), false);
  if (e.group_type == 4) labelled_description(out, e, og_desc(e), true);
  return out.ios;
}

}  // namespace korv
