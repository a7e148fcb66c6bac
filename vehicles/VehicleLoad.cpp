// VehicleMovement, load half: counting passengers, swell, colour, explosion, paint, pop-ups.
#include <algorithm>
#include <cmath>

#include "economy/MoneyPopUp.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "game/Sfx.h"
#include "game/VehicleTypes.h"
#include "passengers/People.h"
#include "vehicles/BusBlow.h"
#include "vehicles/Door.h"
#include "vehicles/GameLink.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"
#include "vehicles/WheelingEffect.h"

namespace vehicles {

namespace {
// The selected cabin variant under "Cabins", or null.
engine::Transform* SelectedCabin(const VehicleMovement& v) {
    // A negative index means no cabin was chosen. An index past the last child also gives null, so
    // callers need only one null check.
    if (v.cabinIdx < 0) return nullptr;
    engine::Transform* cabins = v.transform()->Find("Cabins");
    if (!cabins || v.cabinIdx >= cabins->childCount()) return nullptr;
    return cabins->GetChild(v.cabinIdx);
}

// Every piece of one burst gets the same centre and the vehicle's own force, radius and lift. A
// null body is skipped, so callers can pass a lookup result straight in.
void Blast(engine::Rigidbody* rb, const VehicleMovement& v, const glm::vec3& centre) {
    if (rb) rb->AddExplosionForce(v.expForce, centre, v.expRadius, v.expUp, engine::ForceMode::Force);
}

// Reuses a body that is already there, so a part never ends up with two.
engine::Rigidbody* AddBody(engine::GameObject* go) {
    auto* rb = go->GetComponent<engine::Rigidbody>();
    return rb ? rb : go->AddComponent<engine::Rigidbody>();
}
}  // namespace

// Boarding runs in a fixed order: the counts change first, then swell and colour are worked out
// from them, and only then is it decided whether the doors shut or the vehicle bursts.
void VehicleMovement::AddPassenger(passengers::People* passenger) {
    if (!passenger) return;
    passenger->SetIn(this);
    m_Passengers.push_back(passenger);
    ++passengerCount;
    bool pre = passenger->isPreSpawn;
    // Passengers placed aboard beforehand take up capacity, but they were not waiting at the stop,
    // so they leave the waiting count, the sound and the money alone.
    if (!pre) link::AddPeopleCount(-1);
    if (!pre && capacity > 0) sfx::Boarding(static_cast<float>(passengerCount) / static_cast<float>(capacity));
    if (link::TestingIncrementalSkins() && !pre) {
        moneyValue += passenger->moneyValue * link::CurrentMultiplierValue();
        if (moneyPopUp) moneyPopUp->UpdateMoney(moneyValue);
    }
    UpdateBlowScl();
    UpdateColor();
    // Nobody is left to board, so the doors shut without waiting for a release.
    if (!pre && link::PeopleCount() <= 0) CloseDoors();
    // Exactly full is still fine: with capacity 20 the 20th passenger fits and the 21st bursts the
    // vehicle.
    if (passengerCount > capacity && link::IsPlaying()) Explosion();
    // A tap shorter than quickTapDelay left the doors open with touchReleased set, so the next
    // passenger to board shuts them here. If they are already shut, CloseDoors returns at once.
    if (touchReleased) CloseDoors();
}

void VehicleMovement::RemovePassenger(passengers::People* passenger) {
    if (!passenger) return;
    passenger->SetOut();
    // Off for good, the passenger stands among the others at the stop but no longer in the way
    // of those still coming (who would otherwise push against a growing, finally frozen crowd
    // and never reach the stop): the content's "Alighted" layer meets only the ground and itself.
    if (const int alighted = engine::Physics::NameToLayer("Alighted"); alighted >= 0)
        passenger->gameObject()->layer = alighted;
    // Those who got off are listed too, because RemoveCurrentPassengers walks this list to clear
    // people away when the vehicle is switched off or the level completes.
    m_Passengers.push_back(passenger);
    --passengerCount;
    link::AddPeopleCount(-1);
    // The count is clamped at zero so that the sound never gets a negative fill.
    if (capacity > 0) sfx::Boarding(static_cast<float>(std::max(passengerCount, 0)) / static_cast<float>(capacity));
    if (passengerCount <= 0) CloseDoors();
    // True for the last vehicle of the level once it is empty: with 4 on the level bar, that is
    // levelIdx 3.
    if (levelIdx == link::LvlBarFillCount() - 1 && passengerCount <= 0) {
        CloseDoors();
        if (spawner) spawner->DisablePeople();
    }
    if (link::TestingIncrementalSkins()) {
        moneyValue += passenger->moneyValue * link::CurrentMultiplierValue();
        if (moneyPopUp) moneyPopUp->UpdateMoney(moneyValue);
    }
    UpdateColor();
    UpdateBlowScl();
}

void VehicleMovement::UpdateBlowScl() {
    // blowStartCount is set when the vehicle first runs: passengers placed aboard before that
    // are measured from zero.
    int start = blowStartCount;
    if (!blow || passengerCount <= start) return;
    if (capacity - start <= 0) return;
    blow->isActive = true;
    // Linear from the starting load to full. With capacity 20, start 10 and maxScl 100, 15 aboard
    // gives 100 / 10 * 5 = 50, and 20 aboard gives the full 100.
    blow->scl = blow->maxScl / static_cast<float>(capacity - start) * static_cast<float>(passengerCount - start);
}

void VehicleMovement::UpdateColor() {
    if (capacity <= 0) return;
    float fill = static_cast<float>(passengerCount) / static_cast<float>(capacity);
    if (fill < colorChangeThreshold) return;
    // Rescales the fill above the threshold to 0..1, so the tint starts from initColor without a
    // jump. With threshold 0.5, 15 of 20 aboard is a fill of 0.75 and t = 0.5. A threshold of 1 or
    // more would make the divisor zero or negative, hence the separate case.
    float t = colorChangeThreshold >= 1.f ? 0.f
                                          : std::clamp((fill - colorChangeThreshold) / (1.f - colorChangeThreshold), 0.f, 1.f);
    glm::vec4 c = initColor + (expndColor - initColor) * t;
    for (auto& m : colorMaterials)
        if (m) m->color = c;
}

void VehicleMovement::Explosion() {
    // Update closes the doors on a release only while stopIdx is 1, so resetting it takes the
    // burst vehicle out of that test.
    stopIdx = 0;
    if (blow) blow->isActive = false;
    engine::Transform* body = Body();
    glm::vec3 centre = body ? body->position() : transform()->position();
    // The animator goes before the parts get bodies, so that it cannot pose pieces physics is now
    // moving.
    if (anim) engine::Destroy(anim.get());
    if (engine::Transform* roof = transform()->Find("Roof")) Blast(AddBody(roof->gameObject()), *this, centre);
    if (body)
        if (engine::Transform* back = body->Find("BackWall")) engine::Destroy(back->gameObject());
    if (engine::Transform* back = transform()->Find("BackWall")) engine::Destroy(back->gameObject());
    if (body) {
        auto parts = body->children();
        for (engine::Transform* part : parts) {
            engine::GameObject* go = part->gameObject();
            // The back wall destroyed above can still be among the children, and must not be given
            // a body.
            if (go->IsDestroyed()) continue;
            if (go->CompareTag("NoExplosion")) {
                // Tagged parts stay where they are and only lose their collider.
                if (auto* col = go->GetComponent<engine::Collider>()) engine::Destroy(col);
            } else {
                Blast(AddBody(go), *this, centre);
            }
        }
    }
    if (engine::Transform* cabin = SelectedCabin(*this)) {
        if (engine::Transform* triggers = cabin->Find("Triggers")) triggers->gameObject()->SetActive(false);
        if (engine::Transform* walls = cabin->Find("Walls"))
            for (engine::Transform* w : walls->children()) Blast(AddBody(w->gameObject()), *this, centre);
    }
    // Undoes what boarding and departure set on a passenger, such as the kinematic state from
    // FreezeLoad and the drag of 4 from CloseDoors, since either would hold it back in the blast.
    // Anyone without a body is left alone rather than given one.
    auto looseBody = [&](engine::Transform* p, bool toDefaultLayer) {
        engine::GameObject* go = p->gameObject();
        auto* rb = go->GetComponent<engine::Rigidbody>();
        if (!rb) return;
        rb->SetIsKinematic(false);  // a departed load rides kinematic
        rb->SetConstraints(engine::kConstraintsNone);
        rb->SetMass(1.f);
        rb->SetDrag(0.f);
        if (toDefaultLayer) go->layer = 0;
        if (spawner && spawner->frictionMat)
            if (auto* col = go->GetComponent<engine::Collider>()) col->SetMaterial(spawner->frictionMat);
        Blast(rb, *this, centre);
    };
    if (passengersTf) {
        auto list = passengersTf->children();
        for (engine::Transform* p : list) looseBody(p, true);
    }
    // People still outside are thrown as well, but keep their layer.
    if (spawner && spawner->peopleTf) {
        auto list = spawner->peopleTf->children();
        for (engine::Transform* p : list) looseBody(p, false);
    }
    sfx::Burst();
    if (link::IsHapticOn()) link::Vibrate(engine::HapticImpact::Heavy);
    link::GameOver();
}

void VehicleMovement::Explode() {
    if (link::IsPlaying()) Explosion();
}

void VehicleMovement::SetColor(const glm::vec4& color, const glm::vec4& doorColor) {
    initColor = color;
    // Rebuilt on each call, so UpdateColor does not go on tinting materials from an earlier one.
    colorMaterials.clear();
    engine::Transform* body = Body();
    if (!body) return;
    if (engine::Transform* floor = body->Find("Floor"))
        if (auto* r = floor->gameObject()->GetComponent<engine::MeshRenderer>()) {
            auto m = r->material();
            m->color = color;
            colorMaterials.push_back(m);
        }
    for (Door* d : body->gameObject()->GetComponentsInChildren<Door>(false)) {
        auto* r = d->gameObject()->GetComponent<engine::MeshRenderer>();
        if (!r) continue;
        auto m = r->material();
        m->color = doorColor;
        // Doors join the same list, so they keep doorColor only until the fill reaches the
        // threshold. From then on UpdateColor gives them the same blend as the body.
        colorMaterials.push_back(m);
    }
    auto window = engine::Resources::LoadAsset<engine::Material>("ABTestAssets/Materials/ABTestBusWindow");
    for (engine::Transform* part : body->children()) {
        auto* r = part->gameObject()->GetComponent<engine::MeshRenderer>();
        if (!r) continue;
        std::vector<engine::MaterialPtr> mats = r->materials();
        for (auto& m : mats) {
            if (!m) continue;
            // Matched by exact name, suffix included, so a renamed material would keep its old
            // colour. Windows are swapped for the loaded asset, or left as they are if it did not
            // load.
            if (m->name == "Bus (Instance)") {
                m->color = color;
                colorMaterials.push_back(m);
            } else if (window && m->name == "Window (Instance)") {
                m = window;
            }
        }
        // The window swap changed only the local list, so it has to be written back to the
        // renderer.
        r->sharedMaterials = mats;
    }
    if (engine::Transform* cabin = SelectedCabin(*this))
        if (engine::Transform* walls = cabin->Find("Walls"))
            for (engine::Transform* w : walls->children())
                if (auto* r = w->gameObject()->GetComponent<engine::MeshRenderer>()) {
                    auto m = r->material();
                    m->color = color;
                    colorMaterials.push_back(m);
                }
}

void VehicleMovement::InitMoneyPopUp() {
    if (moneyPopUp || !moneyPopUpPf) return;
    moneyPopUp = engine::Instantiate<economy::MoneyPopUp>(moneyPopUpPf.get(), transform(), false);
    if (!moneyPopUp) return;
    // ZSize comes from the floor collider in Init(), which therefore has to run before this.
    moneyPopUp->Init(ZSize);
    moneyPopUp->UpdateMoney(moneyValue);
}

void VehicleMovement::ShowPopUp() {
    // CloseDoors calls this after a half-second wait, during which the game may have been lost.
    if (link::IsGameOver()) return;
    // Vehicles that load are rated by how full they left, 18 of 20 giving 0.9. The others use the
    // level's own percentage.
    float pct = type == BusType::In ? (capacity > 0 ? static_cast<float>(passengerCount) / capacity : 0.f)
                                    : link::PerfectPercentage();
    link::Rating r = link::GetRating(pct, transform());
    if (!r.valid) return;
    link::ShowRatingWord(r, transform());
    // Each combo step doubles the rating's multiplier: 2 at combo 2 gives 2 * 4 = 8.
    double m = std::nearbyint(static_cast<double>(r.multiplierValue) * std::pow(2.0, link::ComboValue()));
    int multiplier = static_cast<int>(m);
    link::AddStarMultiplier(r.type);
    if (link::TestingIncrementalSkins()) {
        // Scaled in place, so the pop-up and both money totals get the multiplied sum. A second
        // run for the same vehicle would multiply it again.
        moneyValue *= multiplier;
        link::AddMoney(moneyValue);
        if (moneyPopUp) moneyPopUp->ShowMultiplier(multiplier, moneyValue);
        link::AddLevelMoney(moneyValue);
    }
    // Needs a multiplier of at least 4, and coupled vehicles such as trains never do it.
    if (multiplier > 3 && !link::CounterTestingWheeling() && !link::CounterVersion() &&
        !VehicleTypes::IsCoupled(link::CurrentVehicleType()) && m_WheelingEffect)
        m_WheelingEffect->LaunchWheelingEffect();
}

}  // namespace vehicles
