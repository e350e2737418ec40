// The four lists of refined names on a small job: which codewords are
// listed, under which names, and the kind letters.
#include <gtest/gtest.h>

#include "korv_text.h"
#include "refine_param_names.h"
#include "quillbox_refined_names.h"
#include "quillbox_refinement_test_job.h"

namespace quillbox {
namespace quillbox_refined_names_test {

std::string name(const std::vector<std::string>& list, size_t k) { return std::string(korv::trimmed(list.at(k))); }

TEST(QuillboxRefinedNames, OnlyNumberedCodewordsAreListedUnderTheirOwnNames) {
  test::make_small_job(2);
  refine::Job.Patterns(1).Pattern_Codes(1) = 0.5f;   // number 0
  refine::Job.Patterns(1).Pattern_Codes(2) = 1.0f;   // number 0
  refine::Job.Patterns(1).Pattern_Codes(3) = 11.0f;  // listed
  refine::Job.Patterns(2).Pattern_Codes(1) = 21.0f;
  refine::Job.Atoms(5).Codes(1) = 41.0f;             // phase 2, its second atom
  refine::Job.Patterns(1).Phase(1).Params.Codes(1) = 41.0f;  // shares 4: listed in both
  refine::Job.Phases(1).Nvk = 2;
  refine::Job.Phases(1).Kvec_Codes(2, 3) = -30.5f;
  Build_All_Refined_Name_Lists();
  const Refined_Names_Type& r = Refined_Names;
  ASSERT_EQ(r.N_Refined_Glb, 2);
  EXPECT_EQ(name(r.Refined_Names_Glb, 0), "SySin_pat1");
  EXPECT_EQ(name(r.Refined_Names_Glb, 1), "Zero_pat2");
  ASSERT_EQ(r.N_Refined_Xl, 1);
  EXPECT_EQ(name(r.Refined_Names_Xl, 0), "X_A5_ph2");  // atom 5 of the job, the label it has
  ASSERT_EQ(r.N_Refined_Par, 1);
  EXPECT_EQ(r.Refined_Names_Par.at(0), refine::Phase_Param_Name(1, 1, 1));  // the scale's own place
  ASSERT_EQ(r.N_Refined_Nvk, 1);
  EXPECT_EQ(name(r.Refined_Names_Nvk, 0), "Kz_2_ph1");
  for (const auto& n : r.Refined_Names_Glb) EXPECT_EQ(n.size(), 20u);
}

TEST(QuillboxRefinedNames, KindsByTheirFirstTwoLettersAndEmptyKindsKeepTheirList) {
  test::make_small_job();
  refine::Job.Patterns(1).Phase(2).Params.Codes(3) = 71.0f;
  Build_Refined_Name_List("pa");
  EXPECT_EQ(Refined_Names.N_Refined_Par, 1);
  const auto first = Refined_Names.Refined_Names_Par;
  Build_Refined_Name_List("par");
  EXPECT_EQ(Refined_Names.Refined_Names_Par, first);
  Refined_Names.N_Refined_Glb = 7;
  Build_Refined_Name_List("p");  // nothing
  Build_Refined_Name_List("zz");
  EXPECT_EQ(Refined_Names.N_Refined_Glb, 7);
  // no refined codeword: the count is 0, the old list stays until released
  refine::Job.Patterns(1).Phase(2).Params.Codes(3) = 0.0f;
  Build_Refined_Name_List("par");
  EXPECT_EQ(Refined_Names.N_Refined_Par, 0);
  EXPECT_EQ(Refined_Names.Refined_Names_Par.size(), 1u);
  Free_Refined_Name_Lists();
  EXPECT_TRUE(Refined_Names.Refined_Names_Par.empty());
  Build_All_Refined_Name_Lists();
  EXPECT_EQ(Refined_Names.N_Refined_Glb + Refined_Names.N_Refined_Xl + Refined_Names.N_Refined_Par +
                Refined_Names.N_Refined_Nvk,
            0);
}

}  // namespace quillbox_refined_names_test
}  // namespace quillbox
