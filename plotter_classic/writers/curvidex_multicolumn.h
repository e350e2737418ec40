// curvidex's multicolumn exports: .XYN (the chosen X and Y columns of all
// patterns side by side) and .XYY (one X column and a TAB-separated Y column
// per chosen pattern, the patterns one after another).
#pragma once

#include <string>

#include "curvidex_params.h"
#include "curvidex_writer_services.h"

namespace curvidex_classic {

// The field written where a pattern has no point (or none inside the
// plotted range): a blank and fifteen "0".
inline constexpr const char* xyn_placeholder = " 000000000000000";


std::string save_as_multi_file(curvidex_params& p, const Export_Values& v, Export_State& st,
                               const Writer_Services& svc);
std::string save_as_xyy_file(curvidex_params& p, const Export_Values& v, Export_State& st, const Writer_Services& svc);

}  // namespace curvidex_classic
