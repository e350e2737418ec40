// korv_chemical_tables: the magnetic form-factor tables <j0>, <j2>, <j4>, <j6>.
#include "korv_chemical_tables.h"
#include "korv_chemical_tables_data.h"

namespace korv {

namespace data = chemical_tables_data;

// fill reads rows[i - 1] up to these counts, so each must equal the length of its constant array.
static_assert(data::j0_rows == Num_Magnetic_j0);
static_assert(data::j2_rows == Num_Magnetic_j2);
static_assert(data::j4_rows == Num_Magnetic_j4);
static_assert(data::j6_rows == Num_Magnetic_j6);

Array1<Magnetic_Form_Type> Magnetic_j0;
Array1<Magnetic_Form_Type> Magnetic_j2;
Array1<Magnetic_Form_Type> Magnetic_j4;
Array1<Magnetic_Form_Type> Magnetic_j6;

namespace {

void fill(Array1<Magnetic_Form_Type>& table, const data::Magnetic_Form_Const* rows, int n) {
  // A table that holds records keeps its storage and is rewritten; an empty one is allocated, so a
  // table freed alone comes back without moving the others.
  if (table.empty()) table.resize(n);
  for (int i = 1; i <= n; ++i) {
    data::copy_text(table(i).Label, rows[i - 1].Label);
    for (int k = 1; k <= 7; ++k) table(i).Coeff(k) = rows[i - 1].Coeff[k - 1];
  }
}

void release(Array1<Magnetic_Form_Type>& table) {
  if (!table.empty()) table = Array1<Magnetic_Form_Type>();
}

}  // namespace

void Set_Magnetic_Form_Tables() {
  fill(Magnetic_j0, data::j0_constants, Num_Magnetic_j0);
  fill(Magnetic_j2, data::j2_constants, Num_Magnetic_j2);
  fill(Magnetic_j4, data::j4_constants, Num_Magnetic_j4);
  fill(Magnetic_j6, data::j6_constants, Num_Magnetic_j6);
}

void Remove_Magnetic_Form_Tables() {
  release(Magnetic_j0);
  release(Magnetic_j2);
  release(Magnetic_j4);
  release(Magnetic_j6);
}

int find_magnetic_j0(std::string_view label) {
  // Unlike the element lookups, the search does not set the table up: before
  // Set_Magnetic_Form_Tables it gives 0.
  if (Magnetic_j0.empty()) return 0;
  char key[4] = {' ', ' ', ' ', ' '};
  for (size_t i = 0; i < 4 && i < label.size(); ++i) {
    char ch = label[i];
    key[i] = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
  }
  for (int i = 1; i <= Num_Magnetic_j0; ++i) {
    // Whole four-character labels are compared, so "FE3" does not find "MFE3". Of two equal
    // labels, as with JHO2 in records 111 and 112, the first is returned.
    if (Magnetic_j0(i).Label.compare(0, 4, key, 4) == 0) return i;
  }
  return 0;
}

}  // namespace korv
