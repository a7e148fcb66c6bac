#pragma once
// Bot: marks a figure that stands in for another player (it wanders and has a leaderboard row).
#include "engine/core/Component.h"

namespace passengers {

class Bot : public engine::Component {
    RS_COMPONENT(Bot)
};

}  // namespace passengers
