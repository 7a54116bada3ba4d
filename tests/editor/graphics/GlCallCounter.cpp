/*
 * Counts OpenGL calls by name while passing each one on to the real function. Calls reach count by
 * two routes: the constructor puts wrappers into GLEW's function pointers and saves the old ones,
 * and the extern "C" functions at the end stand in for the library's symbols and find the real
 * ones with dlsym. Both routes add to one map, and only while counting is set, from the end of the
 * constructor to the start of the destructor. The map and the saved pointers are shared by the
 * whole file, so the code relies on one counter living at a time.
 */
#include "tests/editor/graphics/GlCallCounter.h"

#include <GL/glew.h>
#include <dlfcn.h>

#include <stdexcept>

namespace lumeditor::graphics::test {
namespace {

// Keyed by the plain OpenGL name, such as "glUseProgram"; a function has no entry until its first
// counted call.
std::map<std::string, int> counts;
// The interposed functions below stay in place for the whole program, so this flag keeps calls
// made outside a counter's life out of the map.
bool counting = false;

void count(const char* function) {
    if (counting) {
        ++counts[function];
    }
}

template <typename Function>
Function real(const char* name) {
    // The cast below turns a data pointer into a function pointer, which can only work if both
    // have the same size.
    static_assert(sizeof(Function) == sizeof(void*));
    // RTLD_NEXT searches the libraries loaded after this program. A plain look-up could find the
    // function of the same name defined below, which would then call itself without end.
    void* symbol = dlsym(RTLD_NEXT, name);
    if (symbol == nullptr) {
        throw std::runtime_error(std::string("no OpenGL entry point ") + name);
    }
    return reinterpret_cast<Function>(symbol);
}

// These stay null until a constructor fills them. The wrappers call through them unchecked, so a
// wrapper may be installed only after its pointer is saved.
PFNGLBINDFRAMEBUFFERPROC realBindFramebuffer = nullptr;
PFNGLUSEPROGRAMPROC realUseProgram = nullptr;
PFNGLBLENDEQUATIONPROC realBlendEquation = nullptr;
PFNGLBLENDEQUATIONSEPARATEPROC realBlendEquationSeparate = nullptr;
PFNGLBLENDFUNCSEPARATEPROC realBlendFuncSeparate = nullptr;
PFNGLGETUNIFORMINDICESPROC realGetUniformIndices = nullptr;
PFNGLGETUNIFORMBLOCKINDEXPROC realGetUniformBlockIndex = nullptr;
PFNGLVERTEXATTRIBPOINTERPROC realVertexAttribPointer = nullptr;
PFNGLVERTEXATTRIBIPOINTERPROC realVertexAttribIPointer = nullptr;

void GLAPIENTRY countBindFramebuffer(GLenum target, GLuint name) {
    count("glBindFramebuffer");
    realBindFramebuffer(target, name);
}
void GLAPIENTRY countUseProgram(GLuint program) {
    count("glUseProgram");
    realUseProgram(program);
}
void GLAPIENTRY countBlendEquation(GLenum mode) {
    count("glBlendEquation");
    realBlendEquation(mode);
}
void GLAPIENTRY countBlendEquationSeparate(GLenum rgb, GLenum alpha) {
    count("glBlendEquationSeparate");
    realBlendEquationSeparate(rgb, alpha);
}
void GLAPIENTRY countBlendFuncSeparate(GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha) {
    count("glBlendFuncSeparate");
    realBlendFuncSeparate(srcRgb, dstRgb, srcAlpha, dstAlpha);
}
// The parameter is called count_ because a parameter named count would hide the function that the
// first line calls.
void GLAPIENTRY countGetUniformIndices(GLuint program, GLsizei count_, const GLchar* const* names, GLuint* indices) {
    count("glGetUniformIndices");
    realGetUniformIndices(program, count_, names, indices);
}
GLuint GLAPIENTRY countGetUniformBlockIndex(GLuint program, const GLchar* name) {
    count("glGetUniformBlockIndex");
    return realGetUniformBlockIndex(program, name);
}
void GLAPIENTRY countVertexAttribPointer(
    GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer) {
    count("glVertexAttribPointer");
    realVertexAttribPointer(index, size, type, normalized, stride, pointer);
}
void GLAPIENTRY countVertexAttribIPointer(GLuint index, GLint size, GLenum type, GLsizei stride, const void* pointer) {
    count("glVertexAttribIPointer");
    realVertexAttribIPointer(index, size, type, stride, pointer);
}

template <typename Function>
void swap(Function& slot, Function& saved, Function replacement) {
    // Saving comes first: once the slot is overwritten, the address that GLEW loaded is gone.
    saved = slot;
    slot = replacement;
}

}

GlCallCounter::GlCallCounter() {
    swap(__glewBindFramebuffer, realBindFramebuffer, countBindFramebuffer);
    swap(__glewUseProgram, realUseProgram, countUseProgram);
    swap(__glewBlendEquation, realBlendEquation, countBlendEquation);
    swap(__glewBlendEquationSeparate, realBlendEquationSeparate, countBlendEquationSeparate);
    swap(__glewBlendFuncSeparate, realBlendFuncSeparate, countBlendFuncSeparate);
    swap(__glewGetUniformIndices, realGetUniformIndices, countGetUniformIndices);
    swap(__glewGetUniformBlockIndex, realGetUniformBlockIndex, countGetUniformBlockIndex);
    swap(__glewVertexAttribPointer, realVertexAttribPointer, countVertexAttribPointer);
    swap(__glewVertexAttribIPointer, realVertexAttribIPointer, countVertexAttribIPointer);
    // Drops the results of an earlier counter, whose destructor leaves them in the map.
    counts.clear();
    counting = true;
}

GlCallCounter::~GlCallCounter() {
    // Counting stops first, then each pointer the constructor replaced is put back; a wrapper
    // added there needs its line here too.
    counting = false;
    __glewBindFramebuffer = realBindFramebuffer;
    __glewUseProgram = realUseProgram;
    __glewBlendEquation = realBlendEquation;
    __glewBlendEquationSeparate = realBlendEquationSeparate;
    __glewBlendFuncSeparate = realBlendFuncSeparate;
    __glewGetUniformIndices = realGetUniformIndices;
    __glewGetUniformBlockIndex = realGetUniformBlockIndex;
    __glewVertexAttribPointer = realVertexAttribPointer;
    __glewVertexAttribIPointer = realVertexAttribIPointer;
}

int GlCallCounter::calls(const std::string& function) const {
    // Uses find because the method is const and a query should add no entry. A function that is
    // not wrapped in this file also gives 0, whether or not it was called.
    auto found = counts.find(function);
    return found == counts.end() ? 0 : found->second;
}

void GlCallCounter::reset() {
    // Counting stays on, so a test can drop the calls of its preparation and count from here.
    counts.clear();
}

}

