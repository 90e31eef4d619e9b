/*
 * Draws a finished Frame with OpenGL ES: new portraits first, then the sun's shadow map, the
 * world, the sky and the overlay, into the window or an off-screen picture. Meshes are uploaded
 * once at start, while instances, ground, particles and flat shapes are streamed when drawn. The
 * shadow pass must come before the world pass, which reads both its depth map and the solids'
 * instances it uploaded. The passes share GL's global state, so each sets what it needs and puts
 * back the few values that later draws count on.
 */
#include "render/gpu/gpu_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>

#include <glm/gtc/type_ptr.hpp>

#include "platform/log.h"
#include "render/gpu/materials.h"

namespace render {

namespace {

// The light: a warm sun, a blue sky and a dim green-brown ground bouncing
// light up. A surface facing the sun in the open shows its own colour.
const glm::vec3 sun_color(0.78f, 0.74f, 0.66f);
const glm::vec3 sky_color(0.36f, 0.40f, 0.46f);
const glm::vec3 ground_color(0.20f, 0.19f, 0.15f);

GLint uniform(const gl::Program& program, const char* name) {
  return glGetUniformLocation(program.id(), name);
}

// With a buffer bound, GL reads these pointer parameters as byte offsets into it.
void* offset(std::size_t bytes) { return reinterpret_cast<void*>(bytes); }  // NOLINT

// Feeds a vertex attribute from the bound array buffer: `count` floats, or
// `count` bytes read as 0..1 (colours), every `stride` bytes; `per_instance`
// steps it once an instance instead of once a vertex.
void attribute(GLuint slot, GLint count, std::size_t stride, std::size_t at, bool bytes = false,
               bool per_instance = false) {
  // GL stores the attribute in the bound vertex array together with the array buffer bound at this
  // moment, so both must be bound before the call. Normalised bytes map 255 to 1.0.
  glEnableVertexAttribArray(slot);
  glVertexAttribPointer(slot, count, bytes ? GL_UNSIGNED_BYTE : GL_FLOAT,
                        bytes ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(stride), offset(at));
  if (per_instance) glVertexAttribDivisor(slot, 1);
}

// A triangle list as shared vertices and indices, so the GPU shades each
// corner once however many faces meet there.
struct IndexedMesh {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint16_t> indices;
};

IndexedMesh indexed(const std::vector<MeshVertex>& triangles) {
  IndexedMesh mesh;
  std::map<std::array<float, 6>, std::uint16_t> seen;
  for (const MeshVertex& v : triangles) {
    const std::array<float, 6> key{v.position.x, v.position.y, v.position.z,
                                   v.normal.x,   v.normal.y,   v.normal.z};
    // The new index is the list's size before the vertex is added, which is the place it then
    // takes. A box of 12 flat-shaded triangles has 36 corners but 24 distinct pairs of position
    // and normal, so 24 vertices and 36 indices. Indices have 16 bits, so a mesh must stay within
    // 65536 distinct vertices.
    auto [it, fresh] = seen.try_emplace(key, static_cast<std::uint16_t>(mesh.vertices.size()));
    if (fresh) mesh.vertices.push_back(v);
    mesh.indices.push_back(it->second);
  }
  return mesh;
}

// The same with each corner shared by its position alone.
IndexedMesh indexed_by_position(const std::vector<MeshVertex>& triangles) {
  IndexedMesh mesh;
  std::map<std::array<float, 3>, std::uint16_t> seen;
  for (const MeshVertex& v : triangles) {
    // Faces that meet at a corner with different normals share it here: the box's 36 corners come
    // down to 8 vertices. The normal kept is that of the first one seen, so this mesh only suits a
    // draw that ignores normals.
    const std::array<float, 3> key{v.position.x, v.position.y, v.position.z};
    auto [it, fresh] = seen.try_emplace(key, static_cast<std::uint16_t>(mesh.vertices.size()));
    if (fresh) mesh.vertices.push_back(v);
    mesh.indices.push_back(it->second);
  }
  return mesh;
}

// The bound texture is read smoothly between texels and never repeats.
void smooth_and_clamped() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

constexpr std::array<const char*, ground_pattern_count> pattern_names{
    "lit", "lit grass", "lit sand", "lit snow", "lit cobbles"};

// The world's fragment shader for one ground pattern.
std::string world_fragment(int pattern) {
  // GLSL ES wants the version directive ahead of everything else, so the pattern's define can only
  // follow it and the shared body comes last.
  std::string source = "#version 300 es\n#define PATTERN ";
  source += std::to_string(pattern);
  source += '\n';
  source += world_fragment_body;
  return source;
}

// A vertex attribute without an array reads this value instead.
void constant_instance() {
  // An identity matrix, a column per slot, and white: the stream's vertices are placed and
  // coloured by their own data alone. These values belong to the context and not to the vertex
  // array, so they are set again before the stream is drawn.
  glVertexAttrib4f(slot_model + 0, 1, 0, 0, 0);
  glVertexAttrib4f(slot_model + 1, 0, 1, 0, 0);
  glVertexAttrib4f(slot_model + 2, 0, 0, 1, 0);
  glVertexAttrib4f(slot_model + 3, 0, 0, 0, 1);
  glVertexAttrib4f(slot_instance_color, 1, 1, 1, 1);
}

}  // namespace

std::unique_ptr<GpuRenderer> GpuRenderer::create(const Options& options, std::string& error) {
  std::unique_ptr<GpuRenderer> renderer(new GpuRenderer());
  // On failure the half-built renderer is destroyed here, and its handles delete whatever had been
  // made; the reason stays in `error`.
  if (!renderer->start(options, error)) return nullptr;
  return renderer;
}

GpuRenderer::~GpuRenderer() = default;

bool GpuRenderer::start(const Options& options, std::string& error) {
  if (!build_materials(error)) return false;
  build_meshes();
  build_streams();
  if (!build_shadow_maps(options.shadow_map_size, options.shadow_maps, error)) return false;
  GLint max_samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  // Zero samples means drawing straight into the destination. A request for 8 on a driver that
  // allows 4 gives 4, and a result below 2 is dropped to 0 by the next line, since one sample
  // would cost the extra targets for no smoothing.
  samples_ = options.multisamples > 1 ? std::min(options.multisamples, max_samples) : 0;
  if (samples_ < 2) samples_ = 0;
  build_atlas();
  // Rows are tightly packed on both sides. GL's default pads each row to a multiple of 4 bytes,
  // which would skew one-byte-per-pixel images whose width is not such a multiple.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // In release builds the check is always true, so there only the explicit tests on programs and
  // framebuffers can make the start fail.
  if (!gl::check("start")) {
    error = "the driver refused the renderer's resources (see the log)";
    return false;
  }
  return true;
}

bool GpuRenderer::build_materials(std::string& error) {
  // Only the plain pattern is built up front, because the solids, the see-through parts and the
  // particles are drawn with it and the other patterns fall back on it. lit_program builds those
  // when the ground first needs them.
  lit_[0] = gl::make_program(pattern_names[0], world_vertex, world_fragment(0).c_str());
  shadow_ =
      gl::make_program(shadow_material.name, shadow_material.vertex, shadow_material.fragment);
  flat_ = gl::make_program(flat_material.name, flat_material.vertex, flat_material.fragment);
  if (!lit_[0] || !shadow_ || !flat_) {
    error = "the shaders do not build on this driver (see the log)";
    return false;
  }
  gl::release_compiler();
  return true;
}

const gl::Program& GpuRenderer::lit_program(std::uint8_t pattern, const Frame& frame) {
  // Built on first use and then kept in `lit_`. A failure is remembered as well, so that a broken
  // pattern is not compiled and logged again every frame; the plain program stands in for it.
  gl::Program& program = lit_[pattern];
  if (program || pattern_failed_[pattern]) return program ? program : lit_[0];
  program = gl::make_program(pattern_names[pattern], world_vertex, world_fragment(pattern).c_str());
  gl::release_compiler();
  if (!program) {
    pattern_failed_[pattern] = true;
    engine::log(std::string("render: the ") + pattern_names[pattern] +
                " ground is drawn plain on this driver");
    return lit_[0];
  }
  // world_pass hands out the uniforms before it draws the ground, so a program born during that
  // draw has missed them and must get this frame's values now.
  set_world_uniforms(program, frame);
  return program;
}

// The meshes, each with its instance buffer bound for both world passes.
void GpuRenderer::build_meshes() {
  for (std::size_t k = 0; k < mesh_kind_count; ++k) {
    MeshBuffers& m = meshes_[k];
    // Each kind gets two vertex arrays: a full one for lit drawing and a position-only one for
    // coarse shadows. Both read the same instance buffer.
    const IndexedMesh mesh = indexed(build_mesh(static_cast<MeshKind>(k)));
    m.index_count = static_cast<GLsizei>(mesh.indices.size());
    m.lit = gl::make_vertex_array();
    m.vertices = gl::make_buffer();
    m.indices = gl::make_buffer();
    m.instances = gl::make_buffer();
    glBindVertexArray(m.lit.id());
    glBindBuffer(GL_ARRAY_BUFFER, m.vertices.id());
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    // The index buffer's binding is stored in the vertex array itself, so the array must already
    // be bound; draws then need only bind the array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices.id());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint16_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    attribute(slot_position, 3, sizeof(MeshVertex), offsetof(MeshVertex, position));
    attribute(slot_normal, 3, sizeof(MeshVertex), offsetof(MeshVertex, normal));
    glBindBuffer(GL_ARRAY_BUFFER, m.instances.id());
    // A matrix attribute fills four consecutive slots, one vec4 column each: column 2 starts 32
    // bytes into the model. The divisor makes all four step once an instance.
    for (GLuint c = 0; c < 4; ++c) {
      attribute(slot_model + c, 4, sizeof(Instance),
                offsetof(Instance, model) + c * sizeof(glm::vec4), false, true);
    }
    attribute(slot_instance_color, 4, sizeof(Instance), offsetof(Instance, color), false, true);

    // The shadow's geometry may come from a simpler kind, but it is stored under the original
    // kind, so instance lists are looked up by the same index in both passes.
    const IndexedMesh outline =
        indexed_by_position(build_mesh(coarse_kind(static_cast<MeshKind>(k))));
    m.shadow_index_count = static_cast<GLsizei>(outline.indices.size());
    m.shadow = gl::make_vertex_array();
    m.shadow_vertices = gl::make_buffer();
    m.shadow_indices = gl::make_buffer();
    glBindVertexArray(m.shadow.id());
    glBindBuffer(GL_ARRAY_BUFFER, m.shadow_vertices.id());
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(outline.vertices.size() * sizeof(MeshVertex)),
                 outline.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.shadow_indices.id());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(outline.indices.size() * sizeof(std::uint16_t)),
                 outline.indices.data(), GL_STATIC_DRAW);
    attribute(slot_position, 3, sizeof(MeshVertex), offsetof(MeshVertex, position));
    // The lit array's instance buffer again, so one upload places both the mesh and its shadow.
    // Colour is left out, as only depth is written.
    glBindBuffer(GL_ARRAY_BUFFER, m.instances.id());
    for (GLuint c = 0; c < 4; ++c) {
      attribute(slot_model + c, 4, sizeof(Instance),
                offsetof(Instance, model) + c * sizeof(glm::vec4), false, true);
    }
  }
  // With no array bound, a later index-buffer binding cannot change the last mesh's array by
  // accident.
  glBindVertexArray(0);
}

