// The restraints dialog (139): range limits of refined parameters, linear
// restraints between them, and a phase's soft distance, angle and moment
// restraints.  Every page works on a copy: OK reads every page first and
// stores them together; an OK that cannot read a cell says why, stores
// nothing and leaves the dialog open; Cancel stores nothing.
#pragma once

#include <string>
#include <vector>

#include "korv_arrays.h"
#include "refine_job_model.h"

namespace quillbox {

// Rotation parts of the symmetry codes of distance and angle restraints:
// codes 1-24 (cubic frames) and 25-36 (hexagonal frames).
inline constexpr int Restraint_Rotation_Count = 36;
// The text of code 1..36 ("" for another).
std::string Restraint_Rotation_Text(int code);
// The matrix of code 1..36 acting on (x, y, z); the identity for another.
korv::Mat3i Restraint_Rotation_Matrix(int code);

// The rotation menu: blank, "Non-Hexagonal Frames", codes 1-24, "Hexagonal
// Frames", codes 25-36.  Option of |code| (1 for none), and the code of an
// option (0 for the blank and the headings).
const std::vector<std::string>& Restraint_Rotation_Menu();
int Rotation_Option(int code);
int Rotation_Code(int option);

// The variable list of the dialog: a blank entry, then the refined names of
// the pattern values, atom values, phase values and propagation-vector
// components of job (trimmed).
std::vector<std::string> Restraint_Variable_List(const refine::Job_Model_Type& job);

// The position (1-based) in list of the value limited by parameter number n:
// the entry equal to the parameter's recorded name, else in a job of one
// phase the first entry that holds that name; 1 (blank) when none.
int Variable_Entry(const std::vector<std::string>& list, int n, const refine::Job_Model_Type& job);

// Reads the first three numbers of text into t; false when it holds fewer.
bool Read_Translation(const std::string& text, float t[3]);

void Restraints_Dialog();

// The main window's Box/Restraints button (1006) := Restraints_Dialog.
void Install_Restraints_Dialog();

}  // namespace quillbox
