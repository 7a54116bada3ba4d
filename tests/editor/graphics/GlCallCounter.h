#pragma once

#include <map>
#include <string>

namespace lumeditor::graphics::test {

// Counts the OpenGL calls that the device makes while an object of this class lives, passing
// every call on to the real OpenGL. Entry points that GLEW loads are counted by swapping
// GLEW's function pointers (install it after the device, whose construction reloads them);
// the OpenGL 1.1 entry points are interposed by this test program itself.
class GlCallCounter {
public:
    GlCallCounter();
    ~GlCallCounter();
    GlCallCounter(const GlCallCounter&) = delete;
    GlCallCounter& operator=(const GlCallCounter&) = delete;

    int calls(const std::string& function) const;
    void reset();
};

}
