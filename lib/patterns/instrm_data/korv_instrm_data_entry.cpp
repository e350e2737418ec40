#include "korv_instrm_data_entry.h"

#include "korv_instrm_data_location.h"
#include "korv_instrm_data_numors.h"
#include "korv_instrm_data_powder.h"
#include "korv_instrm_data_px9.h"
#include "korv_instrm_data_sxtal.h"
#include "korv_string_utilities_basics.h"
#include "korv_text.h"

namespace korv {

namespace {

// Sets Numor_Header_Only for the life of a read, false again on every way out.
struct Header_Only_Switch {
  explicit Header_Only_Switch(std::optional<bool> on) { Numor_Header_Only = on.value_or(false); }
  ~Header_Only_Switch() { Numor_Header_Only = false; }
  Header_Only_Switch(const Header_Only_Switch&) = delete;
  Header_Only_Switch& operator=(const Header_Only_Switch&) = delete;
};

// The file name after the last separator of the path ("\" counts as one
// too, for paths written on another platform).
std::string_view file_part(std::string_view path) {
  size_t at = path.find_last_of(std::string("\\") + Path_Separator());
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

// Common checks; false with the error set.
bool usable(std::string_view filename, std::string_view instrument) {
  if (len_trim(filename) == 0) {
    set_instrmdata_error(" No numor file was given");
    return false;
  }
  if (len_trim(instrument) == 0) {
    set_instrmdata_error(" No instrument name was given for the numor " + std::string(trimmed(filename)));
    return false;
  }
  if (text_index(file_part(trimmed(filename)), ".Z") > 0) {
    set_instrmdata_error(" Numor file is compressed. Please uncompress the numor before to use this routine");
    return false;
  }
  return true;
}

}  // namespace

std::string Numor_Instrument_Key(std::string_view instrument) {
  std::string k = u_case(adjustl(instrument));
  return std::string(trimmed(k.substr(0, std::min<size_t>(k.size(), 4))));
}

void Read_Powder_Numor(std::string_view filename, std::string_view instrument, Powder_Numor_Type& numor,
                       std::optional<bool> header_only) {
  Init_Powder_Numor(numor);
  init_err_instrmdata();
  if (!usable(filename, instrument)) return;
  const std::string key = Numor_Instrument_Key(instrument);
  const std::string path(trimmed(filename));
  Header_Only_Switch on(header_only);
  if (key == "PX3") Read_Numor_PX3(path, numor);
  else if (key == "PX5") Read_Numor_PX5(path, numor);
  else if (key == "PX7") Read_Numor_PX7(path, numor);
  else if (key == "LQ") Read_Numor_LQ(path, numor);
  else if (key == "PX9") Read_Numor_PX9(path, numor);
  else set_instrmdata_error(" Not Implemented for the Powder Instrument name: " + std::string(trimmed(instrument)));
}

void Read_SXTAL_Numor(std::string_view filename, std::string_view instrument, SXTAL_Numor_Type& numor,
                      std::optional<bool> header_only, const Array1<int>* frames) {
  init_err_instrmdata();
  if (!usable(filename, instrument)) return;
  const std::string key = Numor_Instrument_Key(instrument);
  const std::string path(trimmed(filename));
  Header_Only_Switch on(header_only);
  if (key == "SC") Read_Numor_SC(path, numor);
  else if (key == "SCL") Read_Numor_SCL(path, numor);
  else if (key == "SCM") Read_Numor_SCM(path, numor);
  else if (key == "M3P") Read_Numor_M3P(path, numor, frames);
  else set_instrmdata_error(" Not Implemented for the SXTAL Instrument name: " + std::string(trimmed(instrument)));
}

}  // namespace korv