// The vertices written anew each frame: the world's ground and particles,
// and the flat shapes of the sky and the overlay.
void GpuRenderer::build_streams() {
  stream_vao_ = gl::make_vertex_array();
  stream_buffer_ = gl::make_buffer();
  // No arrays are attached to the model and instance colour slots here; constant_instance supplies
  // them at draw time.
  glBindVertexArray(stream_vao_.id());
  glBindBuffer(GL_ARRAY_BUFFER, stream_buffer_.id());
  attribute(slot_position, 3, sizeof(WorldVertex), offsetof(WorldVertex, position));
  attribute(slot_normal, 3, sizeof(WorldVertex), offsetof(WorldVertex, normal));
  attribute(slot_color, 4, sizeof(WorldVertex), offsetof(WorldVertex, color), true);
  attribute(slot_detail, 4, sizeof(WorldVertex), offsetof(WorldVertex, detail), true);

  flat_vao_ = gl::make_vertex_array();
  flat_vertices_ = gl::make_buffer();
  flat_indices_ = gl::make_buffer();
  glBindVertexArray(flat_vao_.id());
  glBindBuffer(GL_ARRAY_BUFFER, flat_vertices_.id());
  // Recorded in the flat vertex array, which is why upload_flat can fill the index buffer without
  // binding it by name.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, flat_indices_.id());
  attribute(slot_position, 2, sizeof(Vertex2D), offsetof(Vertex2D, position));
  attribute(slot_uv, 2, sizeof(Vertex2D), offsetof(Vertex2D, uv));
  attribute(slot_color, 4, sizeof(Vertex2D), offsetof(Vertex2D, color), true);
  glBindVertexArray(0);
}

