// The output options dialog (326): the job-wide output flags, and three
// pages of grids, one column (or row) per pattern or phase: general output
// (108), pattern files (327) and phase files (328).
#pragma once

#include <string>
#include <vector>

#include "refine_job_model.h"

namespace quillbox {

// Dialog 326 on the current job.  The pages edit a copy; OK stores only the
// items whose controls the user changed, by the pages' rules, and replaces
// the job; Cancel stores nothing.
void Output_Dialog();

// The pages' work by mode: 'F'/'f' fill from the job being edited, 'S'/'s'
// store into it, 'M'/'m' react to the control of the current field-changed
// message.  Any other letter does nothing.  They run inside Output_Dialog.
void Output_General_Page(char mode);
void Output_Pattern_Page(char mode);
void Output_Phase_Page(char mode);

// The rules of the grids, one column of check states (row 1 first).
// The single ticked row, 0 when none or more than one is.
int Output_Exclusive_Row(const std::vector<int>& ticks);
// Ioc from rows 5 and 6 of the OUT grid, and the two ticks of Ioc.
int Output_Ioc(int row5, int row6);
void Output_Ioc_Ticks(int ioc, int& row5, int& row6);
// The row Prf ticks (1 for 1 and -3, 2..5 for themselves, else 0).
int Output_Prf_Row(int prf);
// Ppl (BAC) and Ipr (SUB): the row ticked by 2 or 3, and the value stored
// from the two rows (BAC: 0 for none or both; SUB: keep for none or both).
int Output_Two_Row(int value);
int Output_Two_Row_Value(int row1, int row2, int keep);
// The title after the single-pattern layout box changed: "COMM " put in
// front when ticked and the title does not start with it; when unticked, a
// leading "COMM" and the character after it dropped.  length: the field's.
std::string Output_Title(const std::string& title, bool single_layout);

namespace detail {
// What the pages share while the dialog runs.
refine::Job_Model_Type& Output_Job();
// A cell changed since the fill.
bool Output_Cell_Changed(int grid, int column, int row);
// Remember the cells of a grid as the fill left them.
void Output_Keep_Grid(int grid);
int Output_Cell_Check(int grid, int column, int row);
// The control and cell of the message being answered (mode 'M').
int Output_Changed_Control();
void Output_Changed_Cell(int& column, int& row);
}  // namespace detail

}  // namespace quillbox
