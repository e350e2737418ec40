// korv_instrm_data, reading a numor through the reader of its instrument.
// Instrument names are compared upper-cased, leading blanks removed, by
// their first four characters: powder PX3, PX5, PX7, LQ, PX9; single
// crystal SC, SCL, SCM, M3P.
#pragma once

#include <optional>
#include <string_view>

#include "korv_arrays.h"
#include "korv_instrm_data_records.h"

namespace korv {

// The instrument name as the entry points compare it.
std::string Numor_Instrument_Key(std::string_view instrument);

// Resets the record, clears the error pair and calls the instrument's
// reader; header_only true reads the header alone.  A blank file name or
// instrument, a compressed file (".Z" in the file name) and an instrument
// without a reader are errors.  Numor_Header_Only is false afterwards.
void Read_Powder_Numor(std::string_view filename, std::string_view instrument, Powder_Numor_Type& numor,
                       std::optional<bool> header_only = std::nullopt);

// The same for single-crystal numors; frames (M3P only) selects frames.
// The record is reset by the reader.
void Read_SXTAL_Numor(std::string_view filename, std::string_view instrument, SXTAL_Numor_Type& numor,
                      std::optional<bool> header_only = std::nullopt, const Array1<int>* frames = nullptr);

}  // namespace korv
