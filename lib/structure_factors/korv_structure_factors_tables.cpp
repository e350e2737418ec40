// korv_structure_factors, work tables and module state.
#include "korv_structure_factors_tables.h"

#include <cmath>
#include <new>
#include <vector>

#include "korv_structure_factors_internal.h"
#include "korv_structure_factors_listings.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

// This flag and the message below form one error pair. Set_OTF_Table and Set_HR_HTR_Tables only
// ever set it, so a flag left from an earlier call survives them; the Init and Fill functions
// clear it on entry.
bool StrFac_Error_Flag = false;
std::string StrFac_Error_Message = blank_text(150);
bool StrFac_Ready = false;
// One set of tables serves the whole module, so setting up another pair of lists replaces the
// tables of the previous one. Atom, operator and reflection indices start at 1, with the
// reflection as the second index.
Structure_Factor_Tables StrFac_Tables;
Species_Form_Factors StrFac_Species;

// A missing mode means X-rays, but a mode that is present and unrecognised gives Unknown, not a
// default. For example "  neutrons" becomes "NEU" and gives Neutron, while "x" becomes "X" plus
// two blanks and gives Unknown.
Radiation Radiation_Of(std::optional<std::string_view> mode) {
  if (!mode) return Radiation::Xray;
  // Left-adjusted, cut or padded to three characters, upper-cased.
  const std::string w = u_case(fixed_text(adjustl(*mode), 3));
  if (w == "XRA") return Radiation::Xray;
  if (w == "ELE") return Radiation::Electron;
  if (w == "NUC" || w == "NEU") return Radiation::Neutron;
  return Radiation::Unknown;
}

namespace strfac_detail {

void set_strfac_error(std::string_view text) { set_error(StrFac_Error_Flag, StrFac_Error_Message, text); }
void clear_strfac_error() { clear_error(StrFac_Error_Flag, StrFac_Error_Message); }

// Picks the column whose Kalpha(1) wavelength lies closest to lambda. There is no limit on the
// distance, so a wavelength far from all five still gets a column. The strict comparison keeps the
// lower column on a tie: distances 0.5, 0.2, 0.2, 0.9, 1.1 give column 2.
int anomalous_column(float lambda) {
  int best = 1;
  float dbest = std::fabs(lambda - Xray_Wavelengths(1).Kalpha(1));
  for (int k = 2; k <= 5; ++k) {
    float d = std::fabs(lambda - Xray_Wavelengths(k).Kalpha(1));
    if (d < dbest) {
      dbest = d;
      best = k;
    }
  }
  return best;
}

// Loads the table only when it is empty and remembers having done so. A table that was already
// loaded is thus left in place by the destructor, and holds can be nested.
Xray_Table_Hold::Xray_Table_Hold() {
  if (Xray_Form_Table.size() == 0) {
    Set_Xray_Form_Table();
    loaded_ = true;
  }
}
Xray_Table_Hold::~Xray_Table_Hold() {
  if (loaded_) Remove_Xray_Form_Table();
}
// Same ownership rule as Xray_Table_Hold, for the table of f' and f''.
Anomalous_Table_Hold::Anomalous_Table_Hold() {
  if (Anomalous_Table.size() == 0) {
    Set_Anomalous_Table();
    loaded_ = true;
  }
}
Anomalous_Table_Hold::~Anomalous_Table_Hold() {
  if (loaded_) Remove_Anomalous_Table();
}

// Maps each atom to its record in Xray_Form_Table, which must be loaded by then, and lists the
// first atom of each distinct record. Atoms O, O, Fe give nspecies = 2 and first_atom = 1, 3. An
// atom without a record keeps rec = 0, so rec must not be used as an index when the result is
// false.
bool xray_records(const Atom_List_Type& atoms, Array1<int>& rec, Array1<int>& first_atom, int& nspecies) {
  int n = std::max(atoms.natoms, 0);
  rec = Array1<int>(n, 0);
  first_atom = Array1<int>(n, 0);
  nspecies = 0;
  std::string missing;
  std::vector<int> species_rec;
  for (int j = 1; j <= n; ++j) {
    int r = find_xray_form(atoms.atom(j).scatt_symbol);
    if (r == 0) {
      // The search goes on after a miss so that the remaining species are still collected; with
      // several misses the message names the last one. Padding to four characters keeps the string
      // non-empty even for a blank symbol, so that case is reported too.
      missing = fixed_text(l_case(atoms.atom(j).scatt_symbol), 4);
      continue;
    }
    rec(j) = r;
    bool seen = false;
    // Species are told apart by table record, not by the spelling of the symbol.
    for (int s : species_rec) seen = seen || s == r;
    if (!seen) {
      species_rec.push_back(r);
      first_atom(++nspecies) = j;
    }
  }
  if (!missing.empty()) {
    set_strfac_error("The Species " + missing + " was not found");
    return false;
  }
  return true;
}

// Writes one unscaled length per atom into afp, which must already hold natoms elements. It stops
// at the first unknown element, leaving the later entries as they were, and writes the listing
// only when every atom was found.
bool neutron_lengths(const Atom_List_Type& atoms, Array1<float>& afp, std::optional<int> unit) {
  bool loaded = Element_Table.size() == 0;
  if (loaded) Set_Element_Table();
  std::vector<std::string> keys;
  std::vector<float> lengths;
  bool ok = true;
  for (int j = 1; j <= atoms.natoms; ++j) {
    std::string key = fixed_text(u_case(atoms.atom(j).chem_symbol), 4);
    float b = 0.0f;
    Get_Fermi_Length(key, b);
    // b starts at zero, so a value still this close to zero counts as not found. The absolute
    // value lets negative lengths through.
    if (std::fabs(b) < 1.0e-4f) {
      set_strfac_error("The Fermi Length of Species " + key + " was not found");
      ok = false;
      // Leaving the loop instead of the function lets the element table loaded above still be
      // removed.
      break;
    }
    afp(j) = b;
    bool seen = false;
    for (const auto& k : keys) seen = seen || k == key;
    if (!seen) {
      keys.push_back(key);
      lengths.push_back(b);
    }
  }
  if (ok && unit) write_neutron_block(*unit, keys, lengths);
  if (loaded) Remove_Element_Table();
  return ok;
}

}  // namespace strfac_detail

