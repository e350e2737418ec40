// Tracegen's reflections against cctbx: for the bundled SrTiO3 job and for
// zinc blende (F -4 3 m, whose phases are not 0 or 180 degrees), |F|^2
// relative to the strongest reflection, the phases and the powder
// multiplicities of every reflection, with cctbx's neutron lengths (Sears
// 1992) and its direct summation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_io_replace.h"
#include "korv_test_files.h"
#include "korv_test_oracle.h"
#include "tracegen_calc.h"

namespace tracegen_cctbx_oracle_test {

using namespace tracegen;
namespace fs = std::filesystem;

// The values are kept as text, so that the job file and the cctbx script get the very same digits.
struct Structure {
  const char* name;
  const char* cell;   // a b c alpha beta gamma
  const char* group;  // as the job file and cctbx write it
  // label, element, x, y, z, Biso
  std::vector<std::vector<std::string>> atoms;
};

// The job's lines: the template's, with this structure's title, cell,
// group and atoms (full occupation of each site).
std::vector<std::string> job_lines(const Pattern_Job& job, const Structure& st, bool srtio3) {
  std::vector<std::string> lines = Template_Lines(job);
  // The template already describes SrTiO3, so its lines are used unchanged, and the SrTiO3 entry
  // in the test has to agree with them.
  if (srtio3) return lines;
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    // The template's atoms are dropped and the new ones added after the loop, because the job
    // reader stops looking for keywords at the first atom line.
    if (l.rfind("Atom", 0) == 0) continue;
    if (l.rfind("Cell", 0) == 0) out.push_back(std::string("Cell ") + st.cell);
    else if (l.rfind("Spgr", 0) == 0) out.push_back(std::string("Spgr  ") + st.group);
    else if (l.rfind("Title", 0) == 0) out.push_back(std::string("Title  ") + st.name);
    else out.push_back(l);
  }
  // Both sites of zinc blende have 4 positions in the cell, hence the same occupation of 4.000 for
  // each.
  for (const auto& a : st.atoms)
    out.push_back("Atom   " + a[0] + "   " + a[1] + "   " + a[2] + "  " + a[3] + "  " + a[4] + "  " + a[5] + "   4.000");
  return out;
}

