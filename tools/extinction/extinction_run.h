// extinspect: the extinction test over the tabulated settings of a crystal
// system, and its report on the screen and in <code>.spg.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "extinction_settings.h"

namespace extinspect {

// A setting that survived, with its absence count and (powder) position
// count.
struct Accepted_Setting {
  int entry = 0;  // row of Spgr_Info
  int absences = 0;
  int positions = 0;
};

// The table rows of a crystal system (M 15..162, O 163..409, T 410..494,
// R 495..526, H 527..553, C 554..612) and its name; false for another letter.
bool System_Range(char system, int& first, int& last, std::string& name);

// Outcome of a run.
struct Extinction_Result {
  bool ok = false;
  std::string message;  // why the run did not end normally
  bool stop_program = false;  // too few good reflections: the program ends after the message
  int ngood = 0, tested = 0;
  float imax = 0.0f, imin = 0.0f;
  std::vector<Ext_Reflection> reflections;
  std::vector<Accepted_Setting> groups;  // in the order listed
  std::vector<float> merits;             // powder: per listed group
};

// Runs the test on the reflection file of s (in its working directory):
// the report lines go to screen (the first with first = true) and to
// <code>.spg, written whole at the end (an older one is kept when it cannot
// be, and when it is named like the reflection file).  Spgr_Info must be
// filled.  A run that cannot go on (no file, a powder run without a
// wavelength, a result not written) ends with ok false and its message;
// the program goes on.  Too few good reflections end the run after the
// banner, conditions, title and reflection list with stop_program set.  A
// system letter none of the six tests no setting.
Extinction_Result Test_Space_Groups(Extinction_Settings& s,
                                    const std::function<void(const std::string& line, bool first)>& screen);

}  // namespace extinspect
