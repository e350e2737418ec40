// Conditions of the run: data files, title, the conditions of every
// pattern, global search and restraint lines, input/output options,
// instrument lines, cycles, backgrounds and excluded regions, supplied
// scattering factors and the number of refined parameters.
#include <cmath>
#include <string>

#include "korv_chemical_tables.h"
#include "korv_io_format.h"
#include "korv_powderprofiles_finger.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_messages.h"
#include "refine_run_arrays.h"
#include "refine_setup_internal.h"

namespace refine::setup {

namespace {

Refine_Pattern_Type& pat(int p) { return Job.Patterns(p); }
const Run_Options_Type& opt() { return Job.Options; }

// Returns a string of its own, because a string_view cannot be joined to a std::string with the
// plus sign.
std::string trim(std::string_view s) { return std::string(korv::trimmed(s)); }

// One code and the line printed for it. The tables are searched and not indexed, so codes may be
// negative, have gaps and stand in any order.
struct Coded_Text {
  int code;
  const char* text;
};

// Looked up by Ilo, for X-ray patterns alone.
constexpr Coded_Text geometry_texts[] = {
    {0, "    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)"},
    {-1, "    Lorentz-Polarisation not applied: profile LP-corrected"},
    {1, "    Flat plate with PSD"},
    {2, "    Transmission Geometry (Flat Sample)"},
    {-2, "    Debye-Scherrer Geometry (X-rays)"},
    {3, "    Synchrotron Debye-Scherrer Geometry"},
};

// Looked up by Uni. There is no entry for 0, so such a pattern gets no abscissa line.
constexpr Coded_Text abscissa_texts[] = {
    {1, " => Abcisa variable is T.O.F. in microsecs"},
    {2, " => Abcisa variable is Energy in Kev"},
    {3, " => Abcisa variable is Q in recipr. Angstr"},
    {4, " => Abcisa variable is S in recipr. Angstr"},
};

constexpr Coded_Text orientation_texts[] = {
    {1, " => March-Dollase model for preferred orientation"},
    {2, " => Multi-axial March-Dollase model for preferred orientation"},
    {3, " => Multi-axial March-Dollase-Wright model for preferred orientation"},
};

// Looked up by Nba when Bkg_Sign is negative. The codes 1 to 5 must all be present, because
// background_line passes the result to out without testing for null.
constexpr Coded_Text fixed_background_texts[] = {
    {1, " => Background refined by Debye-like and Polynomial functions"},
    {2, " => Background adjusted by Fourier filtering "},
    {3, " => Background adjusted by 12-terms polynomial function "},
    {4, " => Background adjusted by 12/18-terms cosine Fourier series "},
    {5, " => Background adjusted by 24-terms Chebychev polynomials "},
};

// Looked up by Ins. The texts end in a colon since Instrument_Lines appends the pattern number; a
// code missing here is reported as invalid.
constexpr Coded_Text format_texts[] = {
    {0, " => Data supplied in free format for pattern:"},
    {1, " => Data in PX3,PX7 (KXT) format for pattern:"},
    {2, " => Data in PX5(KXT) format, Step=0.2 in 2theta for pattern:"},
    {3, " => Data in PX5,PX9 format for pattern:"},
    {4, " => Data in BNBL(Synchrotron) format for pattern:"},
    {-4, " => Data in BNBL(Synchrotron) format for pattern:"},
    {5, " => Data in GENERAL FORMAT for TWO AXIS instrument for pattern:"},
    {6, " => Data in PX3,PX7 format as prepared by PX3(PX7)SUM for pattern:"},
    {7, " => Data in LQ,PX9L format for pattern:"},
    {8, " => Data in DMC format at Wurenlingen for pattern:"},
    {9, " => UXD data from Socabim Eva-2 Software for pattern:"},
    {10, " => X-Y type of data: 2theta/TOF/E(Kev) Intens sigma for pattern:"},
    {11, " => Variable time data collection (format as LHPM) for pattern:"},
    {-11, " => Variable time data collection (format as LHPM) for pattern:"},
    {12, " => Data read from GSAS file for pattern:"},
};

// Gives the first entry with the code, or null when there is none. Callers take null to mean that
// no line is written, except where the table is known to hold the code.
template <std::size_t N>
const char* find_text(const Coded_Text (&table)[N], int code) {
  for (const Coded_Text& t : table) {
    if (t.code == code) return t.text;
  }
  return nullptr;
}

// Profile-function descriptions by Npr; the axial-divergence lines of the
// constant-wavelength TCH function follow Finger, Cox & Jephcoat, J. Appl.
// Cryst. 27 (1994) 892.
constexpr const char* axial_divergence_lines[] = {
    " => T-C-H Pseudo-Voigt function ",
    "    This function is convoluted with asymmetry due to axial ",
    "    divergence as formulated by: ",
    "    L.W. Finger, D.E. Cox and A.P. Jephcoat, J. Appl. Cryst. 27, 892 (1994)",
    "    with the integration method of the same authors (Gauss-Legendre quadrature)",
};
// Shared by Npr 5 and 12. In the formula ETA0 = 0.1, X = 0.002 and 2theta = 50 give ETA = 0.2.
constexpr const char* pv_variable_lines[] = {
    " => Pseudo-Voigt function (ETA variable)",
    "                 X-parameter correspond to: ETA=ETA0+X*2theta",
    "                       pV(x)= ETA*L(x)+(1-ETA)*G(x)",
};

// Writes text and changes nothing in the pattern. An Npr without a case prints no description,
// although Pattern_Conditions has already printed its number.
void profile_description(const Refine_Pattern_Type& a) {
  auto lines = [](std::initializer_list<const char*> l) {
    for (const char* s : l) out(s);
  };
  switch (a.Npr) {
    case 4:
      // The three weights X, 1-X-Y and Y add up to 1, so the side peaks take their share from the
      // central one and the total area is kept.
      lines({" => Tripled pseudo-Voigt function (ETA unique)", "      p4(x) = X*pV(x-D) + (1-X-Y)*pV(x) + Y*pV(x+D) ",
             "          D = Shp1*tan(theta)      ", "      pV(x) = ETA*L(x)+(1-ETA)*G(x)"});
      break;
    case 5:
      for (const char* s : pv_variable_lines) out(s);
      break;
    case 6:
      // With m0 = 1.5, X = 0.1, Y = 0.01 and 2theta = 50 the exponent is 1.5 + 0.2 + 0.04 = 1.74.
      lines({" => Normalized Pearson VII (m exponent variable)", "                 X and Y parameters correspond to:",
             "                m=m0+100*X/2theta+10000*Y/2theta**2 "});
      break;
    case 7:
      // Npr 7 covers two functions, and Uni decides between them: 1 selects the time-of-flight
      // text, other values the axial-divergence one.
      if (a.Uni == 1) {
        lines({" => T-C-H Pseudo-Voigt function for Time-of-flight",
               "    This function is supposedly appropriate for pulse-shaping TOF machines "});
      } else {
        for (const char* s : axial_divergence_lines) out(s);
      }
      break;
    case 8:
      out(" => Numerical profile provided by user in file GLOBAL.SHP");
      break;
    case 9:
    case 10:
      lines({" => T.O.F Profile Function #1 ", "    Decay double Exponential convoluted with pseudo-Voigt:",
             "    Omega(DT) = (1-eta)N {Exp(u).Erfc(y)+ Exp(v).Erfc(z)} +  ",
             "                2N eta/pi{-Im[Exp(p)E1(p)]-Im[Exp(q)E1(q)]}  "});
      break;
    case 11:
      lines({" => Split pseudo-Voigt function ", "    For x<=0 eta and FWHM (H) are different than for x>0",
             "     x<=0    pV(x)= {ETAl*L(x,Hl)+(1-ETAl)*G(x,Hl)}/(N/4)",
             "     x>0     pV(x)= {ETAr*L(x,Hr)+(1-ETAr)*G(x,Hr)}/(N/4)",
             "   L(x,H)=1/{1+4*(x/H)^2};  G(x,H)= exp{-4Ln2*(x/H)^2}",
             "   N ={Hl*((pi-a)*ETAl+a)+Hr*((pi-a)*ETAr+a)}; a=sqrt(pi/Ln2)"});
      break;
    case 12:
      // Npr 12 combines the variable ETA of Npr 5 with the axial divergence of Npr 7, hence both
      // blocks.
      for (const char* s : pv_variable_lines) out(s);
      for (const char* s : axial_divergence_lines) out(s);
      break;
    case 13:
      lines({" => T.O.F Profile Function #3 ", "    Ikeda-Carpenter function convoluted with pseudo-Voigt:",
             "    Omega(DT) =  (1+delta(t)*R) <*> TCH-Pseudo-Voigt  "});
      break;
    default:
      break;
  }
}

// Describes the scheme without computing a weight. The same Iwg stands for different schemes with
// integrated and with profile data, so a change to one scheme must leave the other text of the
// pair alone.
void weighting_lines(const Refine_Pattern_Type& a) {
  const bool integrated = a.Int != 0;
  const auto& w = a.WGHT.Par;
  switch (a.Iwg) {
    case 1:
      out(integrated ? " => Same weights for all reflections will be applied, using average variance"
                     : " => Maximum Likelihood weighting scheme ( w=1/(calculated variance) )");
      break;
    case 2:
      out(integrated ? " => Modified weights: w(H)=1.0/(Variance(GobsH)+0.2*(GobsH+2GcalH)/3)"
                     : " => Unit weights will be applied");
      break;
    case 3:
      if (integrated) {
        out(" => SHELX-like weights: w = q / [ variance(Fo^2) + (a*P)^2 + b*P + d + e*sin(theta)/Lambda ]");
        out("    with P = f*max(0,Fo^2)+(1-f)*Fc^2");
        out("    q=exp[c*(sin(theta)/lambda)^2] if c is positive");
        out("    q=1-exp[c*(sin(theta)/lambda)^2] if c is negative");
        out("    User=gigen weighting coefficients:   a        b        c        d        e        f");
        out_fmt("(a,6f9.4)", "    WGHT                            ", w(1), w(2), w(3), w(4), w(5), w(6));
      } else {
        // The profile formula has no c or e term, so w(3) and w(5) are not printed. For P, f = 1/3
        // with yobs = 90 and ycal = 120 gives 30 + 80 = 110.
        out(" => SHELX-like weights: w = 1 / [ variance(yobs) + (a*P)^2 + b*P + d ]");
        out("    with P = f*max(0,yobs)+(1-f)*ycal");
        out("    User=gigen weighting coefficients:   a        b        d        f");
        out_fmt("(a,4f9.4)", "    WGHT                            ", w(1), w(2), w(4), w(6));
      }
      break;
    default:
      out(" => Conventional weights: w=1.0/Variance(yobs)");
      break;
  }
}

// The order of the tests carries the meaning, since Nba is both a kind and a number of points.
// After the polynomial, the file and the five fixed kinds have been taken out, what is left is a
// count of points: 8 with a negative sign means splines, 8 with a positive sign linear
// interpolation.
void background_line(Refine_Pattern_Type& a) {
  const int nba = a.Nba;
  if (nba <= 0) {
    out(" => Background refined by polynomial function");
    return;
  }
  if (nba == 1 && a.Bkg_Sign > 0) {
    out(" => Background read from file");
    return;
  }
  if (a.Bkg_Sign < 0 && nba <= 5) {
    out(find_text(fixed_background_texts, nba));
    // Fourier filtering switches on the background file by setting Ppl to 2, whatever was read.
    // Output_Option_Lines prints Ppl, so it has to run after this to show the change.
    if (nba == 2) a.Ppl = 2;
    return;
  }
  if (a.Bkg_Sign < 0)
    out_fmt("(a,i3,a)", " => Background interpolated by cubic splines between the ", nba, " points given");
  else
    out_fmt("(a,i3,a)", " => Background linearly interpolated between the ", nba, " points given");
}

}  // namespace

void Data_File_Lines() {
  for (int p = 1; p <= npatt(); ++p) {
    const Refine_Pattern_Type& a = pat(p);
    std::string line = " => DAT file code: " + trim(a.Data_File_Name) + trim(a.Data_File_Ext);
    line += korv::io::fmt("(a,f8.4)", " -> Relative contribution:", a.W_PAT);
    korv::set_text(line, line);
    both(korv::fixed_text(line, 132));
  }
}

void Title_Line() { sum(" => Title:" + Listed_Title(opt().Title)); }

// Besides printing, this sets Bkg_From_File, Pcr.Xray and, through background_line, Ppl.
// Cycle_Lines reads Pcr.Xray and Output_Option_Lines reads Ppl, so both depend on this having run
// for the pattern.
void Pattern_Conditions(int p) {
  Refine_Pattern_Type& a = pat(p);
  const int cry = opt().Cry;
  // True for the three kinds Nba 1 with a positive sign and Nba 2 or 3 with a negative one. Nba 1
  // with a negative sign is the refined Debye-like background and does not count.
  a.Bkg_From_File = (a.Nba == 1 && a.Bkg_Sign > 0) || (a.Nba == 2 && a.Bkg_Sign < 0) || (a.Nba == 3 && a.Bkg_Sign < 0);
  both_fmt("(a,i3)", " ==> CONDITIONS OF THIS RUN FOR PATTERN No.:", p);
  const int job = a.Job;
  // A nonzero Cry makes the whole run one on integrated intensities, even if the pattern's own Int
  // is 0.
  const bool integrated = cry != 0 || a.Int != 0;
  // The kind of job is written as a line of 132 characters.
  auto kind = [](const char* text) { both(korv::fixed_text(text, 132)); };
  if (std::abs(job) == 1) {
    kind(integrated ? " => Refinement/Calculation of Neutron integrated intensity(Laue or monochromatic) data or "
                      "Flipping Ratios"
                    : " => Global Refinement of neutron powder data ");
  } else if (std::abs(job) == 4) {
    kind(cry != 0 ? " => Refinement/Calculation of Electron Diffraction integrated intensity data"
                  : " => Global Refinement of Electron diffraction data ");
  } else if (job == 0) {
    // Job 0 is marked as X-ray here, ahead of the return for Cry, so the mark is also set in runs
    // on integrated intensities. Job 2 gets it further down, after that return.
    a.Pcr.Xray = true;
    kind(integrated ? " => Refinement/Calculation of X-ray integrated intensity data (Laue or Monochromatic)"
                    : " => Global Refinement of X-ray powder diffraction data");
  }
  if (job == -1) both(" => Neutron Time-Of-Flight data");
  else if (job == -4) both(" => Calculation of Electron Diffraction structure factors");
  else if (job == 0 && a.Uni == 2) both(" => Energy Dispersive X-ray data");
  if (a.Cor != 0) both(" => Intensities corrections in file *.cor");
  // What follows concerns powder patterns: geometry, abscissa, weights, background and profile.
  // The check for an invalid job type is also reached just when Cry is 0.
  if (cry != 0) return;
  if (job == 2) {
    a.Pcr.Xray = true;
    out(" => Pattern calculation, X-ray");
  }
  if (a.Pcr.Xray) {
    if (const char* t = find_text(geometry_texts, a.Ilo)) both(t);
  }
  if (const char* t = find_text(abscissa_texts, a.Uni)) both(t);
  if (std::abs(job) == 3) out(" => Pattern calculation, Neutrons");
  if (std::abs(job) >= 5) Stop_Warning_Box(" Invalid JOBTYP ", 1);
  out(" => Title:" + Listed_Title(opt().Title));
  out_fmt("(a,i3)", " => Number of phases: ", opt().Nph);
  out_fmt("(a,i3)", " => Number of excluded regions: ", a.Nex);
  out_fmt("(a,i3)", " => Number of scattering factors supplied: ", std::abs(a.Nsc));
  if (const char* t = find_text(orientation_texts, a.Nor)) out(t);
  weighting_lines(a);
  // Integrated intensities have weights but no background or peak shape, so the description ends
  // here for them.
  if (a.Int != 0) return;
  // Asymmetry of constant-wavelength peaks from axial divergence.
  out(" => Asymmetry correction as in J.Appl.Cryst. 26,128(1993)");
  background_line(a);
  both_fmt("(a,i2,a)", " => The ", a.Npr, "th default profile function was selected");
  profile_description(a);
  // The quadrature tables are shared by all patterns and serve the two functions with axial
  // divergence. The flag avoids building them again for a second such pattern.
  if ((a.Npr == 7 || a.Npr == 12) && !korv::Prof_Val_Tables_Set) korv::init_prof_val();
}

void Global_Search_Lines() {
  const Run_Options_Type& o = opt();
  if (o.Cry == 2) {
    both_fmt("(a,i4,a)", " => Montecarlo search for a number of ", o.Nre, " parameters");
    if (o.Nre == 0) Stop_Warning_Box("Montecarlo search for 0 parameters???", 1);
  }
  // Linear restraints are listed for every kind of run, between the two search headings, and not
  // just for Cry 2 or 3.
  if (o.NLI >= 1) {
    out(" ==>  GLOBAL LINEAR RESTRAINTS");
    out_fmt("(a,i3,a)", " =>  A set of ", o.NLI, " linear restraints have been provided:");
    for (int i = 0; i < o.NLI && i < static_cast<int>(o.Linear_Restraints.size()); ++i) {
      const Linear_Restraint_Type& r = o.Linear_Restraints[static_cast<std::size_t>(i)];
      out_fmt("(a,a,a,i3,a)", "    Restraint named: ", r.Name, " with ", r.N_Coef, " coefficients");
      std::string line;
      for (int k = 1; k <= r.N_Coef && k <= Max_Restraint_Coefs; ++k)
        line += korv::io::fmt("(f8.3,a,i4,a)", r.Coef(k), " * Par(", r.Param(k), ") +");
      // Each term ends in a plus sign, and the last one is turned into the arrow before the value:
      // coefficients 1 and -1 on parameters 3 and 5 read as 1.000 * Par( 3) + -1.000 * Par( 5) ->
      // value+/-sigma. The test for an empty line keeps size() - 1 from wrapping.
      if (!line.empty()) line.replace(line.size() - 1, 1, "->");
      line += korv::io::fmt("(f10.4,a,f8.4)", r.Value, "+/-", r.Sigma);
      out(line);
    }
  }
  if (o.Cry == 3) {
    both_fmt("(a,i4,a)", " => Simulated Annealing for a number of ", o.Nre, " parameters");
    if (o.Nre == 0) Stop_Warning_Box("Simulated Annealing for 0 parameters???", 1);
  }
}

// Has to run before Output_Option_Lines, which writes to these units just when they are connected.
void Open_Output_Files() {
  const Run_Options_Type& o = opt();
  auto open = [](int code, bool& opened) {
    Open_File_By_Code(code, 1, 1);
    // The error flag is tested straight after the opening, so the message shown belongs to this
    // file and the opened mark is set last.
    if (Run_Error_Flag) Stop_Warning_Box(Run_Error_Message, 1);
    opened = true;
  };
  if (o.Sym >= 1) open(3, Setup_State.Sym_Opened);
  if (o.Rpa >= 1) open(4, Setup_State.Rpa_Opened);
}

void Output_Option_Lines() {
  const Run_Options_Type& o = opt();
  out(" ==> INPUT/OUTPUT OPTIONS:");
  // The file is opened for any Sym of 1 or more, but the title line is written for Sym 1 alone.
  if (o.Sym == 1 && korv::io::unit_connected(Sym_Unit)) korv::io::write_line(Sym_Unit, Listed_Title(o.Title));
  if (o.Rpa >= 1 && korv::io::unit_connected(Rpa_Unit)) {
    auto rpa = [](std::string_view l) { korv::io::write_line(Rpa_Unit, l); };
    // Each REM record names the columns of the records after it, so a value added to one has to be
    // added to the other in the same place. The tags GLB1, OUT1 and OUT2 each stand for more than
    // one layout, and the preceding REM record tells which one applies.
    rpa("TITL " + Listed_Title(o.Title));
    rpa("FILES => PCR-file : " + trim(Control_File_Code));
    std::string dat = "FILES => DAT-files: ";
    // Names are set to a fixed 512 characters, so the name of pattern p starts at a known column
    // after the heading.
    for (int p = 1; p <= npatt(); ++p) dat += korv::fixed_text(pat(p).Data_File_Name, 512);
    rpa(dat);
    rpa("DATE & TIME " + trim(Stamp_Text));
    rpa("REM   NPHASE    IDUM   IASG    NRELL   ICRYG ");
    rpa(korv::io::fmt("(a,5i8)", "GLB1 ", o.Nph, o.Dum, o.Ias, o.Nre, o.Cry));
    rpa("REM   JOBTYP   NPROF  NBCKGD   NEXCRG   NSCAT   NORI");
    for (int p = 1; p <= npatt(); ++p) {
      const auto& a = pat(p);
      rpa(korv::io::fmt("(a,6i8)", "GLB1 ", a.Job, a.Npr, a.Nba, a.Nex, a.Nsc, a.Nor));
    }
    rpa("REM    IWGT    ILOR   IRESO    ISTEP    IXUNIT  ICORR ");
    for (int p = 1; p <= npatt(); ++p) {
      const auto& a = pat(p);
      rpa(korv::io::fmt("(a,6i8)", "GLB2 ", a.Iwg, a.Ilo, a.Res, a.Ste, a.Uni, a.Cor));
    }
    rpa("REM   IOT   IPL   IPC   MAT   NXT  lst1  lst2  lst3  NLIN  PL_PRF");
    for (int p = 1; p <= npatt(); ++p) {
      const auto& a = pat(p);
      rpa(korv::io::fmt("(a,10i6)", "OUT1 ", a.Ipr, a.Ppl, a.Ioc, o.Mat, o.Pcr, a.Ls1, a.Ls2, a.Ls3, o.NLI, a.Prf));
    }
    rpa("REM   instr  JCIL  JSY  jlkh  jfou ISHOR ianaly");
    for (int p = 1; p <= npatt(); ++p) {
      const auto& a = pat(p);
      rpa(korv::io::fmt("(a,7i6)", "OUT2 ", a.Ins, o.Rpa, o.Sym, a.Hkl, a.Fou, o.Sho, a.Ana));
    }
    // The options printed together above are given again, split into those of the run, written
    // once, and those of each pattern.
    rpa("REM    MAT   NXT   NLIN  JCIL  JSY  ISHOR ");
    rpa(korv::io::fmt("(a,6i6)", "OUT1 ", o.Mat, o.Pcr, o.NLI, o.Rpa, o.Sym, o.Sho));
    rpa("REM    IOT   IPL   IPC  LST1  LST2  LST3  ");
    for (int p = 1; p <= npatt(); ++p) {
      const auto& a = pat(p);
      rpa(korv::io::fmt("(a,6i6)", "OUT2 ", a.Ipr, a.Ppl, a.Ioc, a.Ls1, a.Ls2, a.Ls3));
    }
    rpa("REM  PL_PRF INSTR  JLKH JFOU  IANALY");
    for (int p = 1; p <= npatt(); ++p) {
      const auto& a = pat(p);
      rpa(korv::io::fmt("(a,5i6)", "OUT3 ", a.Prf, a.Ins, a.Hkl, a.Fou, a.Ana));
    }
  }
  // These lines describe profile output, so runs with Cry other than 0 and patterns with
  // integrated intensities are left out.
  if (o.Cry == 0) {
    for (int p = 1; p <= npatt(); ++p) {
      const auto& a = pat(p);
      if (a.Int != 0) continue;
      if (a.Ipr != 0) out(" => Output Obs and Calc intensities on last cycle");
      if (a.Ppl == 1) out(" => Generate line printer plot");
      if (a.Ppl == 2) out(" => Generate bacground file *.bac");
      if (a.Ppl == 3) out(" => Difference curve in file *.bac ");
      if (a.Prf != 0) out(" => Generate file *.PRF for plot");
      if (a.Ioc != 0) out(" => Output Integrated Intensities");
      if (a.Ls1 != 0) out(" => Print reflection list");
    }
  }
  // Correlations need at least two refined parameters, so the count must be settled before this
  // call.
  if (o.Mat != 0 && Run_Arrays.Param.N_Refined >= 2) out(" => Output Correlation Matrix");
  if (o.Pcr != 0) out(" => Generate new input file *.PCR");
}

void Instrument_Lines(int p) {
  Refine_Pattern_Type& a = pat(p);
  if (const char* t = find_text(format_texts, a.Ins)) both_fmt("(a,i3)", t, p);
  else sum(korv::io::fmt("(a,i3)", " => Invalid instr parameter for pattern:", p));
  // With a single phase there is nothing to merge, and the option is switched off in the job
  // itself. Output_Option_Lines also writes Ls3, so its records show the value as read or as
  // changed here, depending on which function runs first.
  if (opt().Nph == 1) a.Ls3 = 0;
  if (a.Ls3 != 0) out(" => Print merged reflection list");
  if (a.Ls2 == 1) out(" => Print corrected data");
  if (std::abs(a.Ls2) == 4) out(" => Plot pattern at each cycle");
  if (a.Ana == 1) sum(" => Analysis of refinement at the end");
  // Wavelengths, the monochromator and the asymmetry limit in degrees have no meaning for a
  // time-of-flight or energy abscissa; such patterns just get the absorption type.
  if (a.Uni < 1) {
    both_fmt("(a,2f10.5)", " => Wavelengths: ", a.Pattern_Lambda(1), a.Pattern_Lambda(2));
    out_fmt("(a,f10.5)", " => Alpha2/Alpha1 ratio: ", a.Ratio(2));
    if (a.Pcr.Ratio_Negative != 0) out(" => Different U,V,W parameters for Lambda(2) will be read");
    both_fmt("(a,f10.5)", " => Cos(Monochromator angle)= ", a.Cthm);
    if (a.Ins == 4) both_fmt("(a,f10.5)", " => Polarization= ", a.Rpolarz);
    out_fmt("(a,f8.2,a)", " => Asymmetry correction for angles lower than ", a.AsyLim, " degrees");
    both_fmt("(a,2f10.5)", " => Absorption correction (AC), muR-eff = ", a.muR(1), a.muR(2));
    // The formula is named when the first muR is above zero within rounding; an Iabscor other than
    // 1, 2 or 4 prints no name.
    if (a.muR(1) > 1.0e-6f) {
      // Cylinder absorption: Hewat, Acta Cryst. A35 (1979) 248; Lobanov &
      // Alte da Veiga, 6th European Powder Diffraction Conference (1998).
      if (a.Iabscor == 1) both(" => AC : Transmission geometry (STOE)");
      else if (a.Iabscor == 2) both(" => AC : Cylinder Debye-Scherrer (Hewat formula)");
      else if (a.Iabscor == 4) both(" => AC : Cylinder Debye-Scherrer (Lobanov & Alte da Veiga formula)");
    }
  } else {
    both_fmt("(a,i3)", " => Absorption correction type:", a.Iabscor);
  }
  both_fmt("(a,f8.4)", " => Base of peaks: 2.0*HW*", a.Wdt);
}

void Cycle_Lines() {
  Run_Options_Type& o = Job.Options;
  for (int p = 1; p <= npatt(); ++p) {
    const int j = std::abs(pat(p).Job);
    // NCY belongs to the whole run, so one pattern that is just calculated brings it down to 1 for
    // all: jobs 0 and 2 together give one cycle. Job 4 and -4 are exempt, while a Cry of 2 or
    // more, a global search, forces 1 for every job type.
    if ((j >= 2 && j != 4) || o.Cry >= 2) o.NCY = 1;
  }
  out_fmt("(a,i4)", " => Number of cycles: ", o.NCY);
  out(" => Relaxation factors ==>");
  out_fmt("(a,f8.4)", "    for coordinates: ", o.Relax(1));
  out_fmt("(a,f8.4)", " => for anisotropic temperature factors: ", o.Relax(2));
  if (o.Cry == 0) {
    out_fmt("(a,f8.4)", " => for halfwidth/strain/size parameters: ", o.Relax(3));
    out_fmt("(a,f8.4)", " => for lattice constants and propagation vectors: ", o.Relax(4));
  }
  if (std::abs(o.Cry) < 2) out_fmt("(a,f8.4)", " => EPS-value for convergence: ", o.Eps);
  // Low-angle scale of X-ray patterns: Sent0 is the reference 2theta, t0 its half.
  for (int p = 1; p <= npatt(); ++p) {
    const Refine_Pattern_Type& a = pat(p);
    // The line needs Pcr.Xray from Pattern_Conditions. With Sent0 = 30 the printed t0 is 15
    // degrees.
    const bool geometry = a.Ilo == 0 || a.Ilo == 3 || a.Ilo == -1;
    if (a.Int == 0 && a.Pcr.Xray && a.Sent0 > 0.0f && geometry)
      out_fmt("(a,f10.4)", " => Low angle scale factor multiplied by sin(theta)/sin(t0), where t0=", 0.5f * a.Sent0);
  }
}

void Background_And_Excluded(int p) {
  Refine_Pattern_Type& a = pat(p);
  // Smaller values of Nba mostly name a kind of background, so the table of points is printed from
  // 6 on.
  if (a.Nba >= 6) {
    out(" => Background ==> ");
    out("    Position   Intensity");
    for (int i = 1; i <= a.Nba && i <= Max_Bkg_Points; ++i)
      out_fmt("(2f12.4,f10.2)", a.Bkg_Pos(i), a.Pattern_Values(13 + i), a.Pattern_Codes(13 + i));
    out(" ");
  }
  if (a.Nex >= 1) {
    // every background point, whatever its interpolation (Nba 2 to 5 too)
    if (a.Bkg_Heights_Refined) {
      for (int i = 1; i <= a.Nba && i <= Max_Bkg_Points; ++i) {
        for (int r = 1; r <= a.Nex && r <= Max_Excluded_Regions; ++r) {
          // Both ends of the region count as excluded. No data there can determine the height, so
          // its code is set to 0 and the point keeps its present value. The height of point i is
          // in slot 13 + i, the first one in slot 14; Pattern_Numbers is not changed here.
          if (a.Bkg_Pos(i) >= a.LowT(r) && a.Bkg_Pos(i) <= a.HighT(r)) {
            a.Pattern_Codes(13 + i) = 0.0f;
            out_fmt("(a,f12.4,a,f10.4)", " => Background height fixed to", a.Pattern_Values(13 + i),
                    " at point (in excluded region): ", a.Bkg_Pos(i));
            // One region is enough; going on would print the same point again when regions
            // overlap.
            break;
          }
        }
      }
    }
    out_fmt("(a,i3)", " => Excluded regions for Pattern#", p);
    out("    From     to");
    // a time of flight of 10000 us or more fills the field: kept apart
    for (int r = 1; r <= a.Nex && r <= Max_Excluded_Regions; ++r)
      out(korv::io::fixed_apart(a.LowT(r), 10, 4) + korv::io::fixed_apart(a.HighT(r), 10, 4));
    out(" ");
  }
}

namespace {

// Gaussian-sum coefficients of entry i from the X-ray form-factor table
// (International Tables Vol. C, Table 6.1.1.4), in the order a1, b1, ...,
// a4, b4, c.  A symbol missing from the table ends the run.
void xray_entry_coefficients(Refine_Pattern_Type& a, int i) {
  const int r = korv::find_xray_form(a.Sf_Symbol(i));
  if (r == 0) {
    const std::string line = " => Scattering coefficients NOT FOUND for * " + std::string(korv::trimmed(a.Sf_Symbol(i)));
    out(line);
    Show_Message(line);
    Stop_Warning_Box(" Some scattering coefficients NOT FOUND", 1);
    // Leaves before the table is read, since r = 0 is the not-found result and no valid row.
    return;
  }
  const korv::Xray_Form_Type& x = korv::Xray_Form_Table(r);
  for (int k = 1; k <= 4; ++k) {
    // The pairs are interleaved: k = 1 fills places 1 and 2, k = 4 fills 7 and 8, and c goes to
    // place 9.
    a.Sf_Coef(2 * k - 1, i) = x.a(k);
    a.Sf_Coef(2 * k, i) = x.b(k);
  }
  a.Sf_Coef(9, i) = x.c;
}

}  // namespace

// Prints the supplied factors and also completes them in the job: symbols are lowered, type 2
// entries filled from the table and some values cleared. It must therefore run before the factors
// are used.
void Scattering_Factor_Lines(int p) {
  Refine_Pattern_Type& a = pat(p);
  // The sign of Nsc selects interpolation tables and its size is the number of entries, capped at
  // what the arrays hold.
  const int n = std::min(std::abs(a.Nsc), Max_Sf_Species);
  const bool neutron = std::abs(a.Job) == 1 || std::abs(a.Job) == 3;
  int types = 0;
  for (int i = 1; i <= n; ++i) {
    // Lowering applies to type 0 entries of patterns that are not neutron ones. Type 2 symbols
    // keep their case for the table search that follows.
    if (!neutron && a.Sf_Type(i) == 0) {
      std::string s = a.Sf_Symbol(i);
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      a.Sf_Symbol(i) = s;
    }
    if (a.Sf_Type(i) == 2) xray_entry_coefficients(a, i);
    types += a.Sf_Type(i);
  }
  // Scattering lengths are taken just when every entry has type 0; one entry of type 2 sends the
  // whole pattern to the scattering-factor listing. The nine coefficients are zeroed because a
  // scattering length does not vary with angle.
  if (neutron && types == 0) {
    out(" => Scattering lengths (real & imaginary parts) ==>");
    for (int i = 1; i <= n; ++i) {
      out_fmt("(a,a,2f10.5)", "    For ", a.Sf_Symbol(i), a.Sf_Par1(i), a.Sf_Par2(i));
      for (int k = 1; k <= 9; ++k) a.Sf_Coef(k, i) = 0.0f;
    }
    return;
  }
  out(" => Scattering factors ==>");
  // In this form Sf_Coef holds the tabulated F values against Sf_Abscissa and not Gaussian
  // coefficients. The abscissa is 1000/d, so d = 2 is listed at 500.
  if (a.Nsc < 0) {
    out("     *(Tables for Linear Interpolation)*");
    for (int i = 1; i <= n; ++i) {
      out_fmt("(a,a,a,f8.4,a,f8.4)", " => For ", a.Sf_Symbol(i), " Dfp=", a.Sf_Par1(i), " Dfpp=", a.Sf_Par2(i));
      out(" =>  R*=1000/d       F(R*)   ");
      for (int k = 1; k <= a.Sf_NTab(i) && k <= Max_Sf_Entries; ++k)
        out_fmt("(2f12.4)", a.Sf_Abscissa(k, i), a.Sf_Coef(k, i));
      out(" ");
    }
    return;
  }
  if (std::abs(a.Job) == 4) {
    out(" => Electron diffraction, scattering factors calculated using the Mott formula fe=(Z-fx(s))/s^2");
    out("    The coefficients below correspond to the calculation of fx(s)= Sum{a(i)exp(-b(i)*s^2)}+c  ");
    // The dispersion terms belong to X-rays and are cleared in the job, not just in the listing.
    // This comes after the return for tables, so tabulated entries keep theirs.
    for (int i = 1; i <= n; ++i) a.Sf_Par1(i) = a.Sf_Par2(i) = 0.0f;
  }
  for (int i = 1; i <= n; ++i) {
    out_fmt("(a,a,a,f8.4,a,f8.4)", " -> For ", a.Sf_Symbol(i), " Dfp=", a.Sf_Par1(i), " Dfpp=", a.Sf_Par2(i));
    out_fmt("(a,9f11.6)", "    Coefficients: ", a.Sf_Coef(1, i), a.Sf_Coef(2, i), a.Sf_Coef(3, i), a.Sf_Coef(4, i),
            a.Sf_Coef(5, i), a.Sf_Coef(6, i), a.Sf_Coef(7, i), a.Sf_Coef(8, i), a.Sf_Coef(9, i));
  }
  out(" ");
}

// Prints the count as it stands at the call, so it has to follow the step that settles the
// parameter numbers.
void Refined_Count_Line() {
  out_fmt("(a,i5)", " => Number of Least-Squares parameters varied: ", Run_Arrays.Param.N_Refined);
}

}  // namespace refine::setup
