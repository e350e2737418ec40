// korv_bond_valence: module error state.
#include "korv_bond_valence.h"

#include "korv_text.h"

namespace korv {

bool BondValence_Error_Flag = false;
std::string BondValence_Error_Message = blank_text(150);
std::string BondValence_Warning;

void Init_Err_Bond_Valence() {
  BondValence_Error_Flag = false;
  BondValence_Error_Message = blank_text(150);
}

void set_bond_valence_error(const std::string& text) {
  BondValence_Error_Flag = true;
  // Blank-padded to 150 characters; a longer message is kept whole.
  BondValence_Error_Message = text.size() < 150 ? fixed_text(text, 150) : text;
}

}  // namespace korv