using namespace strfac_detail;

// Takes s itself and squares it here. At s = 0 each exponential is 1, so a = 1, 2, 3, 4 with c =
// 0.5 gives 10.5.
float Four_Gaussian_Form_Factor(float s, const Vec<float, 4>& a, const Vec<float, 4>& b, float c) {
  float s2 = s * s;
  return a(1) * std::exp(-b(1) * s2) + a(2) * std::exp(-b(2) * s2) + a(3) * std::exp(-b(3) * s2) +
         a(4) * std::exp(-b(4) * s2) + c;
}

namespace {

// A negative count is treated as an empty list, so the table sizes and the shape checks agree on
// it.
int count_of(int n) { return n < 0 ? 0 : n; }

// The last of dims is the fill value. Assigning an empty table first drops the old contents before
// the new size is requested, which lowers the peak memory. Only std::bad_alloc becomes an error
// message; other exceptions pass through.
template <class A, class... Dims>
bool allocate(A& table, const char* message, Dims... dims) {
  try {
    table = A();
    table = A(dims...);
    return true;
  } catch (const std::bad_alloc&) {
    set_strfac_error(message);
    return false;
  }
}

// Looks at the shape of OTF alone, so code that writes other tables has to check those as well.
bool shaped(const Reflection_List_Type& refl, const Atom_List_Type& atoms) {
  const auto& t = StrFac_Tables;
  int nr = count_of(refl.nref), na = count_of(atoms.natoms);
  return t.OTF.extent(1) == na && t.OTF.extent(2) == nr;
}

// Covers the three tables that Set_HR_HTR_Tables writes, LF included.
bool hr_shaped(const Reflection_List_Type& refl, const Space_Group_Type& group) {
  const auto& t = StrFac_Tables;
  int nr = count_of(refl.nref), no = count_of(group.Num_Ops);
  return t.HR.extent(1) == no && t.HR.extent(2) == nr && t.HTR.extent(1) == no && t.HTR.extent(2) == nr &&
         t.LF.size() == nr;
}

}  // namespace

