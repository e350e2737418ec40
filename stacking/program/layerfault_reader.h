// layerfault .flts reader: the file read whole, its sections found, each
// section read into the model and the refinable table, and the refinement
// codes decoded into multipliers and parameter numbers 1..N.
#pragma once

#include <string>
#include <string_view>

#include "layerfault_model.h"

namespace layerfault {

// Reads the .flts file name into the model.  ok false on failure, with
// flts.read_error and flts.read_error_text set (a section's own console
// messages aside).
void read_flts_file(const std::string& name, bool& ok);

// Line numbers of the eight section headings (0 when not found).
void find_flts_sections();

// One word read as a real or as a fraction n/m.  On failure value is not
// assigned and the string utilities' error pair is set.
void read_real_or_fraction(std::string_view text, float& value);

// The section readers, in the order read_flts_file calls them.
void read_instrumental_section(bool& ok);
void read_structural_section(bool& ok);
void read_layer_sections(bool& ok);
void read_stacking_section(bool& ok);
void read_transitions_section(bool& ok);
void read_calculation_section(bool& ok);
void read_experimental_section(bool& ok);

// Decodes the codes of the refinable table (code 10 p + m: parameter p,
// multiplier m; codes below 10 take a free number) and numbers the
// parameters 1..N without gaps.  Returns N.
int number_refinement_codes();

// Builds the refined-item lists of the N parameters, grouped by parameter
// number (general slots, atoms, transitions); sets model.n_refined.
void BUILD_REFINED_LIST(int N);

// Code slots back to codes 10 p + |m|, signed as m.
void ENCODE_CODES();

}  // namespace layerfault
