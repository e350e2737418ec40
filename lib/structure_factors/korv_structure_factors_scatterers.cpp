// korv_structure_factors, species form factors and the species scattering
// record.
#include "korv_structure_factors_scatterers.h"

#include <cfloat>
#include <cmath>
#include <new>
#include <span>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_structure_factors_internal.h"
#include "korv_structure_factors_listings.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

using namespace strfac_detail;

// sp.radiation goes to Unknown first and is named again only after a worker has ended with the
// error flag clear, so every early return leaves it Unknown.
void Set_Form_Factors(const Atom_List_Type& atoms, std::optional<std::string_view> mode,
                      std::optional<float> lambda, std::optional<int> unit) {
  clear_strfac_error();
  auto& sp = StrFac_Species;
  sp.radiation = Radiation::Unknown;
  // The mode is read by its first three characters: the one-letter codes of
  // the single-reflection routine name no radiation here.
  Radiation rad = Radiation_Of(mode);
  if (rad == Radiation::Unknown) {
    set_strfac_error("Unknown radiation mode: " + std::string(trimmed(adjustl(*mode))));
    return;
  }
  // A negative natoms counts as an empty list, which is valid and gives arrays of size 0.
  int na = std::max(atoms.natoms, 0);
  try {
    // The old array is dropped before the new one is allocated, so the two are not held together,
    // and a failed allocation leaves AFP empty instead of holding values of an earlier atom list.
    sp.AFP = Array1<float>();
    sp.AFP = Array1<float>(na, 0.0f);
  } catch (const std::bad_alloc&) {
    set_strfac_error("Error on memory for AFP");
    return;
  }
  try {
    sp.AFPP = Array1<float>();
    sp.AFPP = Array1<float>(na, 0.0f);
  } catch (const std::bad_alloc&) {
    set_strfac_error("Error on memory for AFPP");
    return;
  }
  if (rad == Radiation::Neutron)
    Set_Neutron_Species(atoms, unit);
  else
    Set_Xray_Species(atoms, rad == Radiation::Xray ? lambda : std::nullopt, rad == Radiation::Electron, unit);
  // The workers report failure through the global error pair, not through a return value. They
  // clear it on entry, so the flag tested here speaks for the worker alone.
  if (!StrFac_Error_Flag) {
    sp.radiation = rad;
    StrFac_Ready = true;
  }
}

void Set_Xray_Species(const Atom_List_Type& atoms, std::optional<float> lambda, bool electrons,
                      std::optional<int> unit) {
  clear_strfac_error();
  auto& sp = StrFac_Species;
  sp.radiation = Radiation::Unknown;
  int na = std::max(atoms.natoms, 0);
  // After Set_Form_Factors the sizes already fit. A direct call sizes the arrays here, and the
  // fill below removes terms left by an earlier call with the same number of atoms.
  if (sp.AFP.size() != na) sp.AFP = Array1<float>(na, 0.0f);
  if (sp.AFPP.size() != na) sp.AFPP = Array1<float>(na, 0.0f);
  sp.AFP.fill(0.0f);
  sp.AFPP.fill(0.0f);
  // rec holds row numbers of Xray_Form_Table, so the hold must be taken before the rows are looked
  // up and must last until the coefficients and the listing are done.
  Xray_Table_Hold hold;
  Array1<int> rec, first;
  int ns = 0;
  // The count is zeroed before the look-up, so a failing xray_records leaves no species behind.
  sp.Num_Species = 0;
  sp.Species_Index = Array1<int>(na, 0);
  if (!xray_records(atoms, rec, first, ns)) return;
  // Species numbers by first atom.
  for (int j = 1; j <= na; ++j)
    for (int k = 1; k <= ns; ++k)
      if (rec(first(k)) == rec(j)) {
        // For the scattering symbols Fe, O, FE, fe, Fe+3 the species start at atoms 1, 2 and 5.
        // Atom 4 has the record of atom 1 and gets 1, atom 5 gets 3. The break keeps the first
        // match.
        sp.Species_Index(j) = k;
        break;
      }
  sp.Num_Species = ns;
  sp.Species_A = Array2<float>(4, ns, 0.0f);
  sp.Species_B = Array2<float>(4, ns, 0.0f);
  sp.Species_C = Array1<float>(ns, 0.0f);
  sp.Species_Z = Array1<float>(ns, 0.0f);
  for (int k = 1; k <= ns; ++k) {
    const Xray_Form_Type& r = Xray_Form_Table(rec(first(k)));
    for (int i = 1; i <= 4; ++i) {
      sp.Species_A(i, k) = r.a(i);
      sp.Species_B(i, k) = r.b(i);
    }
    sp.Species_C(k) = r.c;
    sp.Species_Z(k) = static_cast<float>(r.Z);
  }
  // Anomalous terms are stored per atom and looked up by chemical symbol, while the coefficients
  // above are per species and follow the scattering symbol. Fe and Fe+3 are thus two species with
  // the same f' and f''.
  if (lambda && !electrons) {
    Anomalous_Table_Hold ahold;
    int col = anomalous_column(*lambda);
    for (int j = 1; j <= na; ++j) {
      int a = find_anomalous_by_symbol(atoms.atom(j).chem_symbol);
      // An atom without an entry in the anomalous table is no error; its terms stay 0.
      if (a == 0) continue;
      sp.AFP(j) = Anomalous_Table(a).fp(col);
      sp.AFPP(j) = Anomalous_Table(a).fpp(col);
    }
  }
  // Written last, because the X-ray block takes AFP and AFPP as filled above.
  if (unit) {
    if (electrons) {
      write_electron_block_head(*unit);
      write_electron_block_species(*unit, atoms, rec, first, ns);
    } else {
      write_xray_block_head(*unit, lambda.has_value());
      write_xray_block_species(*unit, atoms, rec, first, ns, sp.AFP, sp.AFPP);
    }
  }
  sp.radiation = electrons ? Radiation::Electron : Radiation::Xray;
}

