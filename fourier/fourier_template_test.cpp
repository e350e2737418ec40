// The control file that the refinement program leaves for a Fourier option,
// read by this program's reader: LaMnO3 (Pnma) from a job model.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fourier_job.h"
#include "fourier_test_job.h"
#include "korv_crystal_metrics.h"
#include "korv_io_units.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_final_output.h"
#include "refine_output_test_job.h"

namespace fourier_template_test {

using refine::output_test::Output_Test;
using FourierTemplateRead = Output_Test;

// LaMnO3 at 50 K (shared data real/lamno3/LaMnO3.cif) as phase 1 of a job of
// npatt patterns, occupancies as site factors m/G.
void Make_LaMnO3(int npatt) {
  using refine::Job;
  refine::output_test::Make_Job(npatt, 1, 10, 10.0f, 0.1f, 1.0f, {});
  struct Site {
    const char* label;
    float x, y, z, occ;
  } sites[] = {{"La1", 0.04820f, 0.25f, -0.00784f, 0.5f},
               {"Mn2", 0.0f, 0.0f, 0.5f, 0.5f},
               {"O3", 0.48775f, 0.25f, 0.07436f, 0.5f},
               {"O4", 0.30530f, 0.03865f, 0.72484f, 1.0f}};
  Job.Atoms = korv::Array1<refine::Refine_Atom_Type>(4);
  refine::Refine_Phase_Type& ph = Job.Phases(1);
  korv::set_text(ph.Space_Group_Symbol, "P n m a");
  ph.SpG = korv::test::space_group("P n m a");
  korv::set_crystal_cell(korv::Vec3f{{5.7327f, 7.67381f, 5.53544f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, ph.Cell);
  ph.Nat = 4;
  for (int j = 1; j <= 4; ++j) {
    refine::Refine_Atom_Type& a = Job.Atoms(j);
    korv::set_text(a.Label, sites[j - 1].label);
    a.Values(1) = sites[j - 1].x;
    a.Values(2) = sites[j - 1].y;
    a.Values(3) = sites[j - 1].z;
    a.Values(5) = sites[j - 1].occ;
  }
  korv::set_text(Job.Options.Title, "LaMnO3 50 K");
}

std::string file_text(const std::string& name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(FourierTemplateRead, EveryOptionReadsBackWithTheModel) {
  struct Case {
    int npatt, pattern, fou;
    const char* inp;
    const char* refl;
    int synthesis;
    int fo, fc, phase, a, b, sigma;  // columns
  } cases[] = {
      {1, 1, 4, "job.inp", "job.fou", fourier::Synthesis_Fo, 4, 5, 6, 0, 0, 0},
      {2, 2, -4, "job_2.inp", "job_2.fou", fourier::Synthesis_Difference, 4, 5, 6, 0, 0, 0},
      {1, 1, 3, "job.inp", "job.fou", fourier::Synthesis_Fo, 6, 0, 0, 4, 5, 0},
      // h k l A B sigma of the .msf; A, the signed F of P n m a, as Fo
      {1, 1, 6, "job.inp", "job.msf", fourier::Synthesis_Fo, 4, 0, 0, 0, 5, 6},
  };
  for (const Case& c : cases) {
    Make_LaMnO3(c.npatt);
    refine::Job.Patterns(c.pattern).Fou = c.fou;
    // The reflection file as the final output opens it for the pattern.
    refine::Open_Reflection_Files(c.pattern);
    for (int u : {9, 10, 11}) korv::io::close_unit(u);
    refine::Write_Fourier_Template(c.pattern);
    fourier::Fourier_Job job;
    const std::string listing = fourier_test::Read_Job(file_text(c.inp), job);
    ASSERT_FALSE(job.error) << c.inp << "\n" << listing;
    EXPECT_NEAR(job.cell.cell_len(1), 5.7327f, 1e-4f);
    EXPECT_NEAR(job.cell.cell_len(2), 7.6738f, 1e-4f);
    EXPECT_NEAR(job.cell.cell_len(3), 5.5354f, 1e-4f);
    EXPECT_EQ(job.spg.Spg_Number, 62);
    ASSERT_EQ(job.atoms.natoms, 4);
    // Wyckoff multiplicities of Pnma (International Tables A): 4c, 4b, 4c, 8d.
    const int mult[] = {4, 4, 4, 8};
    const char* label[] = {"La1", "Mn2", "O3", "O4"};
    for (int j = 1; j <= 4; ++j) {
      EXPECT_EQ(korv::trimmed(job.atoms.atom(j).label), label[j - 1]);
      EXPECT_EQ(job.atoms.atom(j).mult, mult[j - 1]) << j;
      EXPECT_NEAR(job.atoms.atom(j).occ, 1.0f, 1e-5f) << j;
    }
    EXPECT_NEAR(job.atoms.atom(4).x(2), 0.03865f, 1e-5f);
    EXPECT_EQ(job.synthesis_type, c.synthesis) << c.fou;
    EXPECT_EQ(job.signed_f, c.fou == 6) << c.fou;
    EXPECT_EQ(job.reflection_file, c.refl);
    EXPECT_EQ(job.columns(fourier::Col_H), 1);
    EXPECT_EQ(job.columns(fourier::Col_K), 2);
    EXPECT_EQ(job.columns(fourier::Col_L), 3);
    EXPECT_EQ(job.columns(fourier::Col_Fo), c.fo) << c.fou;
    EXPECT_EQ(job.columns(fourier::Col_Fc), c.fc) << c.fou;
    EXPECT_EQ(job.columns(fourier::Col_Phase), c.phase) << c.fou;
    EXPECT_EQ(job.columns(fourier::Col_A), c.a) << c.fou;
    EXPECT_EQ(job.columns(fourier::Col_B), c.b) << c.fou;
    EXPECT_EQ(job.columns(fourier::Col_Sigma), c.sigma) << c.fou;
    EXPECT_NEAR(job.dist_min, 0.6f, 1e-6f);
    EXPECT_NEAR(job.dist_max, 2.6f, 1e-6f);
    EXPECT_EQ(job.peaks_asked, 5);
    EXPECT_TRUE(job.bin_given);
  }
}


}  // namespace fourier_template_test
