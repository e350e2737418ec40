// Lists of the reflection markers: the Bragg list (bragg.hkl) of the
// visible X range, the positions list (reflections_positions.lst) with
// d-spacing, Q, sin(theta)/lambda and 1/d, the information windows of
// picked reflections, and browsing to the previous or next reflection.
#pragma once

#include <functional>
#include <string>

#include "curvidex_params.h"
#include "curvidex_dessin.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

// The record of reflection j in the Bragg list: number, position (or the
// single-crystal values), the first 24 characters of its indices, phase and
// propagation vector (CIF profiles: F2obs, F2calc, phase of F too).
std::string bragg_list_record(const curvidex_params& p, int j);

// Writes bragg.hkl in the folder (the current one by default) and shows it
// in the Bragg list window, replacing an open one.  With log, the records
// also go to the log (the command, not the redraws that follow the zoom).
// "" or why bragg.hkl could not be written (an older one is left as it was).
// A list written is named in the run's scratch files, removed at the quit.
std::string liste_hkl(curvidex_params& p, const std::function<void(const std::string&)>& log = {},
               const std::string& folder = {});

// Writes reflections_positions.lst and shows it, each record also to log
// (the log file, when logging is on); refused with a box for
// single-crystal, Rietan and Jana profiles; a box when the list could not
// be written.
void display_liste_reflexions(curvidex_params& p,
                              const std::function<void(const std::string& title, const std::string& text)>& box,
                              const std::string& folder = {},
                              const std::function<void(const std::string&)>& log = {});

// The record of one position: number, 2 theta, and with a wavelength d,
// Q = 4 pi sin(theta) / lambda, sin(theta) / lambda, 1 / d and the last value.
std::string position_record(int j, float two_theta, float lambda, float last);

// The heading of the reflection-information window for the kind of plot
// shown (blank for a kind without one).
std::string reflection_info_title(const curvidex_params& p);

// Appends a line to the reflection-information or fitted-peak window.
void affichage_info_reflexions(curvidex_params& p, const std::string& line);
void affichage_info_reflexions_plv(curvidex_params& p, const std::string& line);

// Moves the selected-reflection marker to the previous or next reflection
// of the visible range (from the last or first one before any pick),
// listing it and those at its position.
void affichage_reflexion_precedente(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& canvas);
void affichage_reflexion_suivante(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& canvas);

}  // namespace curvidex_classic
