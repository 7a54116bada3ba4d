/*
 * Renders one pixel with a given fragment shader in an off-screen OpenGL context and returns the
 * colour. The constructor loads the library, makes the context current, fills the global function
 * table and sets up the render target; whatever fails on the way is stored in a message instead of
 * thrown. Each evaluation first turns such a message into an exception, then compiles, links,
 * draws and reads back. It relies on the vertex array, framebuffer, texture and viewport that the
 * setup left bound.
 */
#include "tests/engine/shadergraph/GlslEvaluator.h"

#include <dlfcn.h>

#include <GL/glcorearb.h>
#include <GL/osmesa.h>

#include <stdexcept>
#include <vector>

// Mesa keeps driver state alive until the process exits; that is no leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by name and takes one suppression per line; a leak is
    // ignored when a frame of its allocation stack matches one of the patterns. In a build without
    // the sanitizer nothing calls it.
    return "leak:libOSMesa\nleak:libgallium\nleak:libLLVM\nleak:swrast_dri\nleak:libglapi\n";
}

namespace emberlume::test {

namespace {

using CreateContextAttribs = OSMesaContext (*)(const int*, OSMesaContext);
using MakeCurrent = GLboolean (*)(OSMesaContext, void*, GLenum, GLsizei, GLsizei);
using GetProcAddress = OSMESAproc (*)(const char*);

// OpenGL entry points fetched at run time, so the test binary does not link against a GL library.
// They are usable once loadGl has returned true.
struct Gl {
    PFNGLCREATESHADERPROC createShader;
    PFNGLSHADERSOURCEPROC shaderSource;
    PFNGLCOMPILESHADERPROC compileShader;
    PFNGLGETSHADERIVPROC getShaderiv;
    PFNGLGETSHADERINFOLOGPROC getShaderInfoLog;
    PFNGLDELETESHADERPROC deleteShader;
    PFNGLCREATEPROGRAMPROC createProgram;
    PFNGLATTACHSHADERPROC attachShader;
    PFNGLLINKPROGRAMPROC linkProgram;
    PFNGLGETPROGRAMIVPROC getProgramiv;
    PFNGLGETPROGRAMINFOLOGPROC getProgramInfoLog;
    PFNGLUSEPROGRAMPROC useProgram;
    PFNGLDELETEPROGRAMPROC deleteProgram;
    PFNGLGENVERTEXARRAYSPROC genVertexArrays;
    PFNGLBINDVERTEXARRAYPROC bindVertexArray;
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
    PFNGLGENTEXTURESPROC genTextures;
    PFNGLBINDTEXTUREPROC bindTexture;
    PFNGLACTIVETEXTUREPROC activeTexture;
    PFNGLTEXIMAGE2DPROC texImage2D;
    PFNGLTEXPARAMETERIPROC texParameteri;
    PFNGLVIEWPORTPROC viewport;
    PFNGLDRAWARRAYSPROC drawArrays;
    PFNGLREADPIXELSPROC readPixels;
};

// Being a global, it starts with all pointers null. Calls through it also need the context to be
// current on the calling thread.
Gl gl;

// The pointer type is deduced from the table member, so the cast always matches the field being
// filled.
template <typename Function>
bool load(GetProcAddress getProcAddress, Function& function, const char* name) {
    function = reinterpret_cast<Function>(getProcAddress(name));
    return function != nullptr;
}

// The chain stops at the first name that is not found and leaves the later pointers null; the
// constructor then records a problem, which keeps evaluate from calling through them.
bool loadGl(GetProcAddress get) {
    return load(get, gl.createShader, "glCreateShader") && load(get, gl.shaderSource, "glShaderSource") &&
           load(get, gl.compileShader, "glCompileShader") && load(get, gl.getShaderiv, "glGetShaderiv") &&
           load(get, gl.getShaderInfoLog, "glGetShaderInfoLog") && load(get, gl.deleteShader, "glDeleteShader") &&
           load(get, gl.createProgram, "glCreateProgram") && load(get, gl.attachShader, "glAttachShader") &&
           load(get, gl.linkProgram, "glLinkProgram") && load(get, gl.getProgramiv, "glGetProgramiv") &&
           load(get, gl.getProgramInfoLog, "glGetProgramInfoLog") && load(get, gl.useProgram, "glUseProgram") &&
           load(get, gl.deleteProgram, "glDeleteProgram") && load(get, gl.genVertexArrays, "glGenVertexArrays") &&
           load(get, gl.bindVertexArray, "glBindVertexArray") && load(get, gl.genFramebuffers, "glGenFramebuffers") &&
           load(get, gl.bindFramebuffer, "glBindFramebuffer") &&
           load(get, gl.framebufferTexture2D, "glFramebufferTexture2D") &&
           load(get, gl.checkFramebufferStatus, "glCheckFramebufferStatus") &&
           load(get, gl.genTextures, "glGenTextures") && load(get, gl.bindTexture, "glBindTexture") &&
           load(get, gl.activeTexture, "glActiveTexture") && load(get, gl.texImage2D, "glTexImage2D") &&
           load(get, gl.texParameteri, "glTexParameteri") && load(get, gl.viewport, "glViewport") &&
           load(get, gl.drawArrays, "glDrawArrays") && load(get, gl.readPixels, "glReadPixels");
}

// One triangle covering the pixel; the varyings carry fixed values the tests can rely on.
const char* const vertexSource = R"(#version 330 core
out vec3 v_WorldPosition;
out vec3 v_WorldNormal;
out vec2 v_TextureCoord;
out vec4 v_Color;
out vec3 v_Velocity;
out float v_Life;
flat out int v_Id;
void main() {
    vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
    v_WorldPosition = vec3(1.0, 2.0, 3.0);
    v_WorldNormal = vec3(0.0, 0.0, 2.0);
    v_TextureCoord = vec2(0.25, 0.75);
    v_Color = vec4(0.1, 0.2, 0.3, 0.4);
    v_Velocity = vec3(-1.0, 0.5, 0.0);
    v_Life = 0.5;
    v_Id = 7;
    gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0);
}
)";

