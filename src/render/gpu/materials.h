#pragma once

namespace render {

// A material: the shaders that draw one kind of thing, as data. Every
// material is compiled once when the renderer starts.
struct Material {
  const char* name;
  const char* vertex;
  const char* fragment;
};

// Attribute slots shared by the world's materials: a mesh's vertex, then
// the instance's placement (four columns) and colour.
enum Slot : unsigned {
  slot_position = 0,
  slot_normal = 1,
  slot_color = 2,
  slot_model = 3,  // 3..6
  slot_instance_color = 7,
  slot_uv = 8,
  slot_detail = 9,
};

// The world: solids and the ground, lit per pixel by the sun (with its
// shadow map) and a sky-and-ground ambient, in linear space; the authored
// sRGB colours are decoded (instances' on the CPU, free triangles' per
// vertex) and the result encoded for the screen. One program per ground
// pattern: a CPU rasteriser runs both sides of a branch that differs
// across a block of pixels, so a choice made per pixel would pay for every
// pattern on every pixel, the solids' included. The plain one also draws
// the unlit particles (u_lit 0).
inline constexpr const char* world_vertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_model0;
layout(location = 4) in vec4 a_model1;
layout(location = 5) in vec4 a_model2;
layout(location = 6) in vec4 a_model3;
layout(location = 7) in vec4 a_instance_color;
layout(location = 9) in vec4 a_detail;
uniform mat4 u_view_projection;
uniform mat4 u_light;
uniform float u_decode;  // 1: the vertex colours are sRGB (the free triangles)
out vec3 v_normal;
out vec4 v_color;
out vec4 v_light;
out vec2 v_ground;
flat out vec2 v_detail;
vec3 to_linear(vec3 c) {
  return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c));
}
void main() {
  mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
  vec4 world = model * vec4(a_position, 1.0);
  // A placement is a rotation times a scale: dividing by the squared scale
  // turns normals as the inverse transpose would, without inverting.
  vec3 scale2 = vec3(dot(a_model0.xyz, a_model0.xyz), dot(a_model1.xyz, a_model1.xyz),
                     dot(a_model2.xyz, a_model2.xyz));
  v_normal = mat3(model) * (a_normal / max(scale2, vec3(1e-8)));
  vec4 color = a_color;
  if (u_decode > 0.5) color.rgb = to_linear(color.rgb);
  v_color = color * a_instance_color;
  v_light = u_light * world;
  v_ground = world.xz;
  v_detail = vec2(floor(a_detail.x * 255.0 + 0.5), a_detail.y);
  gl_Position = u_view_projection * world;
}
)";

