// The authored skin catalogue, its passenger templates and the painted icons.
#include <set>

#include "content/progression/ProgressionContent.h"
#include "economy/SkinIcons.h"
#include <fmt/format.h>

#include "engine/core/Resources.h"
#include "engine/ui/Sprites.h"
#include "passengers/People.h"
#include "progression_fixture.h"

using namespace progression_test;

namespace {
class CatalogueContent : public Stage {};

// Share of the icon's pixels within a small distance of `c` (linear RGB, 0..1).
float Share(const engine::UITexture& t, glm::vec4 c) {
    int hits = 0;
    for (size_t i = 0; i < t.pixels.size(); i += 4) {
        if (t.pixels[i + 3] < 250) continue;
        glm::vec3 p{t.pixels[i] / 255.f, t.pixels[i + 1] / 255.f, t.pixels[i + 2] / 255.f};
        if (glm::length(p - glm::vec3(c)) < 0.03f) ++hits;
    }
    return static_cast<float>(hits) / static_cast<float>(t.width * t.height);
}
}  // namespace

TEST_F(CatalogueContent, AuthoredSkinsEachHaveTheirLookTemplateAndIcon) {
    std::string error;
    ASSERT_TRUE(content::RegisterProgression(error)) << error;
    const auto& skins = content::SkinCatalogue()->skins;
    ASSERT_GE(skins.size(), 8u);
    int defaults = 0;
    std::set<std::string> looks;
    for (const auto& s : skins) {
        defaults += s.defaultSkin;
        EXPECT_GE(s.maxLevel, 10) << s.id;
        looks.insert(fmt::format("{}{}{}{}{}", s.bodyColor.r, s.bodyColor.g, s.bodyColor.b, s.modelVariant, s.accessory));

        // The passenger template wears the skin's colours.
        engine::GameObject* tpl = engine::Resources::Load("Skins/" + s.id);
        ASSERT_NE(tpl, nullptr) << s.id;
        auto* people = tpl->GetComponent<passengers::People>();
        ASSERT_NE(people, nullptr) << s.id;
        EXPECT_EQ(people->insideColorM, s.bodyColor) << s.id;
        EXPECT_EQ(people->headColorF, s.headColor) << s.id;

        // The icon shows the body colour over a good part of the picture; the locked one is a
        // plain silhouette.
        const engine::UITexture icon = economy::SkinIcons::Pixels(s.icon);
        const engine::UITexture locked = economy::SkinIcons::Pixels(s.lockedIcon);
        ASSERT_TRUE(icon.width > 0 && locked.width > 0) << s.id;
        EXPECT_GT(Share(icon, s.bodyColor), 0.05f) << s.id;
        EXPECT_GT(Share(locked, glm::vec4(1.f)), 0.15f) << s.id;
        EXPECT_LT(Share(locked, s.bodyColor) - Share(locked, glm::vec4(1.f)), 0.f) << s.id;
    }
    EXPECT_EQ(defaults, 1);
    EXPECT_EQ(looks.size(), skins.size());  // no two skins look alike
    EXPECT_EQ(economy::SkinIcons::Get("SkinIcons/nope").name, engine::UISprites::Get("Lock").name);
}