// The caller owns the returned shader and must delete it. On failure the log is fetched before the
// shader is deleted, since it goes away with the shader, and it is cut to 4095 characters.
unsigned int compileShader(GLenum stage, const char* source) {
    GLuint shader = gl.createShader(stage);
    gl.shaderSource(shader, 1, &source, nullptr);
    gl.compileShader(shader);
    GLint ok = 0;
    gl.getShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[4096] = {};
        gl.getShaderInfoLog(shader, sizeof(log), nullptr, log);
        gl.deleteShader(shader);
        throw std::runtime_error(std::string("shader does not compile: ") + log);
    }
    return shader;
}

}

// Built on the first call. Because the constructor records failures instead of throwing, a failed
// setup is kept and not tried again on later calls.
GlslEvaluator& GlslEvaluator::instance() {
    static GlslEvaluator evaluator;
    return evaluator;
}

GlslEvaluator::GlslEvaluator() {
    // The handle is never closed, as the function pointers taken from the library must stay valid
    // until the process ends.
    void* library = dlopen("libOSMesa.so.8", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        problem = std::string("cannot load libOSMesa.so.8 (package libosmesa6-dev): ") + dlerror();
        return;
    }
    auto createContext = reinterpret_cast<CreateContextAttribs>(dlsym(library, "OSMesaCreateContextAttribs"));
    auto makeCurrent = reinterpret_cast<MakeCurrent>(dlsym(library, "OSMesaMakeCurrent"));
    auto getProcAddress = reinterpret_cast<GetProcAddress>(dlsym(library, "OSMesaGetProcAddress"));
    if (createContext == nullptr || makeCurrent == nullptr || getProcAddress == nullptr) {
        problem = "libOSMesa lacks its entry points";
        return;
    }
    // Pairs of attribute and value, closed by the single 0.
    const int attributes[] = {OSMESA_FORMAT, OSMESA_RGBA, OSMESA_DEPTH_BITS, 0, OSMESA_PROFILE, OSMESA_CORE_PROFILE,
                              OSMESA_CONTEXT_MAJOR_VERSION, 3, OSMESA_CONTEXT_MINOR_VERSION, 3, 0};
    OSMesaContext context = createContext(attributes, nullptr);
    // OSMesa keeps this pointer as the context's own colour buffer after the constructor has
    // returned, so it has to be static. Four bytes hold the one RGBA pixel.
    static unsigned char frame[4] = {};
    if (context == nullptr || !makeCurrent(context, frame, GL_UNSIGNED_BYTE, 1, 1)) {
        problem = "no OpenGL 3.3 core context from OSMesa";
        return;
    }
    if (!loadGl(getProcAddress)) {
        problem = "OSMesa lacks an OpenGL 3.3 function";
        return;
    }
    createTarget();
}

