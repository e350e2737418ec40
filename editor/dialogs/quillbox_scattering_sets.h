// The user-given scattering sets dialog (122) of one pattern: sets given by
// an analytical form factor (or only their anomalous terms, or a neutron
// scattering length) and tabulated sets.
#pragma once

namespace quillbox {

// Dialog 122 for pattern p.  A set is tabulated when the pattern's sets
// are (Nsc < 0) and it has a form factor; the model holds either kind of
// pattern, so tabulated sets go with sets of anomalous terms or scattering
// lengths only.  OK checks every row (its cells, the total of 30 sets, at
// least one point per tabulated set) and stores all, or nothing with a box
// and the dialog open; Cancel stores nothing.
void Scattering_Sets_Dialog(int p);

}  // namespace quillbox
