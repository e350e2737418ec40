// Control file: reader and writer of the rigid-body atom layout.
#pragma once

#include "refine_control_file_body_internal.h"
#include "refine_control_file_rigid_bodies.h"

namespace refine::pcr {

void Read_Rigid_Body_Atoms(int k, int nat, int offset);
void Write_Rigid_Body_Atoms(Lines& out, int k);

// The set-up's division by the layer-axis length for a rigid-body phase:
// free atoms' coordinate and the molecules' centres.
void Scale_Rigid_Body_Layer(int k, bool to_fractions);

}  // namespace refine::pcr