// The sun's shadow maps: depth textures compared on lookup, used in turn.
bool GpuRenderer::build_shadow_maps(int size, int count, std::string& error) {
  // Out-of-range options are pulled in and not refused: a size of 100 becomes 256, and a count of
  // 0 becomes 1, so there is always a map to draw into.
  shadow_size_ = std::clamp(size, 256, 4096);
  shadow_map_count_ = std::clamp(count, 1, static_cast<int>(shadows_.size()));
  for (int i = 0; i < shadow_map_count_; ++i) {
    ShadowMap& map = shadows_[static_cast<std::size_t>(i)];
    map.depth = gl::make_texture();
    glBindTexture(GL_TEXTURE_2D, map.depth.id());
    // 16 bits hold the depth well within the look-up's own bias (0.0015),
    // in half the memory of 24 bits, which the drivers store in 32.
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT16, shadow_size_, shadow_size_);
    smooth_and_clamped();
    // A lookup compares the depth it is given with the stored one and returns how far the test
    // passes, not the depth itself. The shader has to read it through a shadow sampler.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    map.target = gl::make_framebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, map.target.id());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map.depth.id(), 0);
    // The target has depth alone, so colour writes and reads are switched off for it.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      error = "the shadow map cannot be drawn into";
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      return false;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

void GpuRenderer::build_atlas() {
  atlas_ = gl::make_texture();
  glBindTexture(GL_TEXTURE_2D, atlas_.id());
  // One channel of coverage, read as white with that alpha.
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_R8, GlyphAtlas::side, GlyphAtlas::side);
  smooth_and_clamped();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void GpuRenderer::size_targets(int width, int height) {
  // Runs every frame but does work only when multisampling is on and the size has changed.
  // Assigning the new handles deletes the old targets.
  if (samples_ == 0 || (target_size_.x == width && target_size_.y == height)) return;
  target_size_ = {width, height};
  msaa_target_ = gl::make_framebuffer();
  msaa_color_ = gl::make_renderbuffer();
  msaa_depth_ = gl::make_renderbuffer();
  glBindRenderbuffer(GL_RENDERBUFFER, msaa_color_.id());
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, msaa_depth_.id());
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, msaa_target_.id());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                            msaa_color_.id());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaa_depth_.id());
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Samples resolve into a plain target of the same format first: the
  // window's own format may differ, and only a plain source converts.
  resolve_target_ = gl::make_framebuffer();
  resolve_color_ = gl::make_renderbuffer();
  glBindRenderbuffer(GL_RENDERBUFFER, resolve_color_.id());
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, resolve_target_.id());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                            resolve_color_.id());
  complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Setting the samples to zero makes draw_into use the destination directly from this very frame
  // on, and the early return above keeps the attempt from being repeated.
  if (!complete) {
    engine::log("render: no multisampled target of " + std::to_string(samples_) +
                " samples here; drawing without multisampling");
    samples_ = 0;
    msaa_target_.reset();
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GpuRenderer::draw_instances(MeshKind kind, const std::vector<Instance>& list) {
  if (list.empty()) return;
  MeshBuffers& m = meshes_[static_cast<std::size_t>(kind)];
  glBindVertexArray(m.lit.id());
  // The mesh arrays carry neither of these attributes, so white and zero stand in for the whole
  // draw. They are set each time because they are context state.
  glVertexAttrib4f(slot_color, 1, 1, 1, 1);
  glVertexAttrib4f(slot_detail, 0, 0, 0, 0);
  glDrawElementsInstanced(GL_TRIANGLES, m.index_count, GL_UNSIGNED_SHORT, nullptr,
                          static_cast<GLsizei>(list.size()));
  ++draw_calls_;
}

void GpuRenderer::draw_stream(const gl::Program& program,
                              const std::vector<WorldVertex>& vertices) {
  if (vertices.empty()) return;
  glUseProgram(program.id());
  // Raised for the stream's vertices and put back to 0 afterwards, because instances drawn with
  // the same program expect the value set_world_uniforms gave it.
  glUniform1f(uniform(program, "u_decode"), 1.0f);
  glBindVertexArray(stream_vao_.id());
  constant_instance();
  glBindBuffer(GL_ARRAY_BUFFER, stream_buffer_.id());
  // Respecifying the whole buffer lets the driver hand out new storage instead of waiting for
  // draws that still read the old contents.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(WorldVertex)),
               vertices.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
  glUniform1f(uniform(program, "u_decode"), 0.0f);
  ++draw_calls_;
}

// The ground's layers in order, each stretch by its pattern's program.
void GpuRenderer::draw_ground(const Frame& frame) {
  if (frame.ground.empty()) return;
  glBindVertexArray(stream_vao_.id());
  constant_instance();
  glBindBuffer(GL_ARRAY_BUFFER, stream_buffer_.id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame.ground.size() * sizeof(WorldVertex)),
               frame.ground.data(), GL_STREAM_DRAW);
  // One upload serves every run; each run then draws its own range of the vertices. The runs must
  // keep their order, since the ground's layers blend over one another and no depth test sorts
  // them.
  for (const GroundRun& run : ground_runs(frame.ground)) {
    const gl::Program& program = lit_program(run.pattern, frame);
    // Selected after lit_program, which may itself have made another program current while
    // building.
    glUseProgram(program.id());
    glUniform1f(uniform(program, "u_decode"), 1.0f);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count));
    glUniform1f(uniform(program, "u_decode"), 0.0f);
    ++draw_calls_;
  }
}