void Init_Structure_Factors(const Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                            const Space_Group_Type& group, std::optional<std::string_view> mode,
                            std::optional<float> lambda, std::optional<int> unit) {
  clear_strfac_error();
  auto& t = StrFac_Tables;
  // Reset before the first allocation and set again only after a complete fill, so a failure at
  // any step leaves the radiation Unknown.
  t.radiation = Radiation::Unknown;
  int na = count_of(atoms.natoms), nr = count_of(reflections.nref), no = count_of(group.Num_Ops);
  // A failed allocation returns at once, and the tables further down then keep whatever an earlier
  // set-up left in them.
  if (!allocate(t.AF0, "Error on memory for AF0", na, nr, 0.0f)) return;
  if (!allocate(t.AFP, "Error on memory for AFP", na, 0.0f)) return;
  if (!allocate(t.AFPP, "Error on memory for AFPP", na, 0.0f)) return;
  if (!allocate(t.HR, "Error on memory for HR", no, nr, Vec3i{})) return;
  if (!allocate(t.HTR, "Error on memory for HTR", no, nr, 0.0f)) return;
  if (!allocate(t.OTF, "Error on memory for HTR", na, nr, 0.0f)) return;  // OTF reports with the HTR text
  if (!allocate(t.Aj, "Error in Memory for Aj(h)", na, nr, 0.0f)) return;
  if (!allocate(t.Bj, "Error in Memory for Bj(h)", na, nr, 0.0f)) return;
  // The lattice factors start at 1 rather than 0, so until they are computed they leave a product
  // unchanged.
  if (!allocate(t.LF, "Error on memory for the lattice factors", nr, 1.0f)) return;
  if (!allocate(t.xs, "Error on memory for the atom coordinates", na, 0.0f)) return;
  if (!allocate(t.ys, "Error on memory for the atom coordinates", na, 0.0f)) return;
  if (!allocate(t.zs, "Error on memory for the atom coordinates", na, 0.0f)) return;
  if (!allocate(t.occs, "Error on memory for the atom coordinates", na, 0.0f)) return;
  if (!allocate(t.bisos, "Error on memory for the atom coordinates", na, 0.0f)) return;
  Fill_Structure_Factor_Tables(reflections, atoms, group, mode, lambda, unit);
  // The fill returns nothing; it clears the error pair on entry, so a flag seen here comes from
  // the fill itself.
  if (!StrFac_Error_Flag) {
    StrFac_Ready = true;
    t.radiation = Radiation_Of(mode);
  }
}

void Init_Structure_Factors_OTF(const Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                                const Space_Group_Type& group, std::optional<std::string_view> mode,
                                std::optional<float> lambda, std::optional<int> unit) {
  Init_Structure_Factors(reflections, atoms, group, mode, lambda, unit);
  if (!shaped(reflections, atoms)) return;  // an allocation failed
  // The outcome of the set-up is put back after the thermal table is filled. With an unknown
  // radiation mode, for instance, OTF is still computed and the mode error is still what the
  // caller sees.
  bool flag = StrFac_Error_Flag;
  std::string message = StrFac_Error_Message;
  Set_OTF_Table(reflections, atoms);
  StrFac_Error_Flag = flag;
  StrFac_Error_Message = message;
}

void Set_OTF_Table(const Reflection_List_Type& reflections, const Atom_List_Type& atoms) {
  if (!shaped(reflections, atoms)) {
    set_strfac_error("The structure-factor tables are not set up for these lists");
    return;
  }
  auto& otf = StrFac_Tables.OTF;
  for (int r = 1; r <= reflections.nref; ++r) {
    float s2 = reflections.Ref(r).s * reflections.Ref(r).s;
    // With occ = 0.5, biso = 2 and s = 0.5 the exponent is -0.5 and the entry about 0.303. Later
    // changes to occ or biso do not reach the table until this function runs again.
    for (int j = 1; j <= atoms.natoms; ++j) otf(j, r) = atoms.atom(j).occ * std::exp(-atoms.atom(j).biso * s2);
  }
}

