/*
 * Checks that numor records come out empty and correctly sized, whether they are allocated as a
 * list or reset one at a time. The overloaded helper expect_empty_texts_and_numbers compares the
 * plain fields, and the tests then check sizes and arrays against a table of cases. Records are
 * filled with other values before a reset or a second allocation, so that anything left over shows
 * up. The last test covers the error pair shared by the module.
 */
#include <gtest/gtest.h>

#include "korv_instrm_data.h"
#include "korv_text.h"


namespace korv_instrm_data_numors_test {
using namespace korv;

// Every field of a powder record is at its empty value.
void expect_empty_texts_and_numbers(const Powder_Numor_Type& r) {
  // The three sizes and the two arrays are left to the callers, because their expected values
  // depend on the case.
  EXPECT_EQ(r.numor, 0);
  EXPECT_EQ(r.principal_angle, 0);
  EXPECT_EQ(r.calc_angle_type, 0);
  // Texts have a fixed width, so an empty one is a run of blanks; a std::string of length 0 would
  // not compare equal.
  EXPECT_EQ(r.header, std::string(32, ' '));
  EXPECT_EQ(r.instrument, std::string(12, ' '));
  EXPECT_EQ(r.title, std::string(32, ' '));
  EXPECT_EQ(r.scan_type, std::string(8, ' '));
  for (float v : {r.phi, r.chi, r.omega, r.gamma, r.psi, r.scan_start, r.scan_step, r.scan_width, r.monitor, r.time,
                  r.wavelength, r.t_setpoint, r.t_regulated, r.t_sample, r.voltmeter, r.magnetic_field})
    EXPECT_EQ(v, 0.0f);
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(r.int_params(k), 0);
}

// The counterpart for single-crystal records, with the fields that only they have here, such as
// the file name, the hkl limits and the matrix ub. Vectors and matrices are indexed from 1.
void expect_empty_texts_and_numbers(const SXTAL_Numor_Type& r) {
  EXPECT_EQ(r.filename, std::string(512, ' '));
  EXPECT_EQ(r.numor, 0);
  EXPECT_EQ(r.header_lines, 0);
  EXPECT_EQ(r.frame_lines, 0);
  EXPECT_EQ(r.header, std::string(32, ' '));
  EXPECT_EQ(r.instrument, std::string(12, ' '));
  EXPECT_EQ(r.title, std::string(32, ' '));
  EXPECT_EQ(r.scan_type, std::string(8, ' '));
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(r.hkl_min(i), 0.0f);
    EXPECT_EQ(r.hkl_max(i), 0.0f);
    EXPECT_EQ(r.delta_hkl(i), 0.0f);
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(r.ub(i, j), 0.0f);
  }
  for (float v : {r.phi, r.chi, r.omega, r.gamma, r.psi, r.scan_start, r.scan_step, r.scan_width, r.preset,
                  r.wavelength, r.f_value_30, r.coupling_factor, r.t_setpoint, r.t_regulated, r.t_sample,
                  r.voltmeter, r.magnetic_field})
    EXPECT_EQ(v, 0.0f);
  EXPECT_TRUE(r.selected_frames.empty());
}

// Gives a record values unlike the defaults in a number, a text, a parameter and both arrays, so
// that a reset which misses one of these kinds is noticed.
void fill_powder(Powder_Numor_Type& r) {
  r.numor = 4711;
  set_text(r.title, "old run");
  r.monitor = 1000.0f;
  r.int_params(3) = 9;
  r.frame_values = Array2<float>(2, 3, 7.0f);
  r.counts = Array2<float>(4, 3, 5.0f);
}

TEST(InstrmDataNumors, AllocatedListsAreSizedAndEmpty) {
  struct Case { int n, npixels, nangles, nframes, records; bool values, counts; };
  // Each array needs frames and its own other size: 3 angles, 0 pixels and 5 frames give
  // frame_values but no counts, and 1600 pixels with 0 frames give neither. A count of 0 or -4
  // records gives an empty list.
  for (Case c : {Case{3, 0, 0, 0, 3, false, false}, Case{2, 1600, 3, 0, 2, false, false},
                 Case{2, 1600, 3, 5, 2, true, true}, Case{1, 0, 3, 5, 1, true, false}, Case{1, 64, 0, 5, 1, false, true},
                 Case{0, 10, 10, 10, 0, false, false}, Case{-4, 10, 10, 10, 0, false, false}}) {
    Array1<Powder_Numor_Type> p;
    Allocate_Powder_Numors(c.n, c.npixels, c.nangles, c.nframes, p);
    Array1<SXTAL_Numor_Type> s;
    Allocate_SXTAL_Numors(c.n, c.npixels, c.nangles, c.nframes, s);
    // Fatal on failure, because the loop below indexes the lists up to this count.
    ASSERT_EQ(p.size(), c.records) << c.n;
    ASSERT_EQ(s.size(), c.records) << c.n;
    for (int i = 1; i <= c.records; ++i) {
      expect_empty_texts_and_numbers(p(i));
      expect_empty_texts_and_numbers(s(i));
      EXPECT_EQ(p(i).npixels, c.npixels);
      EXPECT_EQ(p(i).nangles, c.nangles);
      EXPECT_EQ(p(i).nframes, c.nframes);
      EXPECT_EQ(s(i).npixels, c.npixels);
      EXPECT_EQ(s(i).nframes, c.nframes);
      EXPECT_EQ(!p(i).frame_values.empty(), c.values);
      EXPECT_EQ(!p(i).counts.empty(), c.counts);
      EXPECT_EQ(!s(i).frame_values.empty(), c.values);
      EXPECT_EQ(!s(i).counts.empty(), c.counts);
      if (c.values) {
        EXPECT_EQ(p(i).frame_values.rows(), c.nangles);
        EXPECT_EQ(p(i).frame_values.cols(), c.nframes);
        // Reads the last row over the full range of frames, which also confirms the extent of the
        // single-crystal array.
        for (int j = 1; j <= c.nframes; ++j) EXPECT_EQ(s(i).frame_values(c.nangles, j), 0.0f);
      }
      if (c.counts) {
        EXPECT_EQ(s(i).counts.rows(), c.npixels);
        EXPECT_EQ(s(i).counts.cols(), c.nframes);
        // The element at the far corner, (1600, 5) in the third case, must exist and be zero.
        EXPECT_EQ(p(i).counts(c.npixels, c.nframes), 0.0f);
      }
    }
  }
}

