#pragma once

// GLFW's header brings in the system's gl.h unless an OpenGL loader's header came first, and
// GLEW's header refuses to follow gl.h. The editor reaches GLFW through here so that GLEW's
// declarations are the ones every file sees, whichever file includes which first.
#include <GL/glew.h>
#include <GLFW/glfw3.h>
