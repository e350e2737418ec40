// The cost of a trial configuration of a global search: the calculated
// integrated intensities of one phase's reflections against the observed
// ones (an R-factor on the intensities in percent, or a reduced chi-square),
// with the nuclear block structure-factor kernel it uses and the table of
// scattering factors per atom and reflection that makes it cheap.
//
// The atoms' trial parameters are read from the job model (columns 1-3
// x, y, z; 4 B; 5 occupancy; 13-18 beta11, beta22, beta33, beta12, beta13,
// beta23) and the scale factors from the phase's profile slots in the
// pattern; everything else (reflections, observations, species, plot) is in
// an Anneal_Data record of the search's own, so that a search writes into
// no run array.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "korv_arrays.h"
#include "korv_crystallographic_symmetry.h"
#include "refine_job_model.h"

namespace refine {

inline constexpr int Search_Max_Scales = 24;
inline constexpr int Search_Max_Species = 30;

// Profile slot of scale factor n (1..24) of a phase in a pattern.
int Scale_Factor_Slot(int n);

// One reflection of the searched phase in one pattern.
struct Search_Reflection {
  int h = 0, k = 0, l = 0;
  int nvk = 0;            // propagation-vector number of a satellite, 0 for a main reflection
  float s = 0.0f;         // sin(theta)/lambda
  float fobs = 0.0f;      // observed intensity; < 0: the group's observation is at a later swept reflection
  float sigma = 0.0f;     // standard deviation of fobs
  float corr = 1.0f;      // correction (extinction and the like) of the calculated intensity
  int icod = 1;           // scale-factor number 1..24 (sign ignored); 0: not used
  float ff = 0.0f;        // calculated intensity (written by the cost)
  float asfa = 0.0f, bsfa = 0.0f;  // real and imaginary part of F (written, or read with Irf 3, -4)
};

// A scattering species of the pattern: f', f'', the form factor
// c0 + sum a_i exp(-b_i s^2) with its atomic number, and the magnetic form
// factor A exp(-a s^2) + B exp(-b s^2) + C exp(-c s^2) + D.
struct Search_Species {
  float fp = 0.0f, fpp = 0.0f;
  korv::Vec<float, 9> coef{};  // a1, b1, a2, b2, a3, b3, a4, b4, c0
  float Z = 0.0f;
  korv::Vec<float, 7> mag{};   // A, a, B, b, C, c, D
};

// An observation made of several reflections (a peak cluster): weight i
// (1..n) belongs to the reflection start + n - i.
struct Search_Cluster {
  float yobs = 0.0f, ycalc = 0.0f, variance = 0.0f, abscissa = 0.0f;
  float backg = 0.0f;  // the profile point's background (listed with the best profile)
  int start = 0;
  std::vector<float> weights;
};

struct Anneal_Data {
  // The phase's reflections in the pattern, 1..n; a search sweeps last .. first.
  korv::Array1<Search_Reflection> refl;
  // Species of the pattern and, per atom of the phase (1..Nat), its species
  // number (< 1: no scatterer; its absolute value selects f'') and magnetic
  // species number (0: none).
  korv::Array1<Search_Species> species = korv::Array1<Search_Species>(Search_Max_Species);
  korv::Array1<int> atom_species, atom_mag_species;
  // Species 1..table_species of a pattern with Nsc < 0 have their factors
  // as tables: table_lookup(j, 2000 s, f) interpolates that of species j,
  // false (f left) when its table has no point.
  int table_species = 0;
  std::function<bool(int, float, float&)> table_lookup;
  // Kernel settings: operators summed (the first n_ops of the group),
  // centring code (1: acentric, sine sums formed), intensity multiplier.
  int n_ops = 1, centring = 1, multiplier = 1;
  int Irf = 0, ipow = 0;
  bool electrons = false;  // |Jtyp| = 4
  // Atom-reflection term table: entry (last - r) Nat + i holds, in column 1,
  // the scattering factor and, in column 2, the magnetic form factor of atom
  // i at reflection r.  Its rows are its capacity.
  korv::Array2<float> terms = korv::Array2<float>(0, 2);
  // Observations: clusters when use_clusters, with their own sum of observed
  // intensities and mean variance; else the reflections' fobs.
  bool use_clusters = false;
  std::vector<Search_Cluster> clusters;
  float cluster_sum_obs = 0.0f, cluster_mean_variance = 0.0f;
  // Cost options: rescale on every evaluation, chi-square in place of R,
  // weighting scheme with its coefficients w1..w6 (w3 the s^2 factor),
  // limits lines, refined atom parameters of this job, and the observation
  // count and mean variance of the phase in the pattern.
  bool rescale = false, chi_square = false;
  int Iwg = 0;
  korv::Vec<float, 6> w{};
  int Nre = 0, refined_atom_params = 0;
  int n_obs = 0;
  float mean_variance = 0.0f;
  // Points for the plot, one per observation (own buffers).
  std::vector<float> plot_x, plot_obs, plot_calc;
  int plot_points = 0;
  // Mode-displaced positions (x, y, z per atom of a Jbt 6 phase) and the
  // flag that they are built for the current amplitudes.
  std::vector<float> mode_positions;
  bool modes_built = false;
  // Intensity of reflection r at scattering vector q (s2 = (sin theta /
  // lambda)^2) for the phase types without a kernel of the search's own
  // (Jbt other than 0 and 6): the run's kernels of the phase type.
  std::function<float(int r, const korv::Vec3f& q, float s2)> kernel;
  // Called on entry of every evaluation (of the cost and of the Monte Carlo
  // agreement factor), before the first intensity: the evaluation counter
  // goes up and the kernels' prepared moments (and cone axes) are cleared
  // there, so that each evaluation uses the trial values.
  std::function<void()> begin;
  // The correction of reflection r at q for the intensity ff (the run's
  // extinction correction); null: the corrections stay as filled.  The cost
  // refreshes it before each reflection's intensity, from the intensity the
  // last evaluation left, unless itypd is 2 (flipping ratios) or ipow is set.
  std::function<float(int r, const korv::Vec3f& q, float s2, float ff)> extinction;
  int itypd = 0;
  // Error of the last call.
  bool error = false;
  std::string message;
  // Size_Term_Table's refusal: the product NATM x NREF asked for (0: none).
  long long too_big = 0;
};

// Operators and centring code from a phase's group: the reduced set with
// the code of the group when the inversion is at the origin (cosines only);
// a centric group with its inversion elsewhere sums its inverted operators
// too, as an acentric set.
void Set_Search_Symmetry(const korv::Space_Group_Type& g, Anneal_Data& data);
// The same for a phase: a group built from its symbol (Isy 0) as above,
// otherwise the operator count and centring code of its symmetry reader
// (Nsym and Cen: a listed set with Cen 2 adds the centre at the origin).
void Set_Phase_Search_Symmetry(const Refine_Phase_Type& phase, Anneal_Data& data);

// Sizes the term table for nat atoms and nref reflections; false when
// nat * nref passes capacity, with the product in data.too_big (for the
// warning " W A R N I N G: Number of atoms x Reflections too big!: NATM x
// NREF =") and the stop-box text in data.message.
bool Size_Term_Table(Anneal_Data& data, int nat, int nref, int capacity);
// The warning of an oversized table, with its product, on the screen.
void Too_Big_Warning(const Anneal_Data& data);

// Fills the term table for the phase's atoms offset + 1 .. offset + Nat and
// the reflections last .. first (Nat = size of data.atom_species), with
// s^2 = 0.25 (g11 q1^2 + g22 q2^2 + g33 q3^2 + g12 q1 q2 + g13 q1 q3 +
// g23 q2 q3), q = (h, k, l) + k-vector of the phase.  metric holds
// g11, -, -, g12, g22, -, g13, g23, g33.  Electron scattering factors by the
// Mott-Bethe formula (International Tables C, 4.3.1.2):
// f_e = 0.023934 (Z - f_x) / s^2, at s = 0 its neutral-atom limit
// 0.023934 sum a_i b_i.  False (with a message) on a species number past the
// table, or a table too small for the range.
bool Precompute_Atom_Reflection_Terms(const Refine_Phase_Type& phase, int last, int first,
                                      const korv::Vec<float, 9>& metric, Anneal_Data& data);

// Intensity of reflection r (first <= r <= last) of the phase, under the
// first data.n_ops operators of its group, from the term
// table: F = sum_i f_i t_i sum_ops T exp(2 pi i (q' . x + q . tau)) with
// f'' in quadrature; Friedel average, or |F(h)|^2 with |Irf| = 4 and
// |ipow| < 2.  positions, when given, replaces the atoms' x, y, z (3 per
// atom of the phase).
void Struct_Factor_Block_Sim(const Job_Model_Type& job, int phase, int last, int r, int offset, int nat, const korv::Vec3f& q,
                             float s2, Anneal_Data& data, float& out, const std::vector<float>* positions = nullptr);


// The block kernel at the mode-displaced positions of a Jbt 6 phase; the
// positions are built when data.modes_built is clear (and the flag set),
// and kept until whoever changes the amplitudes clears it.
void Struct_Factor_Modes_Sim(const Job_Model_Type& job, int phase, int last, int r, int offset, int nat,
                             const korv::Vec3f& q, float s2, Anneal_Data& data, float& out);

// The cost of the configuration in the job model: calculated intensities of
// reflections last .. first, compared with the observations.  sum_obs is the
// sum of the per-reflection observations.  With plot the plot points are
// rewritten.  Phases of Jbt 0 (block kernel) and 6 (modes; the mode
// positions are rebuilt on every call); other phase types through
// data.kernel, refused without it.  False, with data.message, on a reflection outside the list, a
// scale number past 24 or a cluster outside the reflections.
bool Anneal_Cost(int pattern, int phase, int offset, int last, int first, float sum_obs, float& cost,
                 Anneal_Data& data, bool plot = false, Job_Model_Type& job = Job);

}  // namespace refine
