// The background dialogs of a pattern: points (127, linear interpolation or
// cubic splines, with an import of a .bgr file) and coefficients (128, the
// polynomial, Debye-like, Fourier-cosine and Chebyshev kinds), chosen by
// Open_Background_Dialog from the pattern's Nba.  Both store on their own OK
// after every cell has been read; an import only fills the dialog.
#pragma once

#include <string>
#include <vector>

namespace quillbox {

// Points of a background: positions, heights and codewords.
struct Background_Points_Type {
  std::vector<float> Position, Height, Code;
};

// Reads a background-points file: lines empty or led by "!" (after leading
// blanks) are skipped, a line of exactly two numbers is a point with
// codeword 0, of three a point with its codeword; other lines are skipped.
// At most max_points are kept (*stopped set when more followed).  Returns
// the count, negated when a line gave a codeword; 0 when the file cannot be
// read.
int Read_Background_File(const std::string& name, Background_Points_Type& points, int max_points,
                         bool* stopped = nullptr);

// The signed background kind of pattern p (the model keeps its size and sign
// apart).
int Signed_Nba(int p);

void Background_Points_Dialog(int p);
void Background_Coefficients_Dialog(int p);
// Points for Nba >= 2 or <= -6, nothing for -2, coefficients otherwise.
void Open_Background_Dialog(int p);

// Background-parameter slots (from 0) of each coefficient of a kind, by
// grid (1106, 1197, 1042, 1043) and pair (1..6); -1 where the kind has none.
int Background_Coefficient_Slot(int nba, int grid_index, int pair);

}  // namespace quillbox
