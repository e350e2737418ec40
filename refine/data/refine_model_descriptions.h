// Listing texts that describe the size-broadening model (Size-Model) and the
// strain-broadening model (Strain-Model) of a phase.  The broadening itself
// is computed by the microstructure routines of the profile engine.
#pragma once

namespace refine {

// The description lines of size model `model` on unit (the listing by
// default); a number without description writes nothing.
void Write_Size_Model_Description(int model, int unit = 7);

// The description and formula of strain model `model` (1 to 11), followed by
// one blank line; any other number writes nothing.
void Write_Strain_Model_Description(int model, int unit = 7);

}  // namespace refine
