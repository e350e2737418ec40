// symmodes, coset representatives, the little group of k and its irreps.
#include "symmodes_little_group.h"
#include "symmodes_text.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_report.h"
#include "korv_crystallographic_symmetry_spacegroup.h"
#include "korv_crystallographic_symmetry_symel.h"
#include "korv_io_units.h"

namespace symmodes {

// Shared by the steps of Little_Group_Irreps, which must run in order: the cosets are filled
// first, then the lattice symbol, and Get_Little_Group_Generators reads both before it sets
// Gk_List, Group_Array and the generator slots. The next call overwrites it.
Little_Group_State little;

namespace {

using text::fmt;

std::string trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

std::string op_text(const Seitz& s) {
  std::string t(40, ' ');
  korv::get_symsymbi(Seitz_Rotation(s), Seitz_Translation(s), t);
  return trimmed(t);
}

std::string label2(std::string_view label) { return std::string(label.substr(0, std::min<size_t>(2, label.size()))); }

int trace(const Seitz& s) { return s(1, 1) + s(2, 2) + s(3, 3); }
int det3(const Seitz& a) {
  return a(1, 1) * (a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2)) - a(1, 2) * (a(2, 1) * a(3, 3) - a(2, 3) * a(3, 1)) +
         a(1, 3) * (a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1));
}

// Compares only the 3x3 rotation blocks, so operators that differ by a translation count as the
// same. This makes the lists below lists of cosets of the translation group, one entry for each
// rotation.
bool rotation_in(const Seitz& s, const Seitz_Array& list, int from, int to) {
  for (int i = from; i <= to; ++i)
    if (Equal_Seitz_Block(3, list(i), s)) return true;
  return false;
}

}  // namespace

// Positions are 1-based and entry 0 stays 0. The count stops at 120, the last index of the array,
// and further matches are dropped. In "x;y;z" the character ';' gives count = 2 and positions 2
// and 4.
void Char_Positions(std::string_view text, char ch, int& count, std::array<int, 121>& positions, int length) {
  positions.fill(0);
  count = 0;
  const int n = std::min<int>(length, static_cast<int>(text.size()));
  for (int i = 1; i <= n; ++i)
    if (text[static_cast<size_t>(i - 1)] == ch && count < 120) positions[static_cast<size_t>(++count)] = i;
}

// Builds the group one generator at a time, as cosets of the group found so far. On overflow the
// result is false and order holds the number of operators already stored.
bool Generate_Group(const std::array<Seitz, 50>& gens, int ngen, std::array<int, 50>& gen_slots, int& order,
                    Seitz_Array& M) {
  M(1) = Seitz_Identity();
  int j = 2;
  for (int i = 1; i <= ngen; ++i) {
    // f - 1 operators precede this generator and form the group so far; a new generator lands in
    // slot f, its recorded slot.
    const int f = j;
    gen_slots[static_cast<size_t>(i)] = f;
    Seitz power = gens[static_cast<size_t>(i)];
    for (;;) {
      // A power already present ends this generator: its coset is there.
      if (rotation_in(power, M, 1, j - 1)) break;
      // The coset about to be added has f - 1 members and fills slots j to j + f - 2, so the room
      // is checked before anything is written.
      if (j + f - 2 > Max_Group_Ops) {
        order = j - 1;
        return false;
      }
      const int b = j;
      M(b) = power;
      ++j;
      // The rest of the coset is its head times the earlier members; t starts at 2 because the
      // head itself is the product with the identity.
      for (int t = 2; t <= f - 1; ++t) {
        M(j) = Seitz_Product(M(b), M(t));
        ++j;
      }
      // After the inner loop j - f + 1 is again b, so this is the generator times the head just
      // used, the next power. A second generator h with f = 3 fills slots 3 and 4 with h and h *
      // M(2), and then forms M(3) * M(3) = h * h.
      power = Seitz_Product(M(f), M(j - f + 1));
    }
    // The cosets of the powers close the group only when the generator
    // normalises the group so far; otherwise products are appended until
    // the list is closed.
    for (bool grew = true; grew;) {
      // j grows inside the loops, so new products are multiplied in the same pass; the search ends
      // after a pass that adds nothing. The identity in slot 1 is left out because its products
      // are already listed.
      grew = false;
      for (int a = 2; a < j; ++a)
        for (int b = 2; b < j; ++b) {
          const Seitz ab = Seitz_Product(M(a), M(b));
          if (rotation_in(ab, M, 1, j - 1)) continue;
          if (j > Max_Group_Ops) {
            order = j - 1;
            return false;
          }
          M(j++) = ab;
          grew = true;
        }
    }
  }
  order = j - 1;
  return true;
}

