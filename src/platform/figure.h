#pragma once

#include <string>
#include <vector>

#include "platform/object.h"

namespace engine {

// How the renderer builds a unit's body: a humanoid of parts (head, torso,
// arms, legs, hands) wearing the gear of its kind and level, in its side's
// colours, posed from the object's Animator. The object's MeshRenderer gives
// the figure's height and its level badge.
class Figure : public Component {
 public:
  enum class Build { Melee, Archer };
  enum class Side { Player, Enemy };

  Build build = Build::Melee;
  Side side = Side::Player;
  // Gear names from the unit data ("club", "round_shield", "hood", ...),
  // drawn by the renderer; a name it does not know is logged once and left off.
  std::vector<std::string> gear;
};

}  // namespace engine
