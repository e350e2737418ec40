#include "recipscope_ed_planes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "korv_gui.h"
#include "recipscope_dialogs.h"
#include "recipscope_job.h"
#include "recipscope_test_job.h"

namespace recipscope_ed_planes_test {

using namespace recipscope;
using recipscope_test_job::Job_Test;

struct PlaneFile : Job_Test {
  void read(const std::string& text) {
    std::istringstream in(text);
    Read_ED_Plane_File(in);
  }
};

// An endless device as the plane file (/dev/zero, no line end): read as a
// file that ends, no plane, not for ever.
TEST_F(PlaneFile, EndlessDeviceEndsTheFile) {
  std::ifstream in("/dev/zero", std::ios::binary);
  ASSERT_TRUE(in.is_open());
  Read_ED_Plane_File(in);
  EXPECT_EQ(Job.Num_ED_Planes, 0);
}

// The three-line example: a bare line (reference 0), a P line, a C line
// with a comment; the C net (1.8, 1.8) is the primitive (3.6, 2.5456, 45).
TEST_F(PlaneFile, ExampleGivesThreeOrderedPlanes) {
  read("camera_constant 1.0\n"
       "reciprocal_bases\n"
       "2.10 3.40 72.5\n"
       "2.10 3.00 90.0 15.0 P\n"
       "1.80 1.80 60.0 0.0 C ! the centred one\n"
       "end_reciprocal_bases\n");
  ASSERT_EQ(Job.Num_ED_Planes, 3);
  struct Want {
    float u1, u2, angle, ref;
    const char* text;
  };
  const Want want[] = {{2.10f, 3.00f, 90.0f, 15.0f, " Input plane number:   2"},
                       {2.10f, 3.40f, 72.5f, 0.0f, " Input plane number:   1"},
                       {3.6f, 2.5456f, 45.0f, 0.0f, " the centred one"}};
  for (int p = 1; p <= 3; ++p) {
    const ED_Plane_Type& pl = Job.ED_Planes(p);
    const Want& w = want[p - 1];
    EXPECT_NEAR(pl.u1, w.u1, 1e-5f) << p;
    EXPECT_NEAR(pl.u2, w.u2, 1e-4f) << p;
    EXPECT_NEAR(pl.angle, w.angle, 1e-4f) << p;
    EXPECT_NEAR(pl.ref_angle, w.ref, 1e-6f) << p;
    EXPECT_EQ(pl.centring, 'P') << p;
    EXPECT_TRUE(pl.selected);
    EXPECT_EQ(Job.ED_Plane_Text(p), w.text) << p;  // comments follow their planes
  }
}

TEST_F(PlaneFile, ReferenceSeriesCameraConstantAndBlockEnds) {
  read("CAMERA_CONSTANT 0.5\n"
       "reciprocal_bases\n"
       "1 2 90\n"
       "3 4 80\n"
       "5 6 70\n"
       "! a comment ends the block\n"
       "7 8 60\n");
  ASSERT_EQ(Job.Num_ED_Planes, 3);
  for (int p = 1; p <= 3; ++p) {
    EXPECT_FLOAT_EQ(Job.ED_Planes(p).ref_angle, 10.0f * (p - 1));
    EXPECT_FLOAT_EQ(Job.ED_Planes(p).u1, 0.5f * (2 * p - 1));
    EXPECT_FLOAT_EQ(Job.ED_Planes(p).u2, 0.5f * (2 * p));
  }
  EXPECT_FLOAT_EQ(Job.Camera_Constant, 0.5f);
  // A length of 1e308 or Infinity is no number of a plane line: the block
  // ends before it, no plane of Infinity is kept.
  for (const char* far : {"0.25 1e308 90", "0.25 Infinity 90"}) {
    read(std::string("reciprocal_bases\n1 2 90\n") + far + "\n3 4 80\n");
    EXPECT_EQ(Job.Num_ED_Planes, 1) << far;
  }
  // a length of ten million, a number a float holds, is a plane's
  read("reciprocal_bases\n1 2 90\n1e7 0.2 90\n3 4 80\n");
  EXPECT_EQ(Job.Num_ED_Planes, 3);
}

// Parameters: their values, an unreadable value reported with the line and
// replaced by its fall-back (the start value; 3 degrees for the angular
// tolerance); each file starts again from the start values and from no
// planes.
TEST_F(PlaneFile, ParametersAndStartValuesPerFile) {
  read("max_unindexed 3\nangular_tolerance 1.5\nreciprocal_length_tolerance 0.01\ncamera_constant 2\n"
       "reciprocal_bases\n1 1 90 0 P\n");
  EXPECT_EQ(Job.Max_Unindexed, 3);
  EXPECT_FLOAT_EQ(Job.Angular_Tolerance, 1.5f);
  EXPECT_FLOAT_EQ(Job.Recip_Length_Tolerance, 0.01f);
  EXPECT_EQ(Job.Num_ED_Planes, 1);
  EXPECT_FLOAT_EQ(Job.ED_Planes(1).u1, 2.0f);

  read("  Angular_Tolerance  wide  \n");
  EXPECT_NE(console().find(" => Error reading angular_tolerance, line-> angular_tolerance  wide"),
            std::string::npos);
  EXPECT_FLOAT_EQ(Job.Angular_Tolerance, 3.0f);
  EXPECT_FLOAT_EQ(Job.Camera_Constant, 1.0f);
  EXPECT_EQ(Job.Max_Unindexed, 0);
  EXPECT_EQ(Job.Num_ED_Planes, 0);  // no block: the old planes are not rescaled and kept
  // Unreadable values of the other three: their start values.
  read("max_unindexed 4\ncamera_constant 2\nreciprocal_length_tolerance 0.01\n"
       "max_unindexed x\ncamera_constant x\nreciprocal_length_tolerance x\n");
  EXPECT_EQ(Job.Max_Unindexed, 0);
  EXPECT_FLOAT_EQ(Job.Camera_Constant, 1.0f);
  EXPECT_FLOAT_EQ(Job.Recip_Length_Tolerance, 0.002f);
}

TEST_F(PlaneFile, UnknownCentringRefusedAndFortyPlanesAtMost) {
  std::string text = "reciprocal_bases\n1 2 90 0 X\n";
  for (int i = 0; i < 41; ++i) text += std::to_string(1 + i) + " 2 90 0 P\n";
  text += "camera_constant 3\nend_reciprocal_bases\ncamera_constant 4\n";
  read(text);
  EXPECT_NE(console().find("Unknown centring 'X'"), std::string::npos);
  ASSERT_EQ(Job.Num_ED_Planes, 40);
  EXPECT_FLOAT_EQ(Job.ED_Planes(1).u1, 3.0f);  // the refused line is not plane 1
  EXPECT_FLOAT_EQ(Job.ED_Planes(40).u1, 120.0f);
  EXPECT_FLOAT_EQ(Job.Camera_Constant, 3.0f);  // end_reciprocal_bases ended the file
}

// "Check All" and "UnCheck all except plane #" of the planes dialog exclude
// each other: checking one unchecks the other; "Check All" ticks every
// plane, the other leaves only the plane of field 1049 ticked.
TEST_F(PlaneFile, CheckBoxesOfThePlanesDialogExcludeEachOther) {
  namespace gui = korv::gui;
  gui::ResourceSet resources;
  std::string error;
  ASSERT_TRUE(gui::resource_load(RECIPSCOPE_RESOURCES, resources, error)) << error;
  gui::resource_use(resources);
  read("reciprocal_bases\n2.10 3.40 72.5\n2.10 3.00 90.0\n1.80 2.50 60.0\nend_reciprocal_bases\n");
  ASSERT_EQ(Job.Num_ED_Planes, 3);
  ED_Planes_Dialog();
  ASSERT_TRUE(gui::dialog_loaded(112));
  auto change = [](int box, int state) {
    gui::select_dialog(112);
    gui::dialog_put_check_box(box, state);
    gui::Message m;
    m.kind = gui::MessageKind::FieldChanged;
    m.dialog = 112;
    m.value1 = m.value2 = box;
    Field_Changed_Event(m);
    gui::select_dialog(112);
  };
  auto box = [](int id) {
    int v = -1;
    gui::dialog_get_check_box(id, v);
    return v;
  };
  auto ticked = [] {
    std::string rows;
    for (int r = 1; r <= 3; ++r) {
      int v = -1;
      gui::grid_get_cell_check(1043, 3, r, v);
      rows += std::to_string(v);
    }
    return rows;
  };
  gui::select_dialog(112);
  gui::dialog_put_integer(1049, 2);
  change(1047, 1);
  EXPECT_EQ(ticked(), "111");
  change(1048, 1);
  EXPECT_EQ(box(1047), 0);
  EXPECT_EQ(box(1048), 1);
  EXPECT_EQ(ticked(), "010");
  EXPECT_FALSE(Job.ED_Planes(1).selected);
  EXPECT_TRUE(Job.ED_Planes(2).selected);
  change(1047, 1);
  EXPECT_EQ(box(1047), 1);
  EXPECT_EQ(box(1048), 0);
  EXPECT_EQ(ticked(), "111");
  EXPECT_TRUE(Job.ED_Planes(3).selected);
  // Any other field of the dialog changed with the focus in it asks for the
  // 3-D view again; a message of the focus moving between fields does not.
  gui::Message m;
  m.kind = gui::MessageKind::FieldChanged;
  m.dialog = 112;
  m.value1 = m.value2 = 1049;
  EXPECT_TRUE(Field_Changed_Event(m));
  m.value2 = 1047;
  EXPECT_FALSE(Field_Changed_Event(m));
}

// Change Unit Cells with "multiple" ticked: field 1043 is cell 2 and sets two
// cells, 1045 cell 3 and three; a blank 1045 after three cells leaves two.
// A third cell typed without any second one becomes the second.
TEST_F(PlaneFile, UnitCellsDialogTakesItsFieldsAsCellsTwoAndThree) {
  namespace gui = korv::gui;
  gui::ResourceSet resources;
  std::string error;
  ASSERT_TRUE(gui::resource_load(RECIPSCOPE_RESOURCES, resources, error)) << error;
  struct Case {
    int cells_before;
    const char* f1043;
    const char* f1045;
    int cells_after;
    float c_of_cell2;
  };
  const Case cases[] = {
      {3, "4 5 6 90 90 90", "", 2, 6.0f},
      {1, "4 5 6 90 90 90", "4 5 7 90 90 90", 3, 6.0f},
      {1, "", "4 5 7 90 90 90", 2, 7.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cells_before);
    gui::init_gui(gui::recording_backend(std::string("check 1044 1\nset 1043 ") + c.f1043 + "\nset 1045 " + c.f1045 +
                                          "\nbutton 1\n"));
    gui::resource_use(resources);
    set_cell(5, 5, 5, 90, 90, 90);
    for (int k = 2; k <= 3; ++k) Job.Job_Cells(k) = recipscope_test_job::make_cell(3, 3, 3, 90, 90, 90);
    Job.Num_Cells = c.cells_before;
    EXPECT_EQ(Unit_Cells_Dialog(), 0);
    EXPECT_EQ(Job.Num_Cells, c.cells_after);
    EXPECT_FLOAT_EQ(Job.Job_Cells(2).cell_len(3), c.c_of_cell2);
  }
}

// Field 1042 is read word by word, a word that is no number ending it (so a
// sign "+" is none); fields 1043 and 1045 as six values with blanks or
// commas between them.
TEST_F(PlaneFile, UnitCellFieldsAreReadAsTheirNumbers) {
  namespace gui = korv::gui;
  gui::ResourceSet resources;
  std::string error;
  ASSERT_TRUE(gui::resource_load(RECIPSCOPE_RESOURCES, resources, error)) << error;
  struct Case {
    const char* f1042;
    const char* f1043;
    bool six_message;
    float a_of_cell1;
    int cells_after;
  };
  const Case cases[] = {
      {"6 6 6 90 90 90", "4,5,6,90,90,90", false, 6.0f, 2},
      {"6 6 6 90 90 90 7", "4, 5, 6, 90, 90, 90", false, 6.0f, 2},
      {"+6 6 6 90 90 90", "4 5 6 90 90", true, 5.0f, 1},
      {"6 6 6 90 90 0x5", "4 5 6 90 90 x", true, 5.0f, 1},
      {"1.2.3 6 6 90 90 90", "", false, 1.23f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f1042);
    gui::init_gui(gui::recording_backend(std::string("check 1044 1\nset 1042 ") + c.f1042 + "\nset 1043 " + c.f1043 +
                                          "\nbutton 1\nanswer ok\n"));
    gui::resource_use(resources);
    set_cell(5, 5, 5, 90, 90, 90);
    Job.Num_Cells = 1;
    EXPECT_EQ(Unit_Cells_Dialog(), 0);
    EXPECT_FLOAT_EQ(Job.Job_Cells(1).cell_len(1), c.a_of_cell1);
    EXPECT_EQ(Job.Num_Cells, c.cells_after);
    if (c.cells_after == 2) {
      EXPECT_FLOAT_EQ(Job.Job_Cells(2).cell_len(3), 6.0f);
    }
    EXPECT_EQ(gui::recording_log().find("6 real numbers should be given for the cell parameters") != std::string::npos,
              c.six_message);
  }
}

}  // namespace recipscope_ed_planes_test
