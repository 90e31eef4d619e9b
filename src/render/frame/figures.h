#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/figure.h"
#include "render/frame/frame.h"

namespace render {

// A figure's pose: joint angles in degrees and how its body moves. Poses
// mix linearly, which is how one state blends into the next.
struct Pose {
  float lift = 0.0f;               // of the whole body, in heights
  float lean = 0.0f;               // forwards about the feet
  float fall = 0.0f;               // 0 standing .. 1 lying on its back
  float squash = 0.0f;             // breathing and landing: taller when positive
  float bend = 0.0f;               // the torso forwards over the hips
  float twist = 0.0f;              // the torso about its up axis
  float leg[2] = {0.0f, 0.0f};     // swing of the left and right leg; positive is backwards
  float arm[2] = {0.0f, 0.0f};     // swing of the left and right arm; negative raises it in front
  float spread[2] = {0.0f, 0.0f};  // each arm out to its side
  float draw = 0.0f;               // a bow's string pulled back, 0..1
  float cape = 0.0f;               // the cape blown back

  [[nodiscard]] Pose mixed(const Pose& other, float t) const;
};

// The pose of a state at a time into its clip. A melee swing lands on the
// clip's hit event (its first event); an archer draws until the shot
// event (its second) and looses on it. `since_hit` is the time since the
// unit last lost health (a flinch shows for a moment).
Pose pose_for(engine::Figure::Build build, const std::string& state, float time, float length,
              float hit_event, float shot_event, float since_hit);

struct FigureLook {
  float height = 1.8f;  // of the standing figure
  float fade = 0.0f;    // greying of a fallen unit, 0..1
  float flash = 0.0f;   // white of a merge pop, 0..1
};

// Adds the figure's parts to the frame's solids. `feet` is the placement
// of the spot between its feet, facing +z.
void add_figure(Frame& frame, const engine::Figure& figure, const glm::mat4& feet, const Pose& pose,
                const FigureLook& look);

// The colour of a side's cloth, shield faces and plumes.
glm::vec4 team_color(engine::Figure::Side side);

}  // namespace render
