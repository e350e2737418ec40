// korv_geometry: module state.
#include "korv_geometry.h"

#include "korv_text.h"

namespace korv {

bool Geometry_Error_Flag = false;
std::string Geometry_Error_Message = blank_text(150);
Coordination_Table_Type Coordination_Table;

void Init_Err_Geometry() {
  Geometry_Error_Flag = false;
  Geometry_Error_Message = blank_text(150);
}

// The flag stays up until Init_Err_Geometry lowers it. A later error replaces the earlier message,
// which is kept at 150 characters.
void set_geometry_error(const std::string& text) {
  Geometry_Error_Flag = true;
  Geometry_Error_Message = fixed_text(text, 150);
}

}  // namespace korv
