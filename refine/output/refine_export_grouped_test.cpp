// Grouped integrated intensities: the clustering conditions on the cases
// worked by hand, the integrated-intensity file read back with the format
// it declares, the time-of-flight order, the grouped-powder file and its
// template, and the call from the final output.
#include "refine_exports.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "refine_file_codes.h"
#include "refine_integrated_intensities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_final_output.h"
#include "refine_output_listed_groups.h"
#include "refine_output_test_job.h"

namespace refine_export_grouped_test {

using namespace refine;
using namespace refine::output_test;
namespace io = korv::io;
using korv::test::read_lines;

struct Grouping {
  std::vector<float> obs, sig;
  std::vector<int> members, mark;
};

Grouping group(int jvi, float cw, float ci, const std::vector<float>& pos, const std::vector<float>& fwhm,
               std::vector<float> obs, std::vector<float> sig) {
  Grouping g{obs, sig, std::vector<int>(obs.size()), std::vector<int>(obs.size())};
  Group_Overlapped_Reflections(static_cast<int>(obs.size()), jvi, cw, ci, pos.data(), fwhm.data(), g.obs.data(),
                               g.sig.data(), g.members.data(), g.mark.data());
  return g;
}

TEST(GroupedIntensities, ClusterConditionsWorkedByHand) {
  const float s12 = std::sqrt(3.0f * 3.0f + 4.0f * 4.0f);
  // 0.05 deg apart, FWHM 0.1, cw 1: 0.5 (0.2) = 0.1 > 0.05 joins (a).
  auto a = group(11, 1.0f, 0.2f, {20.0f, 20.05f}, {0.1f, 0.1f}, {50, 70}, {3, 4});
  EXPECT_EQ(a.obs, (std::vector<float>{-1, 120}));
  EXPECT_FLOAT_EQ(a.sig[1], s12);
  EXPECT_EQ(a.members[1], 2);
  EXPECT_EQ(a.mark, (std::vector<int>{0, 1}));
  // 0.15 deg apart: neither a nor b (0.1 > 0.15 fails); two clusters.
  auto b = group(11, 1.0f, 0.2f, {20.0f, 20.15f}, {0.1f, 0.1f}, {50, 70}, {3, 4});
  EXPECT_EQ(b.obs, (std::vector<float>{50, 70}));
  EXPECT_EQ(b.mark, (std::vector<int>{1, 1}));
  // 0.08 deg, cw 0.5: a fails (0.05 > 0.08), b's distance holds (0.1 > 0.08);
  // Obs(2) 15 < 0.2 x 100 joins, 30 does not.
  EXPECT_EQ(group(11, 0.5f, 0.2f, {20.0f, 20.08f}, {0.1f, 0.1f}, {100, 15}, {1, 1}).obs,
            (std::vector<float>{-1, 115}));
  EXPECT_EQ(group(11, 0.5f, 0.2f, {20.0f, 20.08f}, {0.1f, 0.1f}, {100, 30}, {1, 1}).obs,
            (std::vector<float>{100, 30}));
  // One entry keeps its values.
  auto one = group(11, 1.0f, 0.2f, {20.0f}, {0.1f}, {42}, {2});
  EXPECT_EQ(one.obs[0], 42.0f);
  EXPECT_EQ(one.sig[0], 2.0f);
  EXPECT_EQ(one.members[0], 1);
  // Jvi 12: three in one cluster all carry its sum, size 3 and number 1;
  // a fourth alone is cluster 2.
  auto c = group(12, 1.0f, 0.2f, {20.0f, 20.04f, 20.08f, 21.0f}, {0.1f, 0.1f, 0.1f, 0.1f}, {10, 20, 30, 5},
                 {1, 1, 1, 1});
  EXPECT_EQ(c.obs, (std::vector<float>{60, 60, 60, 5}));
  EXPECT_EQ(c.members, (std::vector<int>{3, 3, 3, 1}));
  EXPECT_EQ(c.mark, (std::vector<int>{1, 1, 1, 2}));
  // Jvi -12: sums and sizes copied, the flag on each cluster's first member.
  auto d = group(-12, 1.0f, 0.2f, {20.0f, 20.04f, 20.08f, 21.0f, 21.04f}, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f},
                 {10, 20, 30, 5, 6}, {1, 1, 1, 1, 1});
  EXPECT_EQ(d.obs, (std::vector<float>{60, 60, 60, 11, 11}));
  EXPECT_EQ(d.members, (std::vector<int>{3, 3, 3, 2, 2}));
  EXPECT_EQ(d.mark, (std::vector<int>{1, 0, 0, 1, 0}));
}