void Set_HR_HTR_Tables(const Reflection_List_Type& reflections, const Space_Group_Type& group) {
  if (!hr_shaped(reflections, group)) {
    set_strfac_error("The structure-factor tables are not set up for these lists");
    return;
  }
  auto& t = StrFac_Tables;
  for (int r = 1; r <= reflections.nref; ++r) {
    const Vec3i& h = reflections.Ref(r).h;
    for (int k = 1; k <= group.Num_Ops; ++k) {
      const Sym_Oper_Type& op = group.SymOp(k);
      t.HR(k, r) = hr_i(h, op.Rotation);
      // The phase is kept in cycles and not reduced modulo 1: h = (1, 2, 3) with translation (1/2,
      // 0, 1/2) gives 0.5 + 1.5 = 2.
      t.HTR(k, r) = static_cast<float>(h(1)) * op.Translation(1) + static_cast<float>(h(2)) * op.Translation(2) +
                    static_cast<float>(h(3)) * op.Translation(3);
    }
    // Keeps the real part, rounded to a whole number, so that float residue does not enter later
    // products: 0.9999999 becomes 1.
    t.LF(r) = static_cast<float>(std::round(lattice_fraction(group, h(1), h(2), h(3)).real()));
  }
}

// Refills tables that already exist; it allocates nothing and changes neither StrFac_Ready nor the
// stored radiation.
void Fill_Structure_Factor_Tables(const Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                                  const Space_Group_Type& group, std::optional<std::string_view> mode,
                                  std::optional<float> lambda, std::optional<int> unit) {
  clear_strfac_error();
  Radiation rad = Radiation_Of(mode);
  if (rad == Radiation::Unknown) {
    // Dereferencing mode is valid here because a missing mode maps to Xray and cannot reach this
    // branch.
    set_strfac_error("Unknown radiation mode: " + std::string(trimmed(adjustl(*mode))));
    return;
  }
  Set_HR_HTR_Tables(reflections, group);
  if (StrFac_Error_Flag) return;
  auto& t = StrFac_Tables;
  float m = symmetry_factor(group);
  switch (rad) {
    case Radiation::Xray:
      // The filler writes f0 + f' unscaled, so m is applied afterwards. AFP stays unscaled because
      // f' is already inside AF0. With m = 8, an f'' of 3.204 is stored as 25.632.
      Fill_Xray_AF0_Table(reflections, atoms, lambda, unit);
      for (size_t i = 0; i < t.AF0.size(); ++i) t.AF0.data()[i] *= m;
      for (int j = 1; j <= t.AFPP.size(); ++j) t.AFPP(j) *= m;
      break;
    case Radiation::Electron:
      Fill_Electron_AF0_Table(reflections, atoms, unit);
      for (size_t i = 0; i < t.AF0.size(); ++i) t.AF0.data()[i] *= m;
      break;
    case Radiation::Neutron:
      // Neutron lengths do not depend on s, so one value per atom in AFP is enough and AF0 is not
      // written.
      t.AFP.fill(0.0f);
      t.AFPP.fill(0.0f);
      neutron_lengths(atoms, t.AFP, unit);
      for (int j = 1; j <= t.AFP.size(); ++j) t.AFP(j) *= m;
      break;
    case Radiation::Unknown:
      break;
  }
}

