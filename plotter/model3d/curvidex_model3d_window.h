// The OpenGL window of curvidex-2006's 3-D model: menu 30002, the mouse and
// the wheel, the light and observer dialogs, animation, render modes,
// scale and colours, the .w3d file and the print.  It runs its own loop.
#pragma once

#include <string>

#include "korv_gui_records.h"

namespace curvidex {

// Opens the window on the pattern grid (built by the caller), smooths it
// once, serves the window until it is closed and puts the main window back
// in the plot mode it had.  x_legend: the plot's x-axis title; profiles:
// the number of loaded profiles.  False with a box when no GL view opens.
bool Model3D_Main(const std::string& x_legend, int profiles);

// The pieces of the loop, for a caller that serves the window itself.
bool Model3D_Open(const std::string& x_legend, int profiles);
// One message of the window; true when the window is to close.
bool Model3D_Message(const korv::gui::Message& m);
void Model3D_Close();

// Menu commands: a render mode (40050-40055), the animation, the dialogs.
void Model3D_Command(int command);
// The position texts and the diagram of the open light or observer dialog.
void Model3D_Light_Diagram();
void Model3D_Observer_Diagram();
void Model3D_Light_Dialog();
void Model3D_Observer_Dialog();
void Model3D_Scale_Dialog();
void Model3D_Info_Dialog();
void Model3D_About();
void Model3D_Save_W3D();
void Model3D_Print();

// The name given the .w3d extension: after its last "." of the file part,
// or appended.
std::string Model3D_W3D_Name(const std::string& name);

// One animation step: rotation += step; above 180 it becomes step - 180,
// below -180 180 + step.
double Model3D_Turn(double rotation, double step);

// The observer after a drag by dx, dy in drawing units over a plot of
// width w and height h: rotation and elevation as the pointer moves.
void Model3D_Drag(float dx, float dy, float w, float h);

}  // namespace curvidex
