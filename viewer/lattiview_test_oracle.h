// The viewer's tests call the shared python3 oracles by this name.
#pragma once

#include "korv_test_oracle.h"

namespace lattiview_test_oracle = korv_test_oracle;
