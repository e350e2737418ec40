// The source that carries the precompiled standard headers of the libraries
// (korv_pch in CMakeLists.txt); it defines nothing.