void GlslEvaluator::createTarget() {
    // The core profile refuses to draw without a bound vertex array, even though the vertex shader
    // reads no attributes.
    GLuint vertexArray = 0;
    gl.genVertexArrays(1, &vertexArray);
    gl.bindVertexArray(vertexArray);

    GLuint target = 0;
    gl.genTextures(1, &target);
    gl.bindTexture(GL_TEXTURE_2D, target);
    // A float format stores the shader's output without clamping to 0..1 or rounding to 8 bits, so
    // negative and large results come back intact.
    gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT, nullptr);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GLuint framebuffer = 0;
    gl.genFramebuffers(1, &framebuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    // The framebuffer stays bound after this function, so both the draw and the read in evaluate
    // go to the float texture and not to the context's byte buffer.
    if (gl.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        problem = "float render target not supported";
        return;
    }

    constexpr int size = coordinateTextureSize;
    std::vector<float> texels;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Adding 0.5 moves from the texel's corner to its centre: column 0 holds 0.5 / 64 =
            // 0.0078125 and column 63 holds 63.5 / 64 = 0.9921875.
            texels.insert(texels.end(), {(static_cast<float>(x) + 0.5f) / size, (static_cast<float>(y) + 0.5f) / size,
                                         0.0f, 1.0f});
        }
    }
    GLuint coordinates = 0;
    gl.genTextures(1, &coordinates);
    // Sampler uniforms start at 0 and evaluate never sets them, so each one reads unit 0. Binding
    // here replaces the target texture on that unit, but the target remains attached to the
    // framebuffer.
    gl.activeTexture(GL_TEXTURE0);
    gl.bindTexture(GL_TEXTURE_2D, coordinates);
    gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, size, size, 0, GL_RGBA, GL_FLOAT, texels.data());
    // The default minifying filter expects mipmaps, and without them the texture would be
    // incomplete. Nearest filtering also returns a texel's stored coordinate unblended.
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.viewport(0, 0, 1, 1);
}

glm::dvec4 GlslEvaluator::evaluate(const std::string& fragmentSource) {
    if (!problem.empty()) {
        throw std::runtime_error(problem);
    }
    GLuint vertex = compileShader(GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = 0;
    try {
        fragment = compileShader(GL_FRAGMENT_SHADER, fragmentSource.c_str());
    } catch (...) {
        // The vertex shader already exists when the fragment shader fails to compile, so it is
        // released before the error goes on to the caller.
        gl.deleteShader(vertex);
        throw;
    }
    // The old program is still in use here, so OpenGL only marks it and frees it once useProgram
    // switches to another.
    if (program != 0) {
        gl.deleteProgram(program);
    }
    program = gl.createProgram();
    gl.attachShader(program, vertex);
    gl.attachShader(program, fragment);
    gl.linkProgram(program);
    // Attached shaders are merely marked for deletion and go together with the program, so this
    // holds for a failed link too.
    gl.deleteShader(vertex);
    gl.deleteShader(fragment);
    GLint linked = 0;
    gl.getProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[4096] = {};
        gl.getProgramInfoLog(program, sizeof(log), nullptr, log);
        // The failed program stays in the member, and the next call that gets past compiling
        // deletes it.
        throw std::runtime_error(std::string("program does not link: ") + log);
    }
    gl.useProgram(program);
    // No uniform is set before the draw, so plain uniforms read as their initial value or zero.
    gl.drawArrays(GL_TRIANGLES, 0, 3);
    float pixel[4] = {};
    gl.readPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, pixel);
    // Widening keeps float precision: an output of 0.1 comes back as about 0.1000000015, so
    // comparisons need a float-sized tolerance.
    return glm::dvec4(pixel[0], pixel[1], pixel[2], pixel[3]);
}

}