// The fragment shader's body, after its `#version` line and the choice
// PATTERN (an engine::GroundPattern, 0 for none).
inline constexpr const char* world_fragment_body = R"(precision highp float;
precision highp sampler2DShadow;
in vec3 v_normal;
in vec4 v_color;
in vec4 v_light;
in vec2 v_ground;
flat in vec2 v_detail;
uniform sampler2DShadow u_shadow;
uniform vec3 u_to_sun;
uniform vec3 u_sun_color;
uniform vec3 u_sky_color;
uniform vec3 u_ground_color;
uniform float u_lit;
out vec4 o_color;
vec3 to_screen(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}
float sunlight(vec3 n) {
  vec3 p = v_light.xyz / v_light.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float slope = 1.0 - max(dot(n, u_to_sun), 0.0);
  float ref = p.z - 0.0015 - 0.003 * slope;
  // The comparison filters the four nearest texels: soft edges in one look-up.
  return texture(u_shadow, vec3(p.xy, ref));
}
#if PATTERN > 0
float hash(vec2 p) {
  vec3 q = fract(vec3(p.xyx) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}
#endif
// A few look-ups a pixel at most: the ground covers most of the picture,
// and a CPU rasteriser pays for every one. From the world place on the
// ground (metres).
#if PATTERN == 1
// Grass with tufts.
vec3 pattern_tint(vec2 p, float broad, float grain) {
  float h = hash(floor(p * 2.5) + 3.7);
  vec2 spot = fract(p * 2.5) - 0.5 - (vec2(fract(h * 13.1), fract(h * 71.7)) - 0.5) * 0.5;
  float tuft = step(0.72, h) * step(dot(spot, spot), 0.045);
  vec3 k = vec3(1.0 + 0.30 * broad + 0.30 * grain);
  return mix(k, vec3(0.62, 0.72, 0.55), tuft);
}
#elif PATTERN == 2
// Sand with ripples and pebbles.
vec3 pattern_tint(vec2 p, float broad, float grain) {
  float ripple = sin(dot(p, vec2(0.8, 2.6)) * 2.2 + broad * 6.0);
  vec3 k = vec3(1.0 + 0.22 * broad + 0.12 * ripple + 0.18 * grain);
  return mix(k, vec3(0.72, 0.66, 0.6), step(0.47, grain) * step(0.5, ripple));
}
#elif PATTERN == 3
// Snow with drifts and sparkle.
vec3 pattern_tint(vec2 p, float broad, float grain) {
  vec3 k = mix(vec3(1.0), vec3(0.80, 0.86, 1.0), smoothstep(-0.1, 0.3, broad));
  k *= 1.0 + 0.10 * grain;
  return k + vec3(0.22) * step(0.985, hash(floor(p * 16.0)));
}
#elif PATTERN == 4
// Cobbles with mortar.
vec3 pattern_tint(vec2 p, float broad, float grain) {
  vec2 q = p * vec2(1.4, 1.9);
  q.x += 0.5 * mod(floor(q.y), 2.0);
  vec2 f = fract(q);
  float edge = min(min(f.x, 1.0 - f.x) * 1.4, min(f.y, 1.0 - f.y) * 1.9);
  float mortar = 1.0 - smoothstep(0.04, 0.12, edge);
  vec3 k = vec3(1.0 + 0.35 * (hash(floor(q)) - 0.5) + 0.12 * grain + 0.15 * broad);
  return mix(k, vec3(0.5), mortar);
}
#endif
#if PATTERN > 0
vec3 ground_detail(vec3 albedo, vec2 p, float strength) {
  float broad = 0.25 * (sin(p.x * 0.61 + 1.7 * sin(p.y * 0.43)) +
                        sin(p.y * 0.57 + 1.3 * sin(p.x * 0.37)));
  float grain = hash(floor(p * 9.0)) - 0.5;
  return albedo * mix(vec3(1.0), pattern_tint(p, broad, grain), strength);
}
#endif
void main() {
  vec3 albedo = v_color.rgb;
#if PATTERN > 0
  albedo = ground_detail(albedo, v_ground, v_detail.y);
#endif
  vec3 n = normalize(v_normal);
  vec3 color = albedo;
#if PATTERN > 0
  const bool lit = true;
#else
  bool lit = u_lit > 0.5;
#endif
  if (lit) {
    float sun = max(dot(n, u_to_sun), 0.0);
    if (sun > 0.0) sun *= sunlight(n);
    vec3 ambient = mix(u_ground_color, u_sky_color, n.y * 0.5 + 0.5);
    color = albedo * (ambient + u_sun_color * sun);
  }
  o_color = vec4(to_screen(color), v_color.a);
}
)";

// The sun's shadow map: depth only.
inline constexpr Material shadow_material{"shadow", R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec4 a_model0;
layout(location = 4) in vec4 a_model1;
layout(location = 5) in vec4 a_model2;
layout(location = 6) in vec4 a_model3;
uniform mat4 u_light;
void main() {
  gl_Position = u_light * mat4(a_model0, a_model1, a_model2, a_model3) * vec4(a_position, 1.0);
}
)",
                                          R"(#version 300 es
precision mediump float;
void main() {}
)"};

// The interface, the sky and everything over the world: screen points,
// colours as authored, one texture (the glyph atlas or a picture).
inline constexpr Material flat_material{"flat", R"(#version 300 es
layout(location = 0) in vec2 a_position;
layout(location = 2) in vec4 a_color;
layout(location = 8) in vec2 a_uv;
uniform vec2 u_screen;
uniform float u_depth;  // 1 for the sky, behind everything of the world
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = vec4(a_position.x / u_screen.x * 2.0 - 1.0, 1.0 - a_position.y / u_screen.y * 2.0,
                     u_depth, 1.0);
}
)",
                                        R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() { o_color = v_color * texture(u_texture, v_uv); }
)"};

}  // namespace render
