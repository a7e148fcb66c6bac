/*
 * An unset Prop skips the draw, leaving the shared random sequence untouched.
 */
#include "world/HideProp.h"

#include "engine/core/Random.h"

void HideProp::Start() {
    if (Prop && engine::Random::Range(0, 2) == 0) engine::Destroy(Prop.get());
}
