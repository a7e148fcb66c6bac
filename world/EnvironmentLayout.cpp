// Restoring a saved world layout: every record becomes an instance of its template again.
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "world/EnvironmentSpawner.h"

using engine::GameObject;
using engine::Log;
using engine::Transform;

bool EnvironmentSpawner::CreateEnvironmentFromData(const std::string& text) {
    std::string why;
    const PfDatas* parsed = ParseLayout(text, &why);
    if (!parsed) {
        Log::Warning("world", "saved world layout is not readable (" + why + ")");
        return false;
    }
    // Copied because ParseLayout hands out its shared cache, which a later call with other text
    // overwrites.
    const PfDatas layout = *parsed;
    Transform* env = currentEnv ? currentEnv->transform() : nullptr;
    for (const PfData& d : layout.datas) {
        const bool isStop = d.path.rfind("BusStops", 0) == 0;
        Transform* parent = isStop && env ? env : transform();
        GameObject* tpl = engine::Resources::Load(d.path);
        if (!tpl) {
            Log::Warning("world", "wrong path on instantiation");
            // A missing template costs just its own record; the restore still counts as done.
            continue;
        }
        GameObject* go = engine::Instantiate(tpl, d.t, d.r, parent);
        go->transform()->SetLocalScale(d.s);
        go->name = d.name;
        if (isStop && env) {
            if (go->name.empty()) go->name = "busStop" + std::to_string(d.siblingIdx);
            // Sections find their stop by child index, so the saved order has to be restored.
            go->transform()->SetSiblingIndex(d.siblingIdx);
            if (go->transform()->childCount() > 0) go->transform()->GetChild(0)->gameObject()->name = d.childName;
        }
        // Gap pieces are not in the save: the edges collected here let BRBetweenGround lay them
        // again.
        AddSidewalkEdges(go);
    }
    return true;
}
