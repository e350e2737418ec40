// The instrument dialog of a pattern (131): zero shift, the two terms of the
// scattering-variable correction and the wavelength (2theta), or the
// time-of-flight or energy calibration and the bank angle, and for the
// time-of-flight profile 10 the thermal part of the d to TOF relation.
// OK reads every cell first and stores them together; a cell without a
// number stores nothing and the dialog stays open.
#pragma once

namespace quillbox {

void Instrument_Params_Dialog(int p);

// The refinement dialog's page dialogs of this folder (instrument, further
// parameters) installed in its slots.
void Install_Refinement_Page_Dialogs();

}  // namespace quillbox