void GpuRenderer::upload_instances(MeshKind kind, const std::vector<Instance>& list) {
  glBindBuffer(GL_ARRAY_BUFFER, meshes_[static_cast<std::size_t>(kind)].instances.id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(Instance)),
               list.data(), GL_STREAM_DRAW);
}

void GpuRenderer::shadow_pass(const Frame& frame, Casters casters) {
  // Instances go up once a frame and serve both world passes.
  for (std::size_t k = 0; k < mesh_kind_count; ++k) {
    // Only the solids cast shadows. An empty list is skipped here and in the draws, so the old
    // contents of its buffer are never read.
    const auto& list = frame.solids[k];
    if (list.empty()) continue;
    upload_instances(static_cast<MeshKind>(k), list);
  }
  // Moves to the next map, so with several the one just used is not overwritten at once: 3 maps go
  // 0, 1, 2, 0. world_pass samples the map at this same index, so the two passes must run as a
  // pair.
  shadow_turn_ = (shadow_turn_ + 1) % shadow_map_count_;
  glBindFramebuffer(GL_FRAMEBUFFER, shadows_[shadow_turn_].target.id());
  glViewport(0, 0, shadow_size_, shadow_size_);
  // The mask governs clearing too; with it off, the map would keep its old depths.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  // Stored depths are pushed slightly away from the light, more on steep faces, so that a lit
  // surface does not shadow itself in speckles. It is switched off at the end because the world
  // pass needs true depths.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(shadow_.id());
  glUniformMatrix4fv(uniform(shadow_, "u_light"), 1, GL_FALSE,
                     glm::value_ptr(frame.light_view_projection));
  for (std::size_t k = 0; k < mesh_kind_count; ++k) {
    const auto& list = frame.solids[k];
    if (list.empty()) continue;
    // Fine draws the full meshes, as portraits ask for; Coarse draws the position-only outlines,
    // as the frame's own world does.
    if (casters == Casters::Fine) {
      draw_instances(static_cast<MeshKind>(k), list);
      continue;
    }
    const MeshBuffers& m = meshes_[k];
    glBindVertexArray(m.shadow.id());
    glDrawElementsInstanced(GL_TRIANGLES, m.shadow_index_count, GL_UNSIGNED_SHORT, nullptr,
                            static_cast<GLsizei>(list.size()));
    ++draw_calls_;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  gl::check("shadow");
}

void GpuRenderer::set_world_uniforms(const gl::Program& program, const Frame& frame) {
  // Uniform calls act on the current program, so it is selected first, and it stays selected on
  // return.
  glUseProgram(program.id());
  glUniformMatrix4fv(uniform(program, "u_view_projection"), 1, GL_FALSE,
                     glm::value_ptr(frame.view_projection));
  glUniformMatrix4fv(uniform(program, "u_light"), 1, GL_FALSE,
                     glm::value_ptr(frame.light_view_projection));
  glUniform3fv(uniform(program, "u_to_sun"), 1, glm::value_ptr(frame.to_sun));
  glUniform3fv(uniform(program, "u_sun_color"), 1, glm::value_ptr(sun_color));
  glUniform3fv(uniform(program, "u_sky_color"), 1, glm::value_ptr(sky_color));
  glUniform3fv(uniform(program, "u_ground_color"), 1, glm::value_ptr(ground_color));
  glUniform1f(uniform(program, "u_decode"), 0.0f);
  glUniform1f(uniform(program, "u_lit"), 1.0f);
  // Texture unit 1, where world_pass binds the shadow map; unit 0 is left to the atlas and the
  // pictures.
  glUniform1i(uniform(program, "u_shadow"), 1);
}

void GpuRenderer::world_pass(const Frame& frame, Sky sky) {
  // Patterns not built yet are passed over; lit_program gives them these values when it builds
  // them.
  for (const gl::Program& program : lit_) {
    if (program) set_world_uniforms(program, frame);
  }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadows_[shadow_turn_].depth.id());
  // Unit 0 is made active again because later texture binds, such as the overlay's, go to
  // whichever unit is active.
  glActiveTexture(GL_TEXTURE0);

  // The ground's layers in order, each over the last.
  glEnable(GL_DEPTH_TEST);
  // Every layer passes the test, so drawing order alone decides which lies on top, yet depth is
  // still written for the solids to be tested against. Disabling the test would also stop those
  // writes.
  glDepthFunc(GL_ALWAYS);
  glDepthMask(GL_TRUE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  draw_ground(frame);

  // The solids, hidden by the depth buffer.
  glUseProgram(lit_[0].id());
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // The camera's and the meshes' spaces mirror each other (a left-handed
  // view of right-handed meshes), so outward faces wind clockwise on screen.
  glFrontFace(GL_CW);
  for (std::size_t k = 0; k < mesh_kind_count; ++k) {
    draw_instances(static_cast<MeshKind>(k), frame.solids[k]);
  }
  // The details after, from the same buffers: see-through parts upload
  // their own below.
  for (std::size_t k = 0; k < mesh_kind_count; ++k) {
    // This upload replaces the solids' instances of the same kind, so it has to wait until those
    // are drawn. Details miss the shadow pass altogether: they receive shadows but cast none.
    const auto& list = frame.details[k];
    if (list.empty()) continue;
    upload_instances(static_cast<MeshKind>(k), list);
    draw_instances(static_cast<MeshKind>(k), list);
  }
  gl::check("solids");

  if (sky == Sky::Drawn) sky_pass(frame);
  // sky_pass leaves the flat program and its vertex array bound and culling off, so the world's
  // state is set up again. The blend function set for the ground still holds.
  glUseProgram(lit_[0].id());
  glBindVertexArray(0);
  glEnable(GL_CULL_FACE);

  glEnable(GL_BLEND);
  // See-through parts are still hidden by solids in front of them, but write no depth, so they do
  // not cut out each other or the particles drawn after them.
  glDepthMask(GL_FALSE);
  for (std::size_t k = 0; k < mesh_kind_count; ++k) {
    const auto& list = frame.see_through[k];
    if (list.empty()) continue;
    upload_instances(static_cast<MeshKind>(k), list);
    draw_instances(static_cast<MeshKind>(k), list);
  }
  glDisable(GL_CULL_FACE);
  // Left at 0 after the particles; set_world_uniforms puts it back to 1 at the start of the next
  // world pass.
  glUniform1f(uniform(lit_[0], "u_lit"), 0.0f);
  draw_stream(lit_[0], frame.particles);
  glDepthMask(GL_TRUE);
  gl::check("see-through");
}

// Pictures are uploaded on first use and found again by address. The entry only watches its source
// and does not keep it alive, so an address can be reused by a new picture; an expired entry is
// therefore never trusted.
GLuint GpuRenderer::picture(const std::shared_ptr<const engine::Texture>& texture) {
  const engine::Texture* key = texture.get();
  if (auto found = pictures_.find(key); found != pictures_.end()) {
    if (!found->second.source.expired()) return found->second.texture.id();
    // The same address, a new picture: the old one is gone.
    pictures_.erase(found);
  }
  Picture& entry = pictures_[key];
  entry.source = texture;
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  // The entry stays in the map with an empty texture, so the size is logged once for as long as
  // the picture lives, and later calls return the empty handle's 0.
  if (texture->width > largest || texture->height > largest) {
    engine::log("ui: a picture of " + std::to_string(texture->width) + " x " +
                std::to_string(texture->height) +
                " is larger than this GPU shows; drawn as its colour");
    return 0;
  }
  entry.texture = gl::make_texture();
  glBindTexture(GL_TEXTURE_2D, entry.texture.id());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width, texture->height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, texture->rgba.data());
  smooth_and_clamped();
  return entry.texture.id();
}