// For neutrons AFP carries one Fermi length per atom instead of f', and AFPP is all zero. Users of
// StrFac_Species must therefore look at radiation before they interpret AFP.
void Set_Neutron_Species(const Atom_List_Type& atoms, std::optional<int> unit) {
  clear_strfac_error();
  auto& sp = StrFac_Species;
  sp.radiation = Radiation::Unknown;
  int na = std::max(atoms.natoms, 0);
  if (sp.AFP.size() != na) sp.AFP = Array1<float>(na, 0.0f);
  if (sp.AFPP.size() != na) sp.AFPP = Array1<float>(na, 0.0f);
  sp.AFPP.fill(0.0f);
  if (neutron_lengths(atoms, sp.AFP, unit)) sp.radiation = Radiation::Neutron;
}

// Every array is replaced, so nothing of the record's former contents survives. Symb is six
// characters wide because Collect_Species_Scattering compares it at that width, blanks included.
void Allocate_Species_Scatter(int n, Species_Scatter_Type& record) {
  int m = std::max(n, 0);
  record.Count = m;
  record.Symb = Array1<std::string>(m, blank_text(6));
  record.Br = Array1<float>(m, 0.0f);
  record.Bi = Array1<float>(m, 0.0f);
  record.Dfp = Array1<float>(m, 0.0f);
  record.Dfpp = Array1<float>(m, 0.0f);
  record.Xcoef = Array1<Xray_Form_Type>(m, Xray_Form_Type{});
}

namespace {

// One parsed addition line. Only the fields of its own code are set; the others stay 0, which
// Collect_Species_Scattering takes as "not given".
struct Addition {
  std::string symbol;  // four characters
  float br = 0, bi = 0, dfp = 0, dfpp = 0;
  Vec<float, 4> a{}, b{};
  float c = 0;
};

// The message in the caller's field (its length kept; the whole text when
// the field is empty).
void set_message(std::string& message, const std::string& text) {
  message = message.empty() ? text : fixed_text(text, message.size());
}

// List-directed read of count reals from text into v (blanks or a comma
// between items, r*c repeats, a null item keeping its value, "/" ending the
// read); false when the text ends first, an item is no number or a value
// lies beyond the single-precision range.
bool read_numbers(std::string_view text, int count, float* v) {
  // Nine is the largest count asked for (XCOEFF_). The read goes through doubles so that the range
  // can be tested before a value is narrowed to float.
  double d[9];
  // Seeding d with v is what lets a null item keep its value: with v zeroed, "1.0,,2.0" read for
  // two values gives 1.0 and 0.
  for (int k = 0; k < count; ++k) d[k] = v[k];
  if (io::read_list_reals(text, std::span<double>(d, static_cast<size_t>(count))) != io::io_ok) return false;
  for (int k = 0; k < count; ++k) {
    // The negated comparison also rejects NaN, for which <= is false. A value such as 1e39 fits a
    // double but is refused here.
    if (!(std::fabs(d[k]) <= FLT_MAX)) return false;
    v[k] = static_cast<float>(d[k]);
  }
  return true;
}

}  // namespace

