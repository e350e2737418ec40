// A small job for the refinement tests: one pattern and two phases of
// three and two atoms, every codeword 0, and a grid dialog on the recording
// backend.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "korv_gui.h"
#include "korv_text.h"
#include "refine_control_file_body.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"

namespace quillbox::test {

inline void make_small_job(int patterns = 1, int nat1 = 3, int nat2 = 2) {
  refine::Job = refine::Job_Model_Type{};
  refine::Pcr_Body = refine::Pcr_Body_State_Type{};
  ASSERT_TRUE(refine::Create_Job_Model(refine::Job, patterns, 2, nat1 + nat2));
  refine::Job.Options.Nph = 2;
  refine::Run_Dimensions.NPATT = patterns;
  refine::Job.Phases(1).Nat = nat1;
  refine::Job.Phases(2).Nat = nat2;
  for (int i = 1; i <= nat1 + nat2; ++i) korv::set_text(refine::Job.Atoms(i).Label, "A" + std::to_string(i));
}

// A dialog 900 with grid 901 of value-and-code pairs (and a plain column
// first when three_columns), shown on the recording backend.
inline void open_grid_dialog(bool three_columns = false) {
  korv::gui::init_gui(korv::gui::recording_backend(""));
  korv::gui::ResourceSet set;
  std::string error;
  const std::string text = std::string("dialog 900 \"Cells\"\n  grid 901 \"\" template 902 rows 10\n  button 1 \"OK\"\nend\n") +
                           "dialog 902\n" + (three_columns ? "  real 1 \"Pos\" format \"(f12.3)\"\n" : "") +
                           "  real 1 \"V1\" format \"(f10.5)\"\n  check 2 \"\"\n  real 3 \"V2\" format \"(f10.5)\"\n  check 4 \"\"\nend\n";
  ASSERT_TRUE(korv::gui::resource_parse(text, "cells.rc", set, error)) << error;
  korv::gui::resource_use(set);
  ASSERT_TRUE(korv::gui::dialog_load(900));
  korv::gui::grid_rows(901, 3);
}

inline const korv::gui::GridCell& cell(int column, int row) {
  const korv::gui::DialogRecord* d = korv::gui::find_dialog(900);
  return *d->controls.front().grid.cell(column, row);
}

}  // namespace quillbox::test
