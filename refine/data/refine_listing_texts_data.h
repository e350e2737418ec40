// Compiled-in texts of the set-up listings (tools/gen_listing_texts.py
// writes refine_listing_texts_data.cpp from data/listing_texts.txt).  Used
// by the sources of refine/data only.
#pragma once

namespace refine {

// One line of a model's text; the lines of a model follow one another.
struct Model_Text_Line {
  int model;
  const char* text;
};
struct Model_Count {
  int model;
  int count;
};

// Description lines of the size models (Size-Model) and strain models
// (Strain-Model).
extern const Model_Text_Line Size_Model_Text[];
extern const int Size_Model_Text_Count;
extern const Model_Text_Line Strain_Model_Text[];
extern const int Strain_Model_Text_Count;
// Per Laue class of the generalized strain (Strain-Model 1..14, and -2):
// the class name, the name lines of its S_HKL parameters, their number.
extern const Model_Text_Line Strain_Class_Name[];
extern const int Strain_Class_Name_Count;
extern const Model_Text_Line Strain_Name_Line[];
extern const int Strain_Name_Line_Count;
extern const Model_Count Strain_Parameter_Count[];
extern const int Strain_Parameter_Count_Count;

}  // namespace refine
