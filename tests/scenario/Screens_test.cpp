// What the player sees, measured on real screenshots of real sessions (offscreen GL; skipped
// where no GL context can be made): the earned stars of the win screen stand out from the card
// they sit on, at the default portrait size, a squat phone and landscape.
#include <gtest/gtest.h>
#include <unistd.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "engine/core/GameObject.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "ui/WinScreenCanvasController.h"

using namespace rushstop;

namespace {

struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    // Pixel at screen position p (origin bottom-left, as the UI's rectangles are).
    glm::vec3 At(glm::vec2 p) const {
        int x = std::clamp(static_cast<int>(p.x), 0, w - 1), y = std::clamp(h - 1 - static_cast<int>(p.y), 0, h - 1);
        const unsigned char* px = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        return {px[0] / 255.f, px[1] / 255.f, px[2] / 255.f};
    }
};

// WCAG relative luminance and contrast ratio of two sRGB colours.
float Luminance(glm::vec3 c) {
    auto lin = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
float Contrast(glm::vec3 a, glm::vec3 b) {
    float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

}  // namespace

TEST(Screens, EarnedStarsStandOutFromTheWinCard) {
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{540, 960}, {320, 480}, {1280, 720}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const std::string dir = std::filesystem::temp_directory_path().string() + "/rushstop-screens-" + std::to_string(getpid());
        std::filesystem::remove_all(dir);
        const std::string png = dir + "-win.png";
        Options o;
        o.headless = true;
        o.rewarded = false;
        o.scene = "ScreensWin";
        o.frames = 300;  // the win screen is up and its stars have popped in
        o.width = w;
        o.height = h;
        o.screenshotPath = png;
        std::vector<engine::UIRect> stars, fills;
        engine::UIRect card{};
        int lit = 0;
        {
            GameSession s(o, dir);
            std::string error;
            ASSERT_TRUE(s.Start(error)) << error;
            if (!dynamic_cast<engine::GLRenderer*>(engine::Renderer::Current())) GTEST_SKIP() << "no offscreen GL context here";
            while (s.Step()) {
            }
            for (ui::WinStar* star : engine::FindObjectsOfType<ui::WinStar>()) {
                lit += star->IsLit();
                if (!star->IsLit() || !star->m_Fill) continue;
                stars.push_back(star->GetComponent<engine::RectTransform>()->screenRect());
                fills.push_back(star->m_Fill->GetComponent<engine::RectTransform>()->screenRect());
            }
            engine::GameObject* panel = engine::GameObject::Find("FullPanel");
            ASSERT_NE(panel, nullptr);
            card = panel->GetComponent<engine::RectTransform>()->screenRect();
            ASSERT_EQ(s.Finish(), 0);
        }
        ASSERT_EQ(lit, 3) << "the sandbox earns three stars";
        Shot img;
        int n = 0;
        unsigned char* data = stbi_load(png.c_str(), &img.w, &img.h, &n, 3);
        ASSERT_NE(data, nullptr) << png;
        img.rgb.assign(data, data + static_cast<size_t>(img.w) * img.h * 3);
        stbi_image_free(data);
        std::filesystem::remove(png);
        std::filesystem::remove_all(dir);
        ASSERT_EQ(img.w, w);

        // The card beside the stars: between the card's left edge and the first star.
        const glm::vec3 cardColour = img.At({card.min.x + 12.f, stars.front().center().y});
        ASSERT_GT(Luminance(cardColour), 0.6f) << "a light card";
        for (size_t i = 0; i < stars.size(); ++i) {
            // The darkest pixel inside the star (its rim) against the card: a star one can see.
            float best = 1.f;
            const engine::UIRect& r = stars[i];
            for (float y = r.min.y; y <= r.max.y; y += 1.f)
                for (float x = r.min.x; x <= r.max.x; x += 1.f) best = std::max(best, Contrast(img.At({x, y}), cardColour));
            EXPECT_GE(best, 4.5f) << "star " << i << " outline against the card";
            // Its inside is gold, not the card's white.
            const glm::vec3 inside = img.At(fills[i].center());
            EXPECT_GT(inside.r - inside.b, 0.5f) << "star " << i << " is gold inside";
            EXPECT_GE(Contrast(inside, cardColour), 1.4f) << "star " << i;
        }
    }
}
