// OpenGL 1.1 with GLU through a table of function pointers (namespace
// korv::gl), for the 3-D views of the windowed programs.
//
//   gl::gl_select(window, field, true);   // the view's context becomes current
//   gl::gl_clear(gl::colour_buffer_bit | gl::depth_buffer_bit);
//   gl::gl_call_list(atoms);
//   gl::gl_swap();
//
// The calls are free functions over the table of the GUI backend in use:
// the Qt backend calls OpenGL 1.1 and GLU in a QOpenGLWidget (compatibility
// profile); the recording backend logs each call with its arguments (4
// decimals), a list's calls once when it is compiled and then "call-list N",
// and per swap "gl frame N calls=C checksum=X".  The enumerations carry
// OpenGL's own values.  Without a GL context gl_select is false with the
// reason.
#pragma once

#include <string>
#include <string_view>

#include "korv_gui_records.h"

namespace korv::gl {

// Primitives of gl_begin.
inline constexpr unsigned points = 0x0000, lines = 0x0001, line_loop = 0x0002, line_strip = 0x0003,
                          triangles = 0x0004, triangle_strip = 0x0005, triangle_fan = 0x0006, quads = 0x0007,
                          quad_strip = 0x0008, polygon = 0x0009;
// Capabilities of gl_enable and gl_disable.
inline constexpr unsigned lighting = 0x0B50, light0 = 0x4000, depth_test = 0x0B71, line_smooth = 0x0B20,
                          blend = 0x0BE2, normalize = 0x0BA1, cull_face = 0x0B44, colour_material = 0x0B57,
                          polygon_offset_fill = 0x8037;
inline constexpr unsigned modelview = 0x1700, projection = 0x1701;                  // gl_matrix_mode
inline constexpr unsigned front = 0x0404, back = 0x0405, front_and_back = 0x0408;   // faces, buffers
// Material and light parameters.
inline constexpr unsigned ambient = 0x1200, diffuse = 0x1201, specular = 0x1202, position = 0x1203,
                          emission = 0x1600, shininess = 0x1601, ambient_and_diffuse = 0x1602;
inline constexpr unsigned colour_buffer_bit = 0x4000, depth_buffer_bit = 0x0100;    // gl_clear
inline constexpr unsigned src_alpha = 0x0302, one_minus_src_alpha = 0x0303;         // gl_blend_func
inline constexpr unsigned flat = 0x1D00, smooth = 0x1D01;                           // gl_shade_model
inline constexpr unsigned compile = 0x1300, compile_and_execute = 0x1301;           // gl_new_list
inline constexpr unsigned light_model_two_side = 0x0B52;                          // gl_light_model
inline constexpr unsigned glu_outside = 100020, glu_inside = 100021;              // glu_quadric_orientation
inline constexpr unsigned current_bit = 0x0001, line_bit = 0x0004, lighting_bit = 0x0040,
                          enable_bit = 0x2000;                                      // gl_push_attrib

// Error state of the facade (gui::info_error).
inline constexpr int error_no_context = 46;     // no GL context for the window, or none selected
inline constexpr int error_degenerate_ortho = 47; // a projection of zero extent

// The backend's functions.  Every pointer is set (a table may leave a call
// doing nothing, never empty).  material and light take the values their
// parameter has (4, or 1 for shininess; position 4).
struct Table {
  void (*enable)(unsigned cap);
  void (*disable)(unsigned cap);
  void (*clear_colour)(float r, float g, float b, float a);
  void (*clear)(unsigned mask);
  void (*viewport)(int x, int y, int width, int height);
  void (*matrix_mode)(unsigned mode);
  void (*load_identity)();
  void (*ortho)(double left, double right, double bottom, double top, double near_z, double far_z);
  void (*push_matrix)();
  void (*pop_matrix)();
  void (*translate)(float x, float y, float z);
  void (*rotate)(float degrees, float x, float y, float z);
  void (*scale)(float x, float y, float z);
  void (*mult_matrix)(const float* m16);  // column-major
  void (*begin)(unsigned primitive);
  void (*end)();
  void (*vertex3)(float x, float y, float z);
  void (*normal3)(float x, float y, float z);
  void (*colour4)(float r, float g, float b, float a);
  void (*material)(unsigned face, unsigned parameter, const float* values);
  void (*light)(unsigned light, unsigned parameter, const float* values);
  void (*light_model)(unsigned parameter, float value);
  void (*shade_model)(unsigned mode);
  void (*blend_func)(unsigned source, unsigned destination);
  void (*line_width)(float width);
  void (*push_attrib)(unsigned mask);
  void (*pop_attrib)();
  unsigned (*gen_lists)(int count);
  void (*new_list)(unsigned list, unsigned mode);
  void (*end_list)();
  void (*call_list)(unsigned list);
  void (*delete_lists)(unsigned list, int count);
  void (*read_buffer)(unsigned buffer);
  void (*draw_buffer)(unsigned buffer);
  void (*flush)();
  void (*finish)();  // waits until the drawing is done
  // GLU quadrics (filled, smooth normals) about the origin, the z axis up.
  void (*sphere)(double radius, int slices, int stacks);
  void (*cylinder)(double base, double top, double height, int slices, int stacks);
  void (*disk)(double inner, double outer, int slices, int loops);
  void (*perspective)(double fovy_degrees, double aspect, double near_z, double far_z);
  void (*look_at)(double eye_x, double eye_y, double eye_z, double centre_x, double centre_y, double centre_z,
                  double up_x, double up_y, double up_z);
  // Filled outline text in the local x-y plane, one unit high (the font's
  // em), its baseline along +x from the origin; justify 0 left, 1 centred,
  // 2 right-aligned at the origin; font 101 Courier, 102 Helvetica, 103 Times.
  void (*text3d)(const char* text, int font, int justify);
  // Depth of filled polygons moved by factor x slope + units (glPolygonOffset).
  void (*polygon_offset)(float factor, float units);
  // Side of the quadrics that follow whose normals point out (gluQuadricOrientation).
  void (*quadric_orientation)(unsigned orientation);
};

// Tables of the facade: calls that do nothing but count (a benchmark's), and
// the recording one, which logs into the recording backend's log.
const Table& counting_table();
const Table& recording_table();
long counted_calls();  // calls made through the counting table
// The table the calls go to (gl_select sets the backend's).
void use_table(const Table& table);
const Table& current_table();

// What a GUI backend offers: its table and the window work.
struct Backend {
  const Table* table = nullptr;
  bool (*select)(int window, int field, bool double_buffered, std::string& reason) = nullptr;
  void (*swap)() = nullptr;
  bool (*offscreen_begin)(int width, int height, std::string& reason) = nullptr;
  bool (*offscreen_save)(const std::string& path, std::string& reason) = nullptr;
  void (*offscreen_end)() = nullptr;
  bool (*offscreen_image)(gui::Image& image, std::string& reason) = nullptr;
};
// Registers the GL side of the GUI backend of that name ("qt"); the
// recording backend's is built in.
void register_backend(std::string_view gui_backend_name, const Backend& backend);

// Makes the GL view of window (field 0: the window's client area; else that
// dialog control of the window) current, created on first use.  False with
// the reason (and error_no_context) when the backend has no GL.
bool gl_select(int window, int field, bool double_buffered, std::string& reason);
bool gl_select(int window, int field = 0, bool double_buffered = true);
// Shows what was drawn (double-buffered: swaps).
void gl_swap();
// Off-screen drawing: a width x height framebuffer becomes the target;
// gl_offscreen_save writes it by the extension (.bmp, .jpg, .pcx, .png) and
// ends it.
bool gl_offscreen_begin(int width, int height, std::string& reason);
bool gl_offscreen_save(const std::string& path, std::string& reason);
// The off-screen pixels as an image (rows from the top), and the end of it;
// for a hardcopy of what was drawn.  The recording backend gives the size
// filled with the last clear colour.
bool gl_offscreen_image(gui::Image& image, std::string& reason);

// The calls.
void gl_enable(unsigned cap);
void gl_disable(unsigned cap);
void gl_clear_colour(float r, float g, float b, float a = 1.0f);
void gl_clear(unsigned mask);
void gl_viewport(int x, int y, int width, int height);
void gl_matrix_mode(unsigned mode);
void gl_load_identity();
// Refuses a projection of zero extent along any axis (error_degenerate_ortho;
// the old projection stays): false.
bool gl_ortho(double left, double right, double bottom, double top, double near_z, double far_z);
void gl_push_matrix();
void gl_pop_matrix();
void gl_translate(float x, float y, float z);
void gl_rotate(float degrees, float x, float y, float z);
void gl_scale(float x, float y, float z);
void gl_mult_matrix(const float* m16);
void gl_begin(unsigned primitive);
void gl_end();
void gl_vertex3(float x, float y, float z);
void gl_normal3(float x, float y, float z);
void gl_colour3(float r, float g, float b);
void gl_colour4(float r, float g, float b, float a);
void gl_material(unsigned face, unsigned parameter, const float* values);
void gl_material(unsigned face, unsigned parameter, float value);  // shininess
void gl_light(unsigned light, unsigned parameter, const float* values);
void gl_light_model(unsigned parameter, float value);
void gl_shade_model(unsigned mode);
void gl_blend_func(unsigned source, unsigned destination);
void gl_line_width(float width);
void gl_polygon_offset(float factor, float units);
void gl_push_attrib(unsigned mask);
void gl_pop_attrib();
unsigned gen_lists(int count);
void new_list(unsigned list, unsigned mode = compile);
void end_list();
void call_list(unsigned list);
void delete_lists(unsigned list, int count);
void gl_read_buffer(unsigned buffer);
void gl_draw_buffer(unsigned buffer);
void gl_flush();
void gl_finish();
void glu_sphere(double radius, int slices, int stacks);
void glu_cylinder(double base, double top, double height, int slices, int stacks);
void glu_disk(double inner, double outer, int slices, int loops);
// The quadrics that follow face out (glu_outside, the start) or in.
void glu_quadric_orientation(unsigned orientation);
void glu_perspective(double fovy_degrees, double aspect, double near_z, double far_z);
void glu_look_at(double eye_x, double eye_y, double eye_z, double centre_x, double centre_y, double centre_z,
                 double up_x, double up_y, double up_z);
void gl_text3d(std::string_view text, int font = 102, int justify = 0);

}  // namespace korv::gl
