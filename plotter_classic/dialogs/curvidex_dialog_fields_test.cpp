// The field reader against gfortran's list-directed read (the table of
// testdata/field_reads.txt, written by make_field_reads.sh), with the null
// values it leaves unread counted as failures; shown values and log fields.
#include "curvidex_dialog_fields.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace curvidex_dialog_fields_test {

using namespace curvidex_classic;

struct Fortran_Read {
  std::string text;
  bool real_ok = false, integer_ok = false;
  float real = 0.0f;
  int integer = 0;
};

std::vector<Fortran_Read> fortran_reads() {
  std::ifstream in(KORV_TEST_DATA_DIR "/field_reads.txt");
  std::vector<Fortran_Read> v;
  std::string line;
  const std::int32_t real_start = std::bit_cast<std::int32_t>(-777.0f);
  while (std::getline(in, line)) {
    const size_t close = line.rfind('"');
    Fortran_Read r;
    r.text = line.substr(1, close - 1);
    std::istringstream rest(line.substr(close + 1));
    int ios_r = 1, ios_n = 1;
    std::int32_t bits = 0;
    rest >> ios_r >> bits >> ios_n >> r.integer;
    r.real = std::bit_cast<float>(bits);
    // A read without error that left the variable alone was a null value.
    r.real_ok = ios_r == 0 && bits != real_start;
    r.integer_ok = ios_n == 0 && r.integer != -777;
    v.push_back(r);
  }
  return v;
}

TEST(CurvidexDialogFields, FirstValueAsGfortranReadsIt) {
  const std::vector<Fortran_Read> cases = fortran_reads();
  ASSERT_GE(cases.size(), 20u);
  for (const Fortran_Read& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    float r = 42.0f;
    EXPECT_EQ(read_field_real(c.text, r), c.real_ok);
    if (c.real_ok)
      EXPECT_EQ(std::bit_cast<std::uint32_t>(r), std::bit_cast<std::uint32_t>(c.real));
    else
      EXPECT_EQ(r, 42.0f);  // a failed read stores nothing
    int n = 42;
    EXPECT_EQ(read_field_integer(c.text, n), c.integer_ok);
    EXPECT_EQ(n, c.integer_ok ? c.integer : 42);
  }
}

TEST(CurvidexDialogFields, NonFiniteValuesAreRefused) {
  float r = 1.0f;
  for (const char* t : {"inf", "nan", "1e39", "-1e40"}) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(read_field_real(t, r));
    EXPECT_EQ(r, 1.0f);
  }
}

TEST(CurvidexDialogFields, ShownValuesAndLogFields) {
  // The decimals of the single-precision fraction, up to 8: 1.5406 is
  // held as 1.5405999422..., whose fraction x 10^8 (54059994.2) rounds in
  // single precision to 54059996, no zero at its end; -0.25 is exact.
  EXPECT_EQ(field_text(1.5406f), "1.54059994");
  EXPECT_EQ(field_text(120.0f), "120");
  EXPECT_EQ(field_text(-0.25f), "-0.25");
  EXPECT_EQ(fixed_real(10.0f, 10, 4), "   10.0000");
  EXPECT_EQ(fixed_real(-3.14159f, 10, 4), "   -3.1416");
  EXPECT_EQ(fixed_real(1.0e7f, 10, 4), "**********");
  EXPECT_EQ(fixed_integer(5, 3), "  5");
  EXPECT_EQ(fixed_integer(12345, 4), "****");
}

}  // namespace curvidex_dialog_fields_test
