// The dressing of a fresh world: the building strip along the far side of the route, the prop
// scatter, and the route polyline kept for inspection.
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/GameController.h"
#include "world/EnvironmentSpawner.h"
#include "world/EnvironmentUtils.h"

using engine::GameObject;
using engine::Log;
using engine::Transform;

namespace {

// Footprint box of a template: its box collider's size (times the template's scale). A template
// without one counts as a unit box, so the strip still advances.
glm::vec3 FootprintSize(GameObject* tpl) {
    glm::vec3 size{1.f};
    if (auto* box = tpl->GetComponent<engine::BoxCollider>()) size = box->size();
    else Log::Warning("world", "building template \"" + tpl->name + "\" has no box collider; using a unit footprint");
    return tpl->transform()->lossyScale() * size;
}

}  // namespace

// The first template of the loaded building set with this name, or null. For SpawnBuildings a null
// here means that no spacers are put between runs.
GameObject* EnvironmentSpawner::GetBuildingFromName(const std::string& name) const {
    for (const auto& b : buildings)
        if (b && b->name == name) return b.get();
    return nullptr;
}

// Lays templates side by side from startPos towards -x until their widths reach the length of the
// route. With a spacer, runs of buildings are broken up by it, and _SeqBuildLimit bounds the
// length of a run. The stops must exist already, since IsNearBridge measures against them.
void EnvironmentSpawner::SpawnBuildings(glm::ivec2 _SeqBuildLimit, float _Offset) {
    std::vector<GameObject*> pool;
    for (const auto& b : m_CurrentEnvironmentData.m_BackgroundEnvironmentPfs)
        if (b) pool.push_back(b.get());
    if (pool.empty()) return;
    GameObject* spacer = GetBuildingFromName(grassName);
    const float total = busStopSpacing * static_cast<float>(busStopCount);
    if (total <= 0.f) return;
    if (spacer && std::all_of(pool.begin(), pool.end(), [&](GameObject* g) { return g->name == grassName; }) &&
        _SeqBuildLimit.y > 0) {
        // Only spacers to draw but runs of buildings asked for: every draw would be refused.
        Log::Warning("world", "the building list holds only spacers; the strip is spacers only");
        _SeqBuildLimit = {0, 0};
    }

    int run = 0;
    float sum = 0.f;
    std::string prev;
    const std::string prefix = "Buildings" + std::to_string(envIdx_) + "/";
    int redraws = 0;  // a set like {grass, A} after an A could refuse every draw: relax after many
    while (true) {
        GameObject* tpl = pool[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(pool.size())))];
        // The same building is not put next to itself while another draw may still succeed; the
        // limit of 100 makes sure the loop gets past this test.
        if (tpl->name == prev && pool.size() > 1 && redraws < 100) {
            ++redraws;
            continue;
        }
        std::string next;
        if (spacer) {
            // The limit is drawn anew at each step, both ends included. With limits {2, 4} a run
            // of 0 or 1 always gets another building, a run of 4 always a spacer, and at 2 or 3
            // chance decides.
            int e = engine::Random::Range(_SeqBuildLimit.x, _SeqBuildLimit.y + 1);
            if (run < e) {
                if (tpl->name == grassName) {
                    ++redraws;
                    continue;
                }
                ++run;
                next = tpl->name;
            } else {
                tpl = spacer;
                // next stays empty here, so the building before a spacer may be drawn again right
                // after it.
                run = 0;
            }
        } else {
            next = tpl->name;
        }

        redraws = 0;
        const glm::vec3 fp = FootprintSize(tpl);
        const bool isSpacer = tpl->name == grassName;
        // Buildings lie along the route with their box's z axis, spacers with x, so width and
        // depth swap.
        const float width = isSpacer ? fp.x : fp.z;
        const float depth = isSpacer ? fp.z : fp.x;
        // Without a positive width, sum would not grow and the loop would not end.
        if (!(width > 0.f)) {
            Log::Warning("world", "building \"" + tpl->name + "\" has no width along the route; the strip stops");
            return;
        }
        // pos is treated as the centre, so half the width comes off: from x = 0, widths 10 and 6
        // give -5 and -13. Half the depth is added so that the near edges line up whatever the
        // depth.
        glm::vec3 pos{startPos.x - width / 2.f - sum, startPos.y, startPos.z + _Offset + depth / 2.f};
        if (IsNearBridge(pos)) pos.z += 6.f;
        glm::quat rot = Transform::EulerToQuat({0.f, tpl->transform()->eulerAngles().y, 0.f});
        GameObject* b = engine::Instantiate(tpl, pos, rot, transform());
        Record(b, b->name, prefix + tpl->name, 0, "");
        sum += width;
        prev = next;
        if (sum >= total) break;
    }
}

