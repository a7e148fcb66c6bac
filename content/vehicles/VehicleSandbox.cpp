// Sandbox scene "Sandbox/Vehicles": every bus and boat template side by side under a camera, for a look
// at the catalogue (`rushstop --scene Sandbox/Vehicles --screenshot FILE`).
#include "content/vehicles/VehicleContent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "vehicles/VehicleMovement.h"

namespace content {

void BuildVehicleSandbox(engine::Scene&) {
    RegisterVehicleTemplates();
    auto ground = std::make_shared<engine::Material>("Ground", glm::vec4(0.55f, 0.75f, 0.45f, 1.f));
    engine::GameObject* plane = engine::CreatePrimitive(engine::PrimitiveType::Plane, "Ground", nullptr, ground);
    plane->transform()->SetLocalScale({6.f, 1.f, 6.f});
    float x = 0.f, z = 0.f;
    int inRow = 0;
    const glm::vec4 paints[] = {{1.f, 0.78f, 0.1f, 1.f}, {0.2f, 0.6f, 0.95f, 1.f}, {0.3f, 0.8f, 0.4f, 1.f}};
    int k = 0;
    for (auto* paths : {&BusTemplatePaths(), &BoatTemplatePaths()}) {
        for (const std::string& p : *paths) {
            engine::GameObject* t = engine::Resources::Load(p);
            if (!t) continue;
            engine::GameObject* v = engine::Instantiate(t, glm::vec3(x, 0.f, z), glm::quat(1.f, 0.f, 0.f, 0.f));
            if (auto* vm = v->GetComponent<vehicles::VehicleMovement>()) vm->SetColor(paints[k % 3], {0.95f, 0.95f, 0.95f, 1.f});
            ++k;
            x += 10.5f;
            if (++inRow == 3) {
                inRow = 0;
                x = 0.f;
                z += 5.f;
            }
        }
    }
    engine::GameObject* cam = engine::GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    // The game's view: from the road's near side, above, looking at the stop.
    cam->transform()->SetPosition({10.5f, 22.f, -22.f});
    cam->transform()->SetEulerAngles({38.f, 0.f, 0.f});
    cam->AddComponent<engine::Camera>()->fieldOfView = 50.f;
    engine::GameObject* sun = engine::GameObject::Create("Directional Light");
    sun->transform()->SetEulerAngles({50.f, -30.f, 0.f});
    sun->AddComponent<engine::Light>();
}

}  // namespace content
