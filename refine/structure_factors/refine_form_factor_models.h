// Magnetic form factors of atoms whose magnetisation density is a model
// named by the atom's type: one p, d or f orbital (DIPO, QUAD, HXAP), an
// sp-hybrid orbital (DISP) or a multipole expansion (MULT); the radial
// integrals <j_L> of hydrogen-like and Slater-type orbitals; the real Gaunt
// coefficients of the orbital densities; and the structure factor of the
// magnetisation density of a phase for the spin-density map.
//
// Plane-wave expansion of a density rho(r) = sum_LM R_L(r) c_LM y_LM(r^):
// F(Q) = 4 pi sum_LM i^L <j_L>(Q) c_LM y_LM(Q^), <j_L> = int R_L j_L(Qr) r^2 dr
// (International Tables C, 6.1.2.3; P. J. Brown, ibid. 4.4.5).
//
// Atom parameters are the atom's Values(k) (k = 19 .. 50 the model
// coefficients, laid out per model as the control file's comment lines name
// them); the radial integers and the local frame are the atom's record of
// Job.Form_Models (its Spc).  Derivative arrays are indexed by parameter k
// (1-based, at least 64 elements; a smaller one is taken as absent).
// Orbital phases are in degrees; their derivatives are per degree.
//
// Module state: the Gaunt tables (built at the first call), the density
// coefficients of each orbital atom (rebuilt when its amplitudes or phases
// change) and the message flags; call the module from one thread.
#pragma once

#include <span>
#include <string_view>
#include <string>

#include "korv_arrays.h"

