// korv_instrm_data, text reports of numor records written to a unit
// (standard output, unit 6, when absent): the powder and single-crystal
// information reports, the powder header block and the named values of a
// PX9 run.  None changes its record or reports an error; sections whose
// arrays a record does not hold (a header-only read) are left out.
#pragma once

#include <optional>

#include "korv_instrm_data_px9.h"
#include "korv_instrm_data_records.h"

namespace korv {

// Header texts, angles, scan, monitor, time (in minutes), temperatures and
// fields, the detector sizes and the counts of every frame, ten a line.
void Write_Powder_Numor_Info(const Powder_Numor_Type& numor, std::optional<int> unit = std::nullopt);

// The header, hkl range, scan, temperatures and the UB matrix.  Angles are
// in the current instrument's units (deg when no instrument is set); a
// "phi" scan is in r.l.u.
void Write_SXTAL_Numor_Info(const SXTAL_Numor_Type& numor, std::optional<int> unit = std::nullopt);

// Everything of the short report with the motor angles, the detector sizes
// and one line per frame: time, monitor, first and second angle, total and
// summed counts.
void Write_SXTAL_Numor_Full_Info(const SXTAL_Numor_Type& numor, std::optional<int> unit = std::nullopt);

// The header block of a powder run (time in seconds).
void Write_Powder_Numor_Header(const Powder_Numor_Type& numor, std::optional<int> unit = std::nullopt);

// Every named value of a PX9 run in commented sections: the PX9 sections
// for an instrument code PX9, the PX5 ones for PX5, the run alone otherwise.
void Write_PX9_Numor_Info(const PX9_Numor_Type& numor, std::optional<int> unit = std::nullopt);

}  // namespace korv
