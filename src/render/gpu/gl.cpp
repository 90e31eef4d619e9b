/*
 * Creates, names and deletes GPU objects, and turns shader sources into linked programs. Each
 * maker returns an owning handle whose template argument is one of the delete functions, so an
 * object goes when its handle does. Shaders themselves have no handle and are deleted by hand on
 * each path of make_program. All of it needs a current GL context.
 */
#include "render/gpu/gl.h"

#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/log.h"

namespace render::gl {

void delete_buffer(GLuint id) { glDeleteBuffers(1, &id); }
void delete_vertex_array(GLuint id) { glDeleteVertexArrays(1, &id); }
void delete_texture(GLuint id) { glDeleteTextures(1, &id); }
void delete_framebuffer(GLuint id) { glDeleteFramebuffers(1, &id); }
void delete_renderbuffer(GLuint id) { glDeleteRenderbuffers(1, &id); }
void delete_program(GLuint id) { glDeleteProgram(id); }

namespace {
// One fresh GL name of a kind, held by its handle.
template <class Handle>
Handle generated(void(GL_APIENTRY* generate)(GLsizei, GLuint*)) {
  // Zero is the empty handle's value, so a generate call that writes nothing yields an empty
  // handle.
  GLuint id = 0;
  generate(1, &id);
  return Handle(id);
}
}  // namespace

Buffer make_buffer() { return generated<Buffer>(glGenBuffers); }
VertexArray make_vertex_array() { return generated<VertexArray>(glGenVertexArrays); }
Texture make_texture() { return generated<Texture>(glGenTextures); }
Framebuffer make_framebuffer() { return generated<Framebuffer>(glGenFramebuffers); }
Renderbuffer make_renderbuffer() { return generated<Renderbuffer>(glGenRenderbuffers); }

namespace {

std::string shader_log(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // At least one zeroed byte, so the text is a terminated string even when the driver has no log
  // to give.
  std::vector<char> text(static_cast<std::size_t>(std::max(length, 1)));
  glGetShaderInfoLog(shader, length, nullptr, text.data());
  return text.data();
}

GLuint compile(const std::string& name, GLenum kind, const char* source) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    engine::log("gl: the " + name + (kind == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                " shader does not compile:\n" + shader_log(shader));
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

Program make_program(const std::string& name, const char* vertex_source,
                     const char* fragment_source) {
  const GLuint vertex = compile(name, GL_VERTEX_SHADER, vertex_source);
  const GLuint fragment = compile(name, GL_FRAGMENT_SHADER, fragment_source);
  // Both stages are compiled before either result is looked at, so one run logs the errors of
  // both. The stage that did compile is deleted here, since nothing owns it.
  if (vertex == 0 || fragment == 0) {
    if (vertex != 0) glDeleteShader(vertex);
    if (fragment != 0) glDeleteShader(fragment);
    return {};
  }
  Program program(glCreateProgram());
  glAttachShader(program.id(), vertex);
  glAttachShader(program.id(), fragment);
  glLinkProgram(program.id());
  // Detached, the shaders go at once: the driver keeps each one's compiled
  // form for as long as a program holds it, and the linked program needs
  // neither.
  glDetachShader(program.id(), vertex);
  glDetachShader(program.id(), fragment);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program.id(), GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(program.id(), GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<std::size_t>(std::max(length, 1)));
    glGetProgramInfoLog(program.id(), length, nullptr, text.data());
    engine::log("gl: the " + name + " material does not link:\n" + std::string(text.data()));
    // The failed program is deleted as its handle goes out of scope; the caller gets an empty one
    // to test.
    return {};
  }
  return program;
}

void release_compiler() {
  glReleaseShaderCompiler();
#if defined(__GLIBC__)
  // The compiler's state lies among the heap's other blocks, below its top:
  // only a trim gives those pages back.
  malloc_trim(0);
#endif
}

bool check([[maybe_unused]] const char* pass) {
#ifdef NDEBUG
  // Callers that act on the result take a release build's errors as none.
  return true;
#else
  bool clean = true;
  // Each call returns and clears one recorded error, so the loop runs until none is left;
  // otherwise a later pass would be blamed for this one's.
  for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
    engine::log("gl: error 0x" +
                [](GLenum e) {
                  static const char* digits = "0123456789abcdef";
                  std::string hex;
                  // Four hex digits, highest first: 0x0502 is cut at shifts 12, 8, 4 and 0 into
                  // "0502".
                  for (int shift = 12; shift >= 0; shift -= 4) hex += digits[(e >> shift) & 0xF];
                  return hex;
                }(error) +
                " in the " + pass + " pass");
    clean = false;
  }
  return clean;
#endif
}

}  // namespace render::gl