// Lines are first gathered in found and copied only when all of them were read. A bad line ends
// the call with additions empty, even if good lines came before it.
void Read_Scattering_Additions(const File_Lines_Type& lines, Species_Scatter_Type& additions, bool& ok,
                               std::string& message) {
  Allocate_Species_Scatter(0, additions);
  ok = true;
  message = blank_text(message.size());
  std::vector<Addition> found;
  for (int i = 1; i <= lines.nlines; ++i) {
    // Only the first 132 characters after the leading blanks count; numbers beyond them are not
    // seen.
    std::string text = fixed_text(adjustl(lines.line(i)), 132);
    std::string head = u_case(slice(text, 1, 7));
    int start = 0;
    const char* failure = nullptr;
    int count = 0;
    if (head.compare(0, 2, "B_") == 0) {
      // start is the 1-based column of the symbol, just behind the code name, and later also tells
      // which kind of line was read.
      start = 3, count = 2, failure = "Error reading scattering length on line containing: ";
    } else if (head.compare(0, 5, "DELT_") == 0) {
      start = 6, count = 2, failure = "Error reading anomalous scattering terms on line containing: ";
    } else if (head.compare(0, 7, "XCOEFF_") == 0) {
      start = 8, count = 9, failure = "Error reading X-ray scattering coefficients on line containing: ";
    } else {
      continue;
    }
    // In "B_Fe 1.0 0.0" the first blank is at p = 5, so the symbol is columns 3 to 4 and the
    // numbers are read from column 5. In "B_ Fe 1.0 0.0" p is 3, the symbol is empty and the read
    // fails on "Fe".
    int p = text_index(text, " ");
    if (p == 0) p = static_cast<int>(text.size()) + 1;
    Addition add;
    add.symbol = fixed_text(p > start ? slice(text, start, p - 1) : std::string_view(), 4);
    float v[9] = {};
    if (!read_numbers(slice(text, p, static_cast<int>(text.size())), count, v)) {
      ok = false;
      set_message(message, std::string(failure) + std::string(trimmed(text)));
      return;
    }
    if (start == 3) {
      add.br = v[0];
      add.bi = v[1];
    } else if (start == 6) {
      add.dfp = v[0];
      add.dfpp = v[1];
    } else {
      // The line gives all four a, then all four b, then c: v[0..3], v[4..7] and v[8].
      for (int k = 1; k <= 4; ++k) {
        add.a(k) = v[k - 1];
        add.b(k) = v[k + 3];
      }
      add.c = v[8];
    }
    found.push_back(add);
  }
  int n = static_cast<int>(found.size());
  if (n == 0) return;
  Allocate_Species_Scatter(n, additions);
  for (int m = 1; m <= n; ++m) {
    const Addition& a = found[m - 1];
    additions.Symb(m) = fixed_text(a.symbol, 6);
    additions.Br(m) = a.br;
    additions.Bi(m) = a.bi;
    additions.Dfp(m) = a.dfp;
    additions.Dfpp(m) = a.dfpp;
    additions.Xcoef(m).Label = fixed_text(a.symbol, 4);
    // An addition line gives no atomic number. Collection copies only a, b and c, so this 0 does
    // not replace the tabulated Z.
    additions.Xcoef(m).Z = 0;
    additions.Xcoef(m).a = a.a;
    additions.Xcoef(m).b = a.b;
    additions.Xcoef(m).c = a.c;
  }
}

