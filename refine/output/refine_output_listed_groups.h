// Phases given by their operators for the tests of the exports: operator
// lists of International Tables A, a phase record built from a list, and
// the images of a general point under a list of operator texts.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_crystallographic_symmetry_optext.h"
#include "refine_job_model.h"

namespace refine::output_test::listed_groups {

// No. 173, P 63.
inline const std::vector<std::string> P63 = {"x,y,z",       "-y,x-y,z",     "-x+y,-x,z",
                                             "-x,-y,z+1/2", "y,-x+y,z+1/2", "x-y,x,z+1/2"};
// No. 176, P 63/m.
inline const std::vector<std::string> P63m = {"x,y,z",      "-y,x-y,z",     "-x+y,-x,z",     "-x,-y,z+1/2",
                                              "y,-x+y,z+1/2", "x-y,x,z+1/2", "-x,-y,-z",      "y,-x+y,-z",
                                              "x-y,x,-z",   "x,y,-z+1/2",   "-y,x-y,-z+1/2", "-x+y,-x,-z+1/2"};
// No. 12, C 1 2/m 1: (0,0,0)+ (1/2,1/2,0)+ x,y,z; -x,y,-z; -x,-y,-z; x,-y,z.
inline const std::vector<std::string> C2m = {"x,y,z",         "-x,y,-z",          "-x,-y,-z",          "x,-y,z",
                                             "x+1/2,y+1/2,z", "-x+1/2,y+1/2,-z", "-x+1/2,-y+1/2,-z", "x+1/2,-y+1/2,z"};
// No. 2, P -1.
inline const std::vector<std::string> P1bar = {"x,y,z", "-x,-y,-z"};

// The phase given by its operators (Isy 1): its listed operators, Cen and
// the record the control file's reader builds from them.
inline void Set_Listed_Group(Refine_Phase_Type& ph, const char* symbol, const std::vector<std::string>& listed,
                             int cen) {
  ph.Isy = 1;
  ph.Cen = cen;
  ph.Nsym = static_cast<int>(listed.size());
  korv::Array1<std::string> texts(ph.Nsym);
  for (int i = 1; i <= ph.Nsym; ++i) texts(i) = listed[static_cast<size_t>(i - 1)];
  korv::Set_SpaceGroup(symbol, ph.SpG, &texts, ph.Nsym, "FIX");
}

using Image = std::vector<long>;

inline const korv::Vec3f General_Point{{0.113f, 0.271f, 0.389f}};

// A point reduced into the cell, in thousandths.
inline Image Image_Of(const korv::Vec3f& r) {
  Image v;
  for (int i = 1; i <= 3; ++i) v.push_back(std::lround((r(i) - std::floor(r(i))) * 1000) % 1000);
  return v;
}

// Images of the general point under operator texts such as "-x+1/2,y,-z".
inline std::multiset<Image> Images(const std::vector<std::string>& ops) {
  std::multiset<Image> s;
  for (const std::string& op : ops) {
    korv::Mat3i R{};
    korv::Vec3f t{};
    korv::read_xsym(op, 1, R, &t);
    korv::Vec3f r;
    for (int i = 1; i <= 3; ++i) {
      r(i) = t(i);
      for (int j = 1; j <= 3; ++j) r(i) += static_cast<float>(R(i, j)) * General_Point(j);
    }
    s.insert(Image_Of(r));
  }
  return s;
}

// Cells of the cases below: fluorapatite (shared data real/fluorapatite),
// and a monoclinic and a triclinic cell of no particular crystal.
inline const korv::Vec<float, 6> Hex_Cell{{9.371724f, 9.371724f, 6.885867f, 90.0f, 90.0f, 120.0f}};
inline const korv::Vec<float, 6> Mono_Cell{{5.0f, 6.0f, 7.0f, 90.0f, 100.0f, 90.0f}};
inline const korv::Vec<float, 6> Tric_Cell{{5.0f, 6.0f, 7.0f, 80.0f, 85.0f, 95.0f}};

// An atom as the tests' own site records take it: label, type, x, y, z,
// B and occupancy.
struct Listed_Site {
  const char* label;
  const char* typ;
  float x, y, z, biso, occ;
};

// Fluorapatite, P 63/m: F on 2a, Ca1 on 4f, O7 on 12i, occupancies m/12.
inline const std::vector<Listed_Site> Fluorapatite_Sites = {
    {"F4", "F", 0.0f, 0.0f, 0.25f, 0.5f, 2.0f / 12},
    {"Ca1", "CA", 0.333333f, 0.666667f, 0.001913f, 0.5f, 4.0f / 12},
    {"O7", "O", 0.339510f, 0.258126f, 0.070641f, 0.5f, 12.0f / 12}};
// P -1 with Na on 1a (m/G = 1/2).
inline const std::vector<Listed_Site> P1bar_Sites = {{"Na1", "NA", 0.0f, 0.0f, 0.0f, 0.5f, 0.5f},
                                                     {"Cl1", "CL", 0.21f, 0.33f, 0.42f, 0.5f, 1.0f}};
// C 1 2/m 1 with Mg on 2a (m/G = 2/8).
inline const std::vector<Listed_Site> C2m_Sites = {{"Mg1", "MG", 0.0f, 0.0f, 0.0f, 0.5f, 0.25f},
                                                   {"O1", "O", 0.11f, 0.23f, 0.37f, 0.5f, 1.0f}};
// One atom in a general position.
inline const std::vector<Listed_Site> General_Site = {{"O1", "O", 0.11f, 0.23f, 0.37f, 0.5f, 1.0f}};

// The sites as a test file's own record type S.
template <class S>
std::vector<S> Sites_As(const std::vector<Listed_Site>& sites) {
  std::vector<S> out;
  for (const Listed_Site& a : sites) out.push_back(S{a.label, a.typ, a.x, a.y, a.z, a.biso, a.occ});
  return out;
}

// A phase given by its operators with Cen beside the list, and the whole
// group it stands for.
struct Whole_Group_Case {
  const char* symbol;
  korv::Vec<float, 6> cell;
  std::vector<std::string> listed;
  int cen;
  std::vector<Listed_Site> sites;
  std::vector<std::string> group;
};

// With Cen 2 beside the list, or the centring of the symbol left out of
// it, and the whole group listed.
inline std::vector<Whole_Group_Case> Whole_Group_Cases() {
  return {
      {"P 63/m", Hex_Cell, P63, 2, Fluorapatite_Sites, P63m},
      {"P 63/m", Hex_Cell, P63m, 1, Fluorapatite_Sites, P63m},
      {"P -1", Tric_Cell, {"x,y,z"}, 2, P1bar_Sites, P1bar},
      {"C 1 2/m 1", Mono_Cell, {"x,y,z", "-x,y,-z"}, 2, C2m_Sites, C2m},
      {"P 63", Hex_Cell, P63, 1, General_Site, P63},
  };
}

// The operator texts of a CIF's symmetry loop, quotes taken off.
inline std::vector<std::string> CIF_Operator_Loop(const std::vector<std::string>& lines) {
  std::vector<std::string> ops;
  bool in = false;
  for (const auto& s : lines) {
    if (s.rfind("    _symmetry_equiv_pos_as_xyz", 0) == 0) {
      in = true;
    } else if (in && s.size() >= 2 && s.front() == '\'' && s.back() == '\'') {
      ops.push_back(s.substr(1, s.size() - 2));
    } else if (in) {
      break;
    }
  }
  return ops;
}

// The words of the first line beginning with key.
inline std::vector<std::string> Words_Of_Line(const std::vector<std::string>& lines, const std::string& key) {
  std::vector<std::string> w;
  for (const auto& s : lines)
    if (s.rfind(key, 0) == 0) {
      std::istringstream in(s);
      for (std::string x; in >> x;) w.push_back(x);
      break;
    }
  return w;
}

// A CIF writer on every whole-group case: the operator loop holds every
// operator of the group once, and the occupancy column of each atom is
// the chemical one, 1, from the multiplicities of that group.  write(c)
// builds the phase of c, writes the file and returns its lines.
template <class Write>
void Expect_Whole_Group_In_CIF(Write write) {
  for (const Whole_Group_Case& c : Whole_Group_Cases()) {
    const std::string what = std::string(c.symbol) + " listed " + std::to_string(c.listed.size()) + " Cen " +
                             std::to_string(c.cen);
    const std::vector<std::string> l = write(c);
    EXPECT_EQ(Images(CIF_Operator_Loop(l)), Images(c.group)) << what;
    for (const Listed_Site& a : c.sites) {
      const auto w = Words_Of_Line(l, std::string(" ") + a.label + " ");
      ASSERT_GE(w.size(), 6u) << what << " " << a.label;
      EXPECT_EQ(w[5], "1.00000") << what << " " << a.label;
    }
  }
}

}  // namespace refine::output_test::listed_groups
