// The characters of the main scene that are not passengers: the player's own figure and the bots
// standing in for other players (names on the leaderboard and over their heads), and the name
// label template "FollowName".
#include "content/passengers/BotContent.h"

#include <string>

#include "content/passengers/PassengerContent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"
#include "passengers/Bot.h"
#include "passengers/BotArea.h"
#include "passengers/BotRandomMoveController.h"
#include "passengers/Character.h"
#include "passengers/FollowName.h"

using namespace engine;

namespace content {

namespace {

glm::vec4 Rgb(int r, int g, int b) { return {r / 255.f, g / 255.f, b / 255.f, 1.f}; }

GameObject* MakeFollowNameTemplate() {
    GameObject* root = GameObject::CreateTemplate("FollowName");
    GameObject* holder = GameObject::Create("Name", root->transform());
    auto* text = holder->AddComponent<TextMesh>();
    // FollowName scales the holder to 0.065, so 12 makes a line about 0.8 units tall, legible
    // from the camera 30 units away; the offset lifts it clear of the head (the holder sits at
    // height 1, the head tops at 1.2).
    text->characterSize = 12.f;
    text->bold = true;
    text->faceCamera = false;  // FollowName turns the holder to the camera's rotation
    text->offset = {0.f, 0.95f, 0.f};
    text->outlineColor = {0.f, 0.f, 0.f, 0.75f};
    return root;
}

// A figure in the passengers' shape with its own colours; no People behaviour, tag or layer of
// the crowd, so the game never counts it.
GameObject* Figure(const std::string& name, Transform* parent, glm::vec3 local, bool female, glm::vec4 body,
                   glm::vec4 head) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetLocalPosition(local);
    go->layer = kBotLayer;
    GameObject* model = GameObject::Create("Model", go->transform());
    model->AddComponent<MeshFilter>(PassengerFigureMesh(female));
    auto* r = model->AddComponent<MeshRenderer>();
    r->sharedMaterials = {std::make_shared<Material>("BotLegs", Rgb(40, 44, 52)), std::make_shared<Material>("BotBody", body),
                          std::make_shared<Material>("BotHead", head)};
    go->AddComponent<CapsuleCollider>(kPassengerRadius, kPassengerHeight);
    go->AddComponent<passengers::FollowName>();
    go->AddComponent<passengers::Character>();
    return go;
}

GameObject* Wall(const char* name, Transform* parent, glm::vec3 local, glm::vec3 size) {
    GameObject* w = GameObject::Create(name, parent);
    w->layer = kBotLayer;
    w->transform()->SetLocalPosition(local);
    w->AddComponent<BoxCollider>(size);
    return w;
}

}  // namespace

void SetupBotLayer() {
    Physics::SetLayerName(kBotLayer, "Bot");
    // Bots meet only their own walls and each other: they never shove the crowd or a vehicle.
    for (int other = 0; other < 32; ++other) Physics::IgnoreLayerCollision(kBotLayer, other, other != kBotLayer);
}

void RegisterBots() { Resources::RegisterTemplate("FollowName", [] { return MakeFollowNameTemplate(); }); }

void BuildBots(Scene&) {
    SetupBotLayer();
    GameObject* rig = GameObject::Find("CameraRig");
    if (!rig) return;
    // The area sits over the stop (5 along the rig) and fits its depth to the level kind.
    GameObject* areaGo = GameObject::Create("BotArea", rig->transform());
    areaGo->transform()->SetLocalPosition({5.f, 0.f, 0.f});
    auto* area = areaGo->AddComponent<passengers::BotArea>();
    const float hw = area->halfWidth;
    Wall("WallNear", areaGo->transform(), {0.f, 0.f, -4.f}, {2.f * hw + 1.f, 2.f, 0.5f});
    Wall("WallFar", areaGo->transform(), {0.f, 0.f, 4.f}, {2.f * hw + 1.f, 2.f, 0.5f});
    Wall("WallLeft", areaGo->transform(), {-hw - 0.25f, 0.f, 0.f}, {0.5f, 2.f, 8.f});
    Wall("WallRight", areaGo->transform(), {hw + 0.25f, 0.f, 0.f}, {0.5f, 2.f, 8.f});

    // The player's own figure stands at the middle of the area.
    GameObject* me = Figure("PlayerCharacter", areaGo->transform(), {0.f, 0.6f, 0.f}, false, Rgb(47, 128, 237),
                            Rgb(241, 196, 160));
    me->tag = "Player";
    auto* meBody = me->AddComponent<Rigidbody>();
    meBody->SetIsKinematic(true);

    struct BotLook {
        float x, z;
        bool female;
        glm::vec4 body, head;
    };
    const BotLook bots[] = {
        {-6.f, -1.f, true, Rgb(231, 76, 60), Rgb(241, 196, 160)},
        {-3.f, 1.f, false, Rgb(39, 174, 96), Rgb(198, 134, 96)},
        {3.f, -0.5f, true, Rgb(155, 89, 182), Rgb(250, 210, 175)},
        {6.f, 0.8f, false, Rgb(243, 156, 18), Rgb(141, 85, 56)},
        {0.f, -1.2f, false, Rgb(22, 160, 133), Rgb(233, 185, 150)},
    };
    int i = 0;
    for (const BotLook& b : bots) {
        GameObject* go = Figure("Bot" + std::to_string(i++), areaGo->transform(), {b.x, 0.6f, b.z}, b.female, b.body, b.head);
        go->AddComponent<passengers::Bot>();
        auto* body = go->AddComponent<Rigidbody>();
        body->SetMass(kPassengerMass);
        auto* mover = go->AddComponent<passengers::BotRandomMoveController>();
        mover->velocity = kBotWalkSpeed;
        mover->area = areaGo->transform();
        // areaHalfExtents: set by the area for each level kind.
        mover->curAngle = mover->angle = 90.f * static_cast<float>(i);
    }
}

}  // namespace content
