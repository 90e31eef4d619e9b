#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/object.h"
#include "platform/world.h"

namespace testing_support {

// Where an object's origin shows on screen, through the main camera.
glm::vec2 screen_point(engine::World& world, const engine::SceneObject& object);
// A screen point over the ground at a world position.
glm::vec2 screen_point(engine::World& world, glm::vec3 world_position);

// The primary pointer, one frame per event (the input applies at most one
// press or release a frame).
void press_at(engine::World& world, glm::vec2 point);
void move_to(engine::World& world, glm::vec2 point, int frames = 4);
void release(engine::World& world);

// Presses at the first point, travels through the others (`frames_per_leg`
// frames each) and releases over the last.
void drag_through(engine::World& world, const std::vector<glm::vec2>& points,
                  int frames_per_leg = 4);
// Presses on one object, travels to the other and releases there.
void drag(engine::World& world, const engine::SceneObject& from, const engine::SceneObject& to,
          int frames = 4);

}  // namespace testing_support