TEST(InstrmDataNumors, ReallocationDiscardsTheFirstList) {
  Array1<Powder_Numor_Type> p;
  Allocate_Powder_Numors(3, 4, 2, 3, p);
  for (int i = 1; i <= 3; ++i) fill_powder(p(i));
  // The second list is shorter and has no sizes, so old titles or arrays could only come from
  // records that were reused.
  Allocate_Powder_Numors(2, 0, 0, 0, p);
  ASSERT_EQ(p.size(), 2);
  for (int i = 1; i <= 2; ++i) {
    expect_empty_texts_and_numbers(p(i));
    EXPECT_TRUE(p(i).frame_values.empty());
    EXPECT_TRUE(p(i).counts.empty());
  }
  Array1<SXTAL_Numor_Type> s;
  Allocate_SXTAL_Numors(2, 0, 0, 0, s);
  s(1).numor = 12;
  s(1).selected_frames = Array1<int>{1, 3};
  set_text(s(1).filename, "/data/012345");
  // Here the list grows from 2 to 4 records; the first one must have lost its file name, its
  // number and its selected frames.
  Allocate_SXTAL_Numors(4, 0, 0, 0, s);
  ASSERT_EQ(s.size(), 4);
  for (int i = 1; i <= 4; ++i) expect_empty_texts_and_numbers(s(i));
}

// Init_*_Numor: the arrays only when nframes is given, a size not given is 0.
TEST(InstrmDataNumors, InitWithSomeSizesGiven) {
  // The first three fields are the arguments and the next three the sizes expected in the record,
  // where an absent argument becomes 0.
  struct Case {
    std::optional<int> nangles, npixels, nframes;
    int angles, pixels, frames;
    bool values, counts;
  };
  // Sizes are kept without frames: 3 angles and 1600 pixels with nframes absent are stored, but
  // nothing is allocated. In the last case nframes is given as 0, which also gives no arrays.
  for (Case c : {Case{3, 1600, std::nullopt, 3, 1600, 0, false, false},
                 Case{std::nullopt, std::nullopt, std::nullopt, 0, 0, 0, false, false},
                 Case{4, std::nullopt, 6, 4, 0, 6, true, false},
                 Case{std::nullopt, 32, 6, 0, 32, 6, false, true},
                 Case{4, 32, 6, 4, 32, 6, true, true},
                 Case{4, 32, 0, 4, 32, 0, false, false}}) {
    Powder_Numor_Type p;
    // The arrays filled here are 2 x 3 and 4 x 3, sizes that no case asks for, so a kept array
    // would be noticed.
    fill_powder(p);
    Init_Powder_Numor(p, c.nangles, c.npixels, c.nframes);
    expect_empty_texts_and_numbers(p);
    EXPECT_EQ(p.nangles, c.angles);
    EXPECT_EQ(p.npixels, c.pixels);
    EXPECT_EQ(p.nframes, c.frames);
    EXPECT_EQ(!p.frame_values.empty(), c.values);
    EXPECT_EQ(!p.counts.empty(), c.counts);
    if (c.values) {
      EXPECT_EQ(p.frame_values.rows(), c.angles);
    }
    if (c.counts) {
      EXPECT_EQ(p.counts(c.pixels, c.frames), 0.0f);
    }

    SXTAL_Numor_Type s;
    s.numor = 5;
    s.header_lines = 3;
    s.ub(1, 2) = 0.1f;
    s.selected_frames = Array1<int>{2};
    // A 9 x 9 array of ones must disappear even in the cases that allocate no counts.
    s.counts = Array2<float>(9, 9, 1.0f);
    Init_SXTAL_Numor(s, c.nangles, c.npixels, c.nframes);
    expect_empty_texts_and_numbers(s);
    EXPECT_EQ(s.nframes, c.frames);
    EXPECT_EQ(!s.frame_values.empty(), c.values);
    EXPECT_EQ(!s.counts.empty(), c.counts);
  }
}

TEST(InstrmDataNumors, ErrorPairReset) {
  // A direct call puts the pair in its error state, so that the reset has something to clear.
  set_instrmdata_error(" Numor file is compressed.");
  EXPECT_TRUE(InstrmData_Error_Flag);
  // The message is padded to 150 characters, and the reset keeps that width by writing 150 blanks.
  EXPECT_EQ(InstrmData_Error_Message.size(), 150u);
  init_err_instrmdata();
  EXPECT_FALSE(InstrmData_Error_Flag);
  EXPECT_EQ(InstrmData_Error_Message, std::string(150, ' '));
}

}  // namespace korv_instrm_data_numors_test
