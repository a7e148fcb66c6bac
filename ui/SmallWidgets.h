#pragma once
// Small screen widgets: a blinking label, the looping hand of the hold hint, the style asset
// that tints images and labels, a bar that follows a vehicle, and the UI hit test.
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Font.h"

namespace engine {
class Text;
class Image;
}  // namespace engine

namespace ui {

// Fades its label out and in: alpha t / duration, one full cycle every 2 x duration seconds.
class BlinkText : public engine::Component {
    RS_COMPONENT(BlinkText)
public:
    float duration = 1.f;  // seconds
    engine::Ref<engine::Text> text;
    bool isAlphaDown = true;
    float t = 0.f;

    void Start() override;
    void Update() override;
};

// Runs its object along a smooth curve through the children of `points`, one sample a frame.
class TutorialInfinityHand : public engine::Component {
    RS_COMPONENT(TutorialInfinityHand)
public:
    engine::Ref<engine::Transform> points;
    int deltaIdx = 1;
    int smoothness = 10;
    std::vector<glm::vec3> smoothCurve;
    int idx = 0;

    void Start() override;
    void Update() override;
};

// The shared style: colours and fonts by index.
struct FlexibleUIData {
    std::vector<glm::vec4> colors;
    std::vector<engine::FontPtr> fonts;
    bool isUpdate = true;
};

class FlexibleUI : public engine::Component {
    RS_COMPONENT(FlexibleUI)
public:
    std::shared_ptr<FlexibleUIData> skinData;
    virtual void OnSkinUI() {}
    void Awake() override { OnSkinUI(); }
};

class FlexibleUIType : public FlexibleUI {
    RS_COMPONENT(FlexibleUIType)
public:
    enum class UIType { Image = 0, Text = 1, Shadow = 2, TextColor = 3, TextFont = 4 };
    UIType type = UIType::Image;
    int colorIdx = 0, fontIdx = 0;
    bool isAplha = false;  // keep the label's own alpha
    void OnSkinUI() override;
};

// A bar placed over a vehicle (3 units back, 1 up); destroys itself once the vehicle is gone.
class ProgressBar : public engine::Component {
    RS_COMPONENT(ProgressBar)
public:
    engine::Ref<engine::Transform> busTf;
    engine::Ref<engine::Image> fillImg;
    bool isInit = false;
    void Fill(float a);
    void Update() override;
};

struct UIUtils {
    // True when any UI element is under the screen position (x, y in pixels).
    static bool IsPointerOverUIObject(const glm::vec3& screenPosition);
};

}  // namespace ui