// Finds the stop nearest to pos, ignoring z, and tells whether its section is a bridge. It also
// changes the world: that bridge stop is put at bridgebusStopZ. Stops 1000 units away or more do
// not count.
bool EnvironmentSpawner::IsNearBridge(const glm::vec3& pos) {
    if (!currentEnv) return false;
    Transform* env = currentEnv->transform();
    const glm::vec3 p{pos.x, pos.y, 0.f};
    int best = -1;
    float bestDist = 1000.f;
    for (int i = 0; i < busStopCount && i < env->childCount(); ++i) {
        glm::vec3 s = env->GetChild(i)->position();
        s.z = 0.f;
        float dist = glm::distance(p, s);
        if (dist < bestDist) {
            bestDist = dist;
            best = i;
        }
    }
    if (best < 0 || SectionType(best) != LevelType::Bridge) return false;
    Transform* stop = env->GetChild(best);
    glm::vec3 lp = stop->localPosition();
    lp.z = bridgebusStopZ;
    stop->SetLocalPosition(lp);
    return true;
}

void EnvironmentSpawner::SpawnProps(int _Count) {
    std::vector<GameObject*> pool;
    for (const auto& p : m_CurrentEnvironmentData.m_ForegroundEnvironmentPfs)
        if (p) pool.push_back(p.get());
    if (pool.empty() || _Count <= 0) return;
    const std::string prefix = "Buildings" + std::to_string(envIdx_) + "/";
    for (int c = 0; c < _Count; ++c) {
        GameObject* tpl = pool[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(pool.size())))];
        glm::vec3 pos = EnvironmentUtils::RandomPointInBox({-250.f, 0.f, 10.f}, {450.f, 0.f, 15.f});
        float yaw = static_cast<float>(engine::Random::Range(0, 360));
        // Keeps the template's tilt about x, turns the prop by 0 to 359 whole degrees and drops
        // any roll.
        glm::quat rot = Transform::EulerToQuat({tpl->transform()->eulerAngles().x, yaw, 0.f});
        GameObject* p = engine::Instantiate(tpl, pos, rot);
        p->transform()->SetParent(transform(), true);
        Record(p, tpl->name, prefix + tpl->name, 0, "");
    }
}

void EnvironmentSpawner::CreateCurve() {
    pathPoints.clear();
    if (transform()->childCount() == 0) return;
    std::vector<glm::vec3> pts;
    for (Transform* seg : transform()->GetChild(0)->children()) {
        if (seg->childCount() < 2) continue;
        pts.push_back(seg->GetChild(0)->position());
        pts.push_back(seg->GetChild(1)->position());
    }
    if (pts.empty()) return;
    std::vector<glm::vec3> smooth{pts.front()};
    // A curved span needs a neighbour on both sides, so the first and last spans stay straight:
    // six points give curves for 1-2, 2-3 and 3-4. With fewer than four points just the two ends
    // remain.
    for (size_t k = 1; k + 2 < pts.size(); ++k) {
        auto seg = EnvironmentUtils::CatmullRomSpline(pts[k - 1], pts[k], pts[k + 1], pts[k + 2], 10, true, false);
        smooth.insert(smooth.end(), seg.begin(), seg.end());
    }
    smooth.push_back(pts.back());
    pathPoints = EnvironmentUtils::PntsSameDisBetPnts(smooth, 1.f);
}
