/*
 * Positions a vehicle's money label, writes amounts into it and plays the rating pulse. Init works
 * relative to the parent transform, so the label must already be attached to its vehicle for the
 * second-road turn to happen. The pulse is tied to this object, and OnDestroy kills its tweens.
 */
#include "economy/MoneyPopUp.h"

#include <glm/gtc/quaternion.hpp>

#include "economy/Extensions.h"
#include "engine/core/GameObject.h"
#include "engine/render/TextMesh.h"
#include "engine/tasks/Tween.h"
#include "game/GameController.h"

namespace economy {

void MoneyPopUp::OnDestroy() { engine::KillTweensOf(gameObject()); }

void MoneyPopUp::Init(float _Size, int _LevelIdx) {
    engine::Transform* tf = transform();
    glm::vec3 p = tf->localPosition();
    // A floor length of 4 gives a local z of -3.4.
    tf->SetLocalPosition({p.x, p.y, _Size * -0.85f});
    engine::Transform* parent = tf->parent();
    if (GameController::levelType() == LevelType::DoubleRoad && _LevelIdx == 1 && parent) {
        // Turn 180 degrees about the world up axis through the vehicle's position.
        glm::vec3 pivot = parent->position();
        glm::quat turn = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
        // Rotating the offset from the pivot turns (x, y, z) into (-x, y, -z), which moves the
        // label to the vehicle's opposite end. The rotation is turned as well so the text faces
        // the other way.
        tf->SetPosition(pivot + turn * (tf->position() - pivot));
        tf->SetRotation(turn * tf->rotation());
        glm::vec3 lp = tf->localPosition();
        // The height is set last, in local space, because the world-space turn has just rewritten
        // the local position.
        tf->SetLocalPosition({lp.x, 0.2f, lp.z});
    }
}

void MoneyPopUp::UpdateMoney(double money) {
    if (engine::TextMesh* t = MoneyCount) t->text = Extensions::ToShortString(money);
}

void MoneyPopUp::ShowMultiplier(int multiplier, double newMoney) {
    engine::TextMesh* text = MoneyCount;
    if (!text || multiplier == 1) return;
    if (multiplier == 0) text->color = FailColor;
    else if (multiplier == 2) text->color = PerfectColor;
    else if (multiplier == 4) text->color = InsaneColor;
    // The callback runs 0.1 s later, so it holds a Ref it can test in case the text is gone by
    // then.
    engine::Ref<engine::TextMesh> ref = text;
    engine::Transform* tf = text->transform();
    engine::NewSequence()
        .Append(engine::DOScale(tf, 1.2f, 0.1f))
        .AppendCallback([ref, newMoney] {
            if (ref) ref->text = Extensions::ToShortString(newMoney);
        })
        .Append(engine::DOScale(tf, 1.f, 0.3f))
        .SetLink(gameObject());
}

}  // namespace economy
