// thermopt_observations: the single-crystal intensities and the integrated
// powder profile the optimizer scores a structure against, their readers and
// the closing report of observed and calculated structure factors.
#pragma once

#include <optional>
#include <string>

#include "korv_arrays.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_reflections_utilities.h"

namespace thermopt {

// One point of the integrated profile: reflections first..last contribute,
// weight(1..nref) their weights in that order.
struct Profile_Point_Type {
  float yobs = 0.0f;
  float ycalc = 0.0f;
  float extra = 0.0f;
  float variance = 0.0f;
  float x = 0.0f;  // 2theta, degrees
  int nref = 0;
  int first = 0;
  int last = 0;
  korv::Array1<float> weight;
};

struct Observed_Profile_Type {
  int npoints = 0;
  int nref_file = 0;
  float sum_yobs = 0.0f;
  float mean_variance = 0.0f;
  korv::Array1<Profile_Point_Type> point;
};

// One observed intensity shared by nref reflections: h(1..3, m) as read,
// code(m) the sixth column, p(m) the member's position in Obs_Reflections.
struct Observation_Group_Type {
  int nref = 0;
  korv::Array2<int> h;
  korv::Array1<int> code;
  korv::Array1<int> p;
  float Gobs = 0.0f;
  float SGobs = 0.0f;
};

struct Observation_Group_List_Type {
  int nobs = 0;
  korv::Array1<Observation_Group_Type> group;
};

extern korv::Reflection_List_Type Obs_Reflections;
extern Observation_Group_List_Type Obs_Groups;
extern Observed_Profile_Type Obs_Profile;
extern float Obs_Lambda;
extern float Obs_Sum;
extern float Obs_Scale;                    // 1 at start
extern korv::Array1<float> Obs_TwoTheta;   // from the .int layout only
extern int Obs_Max_Reflections;            // 0: no limit
extern bool Obs_Int_Layout;
extern bool Profile_Weight_Given;          // a WEIGHT line came before PROFILE-OBS
extern int Profile_Weight_Mode;
extern bool Obs_Error;
extern std::string Obs_Error_Message;      // 256 characters

// Reflections h k l F sigma, one a line (plain layout), sorted by increasing
// sin(theta)/lambda (ties keep the file order); or, when the name holds
// ".int", a title, a free line, the wavelength and lines h k l F sigma
// . . . 2theta in file order, a negative F stored as 1e-5.  The list ends at
// the first line that cannot be read.  A wavelength that is not positive is
// refused.
void Read_Observations(const std::string& filename, const korv::Cell_Type& cell, const korv::Space_Group_Type& spg,
                       bool friedel, korv::Reflection_List_Type& reflections);

// Grouped observations, lines h k l G sigma code: consecutive lines form one
// group closed by the line whose G is above 0 (its G and sigma are the
// group's).  The reflections, sorted by sin(theta)/lambda, are merged with
// the equivalents that follow them; groups point into the merged list.
void Read_Observation_Groups(const std::string& filename, const korv::Cell_Type& cell,
                             const korv::Space_Group_Type& spg, bool friedel, Observation_Group_List_Type& groups,
                             korv::Reflection_List_Type& reflections);

// The .spr profile file (".spr" appended to a name without a dot).  A point
// whose reflection range is outside 1..nref (the reflections read before,
// when nref > 0) is refused with its line number.
void Read_Profile_Observations(const std::string& filename, int nref = 0);

// Observed and calculated structure factors with the R factor; radiation
// "NUC" or "nuc" titles the list for neutrons.
void Write_Reflection_Report(int lun, const korv::Reflection_List_Type& reflections,
                             std::optional<std::string> radiation = std::nullopt);

// Groups against the sums of their members' |Fc|, scaled by
// Obs_Sum / sum |Fc| (1 when that sum is 0), which becomes Obs_Scale.
void Write_Group_Report(int lun, const Observation_Group_List_Type& groups,
                        const korv::Reflection_List_Type& reflections,
                        std::optional<std::string> radiation = std::nullopt);

}  // namespace thermopt
