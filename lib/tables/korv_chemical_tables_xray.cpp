// korv_chemical_tables: the X-ray form-factor table.
#include "korv_chemical_tables.h"
#include "korv_chemical_tables_data.h"

namespace korv {

namespace data = chemical_tables_data;

// Set_Xray_Form_Table walks the constants by Num_Xray_Form_Table, so a differing row count must
// stop the build.
static_assert(data::xray_form_rows == Num_Xray_Form_Table);

Array1<Xray_Form_Type> Xray_Form_Table;

void Set_Xray_Form_Table() {
  // Sized only when empty: a repeated call rewrites the values in place and pointers to records
  // stay valid.
  if (Xray_Form_Table.empty()) Xray_Form_Table.resize(Num_Xray_Form_Table);
  for (int i = 1; i <= Num_Xray_Form_Table; ++i) {
    const data::Xray_Form_Const& c = data::xray_form_constants[i - 1];
    Xray_Form_Type& r = Xray_Form_Table(i);
    data::copy_text(r.Label, c.Label);
    r.Z = c.Z;
    for (int k = 1; k <= 4; ++k) {
      r.a(k) = c.a[k - 1];
      r.b(k) = c.b[k - 1];
    }
    r.c = c.c;
  }
}

void Remove_Xray_Form_Table() {
  if (!Xray_Form_Table.empty()) Xray_Form_Table = Array1<Xray_Form_Type>();
}

// Returns the 1-based record, or 0 for no match. Four characters count, lower-cased and
// blank-padded: "FE" searches for "fe  ", "o-2 x" for "o-2 ".
int find_xray_form(std::string_view symbol) {
  if (Xray_Form_Table.empty()) return 0;
  char key[4] = {' ', ' ', ' ', ' '};
  for (size_t i = 0; i < 4 && i < symbol.size(); ++i) {
    char ch = symbol[i];
    key[i] = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
  }
  for (int i = 1; i <= Num_Xray_Form_Table; ++i) {
    if (Xray_Form_Table(i).Label.compare(0, 4, key, 4) == 0) return i;
  }
  return 0;
}

}  // namespace korv
