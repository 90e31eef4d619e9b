#pragma once

#include <string>

#include "platform/object.h"
#include "platform/world.h"

namespace testing_support {

// Taps an on-screen button by its object name through the pointer: a press
// at its centre for one frame, then the release. False when no such button
// is shown (nothing is pressed then) or when something drawn over it took
// the press.
bool click(engine::World& world, const std::string& name);

// Shown in the scene right now (the object and all its parents active).
bool shown(engine::World& world, const std::string& name);

// The text of a label of that name.
std::string label_text(engine::World& world, const std::string& name);

// Named sounds started since the last clear, and haptic pulses so far.
int plays(engine::World& world, const std::string& clip);
int pulses(engine::World& world);

// Steps until the adverts of a run have loaded (their load delay has passed).
void wait_for_adverts(engine::World& world);

}  // namespace testing_support
