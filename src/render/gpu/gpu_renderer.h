#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/frame/frame.h"
#include "render/frame/portrait.h"
#include "render/frame/text_atlas.h"
#include "render/frame/viewport.h"
#include "render/gpu/gl.h"

namespace render {

// Draws Frames with OpenGL ES 3.0 in the current context: the sun's shadow
// map, then the sky, the ground, the solids (one instanced draw per mesh
// kind), the see-through solids, the particles and the overlay, into a
// multisampled target resolved to the window. Passes and materials are
// built once when it is made.
class GpuRenderer {
 public:
  struct Options {
    int multisamples = 4;  // 0 or 1: no multisampling
    int shadow_map_size = 1024;
    // 2: frames take turns, so a GPU drawing a frame's map never waits for
    // the last frame's picture to finish reading it; 1 where nothing runs
    // in parallel (a CPU rasteriser), to save the memory.
    int shadow_maps = 2;
  };

  // Null, with the reason in `error`, when the context cannot run it.
  static std::unique_ptr<GpuRenderer> create(const Options& options, std::string& error);
  GpuRenderer(const GpuRenderer&) = delete;
  GpuRenderer& operator=(const GpuRenderer&) = delete;
  ~GpuRenderer();

  // Draws a frame into the default framebuffer, the picture at `viewport`
  // of a drawable of that size and black bars round it.
  void draw(const Frame& frame, GlyphAtlas& atlas, Viewport viewport, glm::ivec2 drawable);
  // The picture just drawn in the window, RGBA rows top to bottom.
  [[nodiscard]] bool read_picture(Viewport viewport, std::vector<std::uint8_t>& rgba) const;
  // Draws a frame off screen at a size of its own and reads it back
  // (screenshots keep the picture's size whatever the window's).
  bool draw_picture(const Frame& frame, GlyphAtlas& atlas, glm::ivec2 size,
                    std::vector<std::uint8_t>& rgba);

  [[nodiscard]] int last_draw_calls() const { return draw_calls_; }
  [[nodiscard]] int multisamples() const { return samples_; }

 private:
  struct Picture {
    std::weak_ptr<const engine::Texture> source;
    gl::Texture texture;
  };
  struct MeshBuffers {
    gl::VertexArray lit;
    gl::Buffer vertices;
    gl::Buffer indices;
    gl::Buffer instances;
    GLsizei index_count = 0;
    // The sun's view of the same instances: the kind's coarse mesh, its
    // corners shared by position alone (the shadow reads no normal).
    gl::VertexArray shadow;
    gl::Buffer shadow_vertices;
    gl::Buffer shadow_indices;
    GLsizei shadow_index_count = 0;
  };

  GpuRenderer() = default;
  // Builds every resource once, in these stages; false, with the reason in
  // `error`, when the context cannot run it.
  bool start(const Options& options, std::string& error);
  bool build_materials(std::string& error);
  void build_meshes();
  void build_streams();
  bool build_shadow_maps(int size, int count, std::string& error);
  void build_atlas();
  void draw_into(GLuint destination, const Frame& frame, GlyphAtlas& atlas, Viewport viewport,
                 glm::ivec2 drawable);
  bool read(GLuint source, Viewport viewport, std::vector<std::uint8_t>& rgba) const;
  void size_targets(int width, int height);
  // The world's soft shadows show no difference between a part's coarse
  // and fine meshes; a portrait's sun, fitted close round one figure, would
  // show the coarse casters' corners as specks on the fine surfaces.
  enum class Casters { Coarse, Fine };
  void shadow_pass(const Frame& frame, Casters casters);
  // `sky` fills what the world leaves uncovered; a portrait keeps it clear.
  enum class Sky { Drawn, Clear };
  void world_pass(const Frame& frame, Sky sky = Sky::Drawn);
  void upload_atlas(GlyphAtlas& atlas);
  void upload_flat(glm::vec2 screen, const Canvas2D& canvas);
  void sky_pass(const Frame& frame);
  void overlay_pass(const Frame& frame);
  void upload_instances(MeshKind kind, const std::vector<Instance>& list);
  void draw_instances(MeshKind kind, const std::vector<Instance>& list);
  // The lit program of a ground pattern, built the first time a ground
  // shows it (most arenas show one or two of them); the plain one where
  // the driver refuses it.
  const gl::Program& lit_program(std::uint8_t pattern, const Frame& frame);
  void set_world_uniforms(const gl::Program& program, const Frame& frame);
  void draw_ground(const Frame& frame);
  void draw_stream(const gl::Program& program, const std::vector<WorldVertex>& vertices);
  GLuint picture(const std::shared_ptr<const engine::Texture>& texture);
  // Draws the portraits a canvas names that are not drawn yet.
  void draw_portraits(const Canvas2D& canvas);
  [[nodiscard]] gl::Texture draw_portrait(const Portrait& portrait);

  // The world's programs, one per ground pattern; the solids and the
  // particles take the plain one.
  std::array<gl::Program, ground_pattern_count> lit_;
  std::array<bool, ground_pattern_count> pattern_failed_{};
  gl::Program shadow_;
  gl::Program flat_;
  std::array<MeshBuffers, mesh_kind_count> meshes_;
  gl::VertexArray stream_vao_;
  gl::Buffer stream_buffer_;
  gl::VertexArray flat_vao_;
  gl::Buffer flat_vertices_;
  gl::Buffer flat_indices_;

  struct ShadowMap {
    gl::Texture depth;
    gl::Framebuffer target;
  };
  std::array<ShadowMap, 2> shadows_;
  int shadow_map_count_ = 2;
  int shadow_turn_ = 0;
  int shadow_size_ = 1024;

  int samples_ = 0;
  gl::Framebuffer msaa_target_;
  gl::Renderbuffer msaa_color_;
  gl::Renderbuffer msaa_depth_;
  gl::Framebuffer resolve_target_;
  gl::Renderbuffer resolve_color_;
  glm::ivec2 target_size_{0};

  gl::Texture atlas_;
  std::unordered_map<const engine::Texture*, Picture> pictures_;
  // Each drawn once and kept: one a look of a fighter, a few dozen at most.
  // An empty texture is a portrait this driver could not draw.
  std::unordered_map<std::string, gl::Texture> portraits_;
  gl::Framebuffer portrait_target_;
  gl::Renderbuffer portrait_depth_;
  int draw_calls_ = 0;
};

}  // namespace render
