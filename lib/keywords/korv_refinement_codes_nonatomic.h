// korv_refinement_codes, parameters that belong to no atom (scale factors,
// cell parameters, peak-width, size and strain terms ...): the gfix and
// gvary lines of a keyword file.
//
// A line (keyword removed) is cut into pieces in front of every whole word
// that is one of the non-atomic names (case ignored).  A piece that is one
// kind word selects a group of the list:
//   bkg 1, cell 2, uvw 3, asize 4, astrain 5, extinct 6, scalefs 7, all 8;
// otherwise it holds labels, each followed by up to four numbers (lower
// bound, upper bound, step, condition).  A label names the entry whose name
// equals it (case ignored), or the label followed by "_" and the two digits
// of a block; with a block number given, those digits are appended to a
// label that lacks them.
//
// The crystal description is the crystal system, one blank and the setting
// ("Tetragonal", "Monoclinic b", "Trigonal R"; the system alone when there
// is no blank); with it, "gvary cell" gives
// the six cell entries (a, b, c, alpha, beta, gamma, consecutive) the codes
// and values that the system allows, once: entries already coded keep their
// codes.
#pragma once

#include <optional>
#include <string_view>

#include "korv_refinement_codes_records.h"
#include "korv_structure_files_lines.h"

namespace korv {

// Reads the gfix and gvary lines among lines first..last; an error ends the
// reading.
void Read_NonAtomic_Instructions(const File_Lines_Type& lines, int first, int last,
                                 NonAtomic_Parameter_List_Type& list,
                                 std::optional<std::string_view> crystal = std::nullopt,
                                 std::optional<int> block = std::nullopt);

// Cuts line into pieces in front of the non-atomic names (whole words, case
// ignored); n is the number of pieces, at most pieces.size() are stored.
void Split_NonAtomic_Line(std::string_view line, int& n, Array1<std::string>& pieces);

// One piece (key "gfix" or "gvar"); kind 0..8 as above.
void Read_NonAtomic_Piece(int kind, std::string_view key, std::string_view piece, std::string_view piece_name,
                          NonAtomic_Parameter_List_Type& list,
                          std::optional<std::string_view> crystal = std::nullopt,
                          std::optional<int> block = std::nullopt);

// Fixes or codes the entries that kind and name select.
void Set_NonAtomic_Codes(int kind, std::string_view key, std::string_view name, float low, float high, float step,
                         int condition, NonAtomic_Parameter_List_Type& list,
                         std::optional<std::string_view> crystal = std::nullopt,
                         std::optional<int> block = std::nullopt);

}  // namespace korv
