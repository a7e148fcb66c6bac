#pragma once
// The two faces of the coin boost button: the idle face shows the factor ("x2"), the running
// face the countdown ("01:59") over the factor, which pops in (appear sequence) with stars.
#include <string>

#include "economy/CoinMultiplierData.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/tasks/Tween.h"

namespace engine {
class Text;
}
namespace ui {
class Window;
class ScaleUIEffect;
}  // namespace ui

namespace economy {

class MultiplyStateButton : public engine::Component {
    RS_COMPONENT(MultiplyStateButton)
public:
    engine::Ref<ui::Window> m_Window;  // the Window on the same object, found when created

    virtual void Init(const CoinMultiplierData& data) {}
    virtual void OnMultiplyStart() {}
    virtual void OnMultiplyEnd() {}

    void Awake() override;
};

class OffMultiplyButton : public MultiplyStateButton {
    RS_COMPONENT(OffMultiplyButton)
public:
    engine::Ref<engine::Text> m_MultiplyTxt;

    void Init(const CoinMultiplierData& data) override;
    void OnMultiplyStart() override;
    void OnMultiplyEnd() override;
};

class OnMultiplyButton : public MultiplyStateButton {
    RS_COMPONENT(OnMultiplyButton)
public:
    engine::Ref<engine::Text> m_MultiplyTimeTxt;   // the countdown
    engine::Ref<engine::Text> m_MultiplyScoreTxt;  // "X2"
    engine::Ref<ui::ScaleUIEffect> m_ScaleUiEffect;
    engine::Ref<engine::GameObject> m_StarsParticle;
    engine::Sequence m_AppearSequence;

    void Init(const CoinMultiplierData& data) override;
    void OnMultiplyStart() override;
    void OnMultiplyEnd() override;
    // "{minutes:D2}:{seconds:D2}" of the remaining time (whole hours are not shown).
    void UpdateTimeText(double remainingSeconds);
    static std::string TimeText(double remainingSeconds);

    void Start() override;
    void OnDestroy() override;
};

}  // namespace economy