void Fill_Xray_AF0_Table(const Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                         std::optional<float> lambda, std::optional<int> unit) {
  clear_strfac_error();
  auto& t = StrFac_Tables;
  // shaped covers OTF only, so the tables indexed below are checked here before anything is
  // written.
  if (!shaped(reflections, atoms) || t.AF0.extent(1) != count_of(atoms.natoms) ||
      t.AF0.extent(2) != count_of(reflections.nref) || t.AFP.size() != count_of(atoms.natoms)) {
    set_strfac_error("The structure-factor tables are not set up for these lists");
    return;
  }
  // rec holds indices into Xray_Form_Table, so the hold has to live until the last use of rec at
  // the end of the function.
  Xray_Table_Hold hold;
  Array1<int> rec, first;
  int ns = 0;
  bool ok = xray_records(atoms, rec, first, ns);
  if (unit) write_xray_block_head(*unit, lambda.has_value());
  t.AFP.fill(0.0f);
  t.AFPP.fill(0.0f);
  if (lambda) {
    Anomalous_Table_Hold ahold;
    int col = anomalous_column(*lambda);
    for (int j = 1; j <= atoms.natoms; ++j) {
      // The anomalous terms are looked up by chemical symbol, the form factor by scattering
      // symbol. An element without an entry keeps f' = f'' = 0 and raises no error.
      int a = find_anomalous_by_symbol(atoms.atom(j).chem_symbol);
      if (a == 0) continue;
      t.AFP(j) = Anomalous_Table(a).fp(col);
      t.AFPP(j) = Anomalous_Table(a).fpp(col);
    }
  }
  // Skipped when a species is missing, since rec then contains zeros that are not valid records.
  // The listing below is written either way.
  if (ok) {
    for (int r = 1; r <= reflections.nref; ++r) {
      float s2 = reflections.Ref(r).s * reflections.Ref(r).s;
      for (int j = 1; j <= atoms.natoms; ++j) t.AF0(j, r) = xray_f0(Xray_Form_Table(rec(j)), s2) + t.AFP(j);
    }
  }
  if (unit) write_xray_block_species(*unit, atoms, rec, first, ns, t.AFP, t.AFPP);
}

void Fill_Electron_AF0_Table(const Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                             std::optional<int> unit) {
  clear_strfac_error();
  auto& t = StrFac_Tables;
  if (!shaped(reflections, atoms) || t.AF0.extent(1) != count_of(atoms.natoms) ||
      t.AF0.extent(2) != count_of(reflections.nref) || t.AFP.size() != count_of(atoms.natoms)) {
    set_strfac_error("The structure-factor tables are not set up for these lists");
    return;
  }
  Xray_Table_Hold hold;
  Array1<int> rec, first;
  int ns = 0;
  bool ok = xray_records(atoms, rec, first, ns);
  if (unit) write_electron_block_head(*unit);
  // Electrons have no f' or f'' terms here, so values left by an X-ray fill are wiped.
  t.AFP.fill(0.0f);
  t.AFPP.fill(0.0f);
  if (ok) {
    for (int r = 1; r <= reflections.nref && ok; ++r) {
      float s2 = reflections.Ref(r).s * reflections.Ref(r).s;
      for (int j = 1; j <= atoms.natoms; ++j) {
        const Xray_Form_Type& x = Xray_Form_Table(rec(j));
        bool finite = true;
        t.AF0(j, r) = electron_f(x, static_cast<float>(x.Z), s2, finite);
        // Happens for an ion at s = 0: Ca+2 has Z = 20 and about 18 electrons, so Z - f0 stays
        // near 2 while s squared goes to zero. Clearing ok also ends the outer loop, leaving the
        // later reflections unfilled.
        if (!finite) {
          set_strfac_error("The electron scattering factor of the ion " + std::string(trimmed(x.Label)) +
                           " is infinite at s = 0");
          ok = false;
          break;
        }
      }
    }
  }
  if (unit) write_electron_block_species(*unit, atoms, rec, first, ns);
}

size_t Structure_Factor_Tables_Bytes() {
  const auto& t = StrFac_Tables;
  // Counts elements only, not the overhead of the containers. For 100 atoms and 1000 reflections
  // AF0, OTF, Aj and Bj take 400,000 bytes each. HR is added apart because its elements are
  // integer triples.
  return (t.AF0.size() + t.HTR.size() + t.OTF.size() + t.Aj.size() + t.Bj.size() + t.AFP.size() +
          t.AFPP.size() + t.LF.size() + t.xs.size() + t.ys.size() + t.zs.size() + t.occs.size() + t.bisos.size()) *
             sizeof(float) +
         t.HR.size() * sizeof(Vec3i);
}

}  // namespace korv