void Collect_Species_Scattering(Atom_List_Type& atoms, Species_Scatter_Type& record, bool& ok, std::string& message,
                                std::optional<float> lambda, std::optional<int> unit,
                                const Species_Scatter_Type* additions) {
  Allocate_Species_Scatter(0, record);
  ok = true;
  auto fail = [&](const std::string& text) {
    ok = false;
    set_message(message, text);
  };
  int na = std::max(atoms.natoms, 0);
  // Species by upper-cased normalised chemical symbol, in the order of their
  // first atom.  Each atom gets its normalised chemical symbol and atomic
  // number as it is met, also when a later atom fails.
  std::vector<std::string> keys;  // chemical keys, 4 characters
  std::vector<std::string> first_scatt;
  std::vector<float> fermi;
  {
    // True when this call loads the table itself; both ways out of the loop must then remove it,
    // and a table loaded by the caller must stay.
    bool element_loaded = Element_Table.size() == 0;
    if (element_loaded) Set_Element_Table();
    for (int j = 1; j <= na; ++j) {
      Atom_Type& a = atoms.atom(j);
      std::string key = fixed_text(u_case(a.chem_symbol), 4);
      std::string sym = blank_text(2);
      int zz = a.type_number;
      Get_Chemical_Symbol(key, sym, &zz);
      // Stored before the Fermi length is judged, so the atom that fails is normalised too.
      a.chem_symbol = fixed_text(sym, a.chem_symbol.size());
      a.type_number = zz;
      float b = 0.0f;
      Get_Fermi_Length(key, b);
      // A length below 1.0e-4 in size counts as not tabulated.
      if (std::fabs(b) < 1.0e-4f) {
        if (element_loaded) Remove_Element_Table();
        fail("The Fermi Length of Species " + key + " was not found");
        return;
      }
      std::string ckey = fixed_text(u_case(sym), 4);
      bool seen = false;
      for (const auto& k : keys) seen = seen || k == ckey;
      if (!seen) {
        keys.push_back(ckey);
        // The scattering symbol of the first atom alone picks the form-factor record of the
        // species.
        first_scatt.push_back(a.scatt_symbol);
        fermi.push_back(b);
      }
    }
    if (element_loaded) Remove_Element_Table();
  }
  int n = static_cast<int>(keys.size());
  Allocate_Species_Scatter(n, record);
  for (int k = 1; k <= n; ++k) record.Br(k) = fermi[k - 1];
  if (lambda) {
    Anomalous_Table_Hold ahold;
    int col = anomalous_column(*lambda);
    for (int k = 1; k <= n; ++k) {
      int a = find_anomalous_by_symbol(l_case(slice(keys[k - 1], 1, 2)));
      if (a == 0) continue;
      record.Dfp(k) = Anomalous_Table(a).fp(col);
      record.Dfpp(k) = Anomalous_Table(a).fpp(col);
    }
  }
  {
    Xray_Table_Hold hold;
    for (int k = 1; k <= n; ++k) {
      std::string label = fixed_text(l_case(first_scatt[k - 1]), 4);
      // A longer label that is no ion falls back to the element: "Fe2" becomes "fe". "Fe+3" is
      // kept, and an ion missing from the table is an error, with no fallback.
      if (!is_ion_label(label) && len_trim(label) > 2) label = fixed_text(l_case(keys[k - 1]), 4);
      int r = find_xray_form(label);
      if (r == 0) {
        fail("Error: X-ray scattering form factor coefficients not found for " + label);
        return;
      }
      record.Xcoef(k) = Xray_Form_Table(r);
    }
  }
  // Atomic number, species number and Symb (scattering symbol of the last atom).
  for (int j = 1; j <= na; ++j) {
    Atom_Type& a = atoms.atom(j);
    std::string ckey = fixed_text(u_case(a.chem_symbol), 4);
    for (int k = 1; k <= n; ++k)
      if (keys[k - 1] == ckey) {
        a.type_number = record.Xcoef(k).Z;
        a.table_index(1) = k;
        // Each atom of the species overwrites Symb, so with Fe2, Fe3 and Fe+3 in this order an
        // addition must be named Fe+3 to match.
        record.Symb(k) = fixed_text(a.scatt_symbol, 6);
        break;
      }
  }
  if (additions) {
    for (int m = 1; m <= additions->Count; ++m)
      for (int k = 1; k <= n; ++k) {
        if (record.Symb(k) != fixed_text(additions->Symb(m), 6)) continue;
        // Values up to 1.0e-5 in size mean "not given", so an addition cannot set a value to zero.
        // Additions are applied in line order, and a later one wins value by value.
        if (std::fabs(additions->Br(m)) > 1.0e-5f) record.Br(k) = additions->Br(m);
        if (std::fabs(additions->Bi(m)) > 1.0e-5f) record.Bi(k) = additions->Bi(m);
        if (std::fabs(additions->Dfp(m)) > 1.0e-5f) record.Dfp(k) = additions->Dfp(m);
        if (std::fabs(additions->Dfpp(m)) > 1.0e-5f) record.Dfpp(k) = additions->Dfpp(m);
        const Xray_Form_Type& x = additions->Xcoef(m);
        // The sum of the four a decides for the whole set: a, b and c are replaced together or not
        // at all, while Label and Z stay those of the table.
        if (std::fabs(x.a(1) + x.a(2) + x.a(3) + x.a(4)) > 1.0e-5f) {
          record.Xcoef(k).a = x.a;
          record.Xcoef(k).b = x.b;
          record.Xcoef(k).c = x.c;
        }
      }
  }
  // The listing comes after the additions and so shows the values finally in force.
  if (unit) write_species_scatter_listing(*unit, record, lambda);
}

}  // namespace korv
