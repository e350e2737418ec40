// korv_diffraction_patterns, readers: the pattern-file entries and the
// format readers they dispatch to.
//
//   Read_Pattern_File         one pattern from a file, by mode or instrument code
//   Read_Pattern_File_Multi   several patterns (detector banks) from one file
//   Read_Pattern_Instr0       free format (INSTR=0; .MDI files; a BANK line)
//   Read_XYSigma_Pattern      XYSIGMA column files, XYDATA and pair-distribution files
//   Read_GSAS_Pattern         one bank of a GSAS raw-data file (STD, ESD, ALT)
//   Read_ISIS_Banks           normalised multi-bank ISIS time-of-flight files
//   Read_NLS_Pattern          NLS synchrotron files
//   Read_Old_PX3_Pattern      old PX3/PX7 files
//   Read_HRPT_Pattern         HRPT and DMC files
//   Read_Pattern_Socabim      Socabim UXD files
//   Read_Pattern_Instr3/5/6/11  neutron instrument layouts and variable counting time
//   Read_Pattern_Panalytical_CSV/UDF/JCP/XRDML  PANalytical export files
//   Read_Pattern_CIF          powder CIF data blocks
//
// A format reader takes an open unit positioned at its first line and never
// closes it; it clears the module's error pair on entry and reports failure
// there.  Every reader fills sigma with variances (the CIF reader: the
// file's standard uncertainties); formats without uncertainties give |y|
// (divided by the counting time or normalisation where the format gives
// rates).  A file that ends before the points its header announces is an
// error, never a pattern padded with zeros.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_diffraction_patterns_records.h"

namespace korv {

// Reads file_name into pattern with the reader of mode (upper-cased, first
// 12 characters; absent: free format) and labels it (kind, scattering
// variable, legends, format tag).  header is handed to the XYSIGMA reader.
// sigma_as_std: sigma returned as standard deviations.
void Read_Pattern_File(std::string_view file_name, Diffraction_Pattern& pattern,
                       std::optional<std::string_view> mode = std::nullopt, std::string* header = nullptr,
                       bool sigma_as_std = false);

// Reads the banks of file_name into patterns(1..count); count in: records
// offered, out: patterns read.  Modes: "ISIS" (others are refused).
void Read_Pattern_File_Multi(std::string_view file_name, Array1<Diffraction_Pattern>& patterns, int& count,
                             std::optional<std::string_view> mode = std::nullopt);

// extension: upper-cased, with its dot (".MDI" selects that layout).
void Read_Pattern_Instr0(int unit, Diffraction_Pattern& pattern,
                         std::optional<std::string_view> extension = std::nullopt);

// pair_distribution: the ".gr" layout.  header receives the header lines,
// each followed by a NUL, cut to its length.
void Read_XYSigma_Pattern(int unit, Diffraction_Pattern& pattern, bool pair_distribution = false,
                          std::string* header = nullptr);

// bank: present for time-of-flight data ("TOF " or "TOFn", n the bank).
// alt_implied_decimals: ALT intensity and sigma fields without a decimal
// point read as F7.4 and F5.4 (otherwise as whole numbers).
void Read_GSAS_Pattern(int unit, Diffraction_Pattern& pattern, std::optional<std::string_view> bank = std::nullopt,
                       bool alt_implied_decimals = false);

void Read_ISIS_Banks(int unit, Array1<Diffraction_Pattern>& patterns, int& count);
void Read_NLS_Pattern(int unit, Diffraction_Pattern& pattern);
void Read_Old_PX3_Pattern(int unit, Diffraction_Pattern& pattern);
void Read_HRPT_Pattern(int unit, Diffraction_Pattern& pattern);
void Read_Pattern_Socabim(int unit, Diffraction_Pattern& pattern);
void Read_Pattern_Instr3(int unit, Diffraction_Pattern& pattern);
void Read_Pattern_Instr5(int unit, Diffraction_Pattern& pattern);
void Read_Pattern_Instr6(int unit, Diffraction_Pattern& pattern);
void Read_Pattern_Instr11(int unit, Diffraction_Pattern& pattern);
void Read_Pattern_Panalytical_CSV(int unit, Diffraction_Pattern& pattern);
void Read_Pattern_Panalytical_UDF(int unit, Diffraction_Pattern& pattern);
void Read_Pattern_Panalytical_JCP(int unit, Diffraction_Pattern& pattern);
void Read_Pattern_Panalytical_XRDML(int unit, Diffraction_Pattern& pattern);
void Read_Pattern_CIF(int unit, Diffraction_Pattern& pattern);

}  // namespace korv
