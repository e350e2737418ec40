// Observed and calculated pair distribution functions G(r): the pattern
// record, its three data-file readers and the two result writers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korv_arrays.h"

namespace pdf {

// Module error pair of the PDF model (the readers and the calculation set it;
// nothing here prints or stops).
extern bool PDF_Error_Flag;
extern std::string PDF_Error_Message;
void init_err_pdf();
void set_pdf_error(std::string_view text);

struct PDF_Pattern {
  std::string Title = std::string(180, ' ');
  std::string Filename = std::string(140, ' ');
  std::string Format = std::string(140, ' ');
  int npts = 0;
  int Jobtype = 0;  // 0 X-rays, 1 neutrons
  float Weight = 1.0f;
  korv::Vec3f Modif{{0.95f, 10.0f, 0.0f}};
  float Qbroad = 0.0f;
  float Qdamp = 0.0f;
  float Qbroad_Std = 0.0f;
  float Qdamp_Std = 0.0f;
  float Qmax = 0.0f;
  float rmin = 0.0f, rmax = 0.0f, step = 0.0f;
  float ymin = 0.0f, ymax = 0.0f;
  float Scale = 1.0f;
  float Scale_Std = 0.0f;
  float SumAbs = 0.0f;
  korv::Array1<float> r;
  korv::Array1<float> Gobs;
  korv::Array1<float> Gcalc;
  korv::Array2<float> Deriv;
  korv::Array1<float> Sigma;
  bool Qmax_Term = false;
  bool Modified = false;
};

// Allocates Gobs, Gcalc, r and Sigma with npts (count, when given) zeroed
// elements.  A count below 1 allocates nothing and sets the error pair.
void Allocate_PDF_Pattern(PDF_Pattern& pat, int count = -1);
void Deallocate_PDF_Pattern(PDF_Pattern& pat);

// Sets ymin, ymax, SumAbs from Gobs and rmin, rmax and step from the grid r.
// A grid that is not evenly spaced (a step off the mean step by more than
// 1 %) sets the error pair, naming the first such step, and returns false.
bool Set_PDF_Grid_Statistics(PDF_Pattern& pat);

// PDFGUI files: a free header ending with a line holding "start data", then
// r, G (two columns) or r, G, dr, dG ("#### start data").  Points below
// rmin are dropped, the first point above rmax ends the data.
void Read_GR_File(PDF_Pattern& pat, float rmin, float rmax, bool& ok);

// XYSIGMA files: r, G, sigma per line ("!" and "#" lines skipped); with two
// numbers a line the sigma is sqrt(G - y0), y0 1 % of the span below the
// smallest G.
void Read_PDF_Data_File(PDF_Pattern& pat, bool& ok);

// A numeric table of rows x columns; lines starting with a letter or one of
// "_;!#" (and comments, when given) are header lines.
void Read_Two_Column_File(std::string_view filename, korv::Array2<float>& table, korv::Vec<int, 2>& dims,
                          bool* ok = nullptr, char sep = ' ', char comments = '\0');

// Fills the pattern from columns 1 (r) and 2 (G) of a table, keeping the
// rows inside [rmin, rmax]; Sigma as in the two-column PDFGUI form.
void Pattern_From_Table(PDF_Pattern& pat, const korv::Array2<float>& table, const korv::Vec<int, 2>& dims,
                        float rmin, float rmax, bool& ok);

// "<Filename without extension>_gr.dat" when name is empty: r, Gcalc, Sigma.
// Returns false (error pair set) when the file cannot be written.
bool Write_Calculated_PDF(const PDF_Pattern& pat, std::string_view name = {});

// "<name>.prf" (name kept when its file part ends in ".prf"): r, Gobs, Sigma, Gcalc, with one line per phase naming its
// pair file (phase titles and pair-file names in the same order).
bool Write_PDF_Profile(const PDF_Pattern& pat, std::string_view name,
                       const std::vector<std::string>& phase_titles = {},
                       const std::vector<std::string>& pair_files = {});

// Reads up to max numbers of a line in list-directed form (blanks or commas
// between them); returns how many were read before the first non-number.
int Read_Free_Numbers(std::string_view line, double* values, int max);

}  // namespace pdf
