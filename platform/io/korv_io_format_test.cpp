#include "korv_io_format.h"

#include "korv_io_units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace korv::io {
namespace korv_io_format_test {

// ---------------------------------------------------------------------------
// Reading

// A value in its field, or whole after a blank when the field cannot hold
// it (F8.4 holds -99.9999 .. 999.9999), never a field of stars.
TEST(FormatWrite, FixedOrWhole) {
  const struct {
    double v;
    int w, d;
    const char* text;
  } cases[] = {
      {1.5, 8, 4, "  1.5000"},          {999.0, 8, 4, "999.0000"},
      {-99.0, 8, 4, "-99.0000"},        {-129.0, 8, 4, " -129.0000"},
      {1000.0, 8, 4, " 1000.0000"},     {2.0e10, 8, 3, " 20000000000.000"},
      {-123456.0, 8, 3, " -123456.000"}, {0.0, 6, 3, " 0.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(fixed_or_whole(c.v, c.w, c.d), c.text) << c.v;
}

// The same with a blank kept before the value: a value that fills its
// field (1229.746 in F8.3) is moved one column on, not run into the last.
TEST(FormatWrite, FixedApart) {
  const struct {
    double v;
    int w, d;
    const char* text;
  } cases[] = {
      {1.5, 8, 4, "  1.5000"}, {999.0, 8, 4, " 999.0000"}, {1229.746, 8, 3, " 1229.746"},
      {-99.0, 8, 4, " -99.0000"}, {1000.0, 8, 4, " 1000.0000"}, {11000.0, 10, 4, " 11000.0000"},
  };
  for (const auto& c : cases) EXPECT_EQ(fixed_apart(c.v, c.w, c.d), c.text) << c.v;
}

// Fields appended to a line: a value that fits stays in its field, one too
// wide for it is written whole, and a blank goes in only where two numbers
// would touch (after "Co" the label's own blank serves).
TEST(FormatWrite, AppendFixedFields) {
  EXPECT_EQ(append_fixed_fields("Co  ", {0.5f, 12.25f}, 9, 5), "Co    0.50000 12.25000");
  EXPECT_EQ(append_fixed_fields("Co  ", {3.0e9f}, 9, 3), "Co  3000000000.000");
  EXPECT_EQ(append_fixed_fields("", {1.0f, 3.0e9f, 2.0f}, 9, 3), "    1.000 3000000000.000    2.000");
  EXPECT_EQ(append_fixed_fields("x", {123.456f}, 7, 3), "x 123.456");
}

// A message writes a value too wide for its I or F field whole after a
// blank; the same write to a file keeps the stars a reader refuses.
TEST(FormatWrite, MessagesWriteWideValuesWhole) {
  EXPECT_EQ(message_fmt("(a,i6,a,i3)", " Negative number of atoms:", -2147483648LL, " in phase", 1),
            " Negative number of atoms: -2147483648 in phase  1");
  EXPECT_EQ(fmt("(a,i6,a,i3)", " Negative number of atoms:", -2147483648LL, " in phase", 1),
            " Negative number of atoms:****** in phase  1");
  EXPECT_EQ(message_fmt("(a,i6,a,i3)", " Negative number of atoms:", -5, " in phase", 1),
            " Negative number of atoms:    -5 in phase  1");
  EXPECT_EQ(message_fmt("(a,f8.4)", " x =", -129.0), " x = -129.0000");
  EXPECT_EQ(message_fmt("(2i3)", 1234, 5), " 1234  5");
  EXPECT_EQ(fmt("(i3)", 1234), "***");  // the mode ends with the message
}

TEST(FormatRead, LineReaderFormats) {
  // The free-format line reader's formats: widths that cover the line from column 1.
  int n = -1;
  double x = -1.0;
  std::string word(3, '?');
  EXPECT_EQ(read_fmt("  12 3.25 abc", "(i4,f5.0,tr1,a3)", n, x, word), io_ok);
  EXPECT_EQ(n, 12);
  EXPECT_DOUBLE_EQ(x, 3.25);
  EXPECT_EQ(word, "abc");

  // Columns past the end of the record read as blanks: 0 and a blank text.
  n = 7;
  x = 7.0;
  word = "zzz";
  EXPECT_EQ(read_fmt("  12", "(i4,f5.0,tr1,a3)", n, x, word), io_ok);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(word, "   ");
}

TEST(FormatRead, IntegerFields) {
  struct Case {
    const char* rec;
    const char* fmt;
    int status;
    int value;
  };
  const Case cases[] = {
      {"  42", "(i4)", io_ok, 42},
      {"-  7", "(i4)", io_ok, -7},       // blanks anywhere are ignored
      {" 1 2", "(i4)", io_ok, 12},
      {" 1 2", "(bz,i4)", io_ok, 102},   // BZ: blanks after the first digit are zeros
      {"1 ", "(bz,i2)", io_ok, 10},
      {"    ", "(i4)", io_ok, 0},        // an all-blank field is zero
      {"", "(i4)", io_ok, 0},            // past the end of the record
      {"123456", "(i3)", io_ok, 123},    // the field is the first w columns only
      {"123456", "(3x,i3)", io_ok, 456},
      {"+12", "(i3)", io_ok, 12},
      {"  - ", "(i4)", io_bad_value, 0},  // a sign alone (gfortran 12 refuses it too)
      {"12a", "(i3)", io_bad_value, 0},
      {"1.5", "(i3)", io_bad_value, 0},
      {"2147483647", "(i10)", io_ok, 2147483647},
      {"2147483648", "(i10)", io_bad_value, 0},
      {"-2147483648", "(i11)", io_ok, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    int v = -99;
    EXPECT_EQ(read_fmt(c.rec, c.fmt, v), c.status) << c.rec << " " << c.fmt;
    if (c.status == io_ok) {
      EXPECT_EQ(v, c.value) << c.rec << " " << c.fmt;
    }
  }
}

TEST(FormatRead, RealFields) {
  struct Case {
    const char* rec;
    const char* fmt;
    int status;
    double value;
  };
  const Case cases[] = {
      {"  3.25", "(f6.0)", io_ok, 3.25},
      {"   325", "(f6.2)", io_ok, 3.25},      // no point: d decimals implied
      {"  3.25", "(f6.4)", io_ok, 3.25},      // an explicit point overrides d
      {" 3 2 5", "(f6.2)", io_ok, 3.25},      // blanks ignored
      {"   -12", "(f6.3)", io_ok, -0.012},
      {"1.5E+2", "(f6.0)", io_ok, 150.0},
      {"1.5e-2", "(f6.0)", io_ok, 0.015},
      {"1.5D03", "(f6.0)", io_ok, 1500.0},
      {"1.5d3", "(f5.0)", io_ok, 1500.0},
      {"1.0+3", "(f5.0)", io_ok, 1000.0},     // bare signed exponent
      {"1.0-3", "(f5.0)", io_ok, 0.001},
      {"  15E1", "(f6.1)", io_ok, 15.0},      // implied point also before an exponent
      {"  2.5 ", "(e6.1)", io_ok, 2.5},       // E, D and G read like F
      {"  2.5 ", "(d6.1)", io_ok, 2.5},
      {"  2.5 ", "(g6.1)", io_ok, 2.5},
      {"      ", "(f6.2)", io_ok, 0.0},
      {"", "(f6.2)", io_ok, 0.0},
      {"   1.5", "(-1p,f6.0)", io_ok, 15.0},  // kP divides by 10^k when no exponent
      {"1.5e1", "(2p,f5.0)", io_ok, 15.0},    // an exponent cancels the scale factor
      {"  .5", "(f4.0)", io_ok, 0.5},
      {"  5.", "(f4.0)", io_ok, 5.0},
      {"  1.2.3", "(f7.0)", io_bad_value, 0.0},
      {"  1x", "(f4.0)", io_bad_value, 0.0},
      {"1.0E", "(f4.0)", io_bad_value, 0.0},
      {"1e999", "(f5.0)", io_ok, HUGE_VAL},    // overflow is an infinity, as gfortran 12 reads it
      {"-1e999", "(f6.0)", io_ok, -HUGE_VAL},
      {"1e-999", "(f6.0)", io_ok, 0.0},
  };
  for (const Case& c : cases) {
    double v = -99.0;
    EXPECT_EQ(read_fmt(c.rec, c.fmt, v), c.status) << c.rec << " " << c.fmt;
    if (c.status == io_ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.rec << " " << c.fmt;
    }
  }
}

TEST(FormatRead, RealsAreCorrectlyRounded) {
  // 0.1 read into a float is the float nearest 0.1, not the double rounded again.
  float f = 0.0f;
  EXPECT_EQ(read_fmt("0.1", "(f3.0)", f), io_ok);
  EXPECT_EQ(f, 0.1f);
  double d = 0.0;
  EXPECT_EQ(read_fmt("0.1", "(f3.0)", d), io_ok);
  EXPECT_EQ(d, 0.1);
  // 2^-1074 written out: the smallest subnormal.
  EXPECT_EQ(read_fmt("4.9406564584124654e-324", "(f23.0)", d), io_ok);
  EXPECT_EQ(d, std::nextafter(0.0, 1.0));
  // The tie between 1 and 1 + 2^-52 with a 1 far beyond: rounds up.
  EXPECT_EQ(read_fmt("1.00000000000000011102230246251565404236316680908203125000000000001", "(f67.0)", d), io_ok);
  EXPECT_EQ(d, 1.0 + std::ldexp(1.0, -52));
  // The exact tie rounds to even.
  EXPECT_EQ(read_fmt("1.00000000000000011102230246251565404236316680908203125", "(f55.0)", d), io_ok);
  EXPECT_EQ(d, 1.0);
  // Past the float range: an infinity, not the double value cut down.
  EXPECT_EQ(read_fmt("1e39", "(f4.0)", f), io_ok);
  EXPECT_EQ(f, std::numeric_limits<float>::infinity());
}

TEST(FormatRead, TextFields) {
  struct Case {
    const char* rec;
    const char* fmt;
    size_t len;
    const char* value;
  };
  const Case cases[] = {
      {"abcdef", "(a6)", 4, "cdef"},    // w >= len: the rightmost len characters
      {"abcdef", "(a2)", 4, "ab  "},    // w < len: padded on the right
      {"abcdef", "(a)", 4, "abcd"},     // A takes the target's length
      {"ab", "(a5)", 3, "   "},         // columns past the end are blanks: "ab   " -> last 3
      {"ab", "(a)", 4, "ab  "},
      {"abcdef", "(tr2,a3)", 3, "cde"},
      {"abcdef", "(2x,a3)", 3, "cde"},
      {"abcdef", "(t4,a3)", 3, "def"},
      {"abcdef", "(t5,tl3,a2)", 2, "bc"},
      {"abcdef", "(a3)", 0, ""},
  };
  for (const Case& c : cases) {
    std::string s(c.len, '?');
    EXPECT_EQ(read_fmt(c.rec, c.fmt, s), io_ok) << c.rec << " " << c.fmt;
    EXPECT_EQ(s, c.value) << c.rec << " " << c.fmt;
  }
}

TEST(FormatRead, LogicalFields) {
  struct Case {
    const char* rec;
    int status;
    bool value;
  };
  const Case cases[] = {
      {"   T", io_ok, true}, {"  .f", io_ok, false}, {".TRUE.", io_ok, true},
      {"    ", io_bad_value, false},  // a blank field is no value (as in gfortran 12)
      {"", io_bad_value, false},      {"  x ", io_bad_value, false},
  };
  for (const Case& c : cases) {
    bool v = !c.value;
    EXPECT_EQ(read_fmt(c.rec, "(l4)", v), c.status) << c.rec;
    if (c.status == io_ok) {
      EXPECT_EQ(v, c.value) << c.rec;
    }
  }
}

TEST(FormatRead, RecordsRepeatsAndReversion) {
  const std::string_view recs[] = {"  1  2", "  3  4", "  5"};
  int a = 0, b = 0, c = 0, d = 0, e = 0;
  const FmtTarget t[] = {a, b, c, d, e};
  // '/' moves to the next record; the format reverts with a new record.  The
  // '/' met after the last item still moves on, past the third record: io_end
  // (as gfortran 12 reports for the same read).
  EXPECT_EQ(read_formatted(recs, "(2i3/i3)", t), io_end);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(d, 5);  // reversion starts record 3
  EXPECT_EQ(e, 0);  // past its end

  // More records needed than given: the rest reads blank, and io_end is returned.
  a = b = c = d = e = 9;
  EXPECT_EQ(read_formatted(recs, "(i3)", t), io_end);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(c, 5);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(e, 0);

  // Items running out stop at the next data descriptor.
  a = 0;
  EXPECT_EQ(read_fmt("  7", "(i3,i3,/)", a), io_ok);
  EXPECT_EQ(a, 7);
}

TEST(FormatRead, BadFormatsAndMismatches) {
  int n = 0;
  double x = 0.0;
  std::string s(2, ' ');
  EXPECT_EQ(read_fmt("1", "(i3", n), io_bad_format);
  EXPECT_EQ(read_fmt("1", "i3", n), io_bad_format);
  EXPECT_EQ(read_fmt("1", "(q3)", n), io_bad_format);
  EXPECT_EQ(read_fmt("1", "(f3)", x), io_bad_format);  // F needs its decimals
  EXPECT_EQ(read_fmt("1", "(a3)", n), io_bad_format);
  EXPECT_EQ(read_fmt("1", "(f3.0)", n), io_bad_format);
  EXPECT_EQ(read_fmt("1", "(i3)", s), io_bad_format);
  EXPECT_EQ(read_fmt("1", "(1x)", n), io_bad_format);  // items but no data descriptor
  EXPECT_EQ(read_fmt("1", "(i3,(1x))", n, n), io_bad_format);
}

// ---------------------------------------------------------------------------
// Writing

struct WriteCase {
  const char* fmt;
  std::vector<FmtArg> args;
  const char* expected;
};

// Expected strings produced by gfortran 12 in round-compatible mode (one
// formatted WRITE per case to a unit opened with ROUND='COMPATIBLE', records
// joined by '\n').  Float arguments are single precision values, written from
// their exact binary value.
const std::vector<WriteCase>& gfortran_cases() {
  static const std::vector<WriteCase> cases = {
      {"(i5)", {42}, "   42"},
      {"(i3)", {1000}, "***"},
      {"(i3)", {-99}, "-99"},
      {"(i3)", {-100}, "***"},
      {"(i5.3)", {7}, "  007"},
      {"(i5.3)", {-7}, " -007"},
      {"(i3.0)", {0}, "   "},
      {"(i0)", {123}, "123"},
      {"(i0)", {-5}, "-5"},
      {"(sp,i5)", {42}, "  +42"},
      {"(i1)", {0}, "0"},
      {"(i4.4)", {-1}, "****"},
      {"(i12)", {-2147483647}, " -2147483647"},
      {"(f10.4)", {-0.00004}, "   -0.0000"},
      {"(f10.4)", {-0.0}, "   -0.0000"},
      {"(f10.4)", {-0.00004f}, "   -0.0000"},
      {"(f5.2)", {0.125}, " 0.13"},
      {"(f5.2)", {0.375}, " 0.38"},
      {"(f3.0)", {2.5}, " 3."},
      {"(f3.0)", {3.5}, " 4."},
      {"(f4.1)", {0.05}, " 0.1"},
      {"(f4.1)", {0.25}, " 0.3"},
      {"(f4.3)", {0.5}, ".500"},
      {"(f5.3)", {0.5}, "0.500"},
      {"(f5.3)", {-0.5}, "-.500"},
      {"(f6.3)", {-0.5}, "-0.500"},
      {"(f3.1)", {0.96}, "1.0"},
      {"(f8.2)", {123456.789}, "********"},
      {"(f10.2)", {123456.789}, " 123456.79"},
      {"(f25.2)", {1.0e20}, " 100000000000000000000.00"},
      {"(f6.2)", {99.996}, "100.00"},
      {"(f5.2)", {99.996}, "*****"},
      {"(f0.3)", {0.5}, ".500"},
      {"(f0.3)", {-12.25}, "-12.250"},
      {"(f0.0)", {2.5}, "3."},
      {"(f0.0)", {0.2}, "0."},
      {"(f2.0)", {0.2}, "0."},
      {"(f1.0)", {0.2}, "*"},
      {"(f2.1)", {0.04}, ".0"},
      {"(f10.3)", {1.0e300}, "**********"},
      {"(f12.9)", {0.1f}, " 0.100000001"},
      {"(f12.9)", {0.1}, " 0.100000000"},
      {"(f20.17)", {0.1}, " 0.10000000000000001"},
      {"(f30.5)", {1.0e20f}, "   100000002004087734272.00000"},
      {"(f40.1)", {1.0e30}, "       1000000000000000019884624838656.0"},
      {"(f10.4)", {1.5f}, "    1.5000"},
      {"(f8.3)", {1.0005}, "   1.000"},
      {"(f8.3)", {1.0005f}, "   1.000"},
      {"(-2p,f10.4)", {12.345}, "    0.1235"},
      {"(1p,f10.4)", {12.345}, "  123.4500"},
      {"(2p,f10.3)", {1.23456}, "   123.456"},
      {"(-5p,f10.2)", {12345.0}, "      0.12"},
      {"(-3p,f10.0)", {2500.0}, "        3."},
      {"(-3p,f10.0)", {3500.0}, "        4."},
      {"(sp,f8.3)", {1.5}, "  +1.500"},
      {"(sp,f8.3)", {-0.0}, "  -0.000"},
      {"(f9.3)", {std::numeric_limits<double>::infinity()}, " Infinity"},
      {"(f8.3)", {std::numeric_limits<double>::infinity()}, "Infinity"},
      {"(f7.3)", {std::numeric_limits<double>::infinity()}, "    Inf"},
      {"(f3.1)", {std::numeric_limits<double>::infinity()}, "Inf"},
      {"(f9.3)", {-std::numeric_limits<double>::infinity()}, "-Infinity"},
      {"(f4.1)", {-std::numeric_limits<double>::infinity()}, "-Inf"},
      {"(f10.3)", {std::numeric_limits<double>::quiet_NaN()}, "       NaN"},
      {"(f2.1)", {std::numeric_limits<double>::quiet_NaN()}, "**"},
      {"(sp,f9.3)", {std::numeric_limits<double>::infinity()}, "+Infinity"},
      {"(e12.4)", {12345.0}, "  0.1235E+05"},
      {"(e12.4)", {-12345.0}, " -0.1235E+05"},
      {"(e10.4)", {12345.0}, "0.1235E+05"},
      {"(e9.4)", {12345.0}, ".1235E+05"},
      {"(e8.4)", {12345.0}, "********"},
      {"(e12.4)", {0.0}, "  0.0000E+00"},
      {"(e12.4)", {-0.0}, " -0.0000E+00"},
      {"(e12.4)", {1.0e-100}, "  0.1000E-99"},
      {"(e12.4)", {1.0e100}, "  0.1000+101"},
      {"(e12.4)", {1.0e-300}, "  0.1000-299"},
      {"(e12.4)", {1.0e-99}, "  0.1000E-98"},
      {"(e12.4e3)", {12345.0}, " 0.1235E+005"},
      {"(e10.3e1)", {1.0e5}, "  0.100E+6"},
      {"(e12.4e1)", {1.0e10}, "************"},
      {"(e12.4)", {0.99995}, "  0.1000E+01"},
      {"(e12.4)", {-0.99996}, " -0.1000E+01"},
      {"(e12.4)", {0.125}, "  0.1250E+00"},
      {"(e12.2)", {0.125}, "    0.13E+00"},
      {"(1p,e12.4)", {12345.0}, "  1.2345E+04"},
      {"(-1p,e12.4)", {12345.0}, "  0.0123E+06"},
      {"(2p,e12.4)", {12345.0}, "  12.345E+03"},
      {"(5p,e12.4)", {12345.0}, "  12345.E+00"},
      {"(e15.7)", {1.0f}, "  0.1000000E+01"},
      {"(e16.9)", {0.1f}, " 0.100000001E+00"},
      {"(d12.4)", {12345.0}, "  0.1235D+05"},
      {"(e11.4)", {std::numeric_limits<double>::infinity()}, "   Infinity"},
      {"(sp,e12.4)", {1.5}, " +0.1500E+01"},
      {"(e12.4)", {3.4e38f}, "  0.3400E+39"},
      {"(e25.17)", {0.1}, "  0.10000000000000001E+00"},
      {"(es12.4)", {12345.0}, "  1.2345E+04"},
      {"(es10.2)", {0.000123}, "  1.23E-04"},
      {"(es12.3)", {-9.9996}, "  -1.000E+01"},
      {"(es12.4)", {0.0}, "  0.0000E+00"},
      {"(es12.3e3)", {1.0e-5}, "  1.000E-005"},
      {"(es8.1)", {1.0e100}, " 1.0+100"},
      {"(es20.12)", {0.1f}, "  1.000000014901E-01"},
      {"(en12.3)", {12345.0}, "  12.345E+03"},
      {"(en12.3)", {0.001234}, "   1.234E-03"},
      {"(en12.3)", {999.9996}, "   1.000E+03"},
      {"(en12.3)", {0.0}, "   0.000E+00"},
      {"(en12.3)", {-0.5}, "-500.000E-03"},
      {"(en12.3)", {99.9996}, " 100.000E+00"},
      {"(en12.3)", {9.99996}, "  10.000E+00"},
      {"(en12.3)", {0.0999996}, " 100.000E-03"},
      {"(en12.3)", {1.0e-5}, "  10.000E-06"},
      {"(en14.3)", {123456789.0}, "   123.457E+06"},
      {"(en12.1)", {999.96}, "     1.0E+03"},
      {"(en12.3)", {0.1f}, " 100.000E-03"},
      {"(en13.3e3)", {2.0e-7}, " 200.000E-009"},
      {"(es12.3)", {9.9996e99}, "   1.000+100"},
      {"(e12.3)", {9.9996e98}, "   0.100+100"},
      {"(e12.3)", {9.9996e-100}, "   0.100E-98"},
      {"(g12.4)", {0.0}, "   0.000    "},
      {"(g12.4)", {1.0e-5}, "  0.1000E-04"},
      {"(g12.4)", {0.1}, "  0.1000    "},
      {"(g12.4)", {0.099996}, "  0.1000    "},
      {"(g12.4)", {0.09999}, "  0.9999E-01"},
      {"(g12.4)", {0.99999}, "   1.000    "},
      {"(g12.4)", {1.0}, "   1.000    "},
      {"(g12.4)", {9.9999}, "   10.00    "},
      {"(g12.4)", {9.99949}, "   9.999    "},
      {"(g12.4)", {10.0}, "   10.00    "},
      {"(g12.4)", {123456.0}, "  0.1235E+06"},
      {"(g12.4)", {1.0e10}, "  0.1000E+11"},
      {"(g12.4)", {-0.5}, " -0.5000    "},
      {"(g12.4)", {-12.345}, "  -12.35    "},
      {"(g12.4)", {1234.0}, "   1234.    "},
      {"(g12.4)", {9999.4}, "   9999.    "},
      {"(g12.4)", {9999.6}, "  0.1000E+05"},
      {"(g12.4)", {-0.0}, "  -0.000    "},
      {"(g14.6)", {0.0}, "   0.00000    "},
      {"(g14.6)", {1.0e-5}, "  0.100000E-04"},
      {"(g14.6)", {0.1}, "  0.100000    "},
      {"(g14.6)", {0.99999}, "  0.999990    "},
      {"(g14.6)", {1.0}, "   1.00000    "},
      {"(g14.6)", {9.9999}, "   9.99990    "},
      {"(g14.6)", {10.0}, "   10.0000    "},
      {"(g14.6)", {123456.0}, "   123456.    "},
      {"(g14.6)", {1.0e10}, "  0.100000E+11"},
      {"(g14.6)", {-3.14159265}, "  -3.14159    "},
      {"(g14.6)", {0.0999999}, "  0.999999E-01"},
      {"(g14.6)", {0.1f}, "  0.100000    "},
      {"(g16.9)", {1.1f}, "  1.10000002    "},
      {"(g10.3e2)", {1.5}, "  1.50    "},
      {"(g10.3e2)", {1.5e-20}, " 0.150E-19"},
      {"(g12.4)", {42}, "          42"},
      {"(g12.4)", {true}, "           T"},
      {"(g12.4)", {"abc"}, "         abc"},
      {"(g3.1)", {1.0}, "***"},
      {"(1p,g12.4)", {1.5}, "   1.500    "},
      {"(1p,g12.4)", {1.5e-5}, "  1.5000E-05"},
      {"(g12.4)", {std::numeric_limits<double>::infinity()}, "    Infinity"},
      {"(sp,g12.4)", {2.0}, "  +2.000    "},
      {"(l3)", {true}, "  T"},
      {"(l1)", {false}, "F"},
      {"(a)", {"abc"}, "abc"},
      {"(a5)", {"abc"}, "  abc"},
      {"(a2)", {"abc"}, "ab"},
      {"(i3,t10,i3,tl5,\"ab\")", {1, 2}, "  1    ab  2"},
      {"(i3,5x,i3)", {1, 2}, "  1       2"},
      {"(t5,\"x\")", {}, "    x"},
      {"(i3,5x)", {1}, "  1"},
      {"(a,tl2,a)", {"abcd", "X"}, "abXd"},
      {"(a,t1,a)", {"abcd", "xy"}, "xycd"},
      {"(10x,tl5,a)", {"ab"}, "     ab"},
      {"(a,tr3,a)", {"ab", "cd"}, "ab   cd"},
      {"(t3,a,t1,a)", {"xyz", "1"}, "1 xyz"},
      {"(a,tl10,a)", {"abc", "X"}, "Xbc"},
      {"(a,t8)", {"ab"}, "ab"},
      {"(i2/i2)", {1, 2}, " 1\n 2"},
      {"(i2//i2)", {1, 2}, " 1\n\n 2"},
      {"(/)", {}, "\n"},
      {"(\"a\"/\"b\")", {}, "a\nb"},
      {"(i2,2/)", {1}, " 1\n\n"},
      {"(3i2)", {1, 2, 3}, " 1 2 3"},
      {"(2(i2,\"|\"))", {1, 2}, " 1| 2|"},
      {"(i2,2(1x,i2))", {1, 2, 3}, " 1  2  3"},
      {"(2(i1,2(a1)))", {1, "a", "b", 2, "c", "d"}, "1ab2cd"},
      {"(2(1x,2f5.1))", {1.0, 2.0, 3.0, 4.0}, "   1.0  2.0   3.0  4.0"},
      {"(i2,(i3))", {1, 2, 3}, " 1  2\n  3"},
      {"(i2,2(i3))", {1, 2, 3, 4, 5, 6}, " 1  2  3\n  4  5\n  6"},
      {"(\"a\",i2,\"b\")", {1, 2}, "a 1b\na 2b"},
      {"(i2,(\" x\",i2))", {1, 2, 3}, " 1 x 2\n x 3"},
      {"(2(i2),i3)", {1, 2, 3, 4, 5}, " 1 2  3\n 4 5"},
      {"(i1,(i2),(i3))", {1, 2, 3, 4}, "1 2  3\n  4"},
      {"(i1,2(i2,(i3)))", {1, 2, 3, 4, 5, 6}, "1 2  3 4  5\n 6"},
      {"(i2,\" is\",i2,\" end\")", {1}, " 1 is"},
      {"(\"x=\",i2,\", y=\",i2)", {1}, "x= 1, y="},
      {"(i2,:,\" more\")", {1}, " 1"},
      {"(\"hello\",i2,\" bye\")", {}, "hello"},
      {"('it''s',i2)", {5}, "it's 5"},
      {"(\"say \"\"hi\"\"\")", {}, "say \"hi\""},
      {"('a\"b',a)", {"c"}, "a\"bc"},
      {"(i2,\"x\",5x)", {1}, " 1x"},
      {"(i2,2x,\"|\")", {1}, " 1  |"},
      {"(I3,F6.2,A,L2)", {1, 2.5, "z", true}, "  1  2.50z T"},
      {"(sp,i3,ss,i3,sp,i3,s,i3)", {1, 2, 3, 4}, " +1  2 +3  4"},
      {"(bn,i3,bz,i3)", {1, 2}, "  1  2"},
      {"(1x,a4,3f10.5,2f8.4,i4,g14.6)", {"C1", 0.12345, -0.5, 0.333333333, 1.5, -2.25, 7, 123.456}, "   C1   0.12345  -0.50000   0.33333  1.5000 -2.2500   7   123.456    "},
      {"(2p,f8.3,f8.3,0p,f8.3)", {1.5, 2.5, 3.5}, " 150.000 250.000   3.500"},
      {"(1p,2e11.3)", {1.5, 25.0}, "  1.500E+00  2.500E+01"},
      {"(1x, i3 , f6 . 2)", {1, 2.5}, "   1  2.50"},
  };
  return cases;
}

TEST(FormatWrite, MatchesGfortran) {
  for (const WriteCase& c : gfortran_cases()) {
    std::vector<std::string> recs;
    ASSERT_EQ(format_records(c.fmt, c.args, recs), io_ok) << c.fmt;
    std::string joined;
    for (size_t k = 0; k < recs.size(); ++k) joined += (k ? "\n" : "") + recs[k];
    EXPECT_EQ(joined, c.expected) << c.fmt;
  }
}

// Rounding modes, each case from gfortran 12 (unit opened with
// ROUND='COMPATIBLE', so a format without a mode descriptor rounds ties away
// from zero).  Exact ties (0.25, 0.125, 25, 2.5e20 = 5^21 2^19) split RN from
// RC; 0.15, 0.35 and 0.45 are no ties in binary.  The directed modes cut the
// exact binary value: 1.23 is 1.2299999..., 0.1 is 0.1000000000000000055511...
// A mode lasts for the rest of the write, across format reversion; the choice
// between the F and E forms of G follows the value rounded in the mode.
TEST(FormatWrite, RoundingModesMatchGfortran) {
  const WriteCase cases[] = {
      {"(rn,f4.1)", {0.25}, " 0.2"},
      {"(rc,f4.1)", {0.25}, " 0.3"},
      {"(rn,f4.1)", {-0.25}, "-0.2"},
      {"(rc,f4.1)", {-0.25}, "-0.3"},
      {"(rn,f3.0)", {0.5}, " 0."},
      {"(rc,f3.0)", {0.5}, " 1."},
      {"(rn,f5.2)", {0.125f}, " 0.12"},
      {"(rc,f5.2)", {0.125f}, " 0.13"},
      {"(rc,f4.1)", {0.15}, " 0.1"},
      {"(rc,f4.1)", {0.35}, " 0.3"},
      {"(rc,f4.1)", {0.45}, " 0.5"},
      {"(rn,e10.1)", {25.0}, "   0.2E+02"},
      {"(rc,e10.1)", {25.0}, "   0.3E+02"},
      {"(rn,e10.1)", {2.5e20}, "   0.2E+21"},
      {"(rc,e10.1)", {2.5e20}, "   0.3E+21"},
      {"(rn,es10.1)", {0.125}, "   1.2E-01"},
      {"(rc,es10.1)", {0.125}, "   1.3E-01"},
      {"(rn,en12.2)", {1125.0}, "    1.12E+03"},
      {"(rc,en12.2)", {1125.0}, "    1.13E+03"},
      {"(rn,g10.2)", {0.125}, "  0.12    "},
      {"(rc,g10.2)", {0.125}, "  0.13    "},
      {"(rn,g10.1)", {2.5}, "    2.    "},
      {"(rc,g10.1)", {2.5}, "    3.    "},
      {"(rn,-3p,f10.0)", {2500.0}, "        2."},
      {"(rn,1p,e12.3)", {12.345}, "   1.235E+01"},
      {"(rc,1p,e12.3)", {12.345}, "   1.235E+01"},
      {"(f4.1,rn,f4.1,rc,f4.1)", {0.25, 0.25, 0.25}, " 0.3 0.2 0.3"},
      {"(rn,f4.1,(f4.1))", {0.25, 0.25, 0.25}, " 0.2 0.2\n 0.2"},
      {"(rz,f5.2)", {1.239}, " 1.23"},
      {"(ru,f5.2)", {1.231}, " 1.24"},
      {"(rd,f5.2)", {-1.231}, "-1.24"},
      {"(ru,f5.2)", {-1.239}, "-1.23"},
      {"(ru,f5.2)", {1.23}, " 1.23"},
      {"(rd,f5.2)", {1.23}, " 1.22"},
      {"(rd,f5.2)", {1.25}, " 1.25"},
      {"(ru,f5.2)", {9.999}, "10.00"},
      {"(ru,f3.0)", {0.1}, " 1."},
      {"(rz,f3.0)", {-0.9}, "-0."},
      {"(ru,f25.20)", {0.1}, "   0.10000000000000000556"},
      {"(rd,f25.20)", {0.1}, "   0.10000000000000000555"},
      {"(ru,f12.9)", {0.1f}, " 0.100000002"},
      {"(rd,f12.9)", {0.1f}, " 0.100000001"},
      {"(ru,e12.4)", {12341.0}, "  0.1235E+05"},
      {"(rd,e12.4)", {-12341.0}, " -0.1235E+05"},
      {"(rz,e12.4)", {-12349.0}, " -0.1234E+05"},
      {"(ru,es10.2)", {9.991}, "  1.00E+01"},
      {"(rd,es12.4)", {4.9406564584124654e-324}, "  4.9406-324"},
      {"(ru,es12.4)", {4.9406564584124654e-324}, "  4.9407-324"},
      {"(ru,en12.3)", {999.9991}, "   1.000E+03"},
      {"(rz,en12.3)", {999.9999}, " 999.999E+00"},
      {"(ru,g10.2)", {9.91}, "   10.    "},
      {"(rz,g10.2)", {9.99}, "   9.9    "},
      {"(rd,g10.2)", {-9.91}, "  -10.    "},
      {"(ru,g10.2)", {0.0999}, "  0.10    "},
      {"(rz,g10.2)", {0.0999}, "  0.99E-01"},
      {"(ru,2p,f10.3)", {1.2341}, "   123.410"},
      {"(rz,f8.3)", {0.0}, "   0.000"},
      {"(ru,e12.4)", {-0.0}, " -0.0000E+00"},
  };
  for (const WriteCase& c : cases) {
    std::vector<std::string> recs;
    ASSERT_EQ(format_records(c.fmt, c.args, recs), io_ok) << c.fmt;
    std::string joined;
    for (size_t k = 0; k < recs.size(); ++k) joined += (k ? "\n" : "") + recs[k];
    EXPECT_EQ(joined, c.expected) << c.fmt;
  }
  // RU and RD take any value beyond the last place up or down: 1e-30 in F8.3
  // is 0.001 under RU (gfortran 12 writes 0.000 below about 1e-23, having cut
  // its digits before rounding).
  EXPECT_EQ(fmt("(ru,f8.3,rd,f8.3,rz,f8.3)", 1.0e-30, -1.0e-30, -1.0e-30), "   0.001  -0.001  -0.000");
  // RP (processor-defined in gfortran, which rounds 0.25 to 0.2) is the
  // compatible mode here; mode letters in either case.
  EXPECT_EQ(fmt("(rn,rp,f4.1)", 0.25), " 0.3");
  EXPECT_EQ(fmt("(Rn,f4.1,rC,f4.1)", 0.25, 0.25), " 0.2 0.3");
}

TEST(FormatWrite, BadFormatsAndMismatches) {
  struct Case {
    const char* fmt;
    std::vector<FmtArg> args;
  };
  const Case cases[] = {
      {"i5", {1}},              // no parentheses
      {"(i5", {1}},             // unclosed
      {"(2(i5)", {1}},
      {"(i5))", {1}},           // text after the final parenthesis
      {"(f10)", {1.0}},         // F, E, D need their decimals
      {"(e10)", {1.0}},
      {"(g10)", {1.0}},
      {"(q5)", {1}},            // unknown descriptor
      {"('abc)", {}},           // unterminated literal
      {"(0i5)", {1}},           // zero repeat
      {"(t0,i5)", {1}},         // columns count from 1
      {"(i5.6)", {1}},          // more digits than the width
      {"(i5)", {1.5}},          // I with a real
      {"(f5.1)", {1}},          // F with an integer
      {"(a)", {1}},
      {"(l2)", {1}},
      {"(1x)", {1}},            // items but no data descriptor: would loop for ever
      {"(i1,(1x))", {1, 2}},    // nor in the part the format reverts to
      {"(g0.3)", {1.0}},
      {"(i99999999)", {1}},     // absurd widths are refused
      {"(rx,f4.1)", {1.0}},     // no such rounding mode
      {"(r,f4.1)", {1.0}},
      {"(2rn,f4.1)", {1.0}},    // a mode takes no count
  };
  for (const Case& c : cases) {
    std::vector<std::string> recs;
    EXPECT_EQ(format_records(c.fmt, c.args, recs), io_bad_format) << c.fmt;
  }
  // A format with no data descriptor is fine when there are no items.
  EXPECT_EQ(fmt("(1x,'ok')"), " ok");
}

TEST(FormatWrite, RunawayFormatsStop) {
  // Repeats that consume no item and would write gigabytes or loop a billion
  // times are stopped and reported.
  std::vector<std::string> recs;
  EXPECT_EQ(format_records("(999999999('abcdefgh'),i2)", std::vector<FmtArg>{1}, recs), io_bad_format);
  recs.clear();
  EXPECT_EQ(format_records("(999999999(999999999(1x)),i2)", std::vector<FmtArg>{1}, recs), io_bad_format);
  recs.clear();
  EXPECT_EQ(format_records("(t32767,tr32767,a)", std::vector<FmtArg>{"x"}, recs), io_ok);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].size(), 65534u);  // column 32767 + 32767
  EXPECT_EQ(recs[0].back(), 'x');
}

TEST(FormatWrite, CachedFormatsGiveTheSameResult) {
  // The same text many times and a second text in between: the cache must
  // not confuse them, nor keep a result of an earlier call.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(fmt("(i3,f6.2)", k, 0.5), std::string("  ") + char('0' + k) + "  0.50");
    EXPECT_EQ(fmt("(i3,1x,f6.2)", k, 0.5), std::string("  ") + char('0' + k) + "   0.50");
  }
  // Many different texts (more than the cache keeps) still parse correctly.
  for (int w = 1; w <= 2000; ++w) {
    const std::string f = "(i" + std::to_string(w) + ")";
    const std::string s = fmt(f, 7);
    ASSERT_EQ(s.size(), static_cast<size_t>(w)) << f;
    ASSERT_EQ(s.back(), '7') << f;
  }
}

TEST(FormatWrite, WritesRecordsToAUnit) {
  ASSERT_EQ(open_unit_memory(41), io_ok);
  EXPECT_EQ(write_fmt(41, "(a,i5,3f10.4)", " => Atom:", 3, 0.5, -0.25, 1.0), io_ok);
  EXPECT_EQ(write_fmt(41, "(2i3)", 1, 2, 3), io_ok);
  EXPECT_EQ(write_fmt(41, "('x')"), io_ok);
  EXPECT_EQ(write_fmt(41, "(3i4)", std::string("ab").size(), 5L, 7u), io_ok);  // size_t, long, unsigned
  EXPECT_EQ(write_fmt(41, "(i3", 1), io_bad_format);
  // kept as a fault of the code that wrote it
  EXPECT_EQ(take_format_faults(), std::vector<std::string>{"the format (i3 does not suit its items: integer 1"});
  EXPECT_EQ(memory_contents(41), " => Atom:    3    0.5000   -0.2500    1.0000\n  1  2\n  3\nx\n   2   5   7\n");
  close_unit(41);
  EXPECT_EQ(write_fmt(42, "(i3)", 1), io_not_connected);
}

// A listing unit gives a value too wide for its field whole; another unit,
// and the listing unit opened again, keep the stars a reader refuses.
TEST(FormatWrite, ListingUnitsWriteWideValuesWhole) {
  ASSERT_EQ(open_unit_memory(41), io_ok);
  ASSERT_EQ(open_unit_memory(43), io_ok);
  set_unit_whole_numbers(41, true);
  EXPECT_EQ(write_fmt(41, "(a,2f10.5)", " => Halfwidth parameters : ", 3.0e9, 0.5), io_ok);
  EXPECT_EQ(write_fmt(43, "(a,2f10.5)", " => Halfwidth parameters : ", 3.0e9, 0.5), io_ok);
  EXPECT_EQ(memory_contents(41), " => Halfwidth parameters :  3000000000.00000   0.50000\n");
  EXPECT_EQ(memory_contents(43), " => Halfwidth parameters : **********   0.50000\n");
  EXPECT_EQ(fmt("(f10.5)", 3.0e9), "**********");
  ASSERT_EQ(open_unit_memory(41), io_ok);
  EXPECT_FALSE(unit_whole_numbers(41));
  close_unit(41);
  close_unit(43);
}

// ---------------------------------------------------------------------------
// List-directed values

TEST(ListRead, Reals) {
  struct Case {
    const char* text;
    int status;
    double value;
  };
  const Case cases[] = {
      {"3.5", io_ok, 3.5},          {"   -2", io_ok, -2.0},      {"+.5", io_ok, 0.5},
      {"7.", io_ok, 7.0},           {"1e3", io_ok, 1000.0},      {"1E-3", io_ok, 0.001},
      {"-1.5d+2", io_ok, -150.0},   {"2.5D2", io_ok, 250.0},     {"1.0+3", io_ok, 1000.0},
      {"1.25 rest", io_ok, 1.25},   {"1.25,2", io_ok, 1.25},     {"1.25/", io_ok, 1.25},
      {"\t4", io_ok, 4.0},          {"2*0.5", io_ok, 0.5},       // r*c: the value c
      {"abc", io_bad_value, 0.0},   {"1.2.3", io_bad_value, 0.0}, {"1e", io_bad_value, 0.0},
      {"1.5x", io_bad_value, 0.0},  {".", io_bad_value, 0.0},    {"-", io_bad_value, 0.0},
      {"e5", io_bad_value, 0.0},    {"1e+", io_bad_value, 0.0},
      {"", io_end, 0.0},            {"    ", io_end, 0.0},
  };
  for (const Case& c : cases) {
    double v = -99.0;
    EXPECT_EQ(read_list_real(c.text, v), c.status) << '"' << c.text << '"';
    if (c.status == io_ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << '"' << c.text << '"';
    } else {
      EXPECT_EQ(v, -99.0) << '"' << c.text << '"';
    }
  }
  // A null value leaves the variable as it was.
  double v = 8.0;
  EXPECT_EQ(read_list_real(" ,5", v), io_ok);
  EXPECT_EQ(v, 8.0);
}

TEST(ListRead, SeveralRealsOfOneRecord) {
  struct Case {
    const char* text;
    int status;
    double values[6];  // -9 where the variable keeps its value
  };
  const Case cases[] = {
      {"5 5 5 90 90 90", io_ok, {5, 5, 5, 90, 90, 90}},
      {"5,5,5,90,90,90", io_ok, {5, 5, 5, 90, 90, 90}},
      {" 5 , 6,7  90,  90 ,120 ", io_ok, {5, 6, 7, 90, 90, 120}},
      {"3*4.5 3*90", io_ok, {4.5, 4.5, 4.5, 90, 90, 90}},
      {"1,,3,,,6", io_ok, {1, -9, 3, -9, -9, 6}},
      {"2*,3 4 5 6", io_ok, {-9, -9, 3, 4, 5, 6}},
      {"1 2 3/ 4 5 6", io_ok, {1, 2, 3, -9, -9, -9}},
      {"1 2 3 4 5 6 7", io_ok, {1, 2, 3, 4, 5, 6}},
      {"1d0 2E0 +3 -4. .5e1 6", io_ok, {1, 2, 3, -4, 5, 6}},
      {"1 2 3", io_end, {1, 2, 3, -9, -9, -9}},
      {"", io_end, {-9, -9, -9, -9, -9, -9}},
      {"1 2 x 4 5 6", io_bad_value, {1, 2, -9, -9, -9, -9}},
      {"1 2 3 4 5 0x6", io_bad_value, {1, 2, 3, 4, 5, -9}},
  };
  for (const Case& c : cases) {
    double v[6] = {-9, -9, -9, -9, -9, -9};
    EXPECT_EQ(read_list_reals(c.text, std::span<double>(v, 6)), c.status) << '"' << c.text << '"';
    for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(v[k], c.values[k]) << '"' << c.text << "\" value " << k + 1;
  }
  // Integers: the same separators; a point or an exponent is malformed.
  struct Int_Case {
    const char* text;
    int status;
    int a, b;
  };
  const Int_Case ints[] = {{"512,128", io_ok, 512, 128}, {"  512   128 x", io_ok, 512, 128},
                           {"2*7", io_ok, 7, 7},         {"512.0 128", io_bad_value, -1, -1},
                           {"1e3 4", io_bad_value, -1, -1}, {"512", io_end, 512, -1}};
  for (const Int_Case& c : ints) {
    int v[2] = {-1, -1};
    EXPECT_EQ(read_list_ints(c.text, std::span<int>(v, 2)), c.status) << '"' << c.text << '"';
    EXPECT_EQ(v[0], c.a) << '"' << c.text << '"';
    EXPECT_EQ(v[1], c.b) << '"' << c.text << '"';
  }
}

TEST(ListRead, Integers) {
  struct Case {
    const char* text;
    int status;
    int value;
  };
  const Case cases[] = {
      {"42", io_ok, 42},          {"  -7 8", io_ok, -7},       {"+3,", io_ok, 3},
      {"2147483647", io_ok, 2147483647},  {"2147483648", io_bad_value, 0},
      {"1.5", io_bad_value, 0},   {"1e3", io_bad_value, 0},    {"x", io_bad_value, 0},
      {"-", io_bad_value, 0},     {"", io_end, 0},
  };
  for (const Case& c : cases) {
    int v = -99;
    EXPECT_EQ(read_list_int(c.text, v), c.status) << '"' << c.text << '"';
    if (c.status == io_ok) {
      EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
  }
}

}  // namespace korv_io_format_test

}  // namespace korv::io
