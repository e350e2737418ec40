// Parameter names: the builders' names by hand, the first value of a shared
// number naming it, the parser on the named cases, and builder -> parser
// round trips over every slot of every group.
#include "refine_param_names.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "korv_text.h"

namespace refine_param_names_test {

using namespace refine;

Job_Model_Type names_job() {
  Job_Model_Type job;
  EXPECT_TRUE(Create_Job_Model(job, 11, 10, 4));
  job.Options.Nph = 10;
  job.Phases(1).Nat = 2;
  job.Phases(2).Nat = 1;
  job.Phases(10).Nat = 1;
  job.Atoms(1).Label = korv::fixed_text("O1", 6);
  job.Atoms(2).Label = korv::fixed_text("O11", 6);
  job.Atoms(3).Label = korv::fixed_text("Fe1", 6);
  job.Atoms(4).Label = korv::fixed_text("O1", 6);
  return job;
}

std::string t(const std::string& s) { return std::string(korv::trimmed(s)); }

TEST(ParamNames, BuildersByHand) {
  Job_Model_Type job = names_job();
  EXPECT_EQ(t(Atom_Param_Name(3, 1, 2, job)), "X_Fe1_ph2");
  EXPECT_EQ(t(Atom_Param_Name(3, 19, 2, job)), "FF1_Fe1_ph2");
  EXPECT_EQ(t(Atom_Param_Name(3, 64, 2, job)), "FF46_Fe1_ph2");
  EXPECT_EQ(t(Atom_Param_Name(4, 1, 10, job)), "X_O1_ph10");
  job.Phases(2).Jbt = 1;
  EXPECT_EQ(t(Atom_Param_Name(3, 6, 2, job)), "Rx_Fe1_ph2");
  // a modulated crystal and magnetic phase takes the names of the other
  // phase types
  for (int jbt : {15, -15}) {
    job.Phases(2).Jbt = jbt;
    EXPECT_EQ(t(Atom_Param_Name(3, 6, 2, job)), "Rmom_Fe1_ph2") << jbt;
    EXPECT_EQ(t(Atom_Param_Name(3, 7, 2, job)), "ThRGB_Fe1_ph2") << jbt;
    EXPECT_EQ(t(Atom_Param_Name(3, 12, 2, job)), "X_RGB_Fe1_ph2") << jbt;
  }
  job.Phases(2).Jbt = 1;
  EXPECT_EQ(t(Kvec_Param_Name(12, 1, 1)), "Kx_1_ph12");
  EXPECT_EQ(t(Kvec_Param_Name(1, 2, 2)), "Ky_2_ph1");
  EXPECT_EQ(t(MagDomain_Param_Name(1, 2, 3)), "Pop_Chir_MagD_3_ph1");
  // 21 characters: the name that does not fit
  EXPECT_EQ(t(MagDomain_Param_Name(10, 2, 12)), "Pop_Chir_MagD_12 ..?");
  EXPECT_EQ(t(Phase_Param_Name(1, 1, 1, job)), "Scale_ph1_pat1");
  EXPECT_EQ(t(Phase_Param_Name(2, 6, 1, job)), "Cell_A_ph2_pat1");
  job.Patterns(1).Phase(1).Irf = 4;
  job.Phases(1).N_Domains = 2;
  EXPECT_EQ(t(Phase_Param_Name(1, 23, 1, job)), "Dom_x9_ph1_pat1");
  EXPECT_EQ(t(Phase_Param_Name(1, 39, 1, job)), "Chir_frac_ph1_pat1");
  EXPECT_EQ(t(Phase_Param_Name(1, 40, 1, job)), "");
  job.Patterns(2).Uni = 2;
  for (int s : {3, 4, 5, 15, 16, 17}) EXPECT_EQ(t(Phase_Param_Name(2, s, 2, job)), "") << s;
  EXPECT_EQ(t(Pattern_Param_Name(14, 1, job)), "Bck_0_pat1");
  EXPECT_EQ(t(Pattern_Param_Name(300, 1, job)), "Bck_286_pat1");
  EXPECT_EQ(t(Pattern_Param_Name(1, 11, job)), "Zero_pat11");
  job.Patterns(3).Uni = 10;
  EXPECT_EQ(t(Pattern_Param_Name(12, 3, job)), "Laue_Abs_0_pat3");
  EXPECT_EQ(t(Pattern_Param_Name(40, 3, job)), "Laue_flux_0_pat3");
  EXPECT_EQ(t(Pattern_Param_Name(13, 3, job)), "Laue_Abs_1_pat3");
  std::string f = "unchanged   ";
  Select_Index_Format(0, 3, f);
  EXPECT_EQ(f, "unchanged   ");
  Select_Index_Format(123, 12, f);
  EXPECT_EQ(t(f), "(a,i3,a,i2)");
}

TEST(ParamNames, FirstValueNamesASharedNumber) {
  Job_Model_Type job = names_job();
  job.Options.Codes_Decoded = true;
  job.Atoms(3).Numbers(1) = 2;                       // X_Fe1_ph2
  job.Atoms(1).Numbers(2) = 2;                       // Y_O1_ph1: met first
  job.Patterns(1).Phase(1).Params.Numbers(1) = 1;    // Scale_ph1_pat1
  job.Atoms(2).Numbers(128) = 1;                     // an atom value wins
  job.Patterns(4).Pattern_Numbers(14) = 3;
  Refined_Param_Type par;
  par.NAMPAR = korv::Array1<korv::Fixed_Text<20>>(4, korv::Fixed_Text<20>("kept"));
  Build_Param_Names(4, job, par);
  EXPECT_EQ(std::string(korv::trimmed(par.NAMPAR(2).view())), "Y_O1_ph1");
  EXPECT_EQ(std::string(korv::trimmed(par.NAMPAR(1).view())), "FF110_O11_ph1");
  EXPECT_EQ(std::string(korv::trimmed(par.NAMPAR(3).view())), "Bck_0_pat4");
  EXPECT_EQ(std::string(korv::trimmed(par.NAMPAR(4).view())), "kept");
  // encoded codewords give the same names
  Job_Model_Type enc = job;
  enc.Options.Codes_Decoded = false;
  enc.Atoms(3).Codes(1) = 21.0f;
  enc.Atoms(1).Codes(2) = 21.0f;
  enc.Patterns(1).Phase(1).Params.Codes(1) = 11.0f;
  enc.Atoms(2).Codes(128) = 11.0f;
  enc.Patterns(4).Pattern_Codes(14) = 31.0f;
  Refined_Param_Type par2;
  Build_Param_Names(4, enc, par2);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(par2.NAMPAR(i).view(), par.NAMPAR(i).view());
}

// Every refinable name in its canonical order.  One pattern (a 6-term
// polynomial background: 13 + 6 pattern values), one phase of two atoms
// (N_t 0: x, y, z, Biso, Occ; N_t 2: up to bet23, 18 values) and one
// propagation vector, then the 1800 phase slots of the pattern; with Cry
// 1 only slots 1..19 of the phase and no pattern values or vectors.
TEST(ParamNames, AllRefinableNamesInOrder) {
  struct Case {
    int cry, bkg_sign, nba;
    int count;
    std::vector<std::pair<int, const char*>> names;  // position (1-based), name
  };
  const Case cases[] = {
      {0, 1, 0, 19 + 5 + 18 + 3 + 1800,
       {{1, "Zero_pat1"}, {13, "Lambda_rat_pat1"}, {14, "Bck_0_pat1"}, {19, "Bck_5_pat1"}, {20, "X_O1_ph1"},
        {24, "Occ_O1_ph1"}, {25, "X_Fe1_ph1"}, {42, "bet23_Fe1_ph1"}, {43, "Kx_1_ph1"}, {45, "Kz_1_ph1"},
        {46, "Scale_ph1_pat1"}, {51, "Cell_A_ph1_pat1"}}},
      // Chebyshev series of Nba -3: 12 terms
      {0, -1, 3, 13 + 12 + 5 + 18 + 3 + 1800, {{25, "Bck_11_pat1"}, {26, "X_O1_ph1"}}},
      {1, 1, 0, 5 + 18 + 19, {{1, "X_O1_ph1"}, {24, "Scale_ph1_pat1"}, {42, "Strain2_ph1_pat1"}}},
  };
  for (const Case& c : cases) {
    Job_Model_Type job;
    ASSERT_TRUE(Create_Job_Model(job, 1, 1, 2));
    job.Options.Nph = 1;
    job.Options.Cry = c.cry;
    job.Patterns(1).Bkg_Sign = c.bkg_sign;
    job.Patterns(1).Nba = c.nba;
    job.Phases(1).Nat = 2;
    job.Phases(1).Nvk = 1;
    job.Atoms(1).Label = korv::fixed_text("O1", 6);
    job.Atoms(2).Label = korv::fixed_text("Fe1", 6);
    job.Atoms(2).N_t = 2;
    int count = -1;
    List_All_Param_Names(count, job);
    SCOPED_TRACE(c.cry * 10 + c.nba);
    EXPECT_EQ(count, c.count);
    const auto& all = All_Param_Names();
    ASSERT_GE(static_cast<int>(all.size()), count);
    for (const auto& [at, name] : c.names) {
      EXPECT_EQ(all[static_cast<size_t>(at - 1)].size(), 30u);
      EXPECT_EQ(t(all[static_cast<size_t>(at - 1)]), name) << at;
    }
  }
}

struct Parse_Case {
  const char* name;
  Param_Id_Type id;
  int ierr;
};

TEST(ParseParamName, NamedCases) {
  Job_Model_Type job = names_job();
  job.Patterns(1).Phase(1).Nsp_Ref = 2;
  job.Phases(1).Last_Phase_Slot = 97;
  const std::vector<Parse_Case> cases = {
      {"Rx_Fe1_ph2", {2, 6, 3, 0, 2, 0}, 0},
      {"X_RGB_Fe1_ph2", {2, 12, 3, 0, 2, 0}, 0},
      {"Occ_O11_ph1", {2, 5, 2, 0, 1, 0}, 0},
      {"Occ_O1_ph1", {2, 5, 1, 0, 1, 0}, 0},
      {"Dtt1t_pat1", {1, 5, 0, 0, 0, 1}, 0},
      {"Lambda_rat_pat2", {1, 13, 0, 0, 0, 2}, 0},
      {"Bck_3_pat2", {1, 17, 0, 0, 0, 2}, 0},
      {"Scale10_ph1_pat1", {3, 23, 0, 0, 1, 1}, 0},
      {"Strain10_ph1_pat1", {3, 27, 0, 0, 1, 1}, 0},
      {"Scale2_ph1_pat1", {3, 2, 0, 0, 1, 1}, 0},
      {"Shf12_ph1_pat1", {3, 64, 0, 0, 1, 1}, 0},
      {"D4_Shf3_ph1_pat1", {3, 70, 0, 0, 1, 1}, 0},
      {"DYG2_ref2_ph1_pat1", {3, 107, 0, 0, 1, 1}, 0},
      {"DYG2_ref2_ph2_pat1", {}, 1},
      {"Kz_2_ph3", {4, 3, 0, 2, 3, 0}, 0},
      {"kx_1_ph1", {}, 1},
      {"PhCon_Fe1_ph2", {}, 1},
      {"Dom_x3_ph1_pat1", {}, 1},
      {"Laue_DEff_1_pat1", {}, 1},
      {"X_Mn1_ph1", {}, 1},
      // a named phase value needs no phase or pattern of the job (12 and 40
      // lie beyond it); ierr is the status of the last number read, for a
      // propagation vector the vector's, read after the phase
      {"Scale2_ph12_pat1", {3, 2, 0, 0, 12, 1}, 0},
      {"Cell_A_ph1_pat40", {3, 6, 0, 0, 1, 40}, 0},
      {"Scale_ph1_pat", {3, 1, 0, 0, 1, 0}, 1},
      {"Kx_a_ph3", {4, 1, 0, 0, 3, 0}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Param_Id_Type id;
    int ierr = -5;
    Parse_Param_Name(c.name, id, ierr, job);
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(ierr, c.ierr);
  }
  Param_Id_Type id;
  int ierr = 0;
  Parse_Param_Name("Zero_pat", id, ierr, job);
  EXPECT_EQ(id.kind, 1);
  EXPECT_EQ(id.slot, 1);
  EXPECT_EQ(id.pattern, 0);
  EXPECT_NE(ierr, 0);
}

// The slot a name parses to: the group start for the numbered groups.
int expected_phase_slot(int s, int mods) {
  if (s >= 64 && s <= 84) return (mods < 100 || s <= 69) ? 64 : 70;
  if (s >= 85 && s <= 94) return (s - 85) % 2 == 0 ? 85 : 86;
  return s;
}

TEST(ParseParamName, RoundTripOfEverySlot) {
  Job_Model_Type job = names_job();
  for (int uni : {0, 1}) {
    job.Patterns(2).Uni = uni;
    for (int s = 1; s <= N_Pattern_Params; ++s) {
      Param_Id_Type id;
      int ierr = 0;
      Parse_Param_Name(Pattern_Param_Name(s, 2, job), id, ierr, job);
      EXPECT_EQ(id, (Param_Id_Type{1, s, 0, 0, 0, 2})) << s;
    }
  }
  // atoms: every slot of Fe1 in phase 2 for the magnetic kinds the table knows
  for (int jbt : {0, 1, -1, 4}) {
    job.Phases(2).Jbt = jbt;
    for (int s = 1; s <= N_Atom_Params; ++s) {
      Param_Id_Type id;
      int ierr = 0;
      Parse_Param_Name(Atom_Param_Name(3, s, 2, job), id, ierr, job);
      EXPECT_EQ(id, (Param_Id_Type{2, s, 3, 0, 2, 0})) << "Jbt " << jbt << " slot " << s;
    }
  }
  for (int c = 1; c <= 3; ++c) {
    Param_Id_Type id;
    int ierr = 0;
    Parse_Param_Name(Kvec_Param_Name(3, 7, c), id, ierr, job);
    EXPECT_EQ(id, (Param_Id_Type{4, c, 0, 7, 3, 0}));
  }
  // phase values: every named slot parses back, for both scattering variables
  job.Phases(2).Furth = 2;
  job.Phases(2).Last_Phase_Slot = 99;
  job.Phases(2).Extra_Par_Name(98) = korv::fixed_text("Gmix", 14);
  job.Phases(2).Extra_Par_Name(99) = korv::fixed_text("Tilt", 14);
  job.Patterns(3).Phase(2).Nsp_Ref = 3;
  for (int uni : {0, 1}) {
    job.Patterns(3).Uni = uni;
    job.Phases(2).ModS = uni == 0 ? 0 : 100;
    for (int s = 1; s <= 99 + 15; ++s) {
      const std::string name = Phase_Param_Name(2, s, 3, job);
      if (t(name).empty()) continue;
      Param_Id_Type id;
      int ierr = 0;
      Parse_Param_Name(name, id, ierr, job);
      EXPECT_EQ(id, (Param_Id_Type{3, expected_phase_slot(s, job.Phases(2).ModS), 0, 0, 2, 3})) << name;
    }
  }
}


}  // namespace refine_param_names_test
