// layerfault template from a CIF file: a starting model whose layer types
// cut the cell into slabs of equal height along c, stacked periodically.
#pragma once

#include <string>

namespace layerfault {

// Fills the model from the CIF file cif_name: n layer types of height h
// (fraction of c), each holding the atoms with (j - 1) h <= z < j h, placed
// relative to its lowest atom, and the periodic sequence 1, 2, ..., n, 1.
// False, with a message, when the file, its cell or its atoms cannot be read,
// when n is not 1..20 or h not positive, or a layer would hold more than 200
// atoms.
bool build_model_from_cif(const std::string& cif_name, int n, float h);

}  // namespace layerfault