void GpuRenderer::draw_portraits(const Canvas2D& canvas) {
  for (const Batch2D& batch : canvas.batches()) {
    // One texture per key, however many batches show it. A portrait that failed is stored as an
    // empty texture, so it is not tried again each frame and the overlay skips it.
    if (!batch.portrait || portraits_.count(batch.portrait->key) != 0) continue;
    portraits_.emplace(batch.portrait->key, draw_portrait(*batch.portrait));
  }
}

// The figure alone on a clear background, through the world's passes, with
// smaller copies for the small pictures of the cards and buttons.
gl::Texture GpuRenderer::draw_portrait(const Portrait& portrait) {
  const glm::ivec2 size = portrait_pixels;
  // The framebuffer and its depth buffer are made once and shared by all portraits; each one
  // attaches its own colour texture below.
  if (!portrait_target_) {
    portrait_target_ = gl::make_framebuffer();
    portrait_depth_ = gl::make_renderbuffer();
    glBindRenderbuffer(GL_RENDERBUFFER, portrait_depth_.id());
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
  }
  gl::Texture texture = gl::make_texture();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture.id());
  // A full chain down to one texel: a longer side of 300 has a log2 of about 8.2, giving 9 levels,
  // and 300 halved 8 times is 1.
  const int levels = 1 + static_cast<int>(std::floor(std::log2(std::max(size.x, size.y))));
  glTexStorage2D(GL_TEXTURE_2D, levels, GL_RGBA8, size.x, size.y);
  glBindFramebuffer(GL_FRAMEBUFFER, portrait_target_.id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.id(), 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                            portrait_depth_.id());
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    engine::log("render: cannot draw the portrait of " + portrait.key + "; left out");
    return {};
  }
  const Frame scene = portrait_frame(portrait);
  shadow_pass(scene, Casters::Fine);
  // shadow_pass has left its own framebuffer and viewport in place, so the portrait's are set
  // again.
  glBindFramebuffer(GL_FRAMEBUFFER, portrait_target_.id());
  glViewport(0, 0, size.x, size.y);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The fighter alone: the card's own colour shows round it.
  world_pass(scene, Sky::Clear);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, texture.id());
  // The smaller levels are computed from level 0 as it stands now, so this has to follow the
  // drawing.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindVertexArray(0);
  if (!gl::check("portrait")) return {};
  return texture;
}

