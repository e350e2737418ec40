// korv_chemical_tables: the anomalous-scattering table and the anode wavelengths.
#include "korv_chemical_tables.h"
#include "korv_chemical_tables_data.h"

namespace korv {

namespace data = chemical_tables_data;

// The copy loops take their bounds from the header's counts, so these checks stop the build when a
// count and its data disagree.
static_assert(data::anomalous_rows == Num_Anomalous_Table);
static_assert(data::wavelength_rows == Num_Xray_Wavelengths);

// Records 1..97 are the elements of that atomic number; 98 is the zero scatterer.
constexpr int last_element_record = 97;

Array1<Anomalous_Scatt_Type> Anomalous_Table;

namespace {

Array1<Xray_Wavelength_Type> make_wavelengths() {
  Array1<Xray_Wavelength_Type> w(Num_Xray_Wavelengths);
  for (int i = 1; i <= Num_Xray_Wavelengths; ++i) {
    // The constants count from 0 and the table from 1: record 3 (CU) comes from constant 2.
    const data::Xray_Wavelength_Const& c = data::wavelength_constants[i - 1];
    data::copy_text(w(i).Symbol, c.Symbol);
    w(i).Kalpha(1) = c.Kalpha[0];
    w(i).Kalpha(2) = c.Kalpha[1];
    w(i).Kbeta = c.Kbeta;
  }
  return w;
}

}  // namespace

// Filled during static initialisation, so initialisers of namespace-scope objects in other source
// files must not read it.
const Array1<Xray_Wavelength_Type> Xray_Wavelengths = make_wavelengths();

void Set_Anomalous_Table() {
  // A present table keeps its storage, so pointers to its records outlive a repeated call, while
  // changed values are overwritten.
  if (Anomalous_Table.empty()) Anomalous_Table.resize(Num_Anomalous_Table);
  for (int i = 1; i <= Num_Anomalous_Table; ++i) {
    const data::Anomalous_Const& c = data::anomalous_constants[i - 1];
    Anomalous_Scatt_Type& r = Anomalous_Table(i);
    data::copy_text(r.Symbol, c.Symbol);
    for (int k = 1; k <= 5; ++k) {
      r.fp(k) = c.fp[k - 1];
      r.fpp(k) = c.fpp[k - 1];
    }
  }
}

void Remove_Anomalous_Table() {
  if (!Anomalous_Table.empty()) Anomalous_Table = Array1<Anomalous_Scatt_Type>();
}

int find_anomalous_by_z(int z) {
  if (Anomalous_Table.empty()) return 0;
  return (z >= 1 && z <= last_element_record) ? z : 0;
}

int find_anomalous_by_symbol(std::string_view symbol) {
  if (Anomalous_Table.empty()) return 0;
  // The blanks pad a one-letter symbol: "H" gives "h ", which matches record 1. "Fe3+" is cut to
  // "fe", but "C1" gives "c1" and finds nothing, since digits are not blanked here.
  char key[2] = {' ', ' '};
  for (size_t i = 0; i < 2 && i < symbol.size(); ++i) {
    char ch = symbol[i];
    key[i] = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
  }
  for (int i = 1; i <= Num_Anomalous_Table; ++i) {
    if (Anomalous_Table(i).Symbol.compare(0, 2, key, 2) == 0) return i;
  }
  return 0;
}

}  // namespace korv
