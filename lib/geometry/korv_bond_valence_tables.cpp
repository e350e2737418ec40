// korv_bond_valence_tables: set-up and release of the compiled-in parameter
// tables.  The constants are in the generated korv_bond_valence_tables_data_*.cpp.
#include "korv_bond_valence_tables.h"

#include "korv_bond_valence_tables_data.h"
#include "korv_text.h"

namespace korv {

namespace data = bond_valence_tables_data;

// Copies compiled-in constant rows into the module's 1-based run-time tables and answers two small
// lookups on the anion and reference lists. Each Set_ routine first sizes its table, then
// overwrites every record field by field, so calling it again restores the constants. The Remove_
// routines empty a table, which makes the next Set_ allocate afresh. The anion and reference lists
// are instead built during static initialization and stay constant. The check below stops the
// build when the row or column counts of the constants differ from the header sizes that bound the
// copy loops.
static_assert(data::ion_rows == Ion_Table_Size && data::bvel_cation_rows == BVEL_Cation_Table_Size &&
              data::bv_pair_rows == BV_Pair_Table_Size && data::bvel_pair_rows == BVEL_Pair_Table_Size &&
              data::anion_columns == BV_Anion_Count && data::reference_rows == BV_Reference_Count);

// The order here is the column order of both pair tables and of the radii below, so an entry can
// only move together with its column; the build check compares counts, not order.
const Array1<std::string> BV_Anion_Labels{"O-2 ", "F-1 ", "CL-1", "BR-1", "I-1 ", "S-2 ", "SE-2",
                                          "TE-2", "N-3 ", "P-3 ", "AS-3", "H-1 ", "O-1 ", "SE-1"};
const Array1<float> BV_Anion_Radii{1.40f, 1.19f, 1.67f, 1.95f, 2.16f, 1.84f, 1.98f,
                                   2.21f, 1.71f, 2.12f, 2.22f, 2.08f, 1.35f, 1.80f};

namespace {
Array1<std::string> make_reference_table() {
  // Lower bound 0 lets a stored reference number index the table directly, with entry 0 as the
  // fallback text.
  Array1<std::string> t(0, BV_Reference_Count - 1, std::string());
  for (int i = 0; i < BV_Reference_Count; ++i) t(i) = fixed_text(data::reference_texts[i], 80);
  return t;
}
}  // namespace

const Array1<std::string> BV_Reference_Table = make_reference_table();

Array1<Ion_Info_Type> Ion_Table;
Array1<BVEL_Cation_Type> BVEL_Cation_Table;
Array1<BV_Pair_Type> BV_Pair_Table;
Array1<BVEL_Pair_Type> BVEL_Pair_Table;

namespace {
template <class T>
void ensure_allocated(Array1<T>& table, int n) {
  // A table already of size n keeps its storage, so references to its records survive a repeated
  // set-up; any other size is replaced.
  if (table.size() != n) table = Array1<T>(n);
}

template <class T>
Vec<T, BV_Anion_Count> columns(const T (&v)[data::anion_columns]) {
  // Shifts 0-based constants to the 1-based anion index: v[0] becomes out(1), the "O-2 " column.
  Vec<T, BV_Anion_Count> out{};
  for (int k = 1; k <= BV_Anion_Count; ++k) out(k) = v[k - 1];
  return out;
}
}  // namespace

void Set_Ion_Table() {
  ensure_allocated(Ion_Table, Ion_Table_Size);
  for (int i = 1; i <= Ion_Table_Size; ++i) {
    const data::Ion_Const& c = data::ion_constants[i - 1];
    Ion_Info_Type& r = Ion_Table(i);
    r.Z = c.z;
    r.Label = fixed_text(c.label, 4);
    r.Charge = c.charge;
    r.Valence = c.valence;
    r.Atomic_Weight = c.atomic_weight;
    r.Principal_N = c.principal_n;
    r.Group = c.group;
    r.Block = c.block;
    r.Radius = c.radius;
    r.Softness = c.softness;
  }
}

void Set_BVEL_Cation_Table() {
  ensure_allocated(BVEL_Cation_Table, BVEL_Cation_Table_Size);
  for (int i = 1; i <= BVEL_Cation_Table_Size; ++i) {
    const data::Cation_Const& c = data::bvel_cation_constants[i - 1];
    BVEL_Cation_Type& r = BVEL_Cation_Table(i);
    // Five characters here against four in the other tables, so "H+1  " does not equal the "H+1 "
    // of Ion_Table byte for byte.
    r.Label = fixed_text(c.label, 5);
    r.Av_Coord = c.av_coord;
    r.R0 = c.r0;
    r.R_Cutoff = c.r_cutoff;
    r.D0 = c.d0;
    r.Rmin = c.rmin;
    r.Alpha = c.alpha;
    r.Ref_Num = c.ref;
  }
}

void Set_BV_Pair_Table() {
  ensure_allocated(BV_Pair_Table, BV_Pair_Table_Size);
  for (int i = 1; i <= BV_Pair_Table_Size; ++i) {
    const data::Pair_Const& c = data::bv_pair_constants[i - 1];
    BV_Pair_Type& r = BV_Pair_Table(i);
    r.Label = fixed_text(c.label, 4);
    r.d0 = columns(c.d0);
    r.B0 = columns(c.b0);
    r.Ref_Num = columns(c.ref);
  }
}

void Set_BVEL_Pair_Table() {
  ensure_allocated(BVEL_Pair_Table, BVEL_Pair_Table_Size);
  for (int i = 1; i <= BVEL_Pair_Table_Size; ++i) {
    const data::Soft_Const& c = data::bvel_pair_constants[i - 1];
    BVEL_Pair_Type& r = BVEL_Pair_Table(i);
    r.Label = fixed_text(c.label, 4);
    r.R0 = columns(c.r0);
    r.b = columns(c.b);
    r.Nc = columns(c.nc);
    r.R_cutoff = columns(c.r_cutoff);
    r.Ref = columns(c.ref);
  }
}

void Remove_Ion_Table() { Ion_Table = Array1<Ion_Info_Type>(); }
void Remove_BVEL_Cation_Table() { BVEL_Cation_Table = Array1<BVEL_Cation_Type>(); }
void Remove_BV_Pair_Table() { BV_Pair_Table = Array1<BV_Pair_Type>(); }
void Remove_BVEL_Pair_Table() { BVEL_Pair_Table = Array1<BVEL_Pair_Type>(); }
void Free_BVEL_Pair_Table() { Remove_BVEL_Pair_Table(); }

int BV_Anion_Index(const std::string& label) {
  for (int k = 1; k <= BV_Anion_Count; ++k)
    if (BV_Anion_Labels(k) == label) return k;
  // 0 is no valid column, so callers must test for it before indexing; "O-2" without its trailing
  // blank also ends here.
  return 0;
}

std::string BV_Reference_Line(int ref) {
  // Both -1 and 36 fall back to entry 0.
  const std::string& text = (ref >= 0 && ref < BV_Reference_Count) ? BV_Reference_Table(ref) : BV_Reference_Table(0);
  return "   => Reference: " + std::string(trimmed(text));
}

}  // namespace korv
