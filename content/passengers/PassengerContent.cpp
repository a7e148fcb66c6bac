#include "content/passengers/PassengerContent.h"

#include "content/Content.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "passengers/People.h"
#include "passengers/PeopleSpawner.h"

using namespace engine;

namespace content {

namespace {

glm::vec4 Rgb(int r, int g, int b) { return {r / 255.f, g / 255.f, b / 255.f, 1.f}; }

// ---------------------------------------------------------------------------------------------
// Figures: three sub-meshes per variant (0 legs and shoes, 1 body, 2 head), so the body and head
// materials can be recoloured per passenger while every passenger shares one mesh. The sub-meshes
// are colour slots: a whole crowd of one variant is one instanced draw, whatever its colours.

void AppendPart(std::vector<glm::vec3>& v, std::vector<glm::vec3>& n, std::vector<std::vector<uint32_t>>& subs,
                int sub, const MeshPtr& part, const glm::vec3& offset) {
    const uint32_t base = static_cast<uint32_t>(v.size());
    for (const glm::vec3& p : part->vertices()) v.push_back(p + offset);
    for (const glm::vec3& q : part->normals()) n.push_back(q);
    n.resize(v.size(), glm::vec3(0, 1, 0));
    for (uint32_t i : part->triangles()) subs[sub].push_back(base + i);
}

// The collider spans y in [-0.6, 0.6] around the object's origin; the figure stands in it.
MeshPtr FigureMesh(bool female) {
    std::vector<glm::vec3> v, n;
    std::vector<std::vector<uint32_t>> subs(3);
    // Legs: two boxes from the feet to the hips.
    AppendPart(v, n, subs, 0, Primitives::Box({0.12f, 0.5f, 0.14f}), {-0.075f, -0.35f, 0.f});
    AppendPart(v, n, subs, 0, Primitives::Box({0.12f, 0.5f, 0.14f}), {0.075f, -0.35f, 0.f});
    if (female) {
        // A dress: a cone from the knees up to the shoulders.
        AppendPart(v, n, subs, 1, Primitives::Cone(0.19f, 0.7f, 10), {0.f, -0.35f, 0.f});
    } else {
        AppendPart(v, n, subs, 1, Primitives::Box({0.34f, 0.45f, 0.2f}), {0.f, 0.12f, 0.f});
    }
    // Head.
    AppendPart(v, n, subs, 2, Primitives::Sphere(0.13f, 10, 8), {0.f, 0.46f, 0.f});

    auto mesh = std::make_shared<Mesh>(female ? "PassengerF" : "PassengerM");
    mesh->SetVertices(std::move(v));
    mesh->SetNormals(std::move(n));
    mesh->SetSubMeshCount(3);
    for (int i = 0; i < 3; ++i) mesh->SetTriangles(std::move(subs[i]), i);
    mesh->SetSubMeshesAsColorSlots(true);
    mesh->RecalculateBounds();
    return mesh;
}

const MeshPtr& SharedFigure(bool female) {
    static MeshPtr m = FigureMesh(false), f = FigureMesh(true);
    return female ? f : m;
}

// The upgrade animation: the figure pops up in scale and settles back (0.5 s).
const AnimatorControllerPtr& UpgradeController() {
    static AnimatorControllerPtr ctrl = [] {
        auto c = std::make_shared<AnimatorController>();
        c->name = "PassengerUpgrade";
        AnimatorLayer& l = c->layer(0);
        l.AddState("Idle");
        l.AddState("Upgrade", AnimationClip::Procedural(
                                  "Upgrade", 0.5f,
                                  [](float t) {
                                      AnimationClip::Pose p;
                                      float s = 1.f + 0.35f * std::sin(t * 3.14159265f);
                                      p.scale = glm::vec3(s);
                                      p.position.y = 0.25f * std::sin(t * 3.14159265f);
                                      return p;
                                  },
                                  "Model"));
        c->AddTriggerTransition("Idle", "Upgrade", "Upgrade");
        c->AddExitTransition("Upgrade", "Idle");
        return c;
    }();
    return ctrl;
}

// Slippery figures: a crowd pressed against a door frame or a neighbour slides past it instead
// of sticking (the behaviour pushes every frame). The minimum rule wins over the other
// surface's, so walls and floors give the same low friction; drag does most of the stopping.
const std::shared_ptr<PhysicMaterial>& PassengerMaterial() {
    static std::shared_ptr<PhysicMaterial> m = [] {
        auto pm = std::make_shared<PhysicMaterial>();
        pm->dynamicFriction = pm->staticFriction = kPassengerFriction;
        pm->frictionCombine = PhysicMaterialCombine::Minimum;
        return pm;
    }();
    return m;
}

}  // namespace

const MeshPtr& PassengerFigureMesh(bool female) { return SharedFigure(female); }

const std::vector<PassengerLook>& PassengerLooks() {
    // One look per section of a world; the game controller picks by section index.
    static const std::vector<PassengerLook> looks = {
        {Rgb(52, 120, 219), Rgb(231, 76, 120), Rgb(241, 196, 160), Rgb(233, 185, 150)},
        {Rgb(46, 160, 90), Rgb(243, 156, 18), Rgb(198, 134, 96), Rgb(214, 150, 110)},
        {Rgb(142, 68, 173), Rgb(26, 188, 156), Rgb(241, 196, 160), Rgb(250, 210, 175)},
        {Rgb(211, 84, 0), Rgb(52, 152, 219), Rgb(141, 85, 56), Rgb(160, 100, 70)},
        {Rgb(44, 62, 80), Rgb(236, 240, 241), Rgb(233, 185, 150), Rgb(241, 196, 160)},
        {Rgb(192, 57, 43), Rgb(241, 196, 15), Rgb(214, 150, 110), Rgb(198, 134, 96)},
    };
    return looks;
}

GameObject* CreatePassengerTemplate(const PassengerLook& look, int lookIdx) {
    GameObject* root = GameObject::CreateTemplate("Person" + std::to_string(lookIdx));
    root->tag = "Human";
    root->layer = Physics::NameToLayer("PeopleMask");

    // Child 0: the model holder with the two variants (even: male look, odd: female look).
    GameObject* model = GameObject::Create("Model", root->transform());
    const char* names[2] = {"Man", "Woman"};
    for (int i = 0; i < 2; ++i) {
        GameObject* variant = GameObject::Create(names[i], model->transform());
        variant->AddComponent<MeshFilter>(SharedFigure(i == 1));
        auto* r = variant->AddComponent<MeshRenderer>();
        const glm::vec4 body = i == 1 ? look.insideColorF : look.insideColorM;
        const glm::vec4 head = i == 1 ? look.headColorF : look.headColorM;
        r->sharedMaterials = {std::make_shared<Material>("PassengerLegs", Rgb(40, 44, 52)),
                              std::make_shared<Material>("PassengerBody", body),
                              std::make_shared<Material>("PassengerHead", head)};
        variant->SetActive(i == 0);
    }

    // Sparkles over the head while a money multiplier runs.
    GameObject* fx = GameObject::Create("MultiplierParticles", root->transform());
    fx->transform()->SetLocalPosition({0.f, 0.8f, 0.f});
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->ApplyPreset(ParticlePreset::Sparkle);
    ps->rateOverTime = 3.f;
    ps->maxParticles = 8;
    ps->startSizeMin = 0.08f;
    ps->startSizeMax = 0.14f;
    ps->startColor = Rgb(255, 215, 64);
    fx->SetActive(false);

    auto* body = root->AddComponent<Rigidbody>();
    body->SetMass(kPassengerMass);
    body->SetDrag(kPassengerDrag);
    body->SetConstraints(kFreezeRotation);  // upright figures; the behaviour sets the heading
    auto* col = root->AddComponent<CapsuleCollider>(kPassengerRadius, kPassengerHeight);
    col->SetMaterial(PassengerMaterial());

    auto* anim = root->AddComponent<Animator>();
    anim->controller = UpgradeController();

    auto* people = root->AddComponent<passengers::People>();
    people->insideColorM = look.insideColorM;
    people->insideColorF = look.insideColorF;
    people->headColorM = look.headColorM;
    people->headColorF = look.headColorF;
    people->MultiplierParticles = fx;
    return root;
}

void RegisterPassengers() {
    SetupPassengerLayers();
    const auto& looks = PassengerLooks();
    for (int i = 0; i < static_cast<int>(looks.size()); ++i)
        Resources::RegisterTemplate("Passengers/Person" + std::to_string(i),
                                    [i] { return CreatePassengerTemplate(PassengerLooks()[i], i); });
}

void SetupPassengerLayers() {
    Physics::SetLayerName(kPeopleMaskLayer, "PeopleMask");
    Physics::SetLayerName(kPassengerLayer, "Passenger");
    // Every pair of layers collides. Boarded passengers are near massless (People::SetIn), so
    // the walkers behind them shove the ones standing in a doorway deeper in instead of being
    // blocked by them: the vehicle fills because the pile grows inside. Aboard they collide
    // with each other and with the vehicle (floor, walls) and ride with it; the waiting crowd
    // stands on the default layer's ground and bridges. (Letting walkers pass through the
    // boarded ones left the last few standing in the doorway, where the closing doors pushed
    // them back out.)
    Physics::IgnoreLayerCollision(kPeopleMaskLayer, kPassengerLayer, false);
    Physics::SetLayerName(kBoardingLayer, "Boarding");
    Physics::IgnoreLayerCollision(kBoardingLayer, kPassengerLayer, true);
}

void BuildPassengers(Scene&) {
    SetupPassengerLayers();
    GameObject* go = GameObject::Create("PeopleSpawner");
    auto* spawner = go->AddComponent<passengers::PeopleSpawner>();
    spawner->speed = kPassengerWalkSpeed;
    spawner->squeezeFrom = kSqueezeFrom;
    spawner->squeezeGentle = {kSqueezeGentleRateFrom, kSqueezeGentleRateFull, kSqueezeGentlePaceDrop};
    spawner->squeezeHarsh = {kSqueezeHarshRateFrom, kSqueezeHarshRateFull, kSqueezeHarshPaceDrop};
    spawner->squeezeRiskFirst = kSqueezeRiskFirst;
    spawner->squeezeRiskLast = kSqueezeRiskLast;
    spawner->squeezeRampGroups = kSqueezeRampGroups;
    spawner->squeezeRiskGentle = kSqueezeRiskGentle;
    spawner->squeezeRiskGrowth = kSqueezeRiskGrowth;
    spawner->squeezeMost = kSqueezeMost;
    spawner->squeezeLeast = kSqueezeLeast;
    for (int i = 0; i < kPassengerLookCount; ++i)
        if (GameObject* tpl = Resources::Load("Passengers/Person" + std::to_string(i))) spawner->personPfs.push_back(tpl);
}

}  // namespace content