bool Space_Group_Generators(int lun, std::string_view group_text, bool generators_given, const std::string* symbol,
                            int& spg_number, int& ngen, std::array<Seitz, 50>& gens, std::string& message) {
  korv::Space_Group_Type& spg = job.Job_Space_Group;
  korv::init_err_symm();
  if (generators_given) {
    const std::string text = trimmed(group_text);
    int count = 0;
    std::array<int, 121> pos{};
    Char_Positions(text, ';', count, pos, static_cast<int>(text.size()));
    korv::Array1<std::string> gen(count + 1);
    int start = 0;
    for (int g = 1; g <= count + 1; ++g) {
      // The 1-based position of ';' less one is the exclusive end of the piece. In "x,y,z;-x,-y,z"
      // the separator is at 6: the first piece is substr(0, 5) and the next starts at index 6. Two
      // separators side by side give an empty piece.
      const int end = g <= count ? pos[static_cast<size_t>(g)] - 1 : static_cast<int>(text.size());
      gen(g) = text.substr(static_cast<size_t>(start), static_cast<size_t>(std::max(end - start, 0))).substr(0, 30);
      start = end + 1;
    }
    korv::Set_SpaceGroup(group_text, spg, &gen, count + 1, "GEN");
  } else if (symbol != nullptr) {
    korv::Set_SpaceGroup(*symbol, spg, nullptr, std::nullopt, "ITC");
    // A full or non-standard symbol is not one of the tabulated ones: it is
    // looked up as any symbol is.
    if (korv::Symm_Error_Flag) {
      // Clears the error of the first try, so that the check below judges the second one.
      korv::init_err_symm();
      korv::Set_SpaceGroup(*symbol, spg);
    }
  } else {
    korv::Set_SpaceGroup(group_text, spg, nullptr, std::nullopt, std::nullopt, true);
  }
  // A group the library cannot build: its generators are not determined
  // (the library's reason on a line after the two of the message).
  if (korv::Symm_Error_Flag || spg.Num_Ops < 1) {
    const std::string why = trimmed(korv::Symm_Error_Message);
    message = " => Generators of the Space group: " + trimmed(group_text) + " not determined!" +
              "\n => Please provide the generators in a XX.in file" + (why.empty() ? std::string() : "\n" + why);
    return false;
  }
  korv::write_spacegroup(spg, lun, true);
  spg_number = spg.Spg_Number;
  // The generators: the reduced operators after the identity (a redundant
  // one adds nothing to the closure).
  const int nred = spg.Num_Ops;
  ngen = 0;
  // The reduced operators after the identity all serve as generators, not just the listed ones.
  // The limit of 48 leaves room in the 50 entries, which are used from 1, for the inversion added
  // below.
  for (int g = 1; g <= nred - 1 && ngen < 48; ++g)
    gens[static_cast<size_t>(++ngen)] = Seitz_From(spg.SymOp(g + 1).Rotation, spg.SymOp(g + 1).Translation);
  const int nlisted = std::min(spg.Num_Generators, ngen);
  if (spg.Centric_Code == 2 || spg.Centric_Code == 0) {
    korv::Mat3i inv{};
    for (int i = 1; i <= 3; ++i) inv(i, i) = -1;
    // With code 2 the inversion sits at the origin and has no translation; with code 0 its
    // translation is read from the operator after the reduced ones.
    const korv::Vec3f t = spg.Centric_Code == 2 ? korv::Vec3f{} : spg.SymOp(nred + 1).Translation;
    gens[static_cast<size_t>(++ngen)] = Seitz_From(inv, t);
  }
  const int nshown = nlisted + (spg.Centric_Code != 1 ? 1 : 0);
  korv::io::write_line(lun, "");
  korv::io::write_line(lun, fmt(" => Number of generators of space group: %3d", nshown));
  korv::io::write_line(lun, "");
  for (int g = 1; g <= nlisted; ++g) korv::io::write_line(lun, fmt(" GEN(%d): ", g) + spg.SymopSymb(g + 1));
  if (spg.Centric_Code != 1) korv::io::write_line(lun, fmt(" GEN(%d): ", nshown) + spg.SymopSymb(nred + 1));
  return true;
}