void GpuRenderer::upload_atlas(GlyphAtlas& atlas) {
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas_.id());
  // The range is half open and taking it resets it, so unchanged text uploads nothing. Rows 10 to
  // 14 send 4 full-width rows, starting 10 * side bytes into the pixels.
  const auto [first, last] = atlas.take_dirty_rows();
  if (last > first) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, GlyphAtlas::side, last - first, GL_RED,
                    GL_UNSIGNED_BYTE,
                    atlas.pixels().data() + static_cast<std::size_t>(first) * GlyphAtlas::side);
  }
}

// The flat material over a picture of that size, fed the canvas's shapes.
void GpuRenderer::upload_flat(glm::vec2 screen, const Canvas2D& canvas) {
  glUseProgram(flat_.id());
  glUniform2f(uniform(flat_, "u_screen"), screen.x, screen.y);
  glUniform1i(uniform(flat_, "u_texture"), 0);
  glBindVertexArray(flat_vao_.id());
  glBindBuffer(GL_ARRAY_BUFFER, flat_vertices_.id());
  glBufferData(GL_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(canvas.vertices().size() * sizeof(Vertex2D)),
               canvas.vertices().data(), GL_STREAM_DRAW);
  // Goes to the index buffer recorded in the flat vertex array bound above; with another array
  // bound it would overwrite that one's indices.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(canvas.indices().size() * sizeof(std::uint32_t)),
               canvas.indices().data(), GL_STREAM_DRAW);
}

