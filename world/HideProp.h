#pragma once
// HideProp: thins out authored decoration: the `Prop` object is destroyed with probability 1/2
// when this component first runs.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class HideProp : public engine::Component {
    RS_COMPONENT(HideProp)
public:
    engine::Ref<engine::GameObject> Prop;
    void Start() override;
};