namespace refine {

inline constexpr double Bohr_Radius = 0.52917725;  // Angstrom

// Radial integrals <j_2i> (i = 0 .. lmax/2) of the normalised hydrogen-like
// R_nl with effective charge Zeff, into jL[i], and d<j_2i>/dZeff into
// djL[i]; both cleared over their whole extent first (lmax < 0: nothing
// more).  n <= l, or a Zeff of 0 or below, stops the run (Invalid_N_Text,
// Zeff_Text in the stop box).
inline constexpr std::string_view Invalid_N_Text = " Invalid n in hydrogen-like radial function";
inline constexpr std::string_view Invalid_N_Cross_Text = " Invalid n in hydrogen-like radial function ";
inline constexpr std::string_view Zeff_Text = "Zeff smaller or equal zero in hydrogen-like radial function";
void Hydrogen_Radial_Integrals(int n, int l, int lmax, float Zeff, float k, std::span<float> jL, std::span<float> djL);

// The same for the normalised Slater function N r^n exp(-zeta r), zeta in
// 1/Angstrom, derivatives with respect to zeta; zeta of 0 or below is
// taken as Zeff_Floor (with derivatives 0), where the integrals would not
// be finite.
inline constexpr float Zeff_Floor = 1.0e-3f;
void Slater_Radial_Integrals(int n, int lmax, float zeta, float k, std::span<float> jL, std::span<float> djL);

// jL[0] = int R_n0(Zs) R_n1(Zp) j_1(kr) r^2 dr, djL[0] its derivative with
// respect to Zp, djL[1] with respect to Zs.  n < 2 (Invalid_N_Cross_Text),
// or a Zp or Zs of 0 or below, stops the run.
void Hydrogen_SP_Cross_Integral(int n, float Zp, float Zs, float k, std::span<float> jL, std::span<float> djL);

// <j0>, <j2>, <j4>, <j6> (as many as jL holds, at most 4) from the
// magnetic coefficient sets of species row `species` of pattern Ipat:
// A exp(-a s^2) + B exp(-b s^2) + C exp(-c s^2) + D, times s^2 for L > 0.
// djL is cleared.  A row out of range gives zeros.
void Tabulated_Radial_Integrals(int Ipat, int species, float Stl2, std::span<float> jL, std::span<float> djL);

// Real Gaunt coefficient G = int y_l1m1p1 y_l2m2p2 y_LMP dOmega of the real
// harmonics of Real_Spher_Harm (p = +1 cosine, -1 sine), l1, l2 <= 3,
// L <= 6; computed once by Gauss-Legendre quadrature in cos(theta) and an
// equal-step rule in phi, exact for these degrees.  0 out of range.
double Real_Gaunt(int l1, int m1, int p1, int l2, int m2, int p2, int L, int M, int P);

// The model routines: F = Ff_Re + i Ff_Im in units of the model's
// population, for the scattering-vector direction Model_Dir in the atom's
// local frame (any length).  The orbital routines reduce the atom's phase
// values modulo 360 in the job model and raise a Slater exponent of 0 or
// below to Zeff_Floor there.
void Form_Factor_P_Orbital(int Ipat, int Iat, float Stl2, const korv::Vec3f& Model_Dir, float& Ff_Re, float& Ff_Im,
                           korv::Array1<float>* dFf_Re = nullptr, korv::Array1<float>* dFf_Im = nullptr);
void Form_Factor_D_Orbital(int Ipat, int Iat, float Stl2, const korv::Vec3f& Model_Dir, float& Ff_Re, float& Ff_Im,
                           korv::Array1<float>* dFf_Re = nullptr, korv::Array1<float>* dFf_Im = nullptr);
void Form_Factor_F_Orbital(int Ipat, int Iat, float Stl2, const korv::Vec3f& Model_Dir, float& Ff_Re, float& Ff_Im,
                           korv::Array1<float>* dFf_Re = nullptr, korv::Array1<float>* dFf_Im = nullptr);
void Form_Factor_SP_Hybrid(int Iat, float Stl2, const korv::Vec3f& Model_Dir, float& Ff_Re, float& Ff_Im,
                           korv::Array1<float>* dFf_Re = nullptr, korv::Array1<float>* dFf_Im = nullptr);
void Form_Factor_Multipole(int Iat, float Stl2, const korv::Vec3f& Model_Dir, float& Ff_Re, float& Ff_Im,
                           korv::Array1<float>* dFf_Re = nullptr, korv::Array1<float>* dFf_Im = nullptr);

// The entry point: the model routine chosen by the atom's type (DIPO, QUAD,
// HXAP, DISP, MULT, compared exactly), its result times the magnetic
// scattering length of one Bohr magneton, 0.269542 (10^-12 cm).  Derivative
// entries 19 .. 32 of parameters not refined are zeroed.  Any other type
// (OCTU included) gives 0 with zero derivatives.  Derivatives are formed
// only when both arrays are given.
void Form_Factor_By_Model(int Ipat, int Iat, float Stl2, const korv::Vec3f& Model_Dir, float& Ff_Re, float& Ff_Im,
                          korv::Array1<float>* dFf_Re = nullptr, korv::Array1<float>* dFf_Im = nullptr);
void Form_Factor_By_Model_Value(int Ipat, int Iat, float Stl2, const korv::Vec3f& Model_Dir, float& Ff_Re,
                                float& Ff_Im);

// Form factor of an MPOL atom from species row `species` of pattern Ipat:
// 0.269542 [W1 <j0> + s^2 (W2 J2 + W3 J4 + W4 J6)], W1..W4 the atom's values
// 19..22, J_L the coefficient sums of the tabulated sets; Ff_Im = 0.  A row
// out of range gives 0.
void Form_Factor_Gaussian_Sum_Value(int Ipat, int species, int Iat, float Stl2, float& Ff_Re, float& Ff_Im);
// The same with the derivatives (64 entries each, entry q for value q):
// dFf_Re(19 .. 22) = 0.269542 (<j0>, s^2 J2, s^2 J4, s^2 J6) for the
// weights that are refined, every other entry 0.
void Form_Factor_Gaussian_Sum(int Ipat, int species, int Iat, float Stl2, float& Ff_Re, float& Ff_Im,
                              korv::Array1<float>* dFf_Re = nullptr, korv::Array1<float>* dFf_Im = nullptr);

// Structure factor of the magnetisation density of phase Iph (atoms Iat0 +
// 1 .. Iat0 + Nat, operators 1 .. Nsym of its space group, Cen 1 acentric,
// 2 centric with the cosine terms only) for the spin-density map:
//   F = N_L Cen / (V_occ 0.269542) sum_atoms (K + iL) sum_ops a f exp(i phi)
// with N_L the lattice points of the group, V_occ the phase's occupancy
// normalisation, a the anisotropic factor and f the model form factor at
// the scattering direction rotated into the atom's local frame.  MPOL atoms
// (Atom_Species <= 0) give K + iL from their tabulated sets; model atoms
// (Atom_Species < 0) f; an atom with a positive Atom_Species, and any
// other, nothing.  Fsd_Mod_Phase = (|F|, phase in [0, 2 pi)); the phase
// of a zero F keeps its incoming value (Cen 1) or is 0 (Cen 2).  V_occ <= 0
// or a count out of range gives F = 0.
void Atom_Spin_Density_Terms(int Ipat, int Iph, int Nsym, int Nat, int Iat0, int Cen, const korv::Vec3f& Hvec,
                             float Stl2, float V_occ, korv::Vec<float, 2>& Fsd_Mod_Phase,
                             korv::Vec<float, 2>* Fsd_AB = nullptr);

// The messages of the model routines (a zero-norm orbital, an invalid
// principal number, no tabulated radial integrals) are given once per atom
// until this is called (the run set-up calls it).
void Reset_Form_Model_Messages();

}  // namespace refine
