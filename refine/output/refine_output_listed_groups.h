// Phases given by their operators for the tests of the exports: operator
// lists of International Tables A, a phase record built from a list, and
// the images of a general point under a list of operator texts.
#pragma once

#include <cmath>
#include <set>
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

}  // namespace refine::output_test::listed_groups
