// The magnetic space group of a phase whose control file lists its
// operators, each with one matrix acting on the moments: the time reversal
// of each operator, the parent space group and the group's symbol, so that
// the results and the magnetic CIF can state the group the operators make.
#pragma once

#include <string>

#include "korv_magnetic_symmetry_records.h"
#include "refine_job_model.h"

namespace refine {

// True when the phase has no propagation vector, or when each of its
// vectors is one of the reciprocal lattice (integral indices obeying the
// centring of the lattice letter of the phase's space-group symbol): the
// structure is then commensurate with k = 0.
bool Zero_Propagation_Vectors(const Refine_Phase_Type& P);

// Builds G from the listed operators of phase P: every operator (W, w) with
// its centrings (the lattice letter of the phase's space-group symbol) and,
// for a centric list, its inverse, each with the time reversal s that its
// moment matrix M shows: M = s det(W) W for an axial vector.  Only a
// commensurate structure with k = 0 (no vector, or only vectors of the
// reciprocal lattice) and one matrix set has a magnetic space group of its
// own cell; otherwise (a matrix that is not +-det(W) W, a magnetic phase
// factor, basis functions, several matrix sets, another k vector)
// the result is false and why says what stands in the way.  The group is
// completed by the library (type, centrings, reduced set) and named by
// Name_Listed_Magnetic_Group.
bool Listed_Magnetic_Group(const Refine_Phase_Type& P, korv::Magnetic_Space_Group_Type& G,
                           std::string* why = nullptr);

// The parent group of G (the space group of its operators without time
// reversal, by the tabulated settings) into parent_number and
// parent_symbol, and, when the parent is in its standard setting, the
// Hermann-Mauguin symbol with primes on the elements combined with time
// reversal into bns_symbol (P n' m a' is written "Pn'ma'") with group_type
// 1 or 3.  The symbol is found by building each priming of the parent's
// symbol and comparing operators and signs as sets.  Returns false when
// no symbol was found (the parent may still be named).
bool Name_Listed_Magnetic_Group(korv::Magnetic_Space_Group_Type& G);

// The BNS number of G's symbol (with its parent number) and its serial
// number in the magnetic database, from the database's compiled-in index
// (refine_magnetic_group_index_data.h): no file is read.  False, the
// numbers untouched, when the database has no such group.
bool Number_From_Magnetic_Database(korv::Magnetic_Space_Group_Type& G);

}  // namespace refine
