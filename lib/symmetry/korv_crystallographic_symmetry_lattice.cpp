// korv_crystallographic_symmetry, lattice letters and centring vectors.
#include "korv_crystallographic_symmetry_lattice.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "korv_crystallographic_symmetry_algebra.h"

namespace korv {

const Vec<std::string_view, 8> Bravais_Texts{{
    "  P: { 000 }",
    "  A: { 000;  0  1/2 1/2 }+",
    "  B: { 000; 1/2  0  1/2 }+",
    "  C: { 000; 1/2 1/2  0  }+",
    "  I: { 000; 1/2 1/2 1/2 }+",
    "  R: { 000; 2/3 1/3 1/3; 1/3 2/3 2/3   }+",
    "  F: { 000;  0  1/2 1/2; 1/2  0  1/2; 1/2 1/2  0 }+",
    "  Z: { 000;  Unconventional Z-centering vectors  }+",
}};

namespace {

constexpr float third = 1.0f / 3.0f;         // 0.33333334
constexpr float two_thirds = 2.0f / 3.0f;    // 0.6666667
constexpr float same_tolerance = 0.0006f;    // sum of absolute differences

// Centring translations 2.. of the conventional lattices, by lattice code.
struct Lattice_Row {
  char letter;
  int count;  // translations, the null one included
  Vec3f t[3];
};
const Lattice_Row lattice_rows[7] = {
    {'P', 1, {}},
    {'A', 2, {Vec3f{{0.0f, 0.5f, 0.5f}}}},
    {'B', 2, {Vec3f{{0.5f, 0.0f, 0.5f}}}},
    {'C', 2, {Vec3f{{0.5f, 0.5f, 0.0f}}}},
    {'I', 2, {Vec3f{{0.5f, 0.5f, 0.5f}}}},
    {'R', 3, {Vec3f{{two_thirds, third, third}}, Vec3f{{third, two_thirds, two_thirds}}}},
    {'F', 4, {Vec3f{{0.5f, 0.5f, 0.0f}}, Vec3f{{0.5f, 0.0f, 0.5f}}, Vec3f{{0.0f, 0.5f, 0.5f}}}},
};

// Column k of a 3-row list; missing rows read as 0.
Vec3f column(const Array2<float>& v, int k) {
  Vec3f c;
  for (int i = 1; i <= 3 && i <= v.rows(); ++i) c(i) = v(i, k);
  return c;
}

void put_column(Array2<float>& v, int k, const Vec3f& c) {
  for (int i = 1; i <= 3 && i <= v.rows(); ++i) v(i, k) = c(i);
}

// One letter into the caller's text, keeping its length (an empty text
// becomes one character long).
void put_letter(std::string& text, char letter) {
  if (text.empty()) text.resize(1, ' ');
  text.assign(text.size(), ' ');
  text[0] = letter;
}

// Twelfths of a vector, nint(12 u) with halves away from zero.
Vec3i twelfths(const Vec3f& u) {
  Vec3i n;
  for (int i = 1; i <= 3; ++i) n(i) = static_cast<int>(std::lround(12.0f * u(i)));
  return n;
}

// Letter of a vector in twelfths among the standard centring vectors, in the
// order A B C I R R; 0 when it is none of them.
char standard_letter(const Vec3f& u) {
  static const struct {
    int a, b, c;
    char letter;
  } std_vectors[6] = {{0, 6, 6, 'A'}, {6, 0, 6, 'B'}, {6, 6, 0, 'C'},
                      {6, 6, 6, 'I'}, {8, 4, 4, 'R'}, {4, 8, 8, 'R'}};
  const Vec3i n = twelfths(u);
  for (const auto& s : std_vectors)
    if (n(1) == s.a && n(2) == s.b && n(3) == s.c) return s.letter;
  return 0;
}

// Step 3 of the naming in twelfths: F when two of A B C are marked, else the
// last marked letter of the order A B C I R (P when none).
char letter_of_marks(bool a, bool b, bool c, bool i, bool r) {
  if ((a ? 1 : 0) + (b ? 1 : 0) + (c ? 1 : 0) >= 2) return 'F';
  char l = 'P';
  if (a) l = 'A';
  if (b) l = 'B';
  if (c) l = 'C';
  if (i) l = 'I';
  if (r) l = 'R';
  return l;
}

// Marks of vectors 1..n; returns false at the first unconventional vector
// when strict.
bool mark_vectors(int n, const Array2<float>& v, bool strict, char& letter) {
  bool a = false, b = false, c = false, i = false, r = false;
  for (int k = 1; k <= n; ++k) {
    switch (standard_letter(column(v, k))) {
      case 'A': a = true; break;
      case 'B': b = true; break;
      case 'C': c = true; break;
      case 'I': i = true; break;
      case 'R': r = true; break;
      default:
        if (strict) return false;
    }
  }
  letter = letter_of_marks(a, b, c, i, r);
  return true;
}

float abs_sum(const Vec3f& u) { return std::fabs(u(1)) + std::fabs(u(2)) + std::fabs(u(3)); }

bool same_vector(const Vec3f& u, const Vec3f& w) {
  return std::fabs(u(1) - w(1)) + std::fabs(u(2) - w(2)) + std::fabs(u(3) - w(3)) < same_tolerance;
}

bool is_null(const Vec3f& u) { return abs_sum(u) < same_tolerance; }

// Multiple range of a centring vector: max over the components of nint(1/u),
// a negligible component contributing 0.
int multiple_range(const Vec3f& u) {
  int r = 0;
  bool first = true;
  for (int i = 1; i <= 3; ++i) {
    const int c = std::fabs(u(i)) <= same_tolerance ? 0 : static_cast<int>(std::lround(1.0f / u(i)));
    r = first ? c : std::max(r, c);
    first = false;
  }
  return r;
}

// Order of u modulo 1 within the tolerance: the smallest p >= 1 with p u a
// lattice point; 0 when no p up to Max_Latt_Vectors is.
int order_mod1(const Vec3f& u) {
  for (int p = 1; p <= Max_Latt_Vectors; ++p) {
    Vec3f s;
    for (int c = 1; c <= 3; ++c) s(c) = static_cast<float>(p) * u(c);
    if (is_null(reduced_to_cell(s))) return p;
  }
  return 0;
}

// Number of translations (the null one included) of the group that the
// vectors 1..n generate modulo 1, grown coset by coset (G, G + g, G + 2g,
// ... for each vector g not yet in G); 0 when it outgrows a lattice.
int group_size(int n, const Array2<float>& Vectors) {
  std::vector<Vec3f> g(1, Vec3f{});
  g.reserve(Max_Latt_Vectors + 1);
  auto in_group = [&](const Vec3f& u) {
    for (const Vec3f& x : g)
      if (same_vector(x, u)) return true;
    return false;
  };
  for (int k = 1; k <= n; ++k) {
    const Vec3f step = column(Vectors, k);
    if (in_group(step)) continue;
    const size_t base = g.size();
    Vec3f c = step;
    while (!in_group(c)) {
      if (g.size() + base > static_cast<size_t>(Max_Latt_Vectors)) return 0;
      for (size_t e = 0; e < base; ++e) g.push_back(reduced_to_cell(Vec3f{{g[e](1) + c(1), g[e](2) + c(2), g[e](3) + c(3)}}));
      c = reduced_to_cell(Vec3f{{c(1) + step(1), c(2) + step(2), c(3) + step(3)}});
    }
  }
  return static_cast<int>(g.size());
}

}  // namespace

void latsym(std::string_view Text, std::optional<int> NVec, const Array2<float>* Vectors) {
  Symm_Error_Flag = false;
  Symm_Error_Message.assign(150, ' ');

  // Working letter: the first character that is neither "-" nor a blank.
  const std::string text = adjustl(Text);
  const int last = len_trim(text);
  char letter = 0;
  for (int i = 0; i < last; ++i) {
    if (text[static_cast<size_t>(i)] != '-' && text[static_cast<size_t>(i)] != ' ') {
      letter = text[static_cast<size_t>(i)];
      break;
    }
  }

  for (int i = 1; i <= 3; ++i) Current_Latt_Vectors(i, 1) = 0.0f;
  Current_Num_Lat = 1;

  if (letter == 0) {
    Current_Lattice_Letter = " ";
    set_symm_error("Wrong Lattice Symbol (blank)");
    return;
  }

  const char up = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
  for (int code = 1; code <= 7; ++code) {
    const Lattice_Row& row = lattice_rows[code - 1];
    if (up != row.letter) continue;
    Current_Lattice_Code = code;
    Current_Num_Lat = row.count;
    for (int k = 2; k <= row.count; ++k) put_column(Current_Latt_Vectors, k, row.t[k - 2]);
    Current_Lattice_Letter = std::string(1, up);
    return;
  }

  if (up == 'Z' || up == 'X') {
    if (NVec.has_value() && Vectors != nullptr) {
      const int n = std::max(*NVec, 0);
      if (n > Max_Latt_Vectors - 1) {
        Current_Lattice_Letter = std::string(1, letter);
        set_symm_error(" Too many centring vectors for a Z lattice: " + std::to_string(n));
        return;
      }
      if (n > Vectors->cols()) {
        Current_Lattice_Letter = std::string(1, letter);
        set_symm_error(" Fewer centring vectors given than announced for a Z lattice: " + std::to_string(n));
        return;
      }
      Current_Lattice_Letter = "Z";
      Current_Lattice_Code = 8;
      Current_Num_Lat = n + 1;
      for (int k = 1; k <= n; ++k) put_column(Current_Latt_Vectors, k + 1, column(*Vectors, k));
      return;
    }
    Current_Lattice_Letter = std::string(1, letter);
    set_symm_error("Unconventional Lattice Symbol Z needs centring vectors");
    return;
  }

  Current_Lattice_Letter = std::string(1, letter);
  set_symm_error(std::string("Wrong Lattice Symbol ") + letter);
}

void get_lattice_type(int NVec, const Array2<float>& Vectors, std::string& Letter) {
  if (NVec > 3) {
    put_letter(Letter, 'Z');
    return;
  }
  if (NVec <= 0) {
    put_letter(Letter, 'P');
    return;
  }
  const int n = std::min(NVec, Vectors.cols());
  char l = 'P';
  if (!mark_vectors(n, Vectors, true, l)) l = 'Z';
  put_letter(Letter, l);
}

void max_conv_lattice_type(int NVec, const Array2<float>& Vectors, std::string& Letter) {
  char l = 'P';
  if (NVec > 0) mark_vectors(std::min(NVec, Vectors.cols()), Vectors, false, l);
  put_letter(Letter, l);
}

void get_centring_vectors(int& NVec, Array2<float>& Vectors, std::string& Letter, bool* Closed) {
  put_letter(Letter, 'P');
  if (Closed != nullptr) *Closed = true;
  if (NVec <= 0) {
    NVec = 0;
    return;
  }
  const int cap = Vectors.cols();
  int n = std::min(NVec, cap);

  // Remove duplicates on a copy, then compact the non-null vectors.
  Array1<Vec3f> work(n);
  for (int k = 1; k <= n; ++k) work(k) = column(Vectors, k);
  for (int k = 1; k < n; ++k) {
    const Vec3f& u = work(k);
    if (u(1) + u(2) + u(3) < same_tolerance) continue;
    for (int j = k + 1; j <= n; ++j)
      if (same_vector(work(j), u)) work(j) = Vec3f{};
  }
  int m = 0;
  for (int k = 1; k <= n; ++k)
    if (!is_null(work(k))) put_column(Vectors, ++m, work(k));
  n = m;

  // Close the list under addition modulo 1.  The multiples a u run to the
  // multiple range of u, but no further than its order modulo 1 (beyond it
  // they repeat); a vector whose order exceeds the room of a lattice cannot
  // close.  Each sweep tries only the pairs with a vector new in the last
  // one: the pairs of older vectors gave nothing new the sweep before.
  Array1<int> range(cap);
  bool full = false;
  auto bounded_range = [&](const Vec3f& u) {
    const int o = order_mod1(u);
    if (o == 0) full = true;
    return std::min(multiple_range(u), std::max(o - 1, 0));
  };
  for (int k = 1; k <= n; ++k) range(k) = bounded_range(column(Vectors, k));
  bool appended = true;
  int old_end = 0;
  // Once the list holds the whole group the passes can append nothing more,
  // provided every vector given lies in the cell: one outside it, such as
  // (1.5, 0.5, 0), is joined by its image in the cell.
  bool in_cell = true;
  for (int k = 1; k <= n && in_cell; ++k)
    for (int c = 1; c <= 3; ++c) {
      const float u = Vectors(c, k);
      if (!(u >= 0.0f && u <= 0.9994f)) in_cell = false;
    }
  const int size = in_cell ? group_size(n, Vectors) : 0;
  bool complete = size > 0 && n >= size - 1;
  while (appended && !full && !complete) {
    appended = false;
    const int e = n;
    for (int i = 1; i <= e && !full && !complete; ++i) {
      const Vec3f vi = column(Vectors, i);
      for (int j = std::max(i, old_end + 1); j <= e && !full && !complete; ++j) {
        const Vec3f vj = column(Vectors, j);
        for (int a = 0; a <= range(i) && !full && !complete; ++a) {
          for (int b = 0; b <= range(j) && !full && !complete; ++b) {
            Vec3f s;
            for (int c = 1; c <= 3; ++c) s(c) = static_cast<float>(a) * vi(c) + static_cast<float>(b) * vj(c);
            // A sum with a component just below 1 (float rounding) is
            // dropped; the lattice point it stands for is reached by
            // another sum.
            const Vec3f w = modulo_lat_v(s);
            if (is_null(w) || w(1) > 0.9994f || w(2) > 0.9994f || w(3) > 0.9994f) continue;
            bool known = false;
            for (int k = 1; k <= n && !known; ++k) known = same_vector(w, column(Vectors, k));
            if (known) continue;
            if (n >= cap || n >= Max_Latt_Vectors - 1) {
              full = true;  // no room: the list stays open
              break;
            }
            ++n;
            put_column(Vectors, n, w);
            range(n) = bounded_range(w);
            appended = true;
            complete = size > 0 && n >= size - 1;
          }
        }
      }
    }
    old_end = e;
  }
  NVec = n;
  if (full) {
    if (Closed != nullptr) *Closed = false;
    put_letter(Letter, 'Z');
    return;
  }

  // Name the closed list.
  const Vec3f half_i{{0.5f, 0.5f, 0.5f}}, half_a{{0.0f, 0.5f, 0.5f}}, half_b{{0.5f, 0.0f, 0.5f}},
      half_c{{0.5f, 0.5f, 0.0f}};
  const Vec3f r1{{two_thirds, third, third}}, r2{{third, two_thirds, two_thirds}};
  char l = 'Z';
  if (n == 0) {
    l = 'P';
  } else if (n == 1) {
    const Vec3f u = column(Vectors, 1);
    if (same_vector(u, half_i)) l = 'I';
    else if (same_vector(u, half_a)) l = 'A';
    else if (same_vector(u, half_b)) l = 'B';
    else if (same_vector(u, half_c)) l = 'C';
  } else if (n == 2) {
    bool all = true;
    for (int k = 1; k <= 2; ++k) {
      const Vec3f u = column(Vectors, k);
      all = all && (same_vector(u, r1) || same_vector(u, r2));
    }
    if (all) l = 'R';
  } else if (n == 3) {
    bool all = true;
    for (int k = 1; k <= 3; ++k) {
      const Vec3f u = column(Vectors, k);
      all = all && (same_vector(u, half_c) || same_vector(u, half_b) || same_vector(u, half_a));
    }
    if (all) l = 'F';
  }
  put_letter(Letter, l);
}

}  // namespace korv
