// Raw files of the second laboratory's multi-detector diffractometers
// (.py2, .py4, .py2o): one profile per detector.
#pragma once

#include <string>
#include <string_view>

namespace curvidex {

inline constexpr int Dlg_Raw_Efficiency = 158;

// Counts divided by the detectors' efficiencies (dialog 158).
extern bool Efficiency_Correction;

// 70 for ".py4", 20 for ".py2o", else 50.
int Raw_Detector_Count(std::string_view name);

// Reads the file into places count + 1 .. count + detectors (count raised
// on success); failed and a message otherwise, the store untouched.
void Read_Raw_Data_File(std::string_view name, int detectors, int& count, bool& failed, std::string& message);

// Asks dialog 158, reads the file and checks every new profile; one refused
// profile drops them all.
void Open_Raw_Data_File(std::string_view name);

}  // namespace curvidex
