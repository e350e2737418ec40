// Listing of the instrument resolution of a pattern.
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_job_model.h"
#include "refine_resolution.h"

namespace refine {

namespace io = korv::io;

namespace {
// Prints to the listing what the resolution reader stored for one pattern, in a layout chosen from
// the pattern's Res, Uni and Npr. Width tables (Res 4 and 8) are printed first and return,
// time-of-flight patterns (Uni 1) follow and return, and the rest print the U to Z sets of two
// wavelengths. Calibration constants come from the pattern's Pcr part, coefficients and tables
// from its Instrument_Resolution record. Printing also changes that record: coefficients replaced
// by a lookup table are set to zero, so the state of the record depends on whether the listing has
// run.
constexpr int L = 7;  // the listing unit
void line(std::string_view t) { io::write_line(L, t); }
}  // namespace

// Needs p to be a pattern the job holds and the reader to have run for it. A second call prints
// zeros for the sigma and gamma coefficients that the first call cleared.
void Write_IRF_Listing(int p) {
  Refine_Pattern_Type& a = Job.Patterns(p);
  // Not const, because the time-of-flight branch clears coefficients in the record itself.
  Instrument_Resolution_Type& r = Instrument_Resolution(p);
  const auto& x = a.Pcr;
  io::write_fmt(L, "(A,A)", " => Instrumental Resolution read from file: ", std::string(korv::trimmed(a.IRF_File_Name)));
  io::write_fmt(L, "(A,A,/)", " => Title of data: ", std::string(korv::trimmed(r.Title)));
  io::write_fmt(L, "(2(A,I4))", " => The resolution function is IRESOL:", a.Res, " for profile function #", a.Npr);
  line("    Input resolution parameters:");
  const auto& t = r.Table;
  const int n = r.N_Rows;

  // Res is tested before Uni, in the order in which the reader picks its layout, so a Res 4 or 8
  // pattern is listed as a table whatever its Uni.
  if (a.Res == 4 || a.Res == 8) {
    if (a.Uni == 2) {
      line(" => The resolution function is for Energy Dispersive mode");
      // The energy calibration uses the fields that hold Zero, Dtt1 and Dtt2 for time of flight.
      // With Zero 0, StE1 2 and StE2 0.5, S = 2 gives En = 0 + 4 + 2 = 6.
      io::write_fmt(L, "(A,F10.5,A)", " =>    Zero-inst: ", x.IRF_Zero, " |");
      io::write_fmt(L, "(A,F10.5,A)", " =>    StE1-inst: ", x.IRF_Dtt1,
                    "  > En(k)= Zero-inst + StE1-inst * S + StE2-inst * S^2");
      io::write_fmt(L, "(A,F10.5,A)", " =>    StE2-inst: ", x.IRF_Dtt2, " |");
    }
    // The columns match the three (Res 4) or five (Res 8) that the reader streams for each row.
    if (a.Res == 4) {
      io::write_fmt(L, "(/,A,/)", "   2-Theta/Energy    Gaussian-HW   Lorentzian-HW");
      for (int k = 1; k <= n; ++k)
        io::write_fmt(L, "(F12.4,'    ',F12.6,'   ',F12.6)", t(k, IRF_X), t(k, IRF_C2), t(k, IRF_C3));
    } else {
      io::write_fmt(L, "(/,A,/)", "   2-Theta/Energy    Gaussian-HW   Lorentzian-HW      S_L(ins)    D_L(ins)");
      for (int k = 1; k <= n; ++k)
        io::write_fmt(L, "(F12.4,'  ',4('  ',F12.6))", t(k, IRF_X), t(k, IRF_C2), t(k, IRF_C3), t(k, IRF_SL),
                      t(k, IRF_DL));
    }
    line(" ");
    return;
  }

  if (a.Uni == 1) {
    if (a.Res == 5) {
      io::write_fmt(L, "(/,A)", "        Dtt1_i       Dtt2_i     TwoThetaBank      Zero_i");
      io::write_fmt(L, "(4F14.5)", x.IRF_Dtt1, x.IRF_Dtt2, x.IRF_TwoTheta_Bank, x.IRF_Zero);
      // Sigma and gamma are printed before any clearing below, so the listing shows them as read
      // even when a table then replaces them.
      io::write_fmt(L, "(/,A)", "        Sig2_i        Sig1_i        Sig0_i");
      io::write_fmt(L, "(3F14.5)", r.Sig2_i, r.Sig1_i, r.Sig0_i);
      io::write_fmt(L, "(/,A)", "      Gamma2_i      Gamma1_i      Gamma0_i");
      io::write_fmt(L, "(3F14.5)", r.Gamma2_i, r.Gamma1_i, r.Gamma0_i);
      // For profile 7 this whole block is passed over: no table is listed and no coefficient is
      // cleared.
      if (a.Npr != 7) {
        if (a.Npr == 13) io::write_fmt(L, "(/,A)", "      Alpha0_i       Beta0_i       Alpha1_i      Kappa_i");
        // The case with both tables has to be tested first, since it would also satisfy either of
        // the single tests below.
        if (r.IRF_AlfBet_Table && r.IRF_SigGam_Table) {
          // With zeros here, a formula in these coefficients adds nothing to the interpolated
          // values.
          r.Sig2_i = r.Sig1_i = r.Sig0_i = r.Gamma2_i = r.Gamma1_i = r.Gamma0_i = 0.0f;
          r.Alpha0_i = r.Beta0_i = r.Alpha1_i = r.Beta1_i = 0.0f;
          io::write_fmt(L, "(/,A)",
                        "      Variation of sigma, gamma, alpha, beta and shift parameters with d-spacing:");
          line("          d-spacing           Sigma          Gamma           Alpha           Beta       Shift(us)");
          for (int k = 1; k <= n; ++k)
            io::write_fmt(L, "(F19.5,5('  ',F14.6))", t(k, IRF_X), t(k, IRF_C2), t(k, IRF_C3), t(k, IRF_Alpha),
                          t(k, IRF_Beta), t(k, IRF_Shift));
          line(" ");
          line("  The instrumental coefficients: sig_i,gamma_i, alpha_i and beta_i have been put to zero! ");
          line("  The calculation of the instrumental parameters are done by interpolating the above  values for "
               "each reflection");
        } else if (r.IRF_AlfBet_Table) {
          // Only the rise and decay constants give way to the table; the sigma and gamma
          // coefficients printed above stay in force.
          r.Alpha0_i = r.Beta0_i = r.Alpha1_i = r.Beta1_i = 0.0f;
          io::write_fmt(L, "(/,A)", "      Variation of alpha and beta decay parameters with d-spacing:");
          line("          d-spacing          Alpha            Beta");
          for (int k = 1; k <= n; ++k)
            io::write_fmt(L, "(F19.5,2('  ',F14.6))", t(k, IRF_X), t(k, IRF_Alpha), t(k, IRF_Beta));
          line(" ");
          line("  The instrumental coefficients: Alfa0_i, Beta0_i, Alfa1_i & Beta1_i have been put to zero! ");
          line("  The calculation of the instrumental Alpha and Beta are done by interpolating the above  values for "
               "each reflection");
        } else if (r.IRF_SigGam_Table) {
          // The reverse case: the alpha and beta coefficients keep their values, though this
          // branch does not print them.
          r.Sig2_i = r.Sig1_i = r.Sig0_i = r.Gamma2_i = r.Gamma1_i = r.Gamma0_i = 0.0f;
          io::write_fmt(L, "(/,A)", "      Variation of Sigma and Gamma FWHM parameters with d-spacing:");
          line("          d-spacing          Sigma            Gamma");
          for (int k = 1; k <= n; ++k)
            io::write_fmt(L, "(F19.5,2('  ',F14.6))", t(k, IRF_X), t(k, IRF_C2), t(k, IRF_C3));
          line(" ");
          line("  The instrumental coefficients: sig_i and gamma_i have been put to zero! ");
          line("  The calculation of the instrumental Sigma and Gamma are done by interpolating the above  values for "
               "each reflection");
        } else {
          io::write_fmt(L, "(/,A)", "      Alpha0_i       Beta0_i       Alpha1_i      Beta1_i");
          io::write_fmt(L, "(4F14.5,/)", r.Alpha0_i, r.Beta0_i, r.Alpha1_i, r.Beta1_i);
        }
      }
    } else if (a.Res == 6) {
      // Res 6 has a second set of constants, with the suffix t, and the crossover between the two
      // sets. Nothing is cleared in this branch.
      io::write_fmt(L, "(/,A)", "        Dtt1_i  TwoThetaBank");
      io::write_fmt(L, "(2F14.5)", x.IRF_Dtt1, x.IRF_TwoTheta_Bank);
      io::write_fmt(L, "(/,A)", "       Dtt1t_i       Dtt2t_i      xcross_i      wcross_i");
      io::write_fmt(L, "(4F14.5)", x.IRF_Dtt1t, x.IRF_Dtt2t, x.IRF_Xcross, x.IRF_Wcross);
      io::write_fmt(L, "(/,A)", "        Sig2_i        Sig1_i        Sig0_i");
      io::write_fmt(L, "(3F14.5)", r.Sig2_i, r.Sig1_i, r.Sig0_i);
      io::write_fmt(L, "(/,A)", "      Gamma2_i      Gamma1_i      Gamma0_i");
      io::write_fmt(L, "(3F14.5)", r.Gamma2_i, r.Gamma1_i, r.Gamma0_i);
      io::write_fmt(L, "(/,A)", "      Alpha0_i       Beta0_i       Alpha1_i      Beta1_i");
      io::write_fmt(L, "(4F14.5,/)", r.Alpha0_i, r.Beta0_i, r.Alpha1_i, r.Beta1_i);
      io::write_fmt(L, "(/,A)", "     Alpha0t_i      Beta0t_i     Alpha1t_i      Beta1t_i");
      io::write_fmt(L, "(4F14.5,/)", r.Alpha0t_i, r.Beta0t_i, r.Alpha1t_i, r.Beta1t_i);
    }
    // TOF_Min and TOF_Max are stored together with this flag by the TOFRG line; without the flag
    // they may not belong to this file.
    if (r.IRF_Range_Given)
      io::write_fmt(L, "(/,A,F12.2,A,F12.2,A)", "  => Time of flight limited to the range: [", r.TOF_Min, " , ",
                    r.TOF_Max, "] microseconds");
    return;
  }

  if (a.Uni == 2) {
    line(" => The resolution function is for Energy Dispersive mode");
    io::write_fmt(L, "(A,F10.5,A)", " =>    Zero-inst: ", x.IRF_Zero, " |");
    io::write_fmt(L, "(A,F10.5,A)", " =>    StE1-inst: ", x.IRF_Dtt1,
                  "  > En = Zero-inst + StE1_inst * S + StE2_inst * S^2");
    io::write_fmt(L, "(A,F10.5,A)", " =>    StE2-inst: ", x.IRF_Dtt2, " |");
    // For example, U = 0.01, V = 0.02 and W = 0.03 at En = 2 give HG^2 = 0.04 + 0.04 + 0.03 =
    // 0.11.
    line("    The U,V,W parameters correspond to HG^2 = U * En^2 + V * En + W");
    line("    The X,Y,Z parameters correspond to HL = X * En + Y  (Z is not used)");
    if (a.Npr == 7) line("    Strains affect U and Sizes affect W in energy space");
  }
  // Res -1 lists the same fields under other headings: the fourth number of a set, stored in
  // X_inst, appears as Eta, the fifth, stored in Y_inst, as X, and the sixth is left out.
  if (a.Res == -1) {
    io::write_fmt(L, "(/,A)", "   U-inst    V-inst     W-inst     Eta-inst    X-inst   ");
    io::write_fmt(L, "(5F11.5,/,5F11.5,/)", r.U_inst(1), r.V_inst(1), r.W_inst(1), r.X_inst(1), r.Y_inst(1),
                  r.U_inst(2), r.V_inst(2), r.W_inst(2), r.X_inst(2), r.Y_inst(2));
  } else {
    io::write_fmt(L, "(/,A)", "     U-inst     V-inst     W-inst     X-inst     Y-inst     Z-inst");
    // One row for each wavelength. The two rows are equal when the file gave a single set, because
    // the reader copies it to the second.
    io::write_fmt(L, "(6F11.5,/,6F11.5,/)", r.U_inst(1), r.V_inst(1), r.W_inst(1), r.X_inst(1), r.Y_inst(1),
                  r.Z_inst(1), r.U_inst(2), r.V_inst(2), r.W_inst(2), r.X_inst(2), r.Y_inst(2), r.Z_inst(2));
  }
}

}  // namespace refine