// A reader of integrated-intensity files written from their grammar alone:
// the title, the first line that is a parenthesised FORMAT, the header line
// (Lambda, Itypdata, iPow, polarp, ... in free format), for X-ray powder
// clusters the line c2m, K, muR, then the reflection lines read with the
// FORMAT until the end, a line it cannot read or h = k = l = 0.  A negative
// value belongs to the cluster the next non-negative line closes.
struct Int_File {
  std::string title, format;
  double lambda = 0, polarp = 0, c2m = 0, K = 0, muR = 0;
  int itypdata = -1, ipow = -9;
  struct Obs {
    int h, k, l, code;
    float f2, sigma;
  };
  std::vector<Obs> obs;
  std::vector<float> cluster_sums;  // one per closing line
  std::vector<int> cluster_sizes;
};
Int_File read_int_file(const std::string& name, int jtyp) {
  Int_File f;
  const auto l = read_lines(name);
  size_t i = 0;
  if (l.empty()) return f;
  f.title = l[i++];
  for (; i < l.size(); ++i) {
    const std::string t(korv::trimmed(korv::adjustl(l[i])));
    if (!t.empty() && t.front() == '(' && t.back() == ')') {
      f.format = t;
      ++i;
      break;
    }
  }
  auto free_reals = [](const std::string& s) {
    std::vector<double> v;
    std::istringstream in(s);
    for (double x; in >> x;) v.push_back(x);
    return v;
  };
  while (i < l.size() && (l[i].empty() || l[i][0] == '!' || l[i][0] == '#')) ++i;
  auto h = free_reals(l[i++]);
  h.resize(8, 0.0);
  f.lambda = h[0];
  f.itypdata = static_cast<int>(h[1]);
  f.ipow = static_cast<int>(h[2]);
  f.polarp = h[3];
  if (std::abs(f.ipow) == 2 && (jtyp == 0 || jtyp == 2)) {
    auto x = free_reals(l[i++]);
    if (x.size() != 3) ADD_FAILURE() << "X-ray powder line without three reals: " << l[i - 1];
    x.resize(3, 0.0);
    f.c2m = x[0];
    f.K = x[1];
    f.muR = x[2];
  }
  int pending = 0;
  for (; i < l.size(); ++i) {
    if (!l[i].empty() && (l[i][0] == '!' || l[i][0] == '#')) continue;
    Int_File::Obs o{};
    float x1, x2, x3;
    if (io::read_fmt(l[i], f.format, o.h, o.k, o.l, o.f2, o.sigma, o.code, x1, x2, x3) != 0) break;
    if (o.h == 0 && o.k == 0 && o.l == 0) break;
    f.obs.push_back(o);
    ++pending;
    if (o.f2 >= 0.0f) {
      f.cluster_sums.push_back(o.f2);
      f.cluster_sizes.push_back(pending);
      pending = 0;
    }
  }
  return f;
}

