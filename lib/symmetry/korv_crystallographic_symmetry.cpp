/*
 * Keeps the module-wide error state and the current centring list, and sets up centring records; a
 * failure stays flagged until init_err_symm clears it.
 */
#include "korv_crystallographic_symmetry_records.h"

namespace korv {

bool Symm_Error_Flag = false;
std::string Symm_Error_Message = blank_text(150);

std::string Current_Lattice_Letter = blank_text(1);
int Current_Lattice_Code = 0;
int Current_Num_Lat = 0;
Array2<float> Current_Latt_Vectors(3, Max_Latt_Vectors, 0.0f);
bool Current_Hexagonal = false;

void init_err_symm() {
  Symm_Error_Flag = false;
  Symm_Error_Message.assign(150, ' ');
}

void set_symm_error(std::string_view message) {
  Symm_Error_Flag = true;
  Symm_Error_Message = fixed_text(message, 150);
}

void allocate_lattice_centring(Centring_Vectors_Type& latt, int n, std::optional<bool> flag) {
  latt = Centring_Vectors_Type{};
  // The fourth row is added only when flag is present and true; an absent flag counts as false.
  const int rows = (flag.has_value() && *flag) ? 4 : 3;
  latt.LTr = Array2<float>(rows, std::max(n, 0), 0.0f);
  latt.Num_Vectors = n;
}

}  // namespace korv
