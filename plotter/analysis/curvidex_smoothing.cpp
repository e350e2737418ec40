/*
 * Smooths stored intensity profiles in place or into a new profile, with either a five-point
 * weighted average or a Fourier low-pass. Smooth_Profiles is the entry for commands: it checks the
 * request and the profile type, makes the copy if one is wanted, then hands the intensities to the
 * chosen filter through a Real_View. FFT_Smooth pads the data, goes forward through Real_FFT,
 * weights the frequencies and comes back, and Real_FFT itself rests on Complex_FFT at half the
 * length. The profiles and their count live in the shared Profile_Store, so a new profile is
 * visible to other users of the store at once.
 */
#include "curvidex_smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "curvidex_profile_store.h"
#include "korv_io_format.h"
#include "korv_text.h"
#include "korv_io_replace.h"

namespace curvidex {

// The weights add up to 35, so a constant profile keeps its level. For 10, 12, 15, 21, 30 the
// middle value becomes (-30 + 144 + 255 + 252 - 90) / 35 = 15.17.
void Savitzky_Golay_Smooth5(Real_View v) {
  const int n = v.n;
  if (n < 5) return;
  // Rolling window of the values before smoothing.
  float a = v(1), b = v(2), c = v(3), d = v(4);
  for (int i = 3; i <= n - 2; ++i) {
    // Position i + 2 has not been overwritten yet, while v(i - 2) and v(i - 1) may have been; a to
    // d carry their unsmoothed values forward.
    const float e = v(i + 2);
    v(i) = (-3.0f * a + 12.0f * b + 17.0f * c + 12.0f * d - 3.0f * e) / 35.0f;
    a = b;
    b = c;
    c = d;
    d = e;
  }
}

void Complex_FFT(float* w, int nn, int isign) {
  float* data = w - 1;  // 1-based
  const int n = nn << 1;
  // Bit reversal.
  int j = 1;
  for (int i = 1; i < n; i += 2) {
    // j is the bit-reversed partner of i. Swapping only when j > i exchanges each pair once;
    // without the test a second visit would undo the swap.
    if (j > i) {
      std::swap(data[j], data[i]);
      std::swap(data[j + 1], data[i + 1]);
    }
    int m = nn;
    while (m >= 2 && j > m) {
      j -= m;
      m >>= 1;
    }
    j += m;
  }
  // Butterflies over blocks of mmax/2 complex values; the twiddle factors by
  // the recurrence w <- w (1 + wpr + i wpi) in double precision.
  int mmax = 2;
  while (n > mmax) {
    const int istep = mmax << 1;
    const double theta = isign * (2.0 * M_PI / mmax);
    const double wtemp0 = std::sin(0.5 * theta);
    // This is cos(theta) - 1 written as -2 sin^2(theta / 2), which keeps its precision when theta
    // is small in the long blocks.
    const double wpr = -2.0 * wtemp0 * wtemp0;
    const double wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    for (int m = 1; m < mmax; m += 2) {
      for (int i = m; i <= n; i += istep) {
        const int k = i + mmax;
        const float tempr = static_cast<float>(wr * data[k] - wi * data[k + 1]);
        const float tempi = static_cast<float>(wr * data[k + 1] + wi * data[k]);
        data[k] = data[i] - tempr;
        data[k + 1] = data[i + 1] - tempi;
        data[i] += tempr;
        data[i + 1] += tempi;
      }
      // The old wr is kept because the update of wi needs it after wr has changed.
      const double wtemp = wr;
      wr = wtemp * wpr - wi * wpi + wr;
      wi = wi * wpr + wtemp * wpi + wi;
    }
    mmax = istep;
  }
}

// The N real values are treated as N/2 complex ones. Forward, the complex transform comes first
// and the split after it; inverse, the split is undone first and the complex transform comes last.
void Real_FFT(float* w, int n, int isign) {
  float* data = w - 1;
  const float c1 = 0.5f;
  float c2;
  double theta = M_PI / static_cast<double>(n >> 1);
  if (isign == 1) {
    c2 = -0.5f;
    Complex_FFT(w, n >> 1, 1);
  } else {
    c2 = 0.5f;
    theta = -theta;
  }
  // Split step: the transform of the real data from that of its halves.
  const double wtemp0 = std::sin(0.5 * theta);
  const double wpr = -2.0 * wtemp0 * wtemp0;
  const double wpi = std::sin(theta);
  double wr = 1.0 + wpr, wi = wpi;
  const int np3 = n + 3;
  // Each pass handles frequency k = i - 1 together with its mirror N/2 - k. For N = 16 the pairs
  // are 1 and 7, 2 and 6, 3 and 5; frequency 4 is its own mirror and would come out unchanged, so
  // the loop stops before it.
  for (int i = 2; i <= (n >> 2); ++i) {
    const int i1 = i + i - 1, i2 = 1 + i1, i3 = np3 - i2, i4 = 1 + i3;
    const float h1r = c1 * (data[i1] + data[i3]);
    const float h1i = c1 * (data[i2] - data[i4]);
    const float h2r = -c2 * (data[i2] + data[i4]);
    const float h2i = c2 * (data[i1] - data[i3]);
    const float fr = static_cast<float>(wr), fi = static_cast<float>(wi);
    data[i1] = h1r + fr * h2r - fi * h2i;
    data[i2] = h1i + fr * h2i + fi * h2r;
    data[i3] = h1r - fr * h2r + fi * h2i;
    data[i4] = -h1i + fr * h2i + fi * h2r;
    const double wtemp = wr;
    wr = wtemp * wpr - wi * wpi + wr;
    wi = wi * wpr + wtemp * wpi + wi;
  }
  // Frequencies 0 and N/2 are both real and share the first two places. The first value is saved
  // because data[1] is overwritten before data[2] is computed.
  const float h1r = data[1];
  if (isign == 1) {
    data[1] = h1r + data[2];
    data[2] = h1r - data[2];
  } else {
    data[1] = c1 * (h1r + data[2]);
    data[2] = c1 * (h1r - data[2]);
    Complex_FFT(w, n >> 1, -1);
  }
}

void FFT_Smooth(Real_View v, int n, float pts) {
  if (n < 2) return;
  const int nmin = static_cast<int>(2.0f * pts + 2.0f * static_cast<float>(n));
  int m = 2;
  while (m < nmin) m *= 2;
  // The transform length is a power of two of at least n + pts. With n = 20 and pts = 3, nmin is
  // 46, m is 64 and nn is 32.
  const int nn = m / 2;
  // The zeros after the data keep the two ends of the profile apart, since the transform treats
  // its input as periodic.
  std::vector<float> w(static_cast<size_t>(nn), 0.0f);
  for (int j = 1; j <= n; ++j) w[static_cast<size_t>(j - 1)] = v(j);
  const float kappa = (pts / static_cast<float>(m)) * (pts / static_cast<float>(m));
  Real_FFT(w.data(), nn, 1);
  const float fn = static_cast<float>(nn);
  w[0] /= fn;
  float f = 1.0f;
  for (int j = 1; j <= nn / 2 - 1; ++j) {
    float& re = w[static_cast<size_t>(2 * j)];
    float& im = w[static_cast<size_t>(2 * j + 1)];
    // f still holds the weight of the previous frequency. Once it has fallen to zero, the higher
    // frequencies are cleared without computing a weight. With n = 20 and pts = 5, m is 64, j = 13
    // is the first to get weight 0, and 14 and 15 are cleared here.
    if (std::fabs(f) <= 1.0e-8f) {
      re = im = 0.0f;
    } else {
      // The square is formed in double so that a large j cannot overflow an int.
      const float j2 = static_cast<float>(static_cast<double>(j) * j);
      f = std::max(0.0f, (1.0f - kappa * j2) / fn);
      re *= f;
      im *= f;
    }
  }
  w[1] *= std::max(0.0f, (1.0f - 0.25f * pts * pts) / fn);
  Real_FFT(w.data(), nn, -1);
  // The inverse returns nn/2 times the data and the weights already divide by nn, so a factor of 2
  // restores the scale.
  for (int j = 2; j <= n - 1; ++j) v(j) = 2.0f * w[static_cast<size_t>(j - 1)];
  v(1) = v(2);
  v(n) = v(n - 1);
}

namespace {

std::string kind_tag(const Profile_Info_Type& p) { return std::string(korv::trimmed(korv::slice(p.kind, 1, 10))); }

// The length is the smaller of npts and the array size, so the filter cannot run past the stored
// intensities.
Real_View view_of(Diffraction_Pattern& p) {
  const int n = std::min(p.npts, p.y.size());
  return Real_View{p.y.data(), n, 1};
}

bool accepted(const Smoothing_Request& r, const std::string& tag) {
  if (r.fourier) return tag == "DATA" || tag == "SMOO";
  return tag != "PRF" && tag != "MONO";
}

// The Fourier filter over the npts points, the five-point one over the
// whole intensity array (fewer than 5 values stay as they are).
void smooth(const Smoothing_Request& r, Diffraction_Pattern& p) {
  if (r.fourier) {
    const Real_View v = view_of(p);
    FFT_Smooth(v, v.n, static_cast<float>(r.window));
  } else {
    Savitzky_Golay_Smooth5(Real_View{p.y.data(), p.y.size(), 1});
  }
}

bool write_efficiency(const Diffraction_Pattern& raw, const Diffraction_Pattern& smoothed) {
  std::string text, reason;
  const int n = std::min({raw.npts, raw.y.size(), smoothed.y.size()});
  for (int i = 1; i <= n; ++i) {
    const float s = smoothed.y(i), r = raw.y(i);
    // A smoothed value of zero or less gives the ratio 1 instead of a division by it.
    const float ratio = s > 0.0f ? r / s : 1.0f;
    text += korv::io::fmt("(I5,2F14.5)", i, 0.0f, ratio) + "\n";
  }
  return korv::io::write_file_replacing(Efficiency_File_Name, text, reason);
}

}  // namespace

bool Smooth_Profiles(const Smoothing_Request& r, std::vector<std::string>& messages) {
  Profile_Store_Type& s = Profile_Store;
  if (s.nperfiles < 1) {
    messages.emplace_back("No profile loaded");
    return false;
  }
  if (r.fourier && (r.window < 1 || r.window > 250)) {
    messages.emplace_back("Incorrect value of parameter ");
    return false;
  }
  const char* refused = r.fourier ? "is not of DATA type. It will be ignored" : "is of PRF type. It will be ignored";
  // In this mode profiles are changed in place, and create_new and efficiency_file are not looked
  // at. A refused profile only adds a message; the result is true if at least one was smoothed.
  if (r.all_profiles) {
    bool any = false;
    for (int k = 1; k <= s.nperfiles; ++k) {
      const std::string name(korv::trimmed(s.profile(k).file_name));
      if (!accepted(r, kind_tag(s.profile(k)))) {
        messages.push_back("Profile " + name + "\r" + refused);
        continue;
      }
      smooth(r, s.pattern(k));
      any = true;
    }
    return any;
  }
  if (!accepted(r, kind_tag(s.profile(1)))) {
    messages.emplace_back("Operation not permitted over this profile type");
    return false;
  }
  if (!r.create_new) {
    smooth(r, s.pattern(1));
    return true;
  }
  std::string full;
  if (!Store_Has_Room(full)) {
    messages.push_back(full);
    return false;
  }
  const int k = ++s.nperfiles;
  // Both records are copied before smoothing, so profile 1 keeps its raw intensities, which the
  // efficiency ratios need later.
  Copy_Pattern_Record(s.pattern(1), s.pattern(k));
  Copy_Profile_Record(s.profile(1), s.profile(k));
  smooth(r, s.pattern(k));
  Profile_Info_Type& info = s.profile(k);
  info.kind.replace(0, 10, korv::fixed_text("SMOO", 10));
  // The title takes the source's file name, so it must be set before that name is replaced.
  korv::set_text(s.pattern(k).title, "Smoothing Fourier of " + info.file_name);
  korv::set_text(info.file_name, "<smoothing>");
  // A failed write is only reported; the new profile stays and the result is still true.
  if (r.fourier && r.efficiency_file && !write_efficiency(s.pattern(1), s.pattern(k)))
    messages.push_back(std::string("Unable to write the file ") + Efficiency_File_Name);
  return true;
}

}  // namespace curvidex
