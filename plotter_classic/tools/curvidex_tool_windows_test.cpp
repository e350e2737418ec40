/*
 * Runs the molecular weight calculation in its line window on a recording GUI backend with
 * scripted answers, then checks the logged result and that the window is gone.
 */
#include "curvidex_tool_windows.h"

#include <gtest/gtest.h>

#include "korv_gui.h"

namespace curvidex_tool_windows_test {

using namespace curvidex_classic;

struct CurvidexToolWindows : ::testing::Test {
  // Ends the GUI after each test, even one stopped by a failed assertion.
  void TearDown() override { korv::gui::finish_gui(); }
};

TEST_F(CurvidexToolWindows, MolecularWeightInItsLineWindow) {
  namespace gui = korv::gui;
  // The answers give fe with 2 and o with 3, hence Fe2O3: 2 x 55.845 + 3 x 15.999 = 159.687,
  // logged as 159.69.
  gui::init_gui(gui::recording_backend("screen 1000 800\ntype @1 2\ntype @1 fe\ntype @1 2\ntype @1 o\ntype @1 3\n"
                                       "type @1\n"));
  gui::open_main_window(gui::WindowLayout{"Curvidex", 0, 0, 800, 600, 0});
  int handle = -1;
  const Molecular_Weight_Result r = molecular_weight(molecular_weight_line_window(handle));
  EXPECT_TRUE(r.done);
  EXPECT_EQ(handle, 1);
  const std::string log = gui::recording_log();
  EXPECT_NE(log.find("line @1 \" >> Molecular formula   :                   Fe2O3\""), std::string::npos) << log;
  EXPECT_NE(log.find("line @1 \" >> Molecular weight (g):                  159.69\""), std::string::npos) << log;
  // Closed after the last answer.
  EXPECT_EQ(gui::find_window(1), nullptr);
}

}  // namespace curvidex_tool_windows_test
