#pragma once

#include <string>
#include <utility>

#include <GLES3/gl3.h>

namespace render::gl {

// One GPU object owned by one value: made by its maker, deleted when the
// value goes. Nothing outside this file calls glGen* or glDelete*.
template <void (*Delete)(GLuint)>
class Handle {
 public:
  Handle() = default;
  explicit Handle(GLuint id) : id_(id) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  ~Handle() { reset(); }

  [[nodiscard]] GLuint id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  void reset() {
    if (id_ != 0) Delete(id_);
    id_ = 0;
  }

 private:
  GLuint id_ = 0;
};

void delete_buffer(GLuint id);
void delete_vertex_array(GLuint id);
void delete_texture(GLuint id);
void delete_framebuffer(GLuint id);
void delete_renderbuffer(GLuint id);
void delete_program(GLuint id);

using Buffer = Handle<delete_buffer>;
using VertexArray = Handle<delete_vertex_array>;
using Texture = Handle<delete_texture>;
using Framebuffer = Handle<delete_framebuffer>;
using Renderbuffer = Handle<delete_renderbuffer>;
using Program = Handle<delete_program>;

Buffer make_buffer();
VertexArray make_vertex_array();
Texture make_texture();
Framebuffer make_framebuffer();
Renderbuffer make_renderbuffer();

// Compiles and links a material's `#version 300 es` shaders. On failure the
// compiler's or linker's log is written to the game's log, naming the
// material, and the program is empty.
Program make_program(const std::string& name, const char* vertex_source,
                     const char* fragment_source);

// Lets the driver free its shader compiler's own state (a software
// driver's built-in functions are megabytes) once the programs a scene needs
// are linked, and hands the freed pages back to the system; a later compile
// builds that state again.
void release_compiler();

// Debug builds: logs every pending GL error, naming the pass that raised it.
// Returns whether there was none. Release builds skip the check.
bool check(const char* pass);

}  // namespace render::gl
