// The pages of curvidex-2006's preferences dialog for the plots other than
// the 2-D one: "Graphic 3D" (112), "QuickView PRF" (113), "Graphic 3D
// Surf" (114) and "Graph 2D contour" (125) with its custom fill levels.
#pragma once

namespace curvidex {

inline constexpr int Page_Graph3D = 112, Page_QuickView = 113, Page_Graph3DSurf = 114, Page_Contour = 125;

void PutFieldSubD_Pref_Graph3D();
void PutFieldSubD_Pref_Graph3DSurf();
// Also clamps the record's number of levels to 3..50 and the working
// copy's granularity to 4..20, a multiple of 4.
void PutFieldSubD_Pref_Contour();

void Paint_Samples_Graph3D();
void Paint_Samples_Graph3DSurf();
void Paint_Samples_QuickView();
// The four colours and the 20 fill swatches (grey beyond the granularity).
void Paint_Samples_Contour();

// The preset fill colours of the working copy's granularity (4, 8, 12, 16
// or 20) into its first levels; any other granularity changes nothing.
void Set_Palette_A();

// A field of one of the four pages changed: the type lists and the
// granularity into the working copy.
void Graph_Pages_Field_Changed(int page);
// A button of the four pages; false for any other button.
bool Graph_Pages_Push_Button(int button);
// The four pages' shares of Apply.
void GetFieldSubD_Pref_Graphs();

}  // namespace curvidex
