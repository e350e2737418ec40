// korv_chemical_tables: the element table, its set-up and its lookups.
#include <array>
#include <string_view>

#include "korv_chemical_tables.h"
#include "korv_chemical_tables_data.h"

namespace korv {

namespace data = chemical_tables_data;

// The set-up and the search run to Num_Element_Table, and the set-up reads element_constants[i -
// 1] on the way, so a count that differs from the data must stop the build.
static_assert(data::element_rows == Num_Element_Table);

// Empty until the first set-up, which a lookup triggers by itself through find_element. Records
// count from 1, which leaves 0 free to mean "not found".
Array1<Element_Info_Type> Element_Table;

namespace {

using Key = std::array<char, 2>;

char upper(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch; }
char lower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

// The first two characters of text, blank-padded.
Key first_two(std::string_view text) {
  Key k{' ', ' '};
  for (size_t i = 0; i < 2 && i < text.size(); ++i) k[i] = text[i];
  return k;
}

// The key of a lookup: capitals; with blank_nonletter a second character that
// is not A..Z becomes a blank.
Key lookup_key(std::string_view symbol, bool blank_nonletter) {
  Key k = first_two(symbol);
  k[0] = upper(k[0]);
  k[1] = upper(k[1]);
  // "C1" becomes "C " and finds carbon, while "FE" keeps its second letter. The test sees capitals
  // already, so it need not accept a..z.
  if (blank_nonletter && !(k[1] >= 'A' && k[1] <= 'Z')) k[1] = ' ';
  return k;
}

// Record of a key, setting the table up when absent; 0 when none matches.
int find_element(const Key& k) {
  if (Element_Table.empty()) Set_Element_Table();
  for (int i = 1; i <= Num_Element_Table; ++i) {
    const std::string& s = Element_Table(i).Symbol;
    // Stored symbols are capitals with a blank after a single letter, the form lookup_key gives.
    // Two blanks match no record.
    if (s[0] == k[0] && s[1] == k[1]) return i;
  }
  return 0;
}

// Shared procedure of the field lookups: not-found value first, then the
// field of the first matching record.
template <class F>
void lookup(std::string_view symbol, bool blank_nonletter, float not_found, float& out, F field) {
  // A record that is found may itself hold 0: Get_Covalent_Radius gives 0 for "Yb" but 1.4 for the
  // unknown "Xq".
  out = not_found;
  int i = find_element(lookup_key(symbol, blank_nonletter));
  if (i > 0) out = field(Element_Table(i));
}

}  // namespace

void Set_Element_Table() {
  // Resized when empty and otherwise rewritten in place, so pointers to records stay valid over a
  // second set-up.
  if (Element_Table.empty()) Element_Table.resize(Num_Element_Table);
  for (int i = 1; i <= Num_Element_Table; ++i) {
    const data::Element_Const& c = data::element_constants[i - 1];
    Element_Info_Type& r = Element_Table(i);
    data::copy_text(r.Symbol, c.Symbol);
    data::copy_text(r.Name, c.Name);
    r.Z = c.Z;
    r.Atomic_Weight = c.Atomic_Weight;
    r.Covalent_Radius = c.Covalent_Radius;
    r.Second_Radius = c.Second_Radius;
    r.Atomic_Volume = c.Atomic_Volume;
    for (int k = 1; k <= 5; ++k) {
      r.Oxidation_States(k) = c.Oxidation_States[k - 1];
      r.Ionic_Radii(k) = c.Ionic_Radii[k - 1];
    }
    r.Fermi_Length = c.Fermi_Length;
    r.Incoherent_Cross_Section = c.Incoherent_Cross_Section;
    r.Absorption_Cross_Section = c.Absorption_Cross_Section;
  }
}

void Remove_Element_Table() {
  if (!Element_Table.empty()) Element_Table = Array1<Element_Info_Type>();
}

void Get_Atomic_Weight(std::string_view symbol, float& weight) {
  // Without blanking, "C1" matches no symbol and gives 0, where Get_Covalent_Radius finds carbon.
  lookup(symbol, false, 0.0f, weight, [](const Element_Info_Type& r) { return r.Atomic_Weight; });
}

void Get_Atomic_Volume(std::string_view symbol, float& volume) {
  lookup(symbol, false, 0.0f, volume, [](const Element_Info_Type& r) { return r.Atomic_Volume; });
}

void Get_Covalent_Radius(std::string_view symbol, float& radius) {
  lookup(symbol, true, 1.4f, radius, [](const Element_Info_Type& r) { return r.Covalent_Radius; });
}

void Get_Fermi_Length(std::string_view symbol, float& length) {
  lookup(symbol, true, 0.0f, length, [](const Element_Info_Type& r) { return r.Fermi_Length; });
}

void Get_Incoherent_Cross_Section(std::string_view symbol, float& cross_section) {
  lookup(symbol, true, 0.0f, cross_section, [](const Element_Info_Type& r) { return r.Incoherent_Cross_Section; });
}

void Get_Absorption_Cross_Section(std::string_view symbol, float& cross_section) {
  lookup(symbol, true, 0.0f, cross_section, [](const Element_Info_Type& r) { return r.Absorption_Cross_Section; });
}

void Get_Ionic_Radius(std::string_view symbol, int valence, float& radius) {
  radius = 0.0f;
  int i = find_element(lookup_key(symbol, true));
  if (i == 0) return;
  const Element_Info_Type& r = Element_Table(i);
  // Unused slots hold 0 in both arrays, so valence 0 gives radius 0 whether or not a slot matches.
  // An unlisted valence, such as 4 for iron, also leaves 0.
  for (int k = 1; k <= 5; ++k) {
    if (r.Oxidation_States(k) == valence) {
      radius = r.Ionic_Radii(k);
      return;
    }
  }
}

void Get_Chemical_Symbol(std::string_view label, std::string& symbol, int* z) {
  Key k = first_two(label);
  // Other characters stay, unlike in lookup_key: "O2-" gives "O ", but "OW1" gives "Ow", which
  // matches no element.
  if (std::string_view("1234567890+-.").find(k[1]) != std::string_view::npos) k[1] = ' ';
  k[0] = upper(k[0]);
  k[1] = lower(upper(k[1]));
  set_text(symbol, std::string_view(k.data(), 2));
  if (z == nullptr) return;
  // The key comes from symbol after set_text has fitted it to the caller's length: "cu" into a
  // one-character string leaves "C", and z becomes carbon's 6.
  Key key = first_two(symbol);
  key[0] = upper(key[0]);
  key[1] = upper(key[1]);
  int i = find_element(key);
  // Without a match z keeps the caller's value.
  if (i > 0) *z = Element_Table(i).Z;
}

}  // namespace korv
