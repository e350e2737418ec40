// Linked into every program of the suite: before main, PRAVELIN is set to
// the suite directory the executable lies in when the user has not set it.
#include "korv_suite.h"

namespace {

[[maybe_unused]] const bool korv_suite_adopted = korv::os::adopt_suite_directory();

}  // namespace
