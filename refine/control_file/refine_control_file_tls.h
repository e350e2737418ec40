// Control file: TLS parameter lines of a rigid-body phase (Jbt +-4 with
// Furth not 0), one name, value and codeword per line, at positions 98 to
// 97 + Furth of the phase's parameters in each pattern.
#pragma once

#include "refine_control_file_body_internal.h"

namespace refine::pcr {

bool Read_TLS_Lines(int p, int k);
void Write_TLS_Lines(Lines& out, int p, int k);

}  // namespace refine::pcr