bool Coset_Representatives(int lun, std::string_view group_text, int list_switch, bool generators_given,
                           const std::string* symbol, Coset_List& out, std::string& message) {
  out = Coset_List{};
  int spg_number = 0;
  if (!Space_Group_Generators(lun, group_text, generators_given, symbol, spg_number, out.ngen, out.gens, message))
    return false;
  out.Coset_Array(1) = Seitz_Identity();
  if (out.ngen < 1) {
    out.ncoset = 1;
  } else if (!Generate_Group(out.gens, out.ngen, out.gen_slots, out.ncoset, out.Coset_Array)) {
    message = "the space group " + trimmed(group_text) + " has more than 48 rotations";
    return false;
  }
  // With list_switch 1 the caller gets the cosets alone: neither the texts nor the listing is
  // produced.
  if (list_switch == 1) return true;
  for (int s = 1; s <= out.ncoset; ++s) out.texts[static_cast<size_t>(s)] = op_text(out.Coset_Array(s));
  korv::io::write_line(lun, "");
  // the symbol in its 20 characters (a generator text in its 120), blanks kept
  std::string full(group_text);
  if (const size_t width = generators_given ? 120 : 20; full.size() < width) full.resize(width, ' ');
  korv::io::write_line(lun, "  TRANSLATIONAL COSET REPRESENTATIVES OF SPACE GROUP: " + full);
  korv::io::write_line(lun, "");
  korv::io::write_line(lun, "  Num          Symmetry-Element                  Eqv. Positions ");
  korv::io::write_line(lun, " -------------------------------------------------------------- ");
  for (int s = 1; s <= out.ncoset; ++s) {
    std::string sym(40, ' ');
    korv::symmetry_symbol_xyz(out.texts[static_cast<size_t>(s)], sym);
    sym.resize(40, ' ');
    korv::io::write_line(lun, fmt(" (%3d)   ", s) + sym + out.texts[static_cast<size_t>(s)]);
  }
  korv::io::write_line(lun, "");
  return true;
}