class GroupedFiles : public Output_Test {
 protected:
  // Three reflections of phase 1: (1 1 0) and (2 0 0) 0.05 deg apart
  // overlap, (2 1 1) stands alone.
  void job() {
    Make_Job(1, 1, 201, 10.0f, 0.05f, 20.0f,
             {{1, 1, 0, 1, 13.0f, 0.1f, 400.0f}, {2, 0, 0, 1, 13.05f, 0.1f, 250.0f}, {2, 1, 1, 1, 16.0f, 0.1f, 90.0f}});
    Job.Options.Pcr = 0;
    Job.Phases(1).Jbt = 2;
    Job.Phases(1).Jvi = 11;
    korv::set_text(Job.Phases(1).Phase_Name, "A profile-matching phase with a long name");
    const float obs[] = {400, 250, 90}, sig[] = {3, 4, 2}, a[] = {20, -15, 9.5f}, b[] = {0, 0, 1.25f};
    const int mult[] = {12, 6, 24};
    Grouped_Reflection = korv::Array1<int>(16, 0);
    for (int i = 1; i <= 3; ++i) {
      Grouped_Reflection(i) = i;
      Run_Arrays.FOBS(i, 1) = obs[i - 1];
      Run_Arrays.SIGM(i, 1) = sig[i - 1];
      Run_Arrays.ASFA(i, 1) = a[i - 1];
      Run_Arrays.BSFA(i, 1) = b[i - 1];
      Run_Arrays.MLT(i, 1) = mult[i - 1];
    }
  }
  struct Line {
    int h, k, l, one;
    float obs, sig, fr, fi, pos;
  };
  static Line read(const std::string& s, const std::string& format) {
    Line v{};
    EXPECT_EQ(io::read_fmt(s, format, v.h, v.k, v.l, v.obs, v.sig, v.one, v.fr, v.fi, v.pos), 0) << s;
    return v;
  }
};

TEST_F(GroupedFiles, IntegratedFileReadsBackWithItsFormat) {
  job();
  Job.Patterns(1).Phase(1).Jtyp = 0;
  Job.Patterns(1).Cthm = 0.8f;
  Job.Patterns(1).Rpolarz = 0.5f;
  Write_Grouped_Intensities(3, 1, 1);
  const auto l = read_lines("job1_cltr.int");
  ASSERT_EQ(l.size(), 7u);
  // The name cut to 30 characters, the label padded to 40.
  EXPECT_EQ(l[0], "! Phase No.:   1 A profile-matching phase with   Overlapped reflections re-grouped " +
                      korv::fixed_text(" -> Obs = j LP F^2", 40));
  const std::string format(korv::trimmed(l[1]));
  EXPECT_EQ(format, "(3i4,2f16.5,i4,3f14.4)");
  EXPECT_EQ(l[1].size(), 40u);
  EXPECT_EQ(l[2], "  1.54056   0   2    0.0000");
  EXPECT_EQ(l[3], "    0.8000    0.5000    0.0000");
  const Line e1 = read(l[4], format), e2 = read(l[5], format), e3 = read(l[6], format);
  EXPECT_EQ(e1.h * 100 + e1.k * 10 + e1.l, 110);
  EXPECT_FLOAT_EQ(e1.obs, -1.0f);
  EXPECT_FLOAT_EQ(e1.sig, 3.0f);  // a member keeps its own sigma
  EXPECT_FLOAT_EQ(e2.obs, 650.0f);
  EXPECT_FLOAT_EQ(e2.sig, 5.0f);
  EXPECT_FLOAT_EQ(e2.fr, -15.0f);
  EXPECT_FLOAT_EQ(e2.pos, 13.05f);
  EXPECT_EQ(e3.h * 100 + e3.k * 10 + e3.l, 211);
  EXPECT_FLOAT_EQ(e3.obs, 90.0f);
  EXPECT_FLOAT_EQ(e3.fi, 1.25f);
  EXPECT_EQ(e3.one, 1);
  // The list keeps the cluster values.
  EXPECT_FLOAT_EQ(Run_Arrays.FOBS(2, 1), 650.0f);

  // |F| (Jvi -11): its label and data-type line; pattern 2 adds its suffix.
  Job.Phases(1).Jvi = -11;
  Write_Grouped_Intensities(3, 1, 1);
  const auto m = read_lines("job1_cltr.int");
  EXPECT_NE(m[0].find(" -> Obs = |F|"), std::string::npos);
  // The moduli are declared as F (Itypdata 1), not as F^2.
  EXPECT_EQ(m[2], "  1.54056   1   1    0.0000");
  EXPECT_EQ(read_int_file("job1_cltr.int", 0).itypdata, 1);
}

