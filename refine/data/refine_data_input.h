// Measured-data input of the refinement program: the observed pattern of
// each powder pattern, read from its data file in the layout that the
// pattern's instrument code Ins selects.
//
//   Ins 0   free format (header range, BANK and .mdi variants)
//   Ins 1, 3, 6   counter-weighted step files (pairs of counters and counts)
//   Ins 2   fixed 400-point detector file
//   Ins 4, -4   intensities with standard deviations; merged two-counter scans
//   Ins 5   heading-and-list file with optional standard deviations
//   Ins 7   triplets x, y, sigma in fixed columns
//   Ins 8   step file with a block of standard deviations
//   Ins 9   Socabim UXD
//   Ins 10  x, y, sigma one point a line, optional spline interpolation
//   Ins 11, -11   variable counting time
//   Ins 12  GSAS banks (STD, ESD, ALT records)
//   Ins 13  PANalytical exports (.csv, .jcp, .xrdml, .udf)
//   Ins 14, -14   normalised multi-bank time-of-flight files
//
// Every failure ends the run through the stop box (Run_Abort).  Points are
// checked against MaxPOINT before they are stored.  The data file is read
// whole when it is opened; a file that the next pattern names too is kept
// open, and the next pattern reads on from where this one stopped.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace refine {

// Reader state kept between patterns.
extern bool Keep_Data_Open;      // the data file stays open for the next pattern
extern int Bank_Number;          // bank number of the DATT record
extern bool Ralf_Mode;           // the current multi-bank TOF file has RALF binning
extern float X_Factor, Y_Factor; // multipliers of the x, y, sigma layout
extern int Interp_Mode;          // 0 none, else interpolate to Interp_Step
extern float Interp_Step;
extern std::string Data_Line;    // the last header line read (132 characters)
extern std::array<std::string, 3> Data_Titles;  // titles echoed by the layouts
extern int Data_Lines_Read;      // lines of the current data file read so far

// Reads the measured pattern p (1-based) of the job model into its fields
// and its columns of the run arrays.  Ends the run through the stop box on
// any fatal condition.
void Read_Intensity_Data(int p);

// As Read_Intensity_Data, with the text as the pattern's data file (named
// name in the messages) instead of the file found by the file codes; for
// programs that hold the data in memory, the fuzz target and benchmarks.
// While Keep_Data_Open is true the text is not looked at: the pattern reads
// on in the text kept from the previous pattern.
void Read_Intensity_Text(int p, std::string_view text, std::string_view name = "memory");

// The layout readers that are routines of their own (called by the dispatch
// with the data file open).
void Read_UXD_Data(int p);
void Read_GSAS_Bank(int p);
void Read_XRDML_Data(int p);
void Read_UDF_Data(int p);

// Ins 13 with a .csv data file: the X'Celerator export, header keys up to
// "[Scan points]", a heading line, then one point a line (x, y before and
// after the first comma, or two blank-separated numbers).  The point list
// ends at the header's count, at the end of the file or at a line that
// cannot be read (NPTS the points read).  The end of the file in the header
// stops the run.
void Read_CSV_Profile(int p);
// Ins 13 with a .jcp data file: "##" keys up to "## END=", the points in
// records of one abscissa and five intensities after "## XYDATA= X++<Y..Y>";
// the abscissae of the other four from the header's step.  NPTS stays the
// header's count; the end of the file before "## END=" stops the run.
void Read_JCP_Profile(int p);
// Number of blank-separated words of text (1 for an empty text).
void Count_Words(std::string_view text, int& count);

// Closes the data file and forgets the reader state of the current file
// (Keep_Data_Open false).
void Close_Data_File();

}  // namespace refine
