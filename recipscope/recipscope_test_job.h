// Shared by Recipscope's tests: a fresh job with a given first cell, on the
// recording backend so that message boxes are logged and answered.
#pragma once

#include <gtest/gtest.h>

#include "korv_crystal_metrics_cell.h"
#include "korv_gui.h"
#include "korv_io_units.h"
#include "recipscope_job.h"

namespace recipscope_test_job {

inline korv::Cell_Type make_cell(float a, float b, float c, float al, float be, float ga) {
  korv::Cell_Type cell;
  korv::set_crystal_cell(korv::Vec3f{{a, b, c}}, korv::Vec3f{{al, be, ga}}, cell);
  return cell;
}

struct Job_Test : ::testing::Test {
  void SetUp() override {
    korv::gui::init_gui(korv::gui::recording_backend(""));
    korv::io::open_unit_memory(6);
    recipscope::Job = recipscope::Job_Data{};
    recipscope::Points = recipscope::Point_Sets{};
    recipscope::Plane_View = recipscope::Plane_View_Start();
    recipscope::Set_Box_Limits();
  }
  void TearDown() override {
    korv::io::close_unit(6);
    korv::gui::finish_gui();
  }
  static std::string console() { return korv::io::memory_contents(6); }
  static void set_cell(float a, float b, float c, float al, float be, float ga) {
    recipscope::Job.Job_Cells(1) = make_cell(a, b, c, al, be, ga);
    recipscope::Job.Num_Cells = 1;
  }
};

}  // namespace recipscope_test_job