TEST_F(GroupedFiles, TimeOfFlightWritesMembersBeforeTheirSum) {
  job();
  Job.Patterns(1).Uni = 1;
  // The last entry (N, written first) keeps its sigma of (nearly) zero: the
  // sigma rule is not applied to it.
  Run_Arrays.FOBS(3, 1) = 0.0005f;
  Run_Arrays.SIGM(3, 1) = 0.0001f;
  Write_Grouped_Intensities(3, 1, 1);
  const auto l = read_lines("job1_cltr.int");
  ASSERT_EQ(l.size(), 7u);
  const std::string format(korv::trimmed(l[1]));
  // Entry 3, entry 1 (-1), entry 2 (the sum).
  const Line a = read(l[4], format), b = read(l[5], format), c = read(l[6], format);
  EXPECT_EQ(a.h * 100 + a.k * 10 + a.l, 211);
  EXPECT_FLOAT_EQ(a.sig, 0.0001f);
  EXPECT_EQ(b.h * 100 + b.k * 10 + b.l, 110);
  EXPECT_FLOAT_EQ(b.obs, -1.0f);
  EXPECT_EQ(c.h * 100 + c.k * 10 + c.l, 200);
  EXPECT_FLOAT_EQ(c.obs, 650.0f);
}

TEST_F(GroupedFiles, GroupedPowderFileAndTemplate) {
  job();
  Job.Phases(1).Jvi = 12;
  Job.Phases(1).SpG = korv::test::space_group("-I 4 2");  // I4/mmm, centre at the origin
  Job.Patterns(1).Phase(1).Cell_Par = korv::Vec<float, 6>{{4.0f, 4.0f, 9.5f, 90.0f, 90.0f, 90.0f}};
  Job.Patterns(1).Phase(1).RMub = 0.005f;  // below 0.01: cw 1
  io::open_unit(7, "job.out");
  Write_Grouped_Intensities(3, 1, 1);
  io::close_unit(7);
  // Every entry, the last two included.
  const auto l = read_lines("job.pow");
  ASSERT_EQ(l.size(), 3u);
  int h, k, m, mult, size, cluster;
  float obs, pos, d;
  const std::vector<std::vector<int>> want = {{1, 1, 0, 12, 2, 1}, {2, 0, 0, 6, 2, 1}, {2, 1, 1, 24, 1, 2}};
  const float sums[] = {650, 650, 90};
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(io::read_fmt(l[i], "(3i4,f16.4,2i3,i5,f12.3,f11.5)", h, k, m, obs, mult, size, cluster, pos, d), 0);
    EXPECT_EQ((std::vector<int>{h, k, m, mult, size, cluster}), want[i]) << i;
    EXPECT_FLOAT_EQ(obs, sums[i]);
  }
  const auto t = read_lines("job.cdr");
  const int nops = Job.Phases(1).SpG.Num_Ops;
  ASSERT_EQ(nops, 8);  // 4/mmm: 16 operators, the centre left out
  ASSERT_EQ(t.size(), 6u + static_cast<size_t>(nops) + 1u + 3u + 1u);
  EXPECT_EQ(t[0], " Template of CDR-file generated by Pravelin: Test pattern");
  EXPECT_EQ(t[2], "  4.0000  4.0000  9.5000   90.00   90.00   90.00");
  EXPECT_EQ(t[3], "LATTICE");
  EXPECT_EQ(t[4], "-6");
  EXPECT_EQ(t[6].size(), 50u);
  EXPECT_EQ(t[7 + nops], "  7   22     <--- Put here the correct numbers");
  EXPECT_EQ(t.back(), "&CONTROL  IPOW=1, RVMIN=1 /");
  // The listing shows the constants in force.
  const auto out = read_lines("job.out");
  bool cw = false, ci = false;
  for (const auto& s : out) {
    cw = cw || s.find("cw =  1.00") != std::string::npos;
    ci = ci || s.find("ci =  0.20") != std::string::npos;
  }
  EXPECT_TRUE(cw);
  EXPECT_TRUE(ci);
  // A phase's own CONTENT goes into its template.
  Job.Phases(1).Pcr.Content_Given = true;
  Job.Phases(1).Pcr.Content_Z = {57, 25, 8};
  Job.Phases(1).Pcr.Content_Number = {4, 4, 12};
  Write_Grouped_Intensities(3, 1, 1);
  const auto u = read_lines("job.cdr");
  EXPECT_EQ(u[7 + nops], "   57    4");
  EXPECT_EQ(u[9 + nops], "    8   12");
}

