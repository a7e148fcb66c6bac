// Sandbox scenes, one self-contained scenario each, for looking at one piece on its own
// (rushstop --scene NAME).
#include "content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Primitives.h"
#include "sdk/Sundrel.h"

namespace content {
namespace {

// Asks for a rewarded video when the scene starts (the house placeholder when none is available
// from the publisher services, which then reports not watched at once).
class ShowRewardedOnStart : public engine::Component {
    RS_COMPONENT(ShowRewardedOnStart)
public:
    void Start() override {
        Sundrel::ShowRewardedVideo([](bool watched) {
            engine::Log::Info("sandbox", watched ? "rewarded video watched" : "rewarded video not watched");
        }, "Sandbox");
    }
};

}  // namespace

void BuildHouseAdSandbox(engine::Scene&) {
    auto* cam = engine::GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform()->SetPosition({0, 2, -6});
    cam->AddComponent<engine::Camera>();
    engine::GameObject::Create("Directional Light")->AddComponent<engine::Light>();
    engine::CreatePrimitive(engine::PrimitiveType::Cube, "Cube");
    engine::GameObject::Create("Sandbox")->AddComponent<ShowRewardedOnStart>();
}

}  // namespace content
