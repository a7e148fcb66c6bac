#pragma once
// Preload: the bootstrap in the scene "Preload". The first one survives scene loads; any later
// one destroys its object. Either way the scene "Main" is loaded next.
#include "engine/core/GameObject.h"

class Preload : public engine::Component {
    RS_COMPONENT(Preload)
public:
    static Preload* Instance() { return instance_.get(); }
    void Awake() override;

private:
    static inline engine::Ref<Preload> instance_;
};
