// Lists of the symbolic names of the refined values of the job, one list per
// kind (pattern values, atom values, phase values per pattern, propagation-
// vector components), each in model order, one name per codeword that
// carries a parameter number (a parameter shared by several values is
// listed under each value's own name).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "refine_job_model.h"

namespace quillbox {

struct Refined_Names_Type {
  int N_Refined_Glb = 0, N_Refined_Xl = 0, N_Refined_Par = 0, N_Refined_Nvk = 0;
  std::vector<std::string> Refined_Names_Glb, Refined_Names_Xl, Refined_Names_Par, Refined_Names_Nvk;
};
extern Refined_Names_Type Refined_Names;

// kind by its first two letters: "gl", "xl", "pa" or "nv"; any other builds
// nothing.  The kind's count is stored (0 included); an empty kind keeps its
// list as it was.
void Build_Refined_Name_List(std::string_view kind, const refine::Job_Model_Type& job = refine::Job);

// All four counts 0 and all four built, in the order "glb", "xl", "par", "nvk".
void Build_All_Refined_Name_Lists(const refine::Job_Model_Type& job = refine::Job);
// Every list freed; the counts stay.
void Free_Refined_Name_Lists();

}  // namespace quillbox
