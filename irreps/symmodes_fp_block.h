// symmodes, the block of basis functions for a refinement control file
// (SYMM, BASR and BASI lines per atom, between the start and end marks) and
// the Fourier coefficients Sk(j) of the listing as symbolic combinations of
// the basis functions (coefficient letters u, v, w, p, q, r, a, ...; named
// real constants r0, r1, ...; common constants factored out; a pair of
// constants shown as a phase factor).
#pragma once

#include <array>
#include <string>

#include "symmodes_basis.h"

namespace symmodes {

// Name of real constant k (0-based): r0..r9, p0..p9, q0..q9, s0..s9, t0..t9.
std::string Real_Constant_Name(int k);

// Head lines of irrep nu on the block file (the atom list for nu = 1).
void Fp_Representation_Head(int fp, int site, const Basis_Set& B);

// The Fourier-coefficient section on lun and the block on fp (fp <= 0: none).
void Fp_Representation_Block(int lun, int fp, int site, const Basis_Set& B);

// out = "(e1,e2,e3)", or "f.(e1/f,e2/f,e3/f)" when every term of every
// expression carries the constant f before the first "." (the expressions
// are rewritten then): r0.u, -r0.v and 0 give r0.(u,-v,0).
void Factor_Common_Constant(std::array<std::string, 3>& e, std::string& out);

}  // namespace symmodes
