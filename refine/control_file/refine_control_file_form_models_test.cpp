// Form-factor model lines of magnetic atoms in layout B: the value groups of
// each model, the radial integers, the two forms of the frame line, the
// record numbering over phases, the anisotropic pair of N_t 5 and -5.
#include "refine_control_file_form_models.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refine_control_file_test_job.h"
#include "refine_job_edit.h"

namespace refine_control_file_form_models_test {

using namespace refine;
using namespace refine::test;
using korv::trimmed;

class FormModels : public Pcr_Job_Test {
 protected:
  // The LaMnO3 phase as a Jbt 10 phase of the Pnma symbol with the given
  // atoms; phases > 1 repeat the phase block with the atoms of that entry.
  static std::string job(const std::vector<std::pair<int, std::string>>& phases) {
    const std::string t = korv::test::read_file(fixture("phase_lamno3_magnetic.pcr"));
    const size_t p0 = t.find("LaMnO3 A-type"), p1 = t.find("!  2Th1/TOF1");
    std::string head = t.substr(0, p0), block = t.substr(p0, p1 - p0), tail = t.substr(p1);
    head = edited(head, "   1   7   1   0", "   1   7" + korv::io::fmt("(i4)", static_cast<int>(phases.size())) + "   0");
    const size_t s = block.find("P n m a                  <--"), e = block.find("!-------> Profile");
    block.replace(s, e - s, "P n m a                  <--Space group symbol\n");
    std::string body;
    for (const auto& [nat, atoms] : phases) {
      std::string b = edited(block, "   0   0   0 0.0 0.0 1.0  -1   0   3",
                             korv::io::fmt("(i4)", nat) + "   0   0 0.0 0.0 1.0  10   0   0");
      body += b.insert(b.find("!-------> Profile"), atoms);
    }
    return head + body + tail;
  }
  static std::string one(const std::string& atoms) { return job({{1, atoms}}); }
  static const Refine_Atom_Type& atom(int i) { return Job.Atoms(i); }
  static const Form_Model_Record& record(int i) { return Job.Form_Models[static_cast<size_t>(i - 1)]; }
};

std::string atom_line(const std::string& label, const std::string& typ, int nt, int spc) {
  return korv::io::fmt("(a6,1x,a4,a,2i5)", label, typ,
                       "      1  0   0.00000   0.00000   0.50000   0.18160   0.50000", nt, spc) +
         "\n                      0.00      0.00      0.00      0.00      0.00\n";
}

// Seven values v0, v0 + 0.01, ... and codes c0, c0 + 10, ... of one group,
// the value line cut to n values.
std::string group(float v0, float c0, int n = 7) {
  std::string v, c;
  for (int i = 0; i < 7; ++i) {
    if (i < n) v += korv::io::fmt("(f10.5)", v0 + 0.01f * static_cast<float>(i));
    c += korv::io::fmt("(f10.2)", i < n ? c0 + 10.0f * static_cast<float>(i) : 0.0f);
  }
  return v + "\n" + c + "\n";
}

const std::string frame_axis = "  30.0 1.0 0.0 0.0\n";
const std::string frame_atoms = "  1  2  Fe1  O1  O2  O3\n";
const std::string betas = "  0.00300  0.00200  0.00350  0.00010 -0.00020  0.00030\n"
                          "     0.00     0.00     0.00     0.00     0.00    91.00\n";

TEST_F(FormModels, EachModelReadsItsGroupsAndWritesItsLines) {
  struct Case {
    std::string typ;
    int groups;          // value groups in the file
    int last_slot;       // last slot written
    std::string marker;  // marker of the first value line
    std::string radial;  // the integer line
    bool record;
  };
  const std::vector<Case> cases = {
      {"MULT", 5, 50, " <-Multipole", "  4  4  4  4  6  8", true},
      {"DIPO", 2, 32, " <- p-orbital", "  2 -3", true},
      {"QUAD", 2, 29, " <- d-orbital", "  3  5", true},
      {"HXAP", 3, 33, " <- f-orbital", "  4  5", true},
      {"DISP", 2, 28, " <- sp-hybrid orbital", "  2  2  1", true},
      {"MN3", 2, 32, " <-FormFactor", "", false},
      {"mult", 2, 32, " <-FormFactor", "", false},  // the type is compared as written
  };
  for (const Case& c : cases) {
    for (int nt : {4, 5}) {
      std::string lines = atom_line("Mn", c.typ, nt, 9);
      for (int g = 1; g <= c.groups; ++g) lines += group(0.1f * static_cast<float>(g), static_cast<float>(100 * g + 1));
      if (c.record) lines += c.radial + "\n" + frame_axis;
      if (nt == 5) lines += betas;
      const std::string what = c.typ + " N_type " + std::to_string(nt);
      const std::string text = one(lines);
      fixed_point(text, what);
      ASSERT_TRUE(read_text(text)) << what << ": " << message(1) << " | " << message(2);
      const Refine_Atom_Type a = atom(1);  // a copy: the reading below replaces the job
      for (int g = 1; g <= c.groups; ++g)
        for (int i = 0; i < 7; ++i) {
          const int s = 12 + 7 * g + i;
          EXPECT_NEAR(a.Values(s), 0.1f * static_cast<float>(g) + 0.01f * static_cast<float>(i), 1e-6f) << what << s;
          EXPECT_FLOAT_EQ(a.Codes(s), static_cast<float>(100 * g + 1 + 10 * i)) << what << s;
        }
      for (int s = 19 + 7 * c.groups; s <= 53; ++s) EXPECT_EQ(a.Values(s), 0.0f) << what << s;
      EXPECT_FLOAT_EQ(a.Values(18), nt == 5 ? 0.0003f : 0.0f) << what;
      EXPECT_FLOAT_EQ(a.Codes(18), nt == 5 ? 91.0f : 0.0f) << what;
      EXPECT_EQ(Job.Form_Models.size(), c.record ? 1u : 0u) << what;
      EXPECT_EQ(a.Spc, c.record ? 1 : 9) << what;
      const std::string w = written();
      EXPECT_NE(w.find(c.marker + "\n"), std::string::npos) << what;
      EXPECT_EQ(w.find("! Anisotropic displacement parameters") != std::string::npos, nt == 5) << what;
      if (c.record) {
        EXPECT_NE(w.find("\n" + c.radial + "\n"), std::string::npos) << what;
        EXPECT_NE(w.find("\n 30.0000    1.0000  0.0000  0.0000\n"), std::string::npos) << what;
      }
      // Read back: the slots the writer leaves out come back as zero, the
      // written ones as they were.
      ASSERT_TRUE(read_text(w)) << what << ": " << message(1);
      for (int s = 19; s <= 53; ++s)
        EXPECT_FLOAT_EQ(atom(1).Values(s), s <= c.last_slot ? a.Values(s) : 0.0f) << what << " slot " << s;
    }
  }
  // The radial integers of each model as they are held.
  ASSERT_TRUE(read_text(one(atom_line("Mn", "DISP", 4, 0) + group(1, 0) + group(2, 0) + " 3 2 -1\n" + frame_axis)));
  EXPECT_EQ(record(1).Exponents, (korv::Vec<int, 6>{{3, 2, -1, 0, 0, 0}}));
}

TEST_F(FormModels, FrameLineByAngleOrByAtoms) {
  const std::string head = atom_line("Fe1", "QUAD", 4, 0) + group(1, 0) + group(2, 0, 4) + "  3  5\n";
  // An axis of no length becomes (0, 0, 1).
  ASSERT_TRUE(read_text(one(head + " 90.0 0.0 0.0 0.0\n"))) << message(1);
  EXPECT_EQ(record(1).Frame_By_Atoms, 0);
  EXPECT_FLOAT_EQ(record(1).Frame_Angle, 90.0f);
  EXPECT_EQ(record(1).Frame_Axis, (korv::Vec3f{{0.0f, 0.0f, 1.0f}}));
  const std::string w = written();
  EXPECT_NE(w.find("! Angle and axis of rotation matrix to local orthogonal frame\n 90.0000    0.0000  0.0000  1.0000\n"),
            std::string::npos);
  fixed_point(one(head + " 90.0 0.0 0.0 0.0\n"), "angle");
  // Two integers and four labels: kept as text, written under its comment.
  ASSERT_TRUE(read_text(one(head + frame_atoms))) << message(1);
  EXPECT_EQ(record(1).Frame_By_Atoms, -1);
  EXPECT_EQ(trimmed(record(1).Frame_Text), "1  2  Fe1  O1  O2  O3");
  EXPECT_EQ(record(1).Frame_Axis, (korv::Vec3f{{0.0f, 0.0f, 1.0f}}));
  EXPECT_NE(written().find("! Ia  Ip   Atom1   Atom2   Atom3   Atom4  <-- Info to calculate local Cartesian frame\n"
                           "1  2  Fe1  O1  O2  O3\n"),
            std::string::npos);
  fixed_point(one(head + frame_atoms), "atoms");
  // Neither four numbers nor two integers and four labels: reading stops
  // there, naming the line.
  EXPECT_FALSE(read_text(one(head + "  1.5  Fe1  O1\n")));
  EXPECT_NE(korv::FindFMT_Error_Code, 0);
}

TEST_F(FormModels, RecordsNumberedOverPhasesInFileOrder) {
  const std::string m1 = atom_line("Mn1", "MULT", 4, 7) + group(1, 0) + group(1, 0) + group(1, 0) + group(1, 0) +
                         group(1, 0, 4) + "  1  2  3  4  5  6\n" + frame_axis;
  const std::string m2 = atom_line("Mn2", "MULT", 4, 7) + group(1, 0) + group(1, 0) + group(1, 0) + group(1, 0) +
                         group(1, 0, 4) + "  6  5  4  3  2  1\n" + frame_atoms;
  const std::string s1 = atom_line("O1", "SASH", 4, 7) + group(1, 0) + group(1, 0) + "ylmp  2\n 2 0 1  4 0 1\n";
  const std::string d1 = atom_line("Mn3", "DIPO", 5, 7) + group(1, 0) + group(1, 0) + "  2  4\n" + frame_axis + betas;
  const std::string text = job({{3, m1 + s1 + m2}, {1, d1}});
  fixed_point(text, "two phases");
  ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
  ASSERT_EQ(Job.Form_Models.size(), 3u);
  EXPECT_EQ(atom(1).Spc, 1);
  EXPECT_EQ(atom(2).Spc, 1);  // the SASH record
  EXPECT_EQ(atom(3).Spc, 2);
  EXPECT_EQ(atom(4).Spc, 3);
  EXPECT_EQ(record(1).Exponents(6), 6);
  EXPECT_EQ(record(2).Exponents(6), 1);
  EXPECT_EQ(record(2).Frame_By_Atoms, -1);
  EXPECT_EQ(record(3).Exponents(2), 4);
  EXPECT_EQ(Pcr_Body.N_Sash, 1);
  EXPECT_EQ(Pcr_Body.Sash[0].N_Terms, 2);
  // Spc is written as the record number whatever the file gave.
  const std::string w = written();
  EXPECT_NE(w.find("Mn2    MULT      1  0    0.00000   0.00000   0.50000   0.18160   0.50000    4    2"),
            std::string::npos) << w;
  EXPECT_NE(w.find("Mn3    DIPO      1  0    0.00000   0.00000   0.50000   0.18160   0.50000    5    3"),
            std::string::npos);
}

// Each atom writes its own record: deleting the first phase or copying a
// phase leaves every frame with its atom, and the file numbers them anew.
TEST_F(FormModels, RecordsStayWithTheirAtomsWhenPhasesAreEdited) {
  const std::string m1 = atom_line("Mn1", "MULT", 4, 0) + group(1, 0) + group(1, 0) + group(1, 0) + group(1, 0) +
                         group(1, 0, 4) + "  1  2  3  4  5  6\n" + "  10.0 1.0 0.0 0.0\n";
  const std::string d1 = atom_line("Mn3", "DIPO", 4, 0) + group(1, 0) + group(1, 0) + "  2  4\n" + "  20.0 0.0 1.0 0.0\n";
  ASSERT_TRUE(read_text(job({{1, m1}, {1, d1}}))) << message(1);
  ASSERT_TRUE(Delete_Phase(Job, 1));
  Job.Options.Nph = 1;  // the editor's count, as its caller keeps it
  ASSERT_TRUE(read_text(written())) << message(1);
  ASSERT_EQ(Job.Form_Models.size(), 1u);
  EXPECT_EQ(atom(1).Spc, 1);
  EXPECT_FLOAT_EQ(record(1).Frame_Angle, 20.0f);
  EXPECT_EQ(record(1).Exponents(2), 4);
  ASSERT_TRUE(read_text(job({{1, m1}, {1, d1}}))) << message(1);
  ASSERT_TRUE(Copy_Phase(Job, 1));
  Job.Options.Nph = 3;
  ASSERT_TRUE(read_text(written())) << message(1);
  ASSERT_EQ(Job.Form_Models.size(), 3u);
  EXPECT_FLOAT_EQ(record(1).Frame_Angle, 10.0f);
  EXPECT_FLOAT_EQ(record(2).Frame_Angle, 20.0f);
  EXPECT_FLOAT_EQ(record(3).Frame_Angle, 10.0f);
  EXPECT_EQ(record(3).Exponents(6), 6);
  EXPECT_EQ(atom(3).Spc, 3);
}

TEST_F(FormModels, TableSizedFromTheFile) {
  std::string atoms;
  const int n = 60;
  for (int i = 1; i <= n; ++i)
    atoms += atom_line("Mn" + std::to_string(i), "DIPO", 4, 0) + group(1, 0) + group(2, 0) + korv::io::fmt("(2i3)", i, 3) +
             "\n" + frame_axis;
  const std::string text = job({{n, atoms}});
  ASSERT_TRUE(read_text(text)) << message(1);
  ASSERT_EQ(Job.Form_Models.size(), static_cast<size_t>(n));
  EXPECT_EQ(atom(n).Spc, n);
  EXPECT_EQ(record(n).Exponents(1), n);
  fixed_point(text, "60 records");
}

TEST_F(FormModels, NegativeTypeFiveReadsNoBetasUntilTheSetUp) {
  const std::string lines = atom_line("Mn", "HXAP", -5, 0) + group(1, 0) + group(2, 0) + group(3, 0, 1) + "  4  5\n" +
                            frame_axis;
  fixed_point(one(lines), "N_t -5");
  ASSERT_TRUE(read_text(one(lines))) << message(1);
  EXPECT_EQ(atom(1).N_t, -5);
  EXPECT_FLOAT_EQ(atom(1).Values(33), 3.0f);
  EXPECT_EQ(written().find("<-Betas"), std::string::npos);
  // The set-up makes it 5 with betas: the writer then gives the pair.
  Job.Atoms(1).N_t = 5;
  Job.Atoms(1).Values(15) = 0.004f;
  Job.Atoms(1).Codes(15) = 31.0f;
  const std::string w = written();
  EXPECT_NE(w.find("! Anisotropic displacement parameters (bet11, bet22, bet33, bet12, bet13, bet23)\n"
                   "   0.00000   0.00000   0.00400   0.00000   0.00000   0.00000 <-Betas\n"
                   "      0.00      0.00     31.00      0.00      0.00      0.00\n"),
            std::string::npos);
  ASSERT_TRUE(read_text(w)) << message(1);
  EXPECT_FLOAT_EQ(atom(1).Values(15), 0.004f);
  EXPECT_FLOAT_EQ(atom(1).Values(33), 3.0f);
}

// Every written value, codeword, radial integer and frame field, changed to
// values that its field holds exactly, reads back unchanged.
TEST_F(FormModels, RoundTripAfterChangingEveryValueAndCode) {
  struct Case {
    std::string typ;
    int last_slot, exponents;
    std::string lines;
  };
  const std::vector<Case> cases = {
      {"MULT", 50, 6, group(1, 0) + group(1, 0) + group(1, 0) + group(1, 0) + group(1, 0, 4) + " 1 1 1 1 1 1\n"},
      {"DIPO", 32, 2, group(1, 0) + group(1, 0) + " 1 1\n"},
      {"QUAD", 29, 2, group(1, 0) + group(1, 0, 4) + " 1 1\n"},
      {"HXAP", 33, 2, group(1, 0) + group(1, 0) + group(1, 0, 1) + " 1 1\n"},
      {"DISP", 28, 3, group(1, 0) + group(1, 0, 3) + " 1 1 1\n"},
      {"SASH", 32, 0, group(1, 0) + group(1, 0) + "klj   1\n 4 1\n"},
  };
  for (const Case& c : cases) {
    const std::string text = one(atom_line("Mn", c.typ, 5, 0) + c.lines + (c.exponents ? frame_axis : "") + betas);
    ASSERT_TRUE(read_text(text)) << c.typ << ": " << message(1);
    Refine_Atom_Type& a = Job.Atoms(1);
    for (int s = 13; s <= c.last_slot; ++s) {
      a.Values(s) = 0.125f * static_cast<float>(s % 9) - 0.25f;
      a.Codes(s) = 10.0f * static_cast<float>(s) + 1.0f;
    }
    if (c.exponents) {
      Form_Model_Record& r = Job.Form_Models[0];
      for (int i = 1; i <= c.exponents; ++i) r.Exponents(i) = 10 * i - 25;
      r.Frame_Angle = -45.5f;
      r.Frame_Axis = korv::Vec3f{{0.25f, -0.5f, 0.75f}};
    }
    const Refine_Atom_Type changed = a;
    const std::vector<Form_Model_Record> models = Job.Form_Models;
    const std::string w1 = written();
    ASSERT_TRUE(read_text(w1)) << c.typ << ": " << message(1);
    for (int s = 13; s <= c.last_slot; ++s) {
      EXPECT_FLOAT_EQ(atom(1).Values(s), changed.Values(s)) << c.typ << " slot " << s;
      EXPECT_FLOAT_EQ(atom(1).Codes(s), changed.Codes(s)) << c.typ << " slot " << s;
    }
    EXPECT_TRUE(Job.Form_Models == models) << c.typ;
    EXPECT_EQ(written(), w1) << c.typ;
  }
  // The frame as atoms, changed: written back as held.
  ASSERT_TRUE(read_text(one(atom_line("Mn", "DIPO", 4, 0) + group(1, 0) + group(1, 0) + " 1 1\n" + frame_atoms)));
  korv::set_text(Job.Form_Models[0].Frame_Text, "3 1 Mn1 O2 O3 Mn2");
  ASSERT_TRUE(read_text(written())) << message(1);
  EXPECT_EQ(trimmed(record(1).Frame_Text), "3 1 Mn1 O2 O3 Mn2");
  // emptied, it is written as a rotation, so that the reader finds a line
  korv::set_text(Job.Form_Models[0].Frame_Text, "");
  ASSERT_TRUE(read_text(written())) << message(1);
  EXPECT_EQ(record(1).Frame_By_Atoms, 0);
  EXPECT_EQ(record(1).Frame_Axis, (korv::Vec3f{{0.0f, 0.0f, 1.0f}}));
}

// A model value or radial integer too wide for its field (F10.5 keeps a
// blank before it up to 999.99999, I3 holds 999) is read and written back
// whole after a blank, never as stars: the file reads back.
TEST_F(FormModels, ValueTooWideForItsFieldIsWrittenBackWhole) {
  struct Case {
    const char* what;
    std::string lines;
    bool too_wide;  // for the field it is written back in
  };
  const std::string dipo = atom_line("Mn", "DIPO", 4, 0);
  const std::vector<Case> cases = {
      {"A(11+) of 999.5 fits F10.5", dipo + "   0.10000  999.50000\n 0 0\n" + group(2, 0) + " 1 1\n" + frame_axis,
       false},
      {"A(11+) of 123456.5", dipo + "   0.10000 123456.5\n 0 0\n" + group(2, 0) + " 1 1\n" + frame_axis, true},
      {"radial exponent 1234", dipo + group(1, 0) + group(2, 0) + " 1234 1\n" + frame_axis, true},
      {"radial exponent 999", dipo + group(1, 0) + group(2, 0) + " 999 1\n" + frame_axis, false},
  };
  for (const Case& c : cases) {
    for (bool written_back : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (written_back ? ", Pcr 1" : ", Pcr 0"));
      std::string t = one(c.lines);
      if (!written_back) t = edited(t, "   0   0   1   0   1   0   4", "   0   0   1   0   0   0   4");
      ASSERT_TRUE(read_text(t)) << message(1) << " | " << message(2);
      if (written_back) {
        // the run writes a value too wide for its field whole: it reads back
        const Control_File_Values_Whole_Scope whole;
        const std::string w = written();
        EXPECT_EQ(w.find("**"), std::string::npos) << w;
        EXPECT_TRUE(read_text(w)) << message(1) << " | " << message(2);
      }
    }
  }
}

// A crystal atom of N_t -5 reads no betas: the writer gives none.
TEST_F(FormModels, CrystalAtomOfTypeMinusFiveWritesNoBetas) {
  std::string t = korv::test::read_file(fixture("phase_lamno3_magnetic.pcr"));
  t = edited(t, "   0   0   0 0.0 0.0 1.0  -1   0   3", "   1   0   0 0.0 0.0 1.0   0   0   0");
  const size_t s = t.find("P n m a                  <--"), e = t.find("!-------> Profile");
  t.replace(s, e - s, "P n m a                  <--Space group symbol\n");
  const std::string atoms = "Mn     MN3     0.00000  0.00000  0.50000  0.18160  0.50000   0   0  -5    0\n"
                            "                  0.00     0.00     0.00     0.00      0.00\n" +
                            group(1, 0) + group(2, 0);
  t.insert(t.find("!-------> Profile"), atoms);
  fixed_point(t, "crystal N_t -5");
  ASSERT_TRUE(read_text(t)) << message(1);
  EXPECT_EQ(written().find("<- Betas"), std::string::npos);
}


}  // namespace refine_control_file_form_models_test