TEST(TracegenCctbxOracle, StructureFactorsPhasesAndMultiplicities) {
  if (!korv_test_oracle::have_module("cctbx")) GTEST_SKIP() << "python3-cctbx absent";
  const Structure structures[] = {
      {"SrTiO3", "3.900 3.900 3.900 90 90 90", "P m -3 m",
       {{"Sr", "Sr", "0.5", "0.5", "0.5", "0.44"}, {"Ti", "Ti", "0.0", "0.0", "0.0", "0.34"},
        {"O", "O", "0.5", "0.0", "0.0", "0.53"}}},
      {"ZnS", "5.4093 5.4093 5.4093 90 90 90", "F -4 3 m",
       {{"Zn", "Zn", "0.0", "0.0", "0.0", "0.60"}, {"S", "S", "0.25", "0.25", "0.25", "0.50"}}},
  };
  // The job, pattern and listing all go into this directory, as the file code keeps the path of
  // the job file.
  korv::test::Scratch_Dir dir("tracegen_cctbx");
  for (const Structure& st : structures) {
    SCOPED_TRACE(st.name);
    const bool srtio3 = std::string(st.name) == "SrTiO3";
    Pattern_Job job;
    Job_Structure s;
    Set_Default_Job(job);
    job.file_name = (dir.path / (std::string(st.name) + ".klf")).string();
    job.file_code = Code_Of(job.file_name);
    job.pattern_file = job.file_code + "_tracegen.dat";
    std::string why, message;
    // The structure goes through the job file and its reader instead of straight into the structs,
    // so a mistake in reading cell, group or atoms would also show up against cctbx.
    ASSERT_TRUE(Write_Lines(job.file_name, job_lines(job, st, srtio3), why)) << why;
    ASSERT_TRUE(Read_Job_File(job, s, message)) << message;
    Calculation c;
    ASSERT_TRUE(Calculate_Pattern_Job(job, s, c, message, 1)) << message;
    // Without this an empty or very short list would pass the comparisons below with next to
    // nothing compared.
    ASSERT_GT(c.reflections.nref, 10);

    // The cell as a tuple: blanks to commas.
    std::string cell = st.cell;
    // Each blank becomes one comma, so the cell text must have single blanks: two in a row would
    // be a Python syntax error.
    std::replace(cell.begin(), cell.end(), ' ', ',');
    std::string script =
        "from cctbx import crystal, miller, xray\n"
        "from cctbx.array_family import flex\n"
        "import math\n"
        "cs = crystal.symmetry(unit_cell=(" + cell + "), space_group_symbol='" + st.group + "')\n"
        "sc = flex.xray_scatterer()\n";
    // cctbx takes U where the job has B, with U = B / (8 pi^2): 0.44 becomes about 0.00557.
    for (const auto& a : st.atoms)
      script += "sc.append(xray.scatterer(label='" + a[0] + "', scattering_type='" + a[1] + "', site=(" + a[2] + "," +
                a[3] + "," + a[4] + "), u=" + a[5] + "/(8*math.pi**2)))\n";
    script +=
        "xs = xray.structure(crystal_symmetry=cs, scatterers=sc)\n"
        "xs.scattering_type_registry(table='neutron')\n"
        "idx = flex.miller_index([";
    // The indices are sent in our own order, so the numbers come back in that order and need no
    // matching by hkl.
    for (int r = 1; r <= c.reflections.nref; ++r) {
      const korv::Reflection_Type& ref = c.reflections.Ref(r);
      script += "(" + std::to_string(ref.h(1)) + "," + std::to_string(ref.h(2)) + "," + std::to_string(ref.h(3)) + "),";
    }
    script +=
        "])\n"
        "ms = miller.set(cs, idx, anomalous_flag=False)\n"
        "f = ms.structure_factors_from_scatterers(xs, algorithm='direct').f_calc().data()\n"
        "m = ms.multiplicities().data()\n"
        "for k in range(len(f)): print('%.9e %.9e %d' % (f[k].real, f[k].imag, m[k]))\n";
    const std::vector<double> got = korv_test_oracle::run_numbers(script, std::string("tracegen_") + st.name);
    // Three numbers come back for each reflection: real part, imaginary part, multiplicity.
    // Reflection r starts at 3 (r - 1), so the second one sits at 3, 4 and 5.
    ASSERT_EQ(got.size(), 3u * static_cast<size_t>(c.reflections.nref)) << "the cctbx script failed";
    // Each side is divided by its own strongest |F|^2, which removes any constant factor between
    // the two scales.
    double ours_max = 0, theirs_max = 0;
    for (int r = 1; r <= c.reflections.nref; ++r) {
      ours_max = std::max(ours_max, double(c.reflections.Ref(r).fc) * c.reflections.Ref(r).fc);
      const double re = got[3 * size_t(r - 1)], im = got[3 * size_t(r - 1) + 1];
      theirs_max = std::max(theirs_max, re * re + im * im);
    }
    int nonzero_phases = 0;
    for (int r = 1; r <= c.reflections.nref; ++r) {
      const korv::Reflection_Type& ref = c.reflections.Ref(r);
      const double re = got[3 * size_t(r - 1)], im = got[3 * size_t(r - 1) + 1];
      const double f2 = re * re + im * im;
      const std::string hkl =
          std::to_string(ref.h(1)) + " " + std::to_string(ref.h(2)) + " " + std::to_string(ref.h(3));
      EXPECT_NEAR(double(ref.fc) * ref.fc / ours_max, f2 / theirs_max, 2e-4) << hkl;
      EXPECT_EQ(ref.mult, static_cast<int>(got[3 * size_t(r - 1) + 2])) << hkl;
      // The phase of a nearly vanishing structure factor is mostly rounding noise, so it is left
      // out; its intensity and multiplicity have been compared already.
      if (f2 < 1e-4 * theirs_max) continue;
      const double theirs = std::atan2(im, re), ours = ref.phase * M_PI / 180.0;
      // The cosine of the difference treats 180 and -180 degrees as equal. A tolerance of 1e-5
      // allows about 0.0045 radians, or 0.26 degrees.
      EXPECT_NEAR(std::cos(ours - theirs), 1.0, 1e-5) << hkl << ": " << ref.phase;
      // Counts phases more than about 5.7 degrees away from both 0 and 180.
      if (std::fabs(std::sin(theirs)) > 0.1) ++nonzero_phases;
    }
    if (!srtio3) {
      EXPECT_GT(nonzero_phases, 5);  // zinc blende's phases are no signs
    }
  }
}

}  // namespace tracegen_cctbx_oracle_test