// OpenGL 1.1 entry points are exported by libGL itself rather than loaded by GLEW. Defining
// them here makes the device's calls land in this program first; each passes the call on to
// the library's own function.
extern "C" {

void glEnable(GLenum capability) {
    lumeditor::graphics::test::count("glEnable");
    // The look-up runs once, on the first call, and the static keeps its result for later calls.
    // The functions below work the same way.
    static auto next = lumeditor::graphics::test::real<void (*)(GLenum)>("glEnable");
    next(capability);
}

void glDisable(GLenum capability) {
    lumeditor::graphics::test::count("glDisable");
    static auto next = lumeditor::graphics::test::real<void (*)(GLenum)>("glDisable");
    next(capability);
}

void glDepthMask(GLboolean flag) {
    lumeditor::graphics::test::count("glDepthMask");
    static auto next = lumeditor::graphics::test::real<void (*)(GLboolean)>("glDepthMask");
    next(flag);
}

void glDepthFunc(GLenum function) {
    lumeditor::graphics::test::count("glDepthFunc");
    static auto next = lumeditor::graphics::test::real<void (*)(GLenum)>("glDepthFunc");
    next(function);
}

void glBlendFunc(GLenum source, GLenum destination) {
    lumeditor::graphics::test::count("glBlendFunc");
    static auto next = lumeditor::graphics::test::real<void (*)(GLenum, GLenum)>("glBlendFunc");
    next(source, destination);
}

void glCullFace(GLenum face) {
    lumeditor::graphics::test::count("glCullFace");
    static auto next = lumeditor::graphics::test::real<void (*)(GLenum)>("glCullFace");
    next(face);
}

void glPolygonMode(GLenum face, GLenum mode) {
    lumeditor::graphics::test::count("glPolygonMode");
    static auto next = lumeditor::graphics::test::real<void (*)(GLenum, GLenum)>("glPolygonMode");
    next(face, mode);
}

}