TEST_F(GroupedFiles, FinalOutputGroupsTheListedReflections) {
  job();
  Job.Patterns(1).Wdt = 2.0f;
  int nph = 1;
  Final_Output(nph);
  const auto l = read_lines("job1_cltr.int");
  ASSERT_EQ(l.size(), 4u + 3u);
  const std::string format(korv::trimmed(l[1]));
  EXPECT_FLOAT_EQ(read(l[4], format).obs, -1.0f);
  EXPECT_GT(read(l[5], format).obs, 0.0f);
  EXPECT_TRUE(Final_Output_Stub_Calls.empty() ||
              std::none_of(Final_Output_Stub_Calls.begin(), Final_Output_Stub_Calls.end(),
                           [](const std::string& s) { return s.find("Grouped") != std::string::npos; }));
}

TEST_F(GroupedFiles, PropagationVectorsTakeTheirIndexAndMultiplicity) {
  job();
  Job.Phases(1).Nvk = 1;
  Job.Phases(1).Kvec_Values(1, 1) = 0.5f;
  for (int i = 1; i <= 3; ++i) Run_Arrays.IHKL(i, 1) = 1;
  Write_Grouped_Intensities(3, 1, 1);
  const auto l = read_lines("job1_cltr.int");
  // Title, format, data type, Cthm and Rpolarz, the vector count and the
  // vector, three entries.
  ASSERT_EQ(l.size(), 9u);
  const std::string format(korv::trimmed(l[1]));
  EXPECT_EQ(format, "(4i4,2f16.5,i4,3f14.4)");
  EXPECT_EQ(l[4], "   1");
  EXPECT_EQ(l[5], "  1   0.50000   0.00000   0.00000");
  int h, k, m, ivk, mult;
  float obs, sig, fr, fi, pos;
  ASSERT_EQ(io::read_fmt(l[7], format, h, k, m, ivk, obs, sig, mult, fr, fi, pos), 0);
  EXPECT_EQ((std::vector<int>{h, k, m, ivk, mult}), (std::vector<int>{2, 0, 0, 1, 6}));
  EXPECT_FLOAT_EQ(obs, 650.0f);

  // Jvi 12 with a propagation vector: the integrated-intensity lines, with
  // the format built in this call, go into the .pow file.
  job();
  Job.Phases(1).Nvk = 1;
  Job.Phases(1).Jvi = 12;
  for (int i = 1; i <= 3; ++i) Run_Arrays.IHKL(i, 1) = 1;
  Write_Grouped_Intensities(3, 1, 1);
  const auto p = read_lines("job.pow");
  ASSERT_EQ(p.size(), 3u);
  ASSERT_EQ(io::read_fmt(p[2], "(4i4,2f16.5,i4,3f14.4)", h, k, m, ivk, obs, sig, mult, fr, fi, pos), 0);
  EXPECT_EQ((std::vector<int>{h, k, m, ivk, mult}), (std::vector<int>{2, 1, 1, 1, 24}));
  EXPECT_FLOAT_EQ(obs, 90.0f);
}