// The sky: a vertical gradient over the whole picture. Over a world it is
// drawn after the ground and the solids, at the far end of the depth
// buffer, so only the pixels nothing covers are shaded; the see-through
// solids and the particles still blend over it.
void GpuRenderer::sky_pass(const Frame& frame) {
  Canvas2D sky;
  const Color8 top = to_color8(glm::vec4(frame.sky_top, 1.0f));
  const Color8 bottom = to_color8(glm::vec4(frame.sky_bottom, 1.0f));
  sky.add_round_rect({0.0f, 0.0f, frame.screen.x, frame.screen.y}, 0.0f, top, bottom);
  glEnable(GL_DEPTH_TEST);
  // Cleared depth is 1.0 and the sky is drawn at 1.0, so the equal case is the one that lets it
  // show where nothing was drawn. With GL_LESS it would vanish everywhere.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas_.id());
  upload_flat(frame.screen, sky);
  glUniform1f(uniform(flat_, "u_depth"), 1.0f);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sky.indices().size()), GL_UNSIGNED_INT,
                 nullptr);
  // overlay_pass uses the same program without setting the depth, so it is put back here.
  glUniform1f(uniform(flat_, "u_depth"), 0.0f);
  glDepthMask(GL_TRUE);
  ++draw_calls_;
}

void GpuRenderer::overlay_pass(const Frame& frame) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  const Canvas2D& canvas = frame.overlay;
  upload_flat(frame.screen, canvas);
  // Batches are drawn in the canvas's order, so later ones cover earlier ones. The atlas is the
  // default texture; a portrait is preferred to a picture, and a batch whose image is not
  // available is skipped.
  for (const Batch2D& batch : canvas.batches()) {
    if (batch.index_count == 0) continue;
    GLuint texture = atlas_.id();
    if (batch.portrait) {
      const auto found = portraits_.find(batch.portrait->key);
      if (found == portraits_.end() || !found->second) continue;
      texture = found->second.id();
    } else if (batch.picture) {
      texture = picture(batch.picture);
      if (texture == 0) continue;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.index_count), GL_UNSIGNED_INT,
                   offset(batch.first_index * sizeof(std::uint32_t)));
    ++draw_calls_;
  }
  gl::check("overlay");
}

