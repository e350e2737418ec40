/*
 * Holds the single definitions of the module's shared state, which readers fill and reports
 * consult, together with the two functions that clear and set the error pair.
 */
#include "korv_instrm_data_records.h"

#include "korv_text.h"

namespace korv {

bool InstrmData_Error_Flag = false;
std::string InstrmData_Error_Message = blank_text(150);

void init_err_instrmdata() { clear_error(InstrmData_Error_Flag, InstrmData_Error_Message); }

void set_instrmdata_error(std::string_view text) {
  // The message is a public string, so its length of 150 is restored before the text goes in.
  if (InstrmData_Error_Message.size() != 150) InstrmData_Error_Message = blank_text(150);
  set_error(InstrmData_Error_Flag, InstrmData_Error_Message, text);
}

Vec<int, 7> Block_Counts{};
Array3<int> Block_Index;
Array1<std::string> Block_Text;
int N_Block_Text = 0;
Array1<float> Block_Reals;
int N_Block_Reals = 0;
Array1<int> Block_Ints;
int N_Block_Ints = 0;

bool Numor_Header_Only = false;

Diffractometer_Type Current_Instrm;
bool Current_Instrm_Set = false;
Orientation_Type Current_Orientation;

bool Calibration_Loaded = false;
Array1<int> Calibration_Cell_Order;

}  // namespace korv