TEST_F(GroupedFiles, IntegratedFileReadsBackThroughTheIntegratedIntensityGrammar) {
  job();
  Job.Patterns(1).Phase(1).Jtyp = 0;  // X-rays
  Job.Patterns(1).Cthm = 0.8f;
  Job.Patterns(1).Rpolarz = 0.5f;
  Job.Patterns(1).muR(1) = 0.35f;
  Write_Grouped_Intensities(3, 1, 1);
  const Int_File f = read_int_file("job1_cltr.int", 0);
  EXPECT_EQ(f.format, "(3i4,2f16.5,i4,3f14.4)");
  EXPECT_NEAR(f.lambda, 1.54056, 1e-5);
  EXPECT_EQ(f.itypdata, 0);  // F^2
  EXPECT_EQ(f.ipow, 2);      // constant-wavelength clusters
  EXPECT_NEAR(f.polarp, 0.35, 1e-4);
  EXPECT_NEAR(f.c2m, 0.8, 1e-4);
  EXPECT_NEAR(f.K, 0.5, 1e-4);
  EXPECT_NEAR(f.muR, 0.35, 1e-4);  // the reader's muR replaces polarp
  ASSERT_EQ(f.obs.size(), 3u);
  EXPECT_EQ(f.cluster_sums, (std::vector<float>{650.0f, 90.0f}));
  EXPECT_EQ(f.cluster_sizes, (std::vector<int>{2, 1}));
  for (const auto& o : f.obs) EXPECT_EQ(o.code, 1);

  // The run's own reader takes the file back (as the observations of a
  // crystal phase): three reflections in two clusters, the X-ray line's
  // values, the cluster sums as observed intensities.
  Job.Phases(1).Jbt = 0;
  korv::Set_SpaceGroup("P 1", Job.Phases(1).SpG);
  korv::set_crystal_cell(korv::Vec3f{{10.0f, 10.0f, 10.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, Job.Phases(1).Cell,
                         'A');
  Job.Patterns(1).Phase(1).Irf = 4;
  Job.Patterns(1).Phase(1).Contribution = 1;
  Job.Patterns(1).NPTS = 0;  // an integrated pattern: observations, no profile points
  Pattern_File_Source = [](int n) {
    Refine_Pattern_Type& p = Job.Patterns(n);
    return Pattern_File_Ref{&p.Data_File_Name, &p.Data_File_Ext, &p.IRF_File_Name, p.Int};
  };
  korv::set_text(Job.Patterns(1).Data_File_Name, "job1_cltr");
  korv::set_text(Job.Patterns(1).Data_File_Ext, ".dat");
  Read_Integrated_Intensities(1, 1);
  Pattern_File_Source = nullptr;
  const Phase_Pattern_Type& st = Job.Phases(1).Pattern(1);
  EXPECT_EQ(st.Int_NRef, 3);
  EXPECT_EQ(st.Int_NObs, 2);
  EXPECT_NEAR(Integrated_State.muR, 0.35f, 1e-4f);
  EXPECT_NEAR(Integrated_State.c2m, 0.8f, 1e-4f);
  EXPECT_NEAR(Integrated_State.K_pol, 0.5f, 1e-4f);
  EXPECT_EQ(korv::trimmed(Integrated_State.Format), "(3i4,2f16.5,i4,3f14.4)");
  EXPECT_NEAR(st.SumF2, 740.0f, 1e-3f);
}


// A phase given by its operators: the template's lattice code names the
// lattice of its symbol when the list leaves out the centring copies, and
// is negative for the centre beside the list (Cen 2).  Its SYMMETRY lines,
// inverted for a negative code and moved by the centring, give the whole
// group: I 4/m m m (International Tables A, No. 139) from the eight
// rotations of 4 2 2, P -1 from x,y,z.
TEST_F(GroupedFiles, TemplateOfAPhaseGivenByItsOperators) {
  using namespace listed_groups;
  const std::vector<std::string> r422 = {"x,y,z",  "-x,-y,z", "-y,x,z",  "y,-x,z",
                                         "-x,y,-z", "x,-y,-z", "y,x,-z", "-y,-x,-z"};
  std::vector<std::string> i4mmm;
  for (const char* t : {"", "+1/2"})
    for (int sign : {1, -1})
      for (const std::string& op : r422) {
        korv::Mat3i R{};
        korv::Vec3f v{};
        korv::read_xsym(op, 1, R, &v);
        std::string text;
        for (int i = 1; i <= 3; ++i) {
          std::string row;
          for (int j = 1; j <= 3; ++j)
            if (R(i, j) != 0) row += std::string(sign * R(i, j) > 0 ? "+" : "-") + "xyz"[j - 1];
          if (row[0] == '+') row.erase(0, 1);
          text += (i > 1 ? "," : "") + row + t;
        }
        i4mmm.push_back(text);
      }
  struct Case {
    const char* symbol;
    std::vector<std::string> listed;
    int cen;
    const char* code;
    std::vector<std::string> group;
  } cases[] = {
      {"I 4/m m m", r422, 2, "-6", i4mmm},
      {"I 4 2 2", r422, 1, " 6", std::vector<std::string>(i4mmm.begin(), i4mmm.begin() + 8)},
      {"P -1", {"x,y,z"}, 2, "-1", P1bar},
  };
  // I 4 2 2: the rotations and their copies by (1/2,1/2,1/2).
  cases[1].group.insert(cases[1].group.end(), i4mmm.begin() + 16, i4mmm.begin() + 24);
  for (const Case& c : cases) {
    job();
    Job.Phases(1).Jvi = 12;
    korv::set_text(Job.Phases(1).Space_Group_Symbol, c.symbol);
    Set_Listed_Group(Job.Phases(1), c.symbol, c.listed, c.cen);
    Job.Patterns(1).Phase(1).Cell_Par = korv::Vec<float, 6>{{4.0f, 4.0f, 9.5f, 90.0f, 90.0f, 90.0f}};
    io::open_unit(7, "job.out");
    Write_Grouped_Intensities(3, 1, 1);
    io::close_unit(7);
    const auto t = read_lines("job.cdr");
    ASSERT_GE(t.size(), 6u) << c.symbol;
    EXPECT_EQ(t[4], c.code) << c.symbol;
    std::vector<std::string> ops;
    for (size_t i = 6; i < t.size() && t[i] != "CONTENT"; ++i) {
      std::string op(korv::trimmed(t[i]));
      for (char& ch : op) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      ops.push_back(op);
    }
    EXPECT_EQ(ops.size(), c.listed.size()) << c.symbol;
    // Inverted for a negative code, moved by (1/2,1/2,1/2) for I (code 6):
    // images of the general point.
    std::multiset<Image> got;
    for (const std::string& op : ops) {
      korv::Mat3i R{};
      korv::Vec3f v{};
      korv::read_xsym(op, 1, R, &v);
      for (int sign : {1, -1}) {
        if (sign < 0 && t[4][0] != '-') continue;
        for (int l = 0; l < (t[4] == "-6" || t[4] == " 6" ? 2 : 1); ++l) {
          korv::Vec3f r;
          for (int i = 1; i <= 3; ++i) {
            r(i) = sign * v(i) + 0.5f * static_cast<float>(l);
            for (int j = 1; j <= 3; ++j) r(i) += static_cast<float>(sign * R(i, j)) * General_Point(j);
          }
          got.insert(Image_Of(r));
        }
      }
    }
    EXPECT_EQ(got, Images(c.group)) << c.symbol;
  }
}

}  // namespace refine_export_grouped_test
