// korv_random: random deviates of statistical distributions.
//
// Every deviate is drawn from one process-wide uniform source that returns
// single-precision values in [0, 1).  The source is the PCG32 generator
// (XSH-RR output on a 64-bit linear congruential state; M. E. O'Neill, "PCG:
// A family of simple fast space-efficient statistically good algorithms for
// random number generation", Harvey Mudd College HMC-CS-2014-0905, 2014).
// Its state is 64 bits, seeded with two integers; at program start it is as
// if seeded with (0, 0).  A seed restarts the sequence, so a run is
// reproducible from its seed.
//
// Deviates and values are returned through the last argument.  A routine that
// keeps set-up constants takes first: true computes and keeps them for the
// given parameters, false reuses the kept ones (the caller passes the same
// parameters again).  A call with first = false before any set-up of that
// routine sets up as if first were true.
//
// Failing routines set the error pair and leave their result unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "korv_arrays.h"

namespace korv {

// Error pair of the module (message of 150 characters, blank-padded).
extern bool Random_Error_Flag;
extern std::string Random_Error_Message;
void init_err_random();

// ---------------------------------------------------------------------------
// Uniform source

// PCG32 (XSH-RR 64/32).  seed(initstate, initseq) follows the reference
// seeding: the stream is selected by initseq, the position by initstate.
struct Pcg32 {
  std::uint64_t state = 0;
  std::uint64_t inc = 1;
  void seed(std::uint64_t initstate, std::uint64_t initseq);
  std::uint32_t next();
};

// Number of integers in a seed of the uniform source.
inline constexpr int uniform_seed_size = 2;

// Restarts the uniform source from a seed.
void seed_uniform_source(const std::array<int, uniform_seed_size>& seed);

// One draw of the uniform source: a float in [0, 1), a multiple of 2^-24.
float random_uniform();

// Replaces the built-in generator by f for every draw (a test feeds chosen
// values through it); an empty function restores the built-in generator,
// which continues where it stood.
void set_uniform_source(std::function<float()> f);

// Seeding dialogue: prompts on unit out, reads uniform_seed_size integers in
// free format from unit inp, echoes them and reseeds the source.  Units 5 and
// 6 when absent.  When the integers cannot be read, the source is left as it
// was and the error pair is set.
void seed_random_numbers(std::optional<int> inp = std::nullopt, std::optional<int> out = std::nullopt);

// ---------------------------------------------------------------------------
// Normal, exponential, Weibull, Cauchy

// Standard normal deviate, ratio of uniforms with quadratic bounds
// (J. L. Leva, ACM Trans. Math. Softw. 18 (1992) 449-453).
void random_normal(float& fn_val);

// Standard normal deviate by method 2 (Box-Muller) or 3 (ratio of uniforms,
// Kinderman and Monahan 1977); fn_val is unchanged for another method.
void random_normal_by_method(int method, float& fn_val);

void random_exponential(float& fn_val);       // mean 1
void random_Weibull(float a, float& fn_val);  // shape a, scale 1
void random_Cauchy(float& fn_val);            // standard Cauchy

// ---------------------------------------------------------------------------
// Gamma, chi-square, beta, Student's t

// Gamma deviate of shape s and scale 1: s > 1 as random_gamma_above_one,
// s < 1 as random_gamma_below_one, s = 1 as random_exponential.
void random_gamma(float s, bool first, float& fn_val);
// s > 1 (D. J. Best, Appl. Statist. 27 (1978) 181-182).
void random_gamma_above_one(float s, bool first, float& fn_val);
// 0 < s < 1 (D. J. Best, "A note on gamma variate generators with shape
// parameter less than unity", Computing 30 (1983) 185-188).
void random_gamma_below_one(float s, bool first, float& fn_val);
// 2 x gamma deviate of shape ndf/2.
void random_chi_square(int ndf, bool first, float& fn_val);

// Beta deviate of shapes aa, bb in [0, 1] (R. C. H. Cheng, Comm. ACM 21
// (1978) 317-322, algorithm BA).
void random_beta(float aa, float bb, bool first, float& fn_val);

// Student's t deviate of m degrees of freedom (ratio of uniforms,
// Kinderman, Monahan and Ramage, Math. Comp. 31 (1977) 1009-1018).  The
// constants are recomputed when m differs from the previous call's.  The
// quick rejection is used from m = 3 on only (it would cut the tails of
// m = 1 and 2).
void random_Student_t(int m, float& fn_val);

// ---------------------------------------------------------------------------
// Multivariate normal, generalized inverse Gaussian

// Multivariate normal deviate x(1..n) of means h(1..n).  vcm holds the upper
// triangle of the variance matrix by columns, element (i, j), i <= j, at
// i + j(j-1)/2; d receives (first = true) or holds (first = false) the
// Cholesky factor L by columns, column j from row j to row n.  ier = 1 when
// vcm is not positive (semi-)definite, 0 otherwise.  Arrays shorter than n
// (or n(n+1)/2) set the error pair and leave x, d and ier unchanged.
void random_multivariate_normal(int n, const Array1<float>& h, const Array1<float>& vcm, Array1<float>& d, bool first,
                                Array1<float>& x, int& ier);

// Generalized inverse Gaussian deviate, density proportional to
// x^(h-1) exp(-b (x + 1/x) / 2) (ratio of uniforms, J. S. Dagpunar,
// Comm. Statist. Simul. 18 (1989) 703-710).
void random_inverse_Gaussian(float h, float b, bool first, float& fn_val);

// ---------------------------------------------------------------------------
// Poisson, binomial, negative binomial

// Poisson deviate of mean mu: product of uniforms below 30; from 30 on the
// normal approximations (sqrt(mu) + z/2)^2 - 0.33 (z by Box-Muller below 87,
// by the ratio of uniforms below 500) and mu + sqrt(mu) z (Box-Muller).  A
// negative mean gives its integer part int(mu) and a NaN mean 0, drawing
// nothing; counts beyond the integer range saturate.
void random_Poisson(float mu, int& ival);
// Poisson deviate by the product of uniforms (Knuth, TAOCP vol. 2, 3.4.1);
// where e^-mu is below the single-precision normal range the same count is
// taken as the number of exponential spacings within mu.
void random_Poisson_product(float mu, int& ival);
// Poisson deviate by a normal approximation; z drawn by method 2 or 3 (0 for
// another method); variant <= 0: mu + sqrt(mu) z; variant 1: the square-root
// form (sqrt(mu) + z/2)^2 - 0.33.  Another variant leaves ival unchanged.
void random_Poisson_normal_approx(float mu, int method, int variant, int& ival);

// Binomial deviate of n trials with probability p by inversion from the mode;
// should rounding leave no index found, the mode.
void random_binomial_from_mode(int n, float p, bool first, int& ival);
// Binomial deviate by BTPE (V. Kachitvichyanukul and B. W. Schmeiser,
// Comm. ACM 31 (1988) 216-222), inversion for n min(p, 1-p) <= 30.  n <= 0,
// p <= 0 and a NaN p give 0, p >= 1 gives n.
void random_binomial(int n, float p, bool first, int& ival);
// Probability of r successes in n trials (0 for r outside 0..n; 0 ln 0 = 0,
// so p = 0 and p = 1 give the certain outcomes probability 1).
void binomial_probability(int n, float p, int r, float& fn_val);
// ln Gamma(x) (ln |Gamma(x)| for negative x); 0 at 0 and the negative integers.
void log_gamma(double x, double& fn_val);

// Negative binomial deviate: failures before the sk-th success, each failure
// of probability p (mean sk p/(1-p)).  Should rounding leave the inversion
// past the whole tail, it ends where the probabilities leave the normal range.
void random_negative_binomial(float sk, float p, int& ival);

// ---------------------------------------------------------------------------
// Von Mises, permutations

// Von Mises deviate in (-pi, pi] of concentration k, 0 <= k < 10: an interval
// of equal cosine decrement chosen by its probability, then von Neumann's
// comparison method inside it (G. E. Forsythe, Math. Comp. 26 (1972) 817-826).
void random_von_Mises(float k, bool first, float& fn_val);
// Integral of exp(k cos t) from theta1 to theta2 (six-point Gauss-Legendre).
void von_Mises_integral(float theta1, float theta2, double k, float& fn_val);

// order(1..n) becomes a random permutation of 1..n (Durstenfeld's shuffle).
// An order shorter than n sets the error pair and is left unchanged.
void random_permutation(Array1<int>& order, int n);

}  // namespace korv