// Keeps the coset representatives that leave k unchanged up to a reciprocal lattice vector, then
// picks a small set of generators and rebuilds the group from them in L.Group_Array, whose order
// can differ from that of Gk_List.
bool Get_Little_Group_Generators(int lun, const korv::Vec3f& k, std::string_view label, std::string& message) {
  Little_Group_State& L = little;
  const Coset_List& C = L.cosets;
  L.Gen_First = {};
  L.Gen_First[0] = 1;
  for (auto& f : L.Gk_Flags) f.fill(false);
  L.Gk_Flags[1][1] = L.Gk_Flags[1][5] = true;
  L.Gk_List(1) = Seitz_Identity();
  int order = 1;
  int inversion = 0;
  L.ngen = 0;
  korv::io::write_line(lun, " THE GENERATORS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT " + label2(label));
  korv::io::write_line(lun, "");
  const std::string& lat = L.Lattice_Symbol;
  const char letter = lat.size() > 1 ? lat[1] : 'P';
  for (int j = 2; j <= C.ncoset; ++j) {
    const Seitz& R = C.Coset_Array(j);
    std::array<int, 4> g{};
    bool ok = true;
    for (int c = 1; c <= 3; ++c) {
      // D = k R - k, with k as a row vector. The rotation qualifies only if each component is an
      // integer within 1e-4: for the inversion and k = (0,1/2,0), D = (0,-1,0), which passes.
      float D = -k(c);
      for (int r = 1; r <= 3; ++r) D += k(r) * static_cast<float>(R(r, c));
      g[static_cast<size_t>(c)] = static_cast<int>(std::lround(D));
      if (std::abs(D - static_cast<float>(g[static_cast<size_t>(c)])) >= 1.0e-4f) ok = false;
    }
    if (!ok) continue;
    const int g1 = g[1], g2 = g[2], g3 = g[3];
    // In a centred cell integers are not enough: they must also obey the centring's reflection
    // condition to form a reciprocal lattice vector. For the inversion at k = (0,0,1/2), D =
    // (0,0,-1) has an odd sum and fails for I, but passes for C since g1 + g2 = 0.
    if (letter == 'A') ok = (g2 + g3) % 2 == 0;
    else if (letter == 'B') ok = (g1 + g3) % 2 == 0;
    else if (letter == 'C') ok = (g1 + g2) % 2 == 0;
    else if (lat == "HR") ok = (-g1 + g2 + g3) % 3 == 0;
    else if (letter == 'F') ok = (g1 + g2) % 2 == 0 && (g2 + g3) % 2 == 0;
    else if (letter == 'I') ok = (g1 + g2 + g3) % 2 == 0;
    if (!ok) continue;
    ++order;
    L.Gk_List(order) = R;
    const int tr = trace(R), det = det3(R);
    auto& f = L.Gk_Flags[static_cast<size_t>(order)];
    // The flags grade candidates: 1 for a diagonal matrix, 2 for trace 0 (three-fold axes), 3 for
    // a two-fold rotation, 4 while the element is not yet generated, 5 for a proper rotation.
    f[1] = R(1, 2) == 0 && R(1, 3) == 0 && R(2, 1) == 0 && R(2, 3) == 0 && R(3, 1) == 0 && R(3, 2) == 0;
    f[2] = tr == 0;
    f[3] = tr == -1 && det == 1;
    f[4] = true;
    f[5] = det >= 1;
    if (det < 1 && tr == -3 && det == -1) inversion = order;
  }
  L.order = order;
  L.Group_Array = Seitz_Array{};
  L.Group_Array(1) = Seitz_Identity();
  // hi is the next free slot of Group_Array and lo the slot where the next generator goes.
  int lo = 2, hi = 2;
  auto add = [&](int i) -> bool {
    if (!Extend_Group_By_Generator(L.Gk_List(i), L.Group_Array, hi, lo)) return false;
    // Elements the new generator has produced lose flag 4, so that they are not chosen again as
    // generators.
    for (int ii = 2; ii <= order; ++ii)
      if (rotation_in(L.Gk_List(ii), L.Group_Array, lo - 1, hi - 1)) L.Gk_Flags[static_cast<size_t>(ii)][4] = false;
    L.Gen_First[static_cast<size_t>(++L.ngen)] = lo;
    lo = hi;
    return true;
  };
  // The four passes take diagonal rotations first, then three-fold, then two-fold, then whatever
  // is left, and admit only proper rotations.
  for (int p = 1; p <= 4; ++p)
    for (int i = 2; i <= order; ++i) {
      const auto& f = L.Gk_Flags[static_cast<size_t>(i)];
      if (f[static_cast<size_t>(p)] && f[4] && f[5] && !add(i)) {
        message = "the little group has more than 48 elements";
        return false;
      }
    }
  // Elements still missing here are improper. One more generator is enough, since the proper
  // rotations make up half of such a group; the inversion is preferred if present. For a group of
  // identity and inversion, hi - 1 = 1 against order = 2, so the inversion is added.
  if (hi - 1 != order) {
    int pick = inversion;
    for (int p = 1; p <= 4 && pick == 0; ++p)
      for (int i = 2; i <= order && pick == 0; ++i)
        if (L.Gk_Flags[static_cast<size_t>(i)][static_cast<size_t>(p)] && L.Gk_Flags[static_cast<size_t>(i)][4]) pick = i;
    if (pick != 0 && !add(pick)) {
      message = "the little group has more than 48 elements";
      return false;
    }
  }
  if (hi - 1 != order && order > 1) {
    message = "the generators chosen do not produce the little group";
    return false;
  }
  // A little group with the identity alone still reports one generator, slot 1, so that the
  // listing has an operator to show. Little_Group_Irreps then passes 0 generators in zak_ngen.
  if (L.ngen == 0) {
    L.Gen_First[1] = 1;
    L.ngen = 1;
  }
  if (L.ngen > 1)
    korv::io::write_line(lun, fmt(" The little group can be generated from the following %d elements:-", L.ngen));
  else
    korv::io::write_line(lun, " The little group can be generated from the following elements: ");
  korv::io::write_line(lun, "");
  for (int g = 1; g <= L.ngen; ++g)
    korv::io::write_line(lun, fmt("  => GENk(%d): ", g) + op_text(L.Group_Array(L.Gen_First[static_cast<size_t>(g)])));
  return true;
}

