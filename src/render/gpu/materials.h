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
};

// The world: solids and the ground, lit per pixel by the sun (with its
// shadow map) and a sky-and-ground ambient, in linear space; the authored
// sRGB colours are decoded (instances' on the CPU, free triangles' per
// vertex) and the result encoded for the screen.
inline constexpr Material lit_material{"lit", R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_model0;
layout(location = 4) in vec4 a_model1;
layout(location = 5) in vec4 a_model2;
layout(location = 6) in vec4 a_model3;
layout(location = 7) in vec4 a_instance_color;
uniform mat4 u_view_projection;
uniform mat4 u_light;
uniform float u_decode;  // 1: the vertex colours are sRGB (the free triangles)
out vec3 v_normal;
out vec4 v_color;
out vec4 v_light;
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
  gl_Position = u_view_projection * world;
}
)",
                                       R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec3 v_normal;
in vec4 v_color;
in vec4 v_light;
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
void main() {
  vec3 albedo = v_color.rgb;
  vec3 n = normalize(v_normal);
  vec3 color = albedo;
  if (u_lit > 0.5) {
    float sun = max(dot(n, u_to_sun), 0.0);
    if (sun > 0.0) sun *= sunlight(n);
    vec3 ambient = mix(u_ground_color, u_sky_color, n.y * 0.5 + 0.5);
    color = albedo * (ambient + u_sun_color * sun);
  }
  o_color = vec4(to_screen(color), v_color.a);
}
)"};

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
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = vec4(a_position.x / u_screen.x * 2.0 - 1.0, 1.0 - a_position.y / u_screen.y * 2.0,
                     0.0, 1.0);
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
