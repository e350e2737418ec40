// Description texts of the size and strain models (refine_listing_texts_data.cpp).
#include "refine_model_descriptions.h"

#include "korv_io_units.h"
#include "refine_listing_texts_data.h"

namespace refine {

namespace {

// Writes the lines of model; true when it has any.
bool write_lines(const Model_Text_Line* table, int count, int model, int unit) {
  bool any = false;
  for (int i = 0; i < count; ++i) {
    if (table[i].model != model) continue;
    korv::io::write_line(unit, table[i].text);
    any = true;
  }
  return any;
}

}  // namespace

void Write_Size_Model_Description(int model, int unit) {
  write_lines(Size_Model_Text, Size_Model_Text_Count, model, unit);
}

void Write_Strain_Model_Description(int model, int unit) {
  if (write_lines(Strain_Model_Text, Strain_Model_Text_Count, model, unit)) korv::io::write_line(unit, "");
}

}  // namespace refine