bool Little_Group_Irreps(int lun, const korv::Vec3f& k, int list_switch, std::string_view label,
                         std::string_view group_text, int print_level, bool generators_given,
                         const std::string* symbol, std::string& message) {
  auto z = std::make_unique<Zak_Results>();
  z->Zak_Mat_Modulus(1, 1, 1, 1, 1) = 1.0f;
  Little_Group_State& L = little;
  L.Group_Array = Seitz_Array{};
  L.Group_Array(1) = Seitz_Identity();
  korv::io::write_line(lun, " ");
  korv::io::write_line(lun, "  ");
  if (!Coset_Representatives(lun, group_text, list_switch, generators_given, symbol, L.cosets, message)) return false;
  L.Lattice_Symbol = job.Job_Space_Group.Lattice_Symbol.substr(0, 2);
  korv::io::write_line(lun, " ");
  korv::io::write_line(lun, " => The lattice symbol is " + L.Lattice_Symbol);
  // Upper case is needed before the next step, which compares the symbol with capitals such as
  // "HR"; the line above writes it as the library gave it.
  for (char& c : L.Lattice_Symbol) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  korv::io::write_line(lun, " ");
  korv::io::write_line(lun, " ");
  korv::io::write_line(lun, "  The conventional k-vector is");
  korv::io::write_line(lun, fmt("   %9.5f   %9.5f   %9.5f", k(1), k(2), k(3)));
  korv::io::write_line(lun, " ");
  if (!Get_Little_Group_Generators(lun, k, label, message)) return false;
  int n = 0, current = 1;
  const int zak_ngen = L.order == 1 ? 0 : L.ngen;
  if (!Get_Irreps_Zak(k, L.Gen_First, L.ngen, L.order, zak_ngen, L.Group_Array, n, current, *z, message)) return false;
  // No operators is treated as success, and the tables of group are then not filled here.
  if (n == 0) return true;
  const int nirr = z->Zak_Irrep_Count[static_cast<size_t>(current)];
  korv::io::write_line(lun, "");
  korv::io::write_line(lun, " REPRESENTATIVE ELEMENTS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT " + label2(label));
  korv::io::write_line(lun, "");
  for (int l = 1; l <= n; ++l)
    korv::io::write_line(lun, fmt("  Operator of Gk Number(%2d): ", l) + op_text(L.Group_Array(l)));
  if (print_level == 1) {
    korv::io::write_line(lun, "");
    korv::io::write_line(lun, " REPRESENTATIONS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT " + label2(label));
    korv::io::write_line(lun, "");
    if (nirr != 0) {
      korv::io::write_line(lun, fmt(" There are %2d little-group representations for this k-vector.", nirr));
      korv::io::write_line(lun, "");
    }
    std::string dims = " The dimensions are, respectively: ";
    for (int i = 1; i <= nirr; ++i) dims += fmt("%2d", z->Zak_Dims[static_cast<size_t>(current)][static_cast<size_t>(i)]);
    korv::io::write_line(lun, dims);
    korv::io::write_line(lun, " The representative matrices are given in pairs  Ir=(M, PH): ");
    korv::io::write_line(lun, " Where M has as components the modul of the components of Ir  ");
    korv::io::write_line(lun, " PH has as components the phase (in fraction of 2PI) of the components of Ir  ");
    korv::io::write_line(lun, "");
  }
  Group_Tables& T = group;
  T.Num_Group_Ops = n;
  T.Num_Irreps = nirr;
  for (int i = 1; i <= nirr; ++i) T.Irrep_Dims[static_cast<size_t>(i)] = z->Zak_Dims[static_cast<size_t>(current)][static_cast<size_t>(i)];
  const std::string dashes = "  " + std::string(82, '-');
  for (int l = 1; l <= n; ++l) {
    const Seitz& s = L.Group_Array(l);
    // Phases arrive in 24ths of a turn and are stored as fractions of 2 pi, so 12 becomes 0.5. The
    // division is the same for the operator, character and matrix phases.
    T.Group_Op_Phase[static_cast<size_t>(l)] = Translation_Phase(k, s, L.Group_Array(1)) / 24.0f;
    T.Group_Rot[static_cast<size_t>(l)] = Seitz_Rotation(s);
    T.Group_Trans[static_cast<size_t>(l)] = Seitz_Translation(s);
    T.Group_Op_Labels[static_cast<size_t>(l)] = fmt("SYMM_K(%2d)", l);
    const std::string text = op_text(s);
    T.Group_Op_Texts[static_cast<size_t>(l)] = text;
    if (print_level == 1) {
      korv::io::write_line(lun, "");
      korv::io::write_line(lun, dashes);
      korv::io::write_line(lun, fmt("  REPRESENTATIVE MATRICES OF OPERATOR of Gk NUMBER(%2d): ", l) + text);
      korv::io::write_line(lun, dashes);
      korv::io::write_line(lun, "");
    }
    for (int i = 1; i <= nirr; ++i) {
      const int d = T.Irrep_Dims[static_cast<size_t>(i)];
      // Stored as modulus and phase here. Write_Irreps_Tables later puts real and imaginary parts
      // in the same two tables.
      T.Irrep_Char_Modulus(i, l) = z->Zak_Char_Modulus[static_cast<size_t>(current)][static_cast<size_t>(i)][static_cast<size_t>(l)];
      T.Irrep_Char_Phase(i, l) = z->Zak_Char_Phase[static_cast<size_t>(current)][static_cast<size_t>(i)][static_cast<size_t>(l)] / 24.0f;
      for (int r = 1; r <= d; ++r)
        for (int c = 1; c <= d; ++c) {
          T.Irrep_Matrix_Modulus(r, c, i, l) = z->Zak_Mat_Modulus(r, c, i, l, current);
          T.Irrep_Matrix_Phase(r, c, i, l) = z->Zak_Mat_Phase(r, c, i, l, current) / 24.0f;
        }
      if (print_level == 1) {
        korv::io::write_line(lun, "");
        korv::io::write_line(lun, fmt("  IRREP Number(%2d) for operator(%2d): ", i, l) + text);
        if (d == 1) {
          korv::io::write_line(lun, std::string(21, ' ') + fmt("%8.4f%8.4f", T.Irrep_Matrix_Modulus(1, 1, i, l), T.Irrep_Matrix_Phase(1, 1, i, l)));
        } else {
          // A row lists d moduli, four blanks and d phases, so that M and PH stand side by side.
          for (int r = 1; r <= d; ++r) {
            std::string line = "    ";
            for (int c = 1; c <= d; ++c) line += fmt("%10.6f", T.Irrep_Matrix_Modulus(r, c, i, l));
            line += "    ";
            for (int c = 1; c <= d; ++c) line += fmt("%10.6f", T.Irrep_Matrix_Phase(r, c, i, l));
            korv::io::write_line(lun, line);
          }
        }
      }
    }
  }
  return true;
}

}  // namespace symmodes