void GpuRenderer::draw(const Frame& frame, GlyphAtlas& atlas, Viewport viewport,
                       glm::ivec2 drawable) {
  // Framebuffer 0 is the window's own.
  draw_into(0, frame, atlas, viewport, drawable);
}

bool GpuRenderer::draw_picture(const Frame& frame, GlyphAtlas& atlas, glm::ivec2 size,
                               std::vector<std::uint8_t>& rgba) {
  // These targets live only for this call, whichever way it returns, so the pixels are read back
  // before the end. With multisampling on, draw_into also resizes the shared targets to this
  // picture, and the next window frame of another size rebuilds them.
  gl::Framebuffer target = gl::make_framebuffer();
  gl::Renderbuffer color = gl::make_renderbuffer();
  gl::Renderbuffer depth = gl::make_renderbuffer();
  glBindRenderbuffer(GL_RENDERBUFFER, color.id());
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
  glBindRenderbuffer(GL_RENDERBUFFER, depth.id());
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
  glBindFramebuffer(GL_FRAMEBUFFER, target.id());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color.id());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth.id());
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    engine::log("render: cannot draw a picture of " + std::to_string(size.x) + " x " +
                std::to_string(size.y) + " off screen");
    return false;
  }
  const Viewport whole{0, 0, size.x, size.y};
  draw_into(target.id(), frame, atlas, whole, size);
  return read(target.id(), whole, rgba);
}

void GpuRenderer::draw_into(GLuint destination, const Frame& frame, GlyphAtlas& atlas,
                            Viewport viewport, glm::ivec2 drawable) {
  // A minimised window has nothing to draw into.
  if (drawable.x <= 0 || drawable.y <= 0) return;
  const int drawable_width = drawable.x;
  const int drawable_height = drawable.y;
  // Before the frame's own passes, which they would otherwise interrupt.
  draw_portraits(frame.overlay);
  // Reset after the portraits, so the count covers the frame's own passes only.
  draw_calls_ = 0;
  size_targets(drawable_width, drawable_height);
  // The atlas first: the sky's plain colour comes from its white corner.
  upload_atlas(atlas);
  if (frame.has_camera) shadow_pass(frame, Casters::Coarse);

  // Read after size_targets, which may just have given up on multisampling. The shadow pass left
  // its own map bound, so the target is bound here in either case.
  glBindFramebuffer(GL_FRAMEBUFFER, samples_ > 0 ? msaa_target_.id() : destination);
  glViewport(0, 0, drawable_width, drawable_height);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glDepthMask(GL_TRUE);
  // Clearing is not limited by the viewport, so the bars beside the picture turn black too.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glViewport(viewport.x, viewport.y, viewport.width, viewport.height);

  if (frame.has_camera) {
    world_pass(frame);
  } else {
    sky_pass(frame);
  }
  // Drawn before the resolve, so the overlay's edges are smoothed along with the world's.
  overlay_pass(frame);

  if (samples_ > 0) {
    // The same rectangle on both sides, as a multisampled source needs.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_target_.id());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_target_.id());
    glBlitFramebuffer(0, 0, drawable_width, drawable_height, 0, 0, drawable_width, drawable_height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_target_.id());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, destination);
    glBlitFramebuffer(0, 0, drawable_width, drawable_height, 0, 0, drawable_width, drawable_height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::check("resolve");
  }
  glBindVertexArray(0);
  // Pictures nobody shows any more leave the GPU.
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    it = it->second.source.expired() ? pictures_.erase(it) : std::next(it);
  }
}

bool GpuRenderer::read_picture(Viewport viewport, std::vector<std::uint8_t>& rgba) const {
  // Reads the window's back buffer, whose contents are undefined once the buffers are swapped, so
  // it belongs between the draw and the swap.
  return read(0, viewport, rgba);
}

bool GpuRenderer::read(GLuint source, Viewport viewport, std::vector<std::uint8_t>& rgba) const {
  const auto w = static_cast<std::size_t>(viewport.width);
  const auto h = static_cast<std::size_t>(viewport.height);
  std::vector<std::uint8_t> rows(w * h * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  glReadPixels(viewport.x, viewport.y, viewport.width, viewport.height, GL_RGBA, GL_UNSIGNED_BYTE,
               rows.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // On failure the caller's `rgba` is left as it was, since it is resized only after this test.
  if (!gl::check("screenshot")) return false;
  // GL counts rows from the bottom.
  rgba.resize(rows.size());
  for (std::size_t y = 0; y < h; ++y) {
    // Copies whole rows in reverse order: with 3 rows, output row 0 takes GL's row 2, row 1 stays
    // in the middle and row 2 takes row 0.
    std::memcpy(&rgba[y * w * 4], &rows[(h - 1 - y) * w * 4], w * 4);
  }
  return true;
}

}  // namespace render
