/*
 * Adds the coin boost, settings, seasonal pop-up and hint animations to a main canvas whose panels
 * already exist. BuildScreensExtra finds those panels by name and skips the additions whose panel
 * is missing. Each builder creates nodes, attaches the game's components and wires them together
 * through their public fields. RegisterScreensExtra publishes the themes and the text style as
 * named assets, which must happen before the settings panel is built because its labels load the
 * style at that moment. The gear buttons keep no link to the settings panel and look up its
 * instance when clicked.
 */
#include "content/ui/ScreensExtraContent.h"

#include "engine/core/GameObject.h"
#include "content/ui/UIBuild.h"
#include "economy/MultiplyCoinButton.h"
#include "economy/MultiplyStateButton.h"
#include "engine/core/Resources.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "ui/CanvasController.h"
#include "ui/HalloweenPopUp.h"
#include "ui/PopUpSettings.h"
#include "ui/ScaleWindow.h"
#include "ui/SmallWidgets.h"
#include "ui/Window.h"

namespace content {

using namespace engine;
using namespace content::uibuild;

namespace {

const glm::vec4 kDimBack{0.03f, 0.05f, 0.10f, 0.70f};
const glm::vec4 kPumpkin{0.95f, 0.48f, 0.10f, 1.f};
const glm::vec4 kNight{0.16f, 0.10f, 0.26f, 1.f};

// A fading window on `go` (starts hidden).
ui::Window* AddWindow(GameObject* go, float fade = 0.25f) {
    auto* w = go->AddComponent<ui::Window>();
    // The group is added to the same object, so a fade covers this object and its children but not
    // its siblings.
    w->m_Group = go->AddComponent<CanvasGroup>();
    w->m_FadeInDuration = w->m_FadeOutDuration = fade;
    return w;
}

GameObject* Stretched(const std::string& name, Transform* parent) {
    GameObject* go = Node(name, parent);
    GetRect(go)->SetStretch(0.f);
    return go;
}

// Looks the asset up by name on each call. BuildScreensExtra makes sure it is registered before
// any label asks for it.
std::shared_ptr<ui::FlexibleUIData> Style() { return Resources::LoadAsset<ui::FlexibleUIData>(kUIStyleAsset); }

// A label tinted from the style (colour `colorIdx`, bold face).
void Styled(Text* t, int colorIdx, int fontIdx = 1) {
    // Both indices point into the lists filled in RegisterScreensExtra: colours are 0 ink, 1
    // white, 2 muted, and fonts are 0 regular, 1 bold. Reordering those lists restyles the labels
    // made here.
    auto* f = t->gameObject()->AddComponent<ui::FlexibleUIType>();
    f->skinData = Style();
    f->type = ui::FlexibleUIType::UIType::Text;
    f->colorIdx = colorIdx;
    f->fontIdx = fontIdx;
}

// ---- The coin boost (HUD, right side under the pause button) ----

void BuildBoost(Transform* hud) {
    GameObject* root = Node("MultiplyCoinButton", hud);
    Place(root, kTopRight, {-30.f, -185.f}, {200.f, 200.f});
    AddWindow(root);
    auto* pulse = root->AddComponent<ui::ScaleUIEffect>();
    pulse->m_Duration = 0.35f;
    pulse->m_ScaleFactor = 1.08f;
    pulse->m_Delay = 0.6f;
    // A radius of 100 on a 200 unit square makes the button a full circle.
    AddImage(root, kGreen, 100.f);
    DropShadow(root);
    auto* button = root->AddComponent<Button>();
    button->pressedScale = 0.94f;
    auto* boost = root->AddComponent<economy::MultiplyCoinButton>();
    boost->m_MultiplyButton = button;
    // The starting texts below, "x2" and "02:00" (120 seconds), are written out separately and not
    // derived from these values, so change them together.
    boost->m_CoinMultiplierData = {2, 120.f, 0};

    // Idle: a coin, "x2" and the video mark.
    GameObject* off = Stretched("Off", root->transform());
    // Both faces fill the same area, and each has a window and group of its own, so one can fade
    // out while the other fades in without fading the round button behind them.
    AddWindow(off, 0.15f);
    auto* offFace = off->AddComponent<economy::OffMultiplyButton>();
    Icon(off->transform(), "Coin", "Coin", kWhite, kCenter, {-38.f, 28.f}, 80.f);
    offFace->m_MultiplyTxt = Label(off->transform(), "Factor", "x2", 70.f, kWhite, kCenter, {40.f, 28.f}, {110.f, 80.f});
    GameObject* tag = Node("VideoTag", off->transform());
    Place(tag, kBottom, {0.f, 30.f}, {130.f, 50.f});
    // The tag ignores touches, so a tap on it goes to the button underneath.
    AddImage(tag, kYellow, 25.f)->raycastTarget = false;
    Label(tag->transform(), "Text", "AD", 32.f, kInk, kCenter, {0.f, 2.f}, {120.f, 46.f});
    boost->m_OffMultiplyButton = offFace;

    // Running: the factor over the countdown, with stars.
    GameObject* on = Stretched("On", root->transform());
    AddWindow(on, 0.15f);
    auto* onFace = on->AddComponent<economy::OnMultiplyButton>();
    onFace->m_MultiplyScoreTxt = Label(on->transform(), "Factor", "X2", 70.f, kYellow, kCenter, {0.f, 38.f}, {180.f, 76.f});
    // This pulse sits on the factor text alone, apart from the pulse on the whole button, and the
    // face keeps a pointer to it.
    auto* scorePulse = onFace->m_MultiplyScoreTxt->gameObject()->AddComponent<ui::ScaleUIEffect>();
    scorePulse->m_ScaleFactor = 1.15f;
    onFace->m_ScaleUiEffect = scorePulse;
    onFace->m_MultiplyTimeTxt = Label(on->transform(), "Time", "02:00", 46.f, kWhite, kBottom, {0.f, 34.f}, {180.f, 54.f});
    GameObject* stars = Node("Stars", on->transform());
    Place(stars, kCenter, {0.f, 0.f}, {10.f, 10.f});
    auto* ps = stars->AddComponent<ParticleSystem>();
    ps->ApplyPreset(ParticlePreset::Sparkle);
    ps->screenSpace = true;
    // At 6 particles a second, the cap of 12 comes into play only if a particle lives for 2
    // seconds or longer.
    ps->rateOverTime = 6.f;
    ps->maxParticles = 12;
    ps->startSizeMin = 14.f;
    ps->startSizeMax = 26.f;
    ps->startColor = {1.f, 0.86f, 0.25f, 1.f};
    onFace->m_StarsParticle = stars;
    boost->m_OnMultiplyButton = onFace;
}

// ---- Settings ----

ui::PopUpSettings* BuildSettings(Transform* canvas) {
    GameObject* panel = Stretched("PopUpSettings", canvas);
    // The dim image stays a touch target, so taps beside the card do not reach the screen below.
    AddImage(panel, kDimBack);
    auto* view = panel->AddComponent<ui::PopUpSettings>();
    view->m_Group = panel->AddComponent<CanvasGroup>();

    GameObject* card = Node("Card", panel->transform());
    Place(card, kCenter, {0.f, 0.f}, {840.f, 820.f});
    auto* body = card->AddComponent<ui::SecondarySettingsColor>();
    // The card colour here and the header's blue equal the two colours of the "0_Ocean" theme, so
    // a change to that theme has to be repeated here to keep the first look the same.
    body->m_Image = AddImage(card, kCard, 56.f);
    DropShadow(card, 16.f, 0.35f);
    GameObject* header = Node("Header", card->transform());
    Place(header, kTop, {0.f, 0.f}, {840.f, 200.f});
    auto* head = header->AddComponent<ui::MainSettingsColor>();
    head->m_Image = AddImage(header, kBlue, 56.f);
    head->m_Image->raycastTarget = false;
    Styled(Label(header->transform(), "Title", "SETTINGS", 84.f, kWhite, kCenter, {0.f, 0.f}, {700.f, 120.f}), 1);

    struct Row {
        const char* name;
        const char* label;
        bool haptic;
    };
    // The rows land at -290 and -455: a step of 165 for a height of 150 leaves 15 units between
    // them.
    float y = -290.f;
    for (const Row& r : {Row{"HapticRow", "VIBRATION", true}, Row{"SoundRow", "SOUND", false}}) {
        GameObject* row = Node(r.name, card->transform());
        Place(row, kTop, {0.f, y}, {720.f, 150.f});
        row->AddComponent<ui::ListSubElement>();
        Styled(Label(row->transform(), "Label", r.label, 60.f, kInk, kLeft, {30.f, 0.f}, {400.f, 90.f},
                     TextAnchor::MiddleLeft),
               0);
        // The switch: a pill that turns green with a knob on the right while on.
        GameObject* sw = Node("Toggle", row->transform());
        Place(sw, {1.f, 0.5f}, {-30.f, 0.f}, {200.f, 100.f});
        Image* track = AddImage(sw, kMuted, 50.f);
        // The knob sits left while off; the green "on" mark, drawn over it, has its own on the right.
        GameObject* offKnob = Node("KnobOff", sw->transform());
        Place(offKnob, {0.f, 0.5f}, {50.f, 0.f}, {80.f, 80.f});
        AddImage(offKnob, kWhite, 40.f)->raycastTarget = false;
        GameObject* onMark = Node("On", sw->transform());
        GetRect(onMark)->SetStretch(0.f);
        // The on mark has the track's full size and corner radius, so while shown it hides both
        // the grey track and the left knob. That is why the toggle needs just this one graphic to
        // switch the whole look.
        Image* onImg = AddImage(onMark, kGreen, 50.f);
        onImg->raycastTarget = false;
        GameObject* knob = Node("Knob", onMark->transform());
        Place(knob, {1.f, 0.5f}, {-50.f, 0.f}, {80.f, 80.f});
        AddImage(knob, kWhite, 40.f)->raycastTarget = false;
        (void)track;
        auto* toggle = sw->AddComponent<Toggle>();
        toggle->graphic = onImg;
        // The two components are unrelated pointer types to the conditional operator, so each is
        // cast to the shared base; without the casts the expression would not compile.
        ui::ToggleHandler* h = r.haptic ? static_cast<ui::ToggleHandler*>(sw->AddComponent<ui::HapticToggle>())
                                        : static_cast<ui::ToggleHandler*>(sw->AddComponent<ui::SoundToggle>());
        h->m_Toggle = toggle;
        y -= 165.f;
    }
    Button* close = MakeButton(card->transform(), "CloseSettingsButton", "CLOSE", kBlue, kBottom, {0.f, 50.f}, {600.f, 120.f});
    auto* closer = close->gameObject()->AddComponent<ui::CloseSettingsButton>();
    closer->m_Button = close;
    auto* closeRow = close->gameObject()->AddComponent<ui::ListSubElement>();
    // The close button carries the same list element component as the rows, but here it is also
    // passed to the closer explicitly.
    closer->SetSubElement(closeRow);
    return view;
}

// A round gear button that opens the settings.
void GearButton(Transform* parent, const std::string& name, glm::vec2 anchor, glm::vec2 pos, glm::vec4 color) {
    // The empty label makes MakeButton leave the text out. The gear is added separately because
    // MakeButton would put an icon at the left end, not in the centre.
    Button* b = MakeButton(parent, name, "", color, anchor, pos, {110.f, 110.f});
    Icon(b->transform(), "Icon", "Gear", kWhite, kCenter, {0.f, 0.f}, 74.f);
    // The panel is looked up at click time instead of being captured, so the button does not
    // depend on build order, and a click does nothing while no instance exists.
    b->onClick.Add([] {
        if (ui::PopUpSettings* p = ui::PopUpSettings::Instance()) p->Show();
    });
}

// ---- The seasonal pop-up ----

void BuildHalloween(Transform* canvas) {
    GameObject* panel = Stretched("HalloweenPopUp", canvas);
    AddImage(panel, kDimBack);
    // The window fades the whole panel, dim included, while the scale effect below belongs to the
    // card alone, so the dim keeps covering the screen as the card grows.
    AddWindow(panel);
    GameObject* card = Node("Card", panel->transform());
    Place(card, kCenter, {0.f, 0.f}, {880.f, 1060.f});
    AddImage(card, kNight, 60.f);
    DropShadow(card, 16.f, 0.4f);
    card->AddComponent<CanvasGroup>();
    auto* scale = card->AddComponent<ui::ScaleWindow>();
    scale->m_ScaleInDuration = 0.35f;
    // OutBack runs slightly past the final size before settling, which gives the card a small
    // bounce.
    scale->m_EaseCurve = Ease::OutBack;
    Label(card->transform(), "Title", "SPOOKY SEASON!", 88.f, kPumpkin, kTop, {0.f, -110.f}, {800.f, 120.f});
    // A pumpkin: a round body with a stem and two eyes.
    GameObject* pumpkin = Node("Pumpkin", card->transform());
    Place(pumpkin, kCenter, {0.f, 110.f}, {340.f, 300.f});
    // The radius is half the 300 height, so the ends are fully round and the 340 width leaves a
    // short flat stretch at top and bottom.
    AddImage(pumpkin, kPumpkin, 150.f)->raycastTarget = false;
    Icon(pumpkin->transform(), "Stem", "RoundedRect", {0.3f, 0.55f, 0.2f, 1.f}, kTop, {0.f, 30.f}, 70.f);
    Icon(pumpkin->transform(), "EyeL", "Star", kYellow, kCenter, {-70.f, 30.f}, 80.f);
    Icon(pumpkin->transform(), "EyeR", "Star", kYellow, kCenter, {70.f, 30.f}, 80.f);
    Label(card->transform(), "Text", "Ghostly riders are waiting at every stop.\nFill the buses before midnight!", 46.f,
          kWhite, kCenter, {0.f, -180.f}, {780.f, 160.f});
    Button* gotIt = MakeButton(card->transform(), "GotItButton", "GOT IT!", kPumpkin, kBottom, {0.f, 90.f}, {560.f, 140.f});
    auto* pop = panel->AddComponent<ui::HalloweenPopUp>();
    pop->m_GotItButton = gotIt->transform();
    pop->m_ScaleWindow = scale;
    // The callback keeps a Ref and checks what it yields, so a click does nothing once the pop-up
    // can no longer be reached through it.
    gotIt->onClick.Add([pop = Ref<ui::HalloweenPopUp>(pop)] {
        if (ui::HalloweenPopUp* h = pop.get()) h->OnClose();
    });
}

// ---- Widgets on the hints ----

void DressHints(Transform* canvas) {
    // The hints are optional: if either the home panel or its tutorial child is absent, the
    // function leaves without adding anything.
    Transform* tut = canvas->Find("PanelName") ? canvas->Find("PanelName")->Find("PanelTutorial") : nullptr;
    if (!tut) return;
    // "TAP TO PLAY" blinks.
    if (Transform* tap = tut->Find("Tutorial2"))
        if (Transform* label = tap->Find("Text")) label->gameObject()->AddComponent<ui::BlinkText>()->duration = 0.8f;
    // The hold hints' hand loops over a figure eight under the hint.
    for (const char* hintName : {"Tutorial0", "Tutorial1"}) {
        Transform* hint = tut->Find(hintName);
        Transform* hand = hint ? hint->Find("Hand") : nullptr;
        if (!hand) continue;
        // The path is a sibling of the hand, not its child; otherwise the points would move along
        // with the hand that follows them.
        GameObject* pts = Node("HandPath", hint);
        Place(pts, kCenter, {0.f, -190.f}, {10.f, 10.f});
        // From the centre the points go up left, down left, then across to up right, down right
        // and back. The step from (-160, -90) to (160, 90) passes through the centre, which makes
        // the crossing of the eight, and equal first and last points close the loop.
        const glm::vec2 control[] = {{0, 0}, {-160, 90}, {-160, -90}, {160, 90}, {160, -90}, {0, 0}};
        int i = 0;
        for (glm::vec2 c : control) {
            // The points become children P0 to P5 in path order. Only their parent is handed to
            // the hand's component, so keep this creation order. They carry no image and draw
            // nothing.
            GameObject* p = Node("P" + std::to_string(i++), pts->transform());
            Place(p, kCenter, c, {1.f, 1.f});
        }
        auto* loop = hand->gameObject()->AddComponent<ui::TutorialInfinityHand>();
        loop->points = pts->transform();
        loop->smoothness = 20;
    }
}

}  // namespace

void RegisterScreensExtra() {
    // Two themes for the settings panel; the first is in use.
    auto ocean = std::make_shared<ui::SettingsThemeData>();
    ocean->m_MainColor = kBlue;
    ocean->m_SecondaryColor = kCard;
    // The number in the name matches the theme index: the sunset sandbox scene applies theme 1 to
    // get the second one.
    Resources::RegisterAsset<ui::SettingsThemeData>("ThemeData/0_Ocean", ocean);
    auto sunset = std::make_shared<ui::SettingsThemeData>();
    sunset->m_MainColor = {0.91f, 0.36f, 0.27f, 1.f};
    sunset->m_SecondaryColor = {1.f, 0.95f, 0.86f, 1.f};
    Resources::RegisterAsset<ui::SettingsThemeData>("ThemeData/1_Sunset", sunset);

    auto style = std::make_shared<ui::FlexibleUIData>();
    // Styled refers to these entries by position, so add new colours at the end.
    style->colors = {kInk, kWhite, kMuted};
    style->fonts = {Font::Default(false), Font::Default(true)};
    Resources::RegisterAsset<ui::FlexibleUIData>(kUIStyleAsset, style);
}

void BuildScreensExtra(ui::CanvasController* cc, Transform* canvas) {
    // The style asset doubles as the sign that registration has run. It is registered last, so
    // finding it means both themes are there too, and building another canvas does not register
    // them again.
    if (!Resources::LoadAsset<ui::FlexibleUIData>(kUIStyleAsset)) RegisterScreensExtra();
    if (Transform* hud = canvas->Find("PanelHud")) BuildBoost(hud);
    BuildSettings(canvas);
    // Both gears open the same panel. This one uses the translucent pill colour meant for
    // backgrounds over the 3D scene, while the one on the pause card is solid grey.
    if (Transform* home = canvas->Find("PanelName")) GearButton(home, "SettingsButton", kTopRight, {-30.f, -35.f}, kPill);
    if (Transform* pause = canvas->Find("PanelPaused"))
        if (Transform* card = pause->Find("Card")) GearButton(card, "SettingsButton", kTopRight, {-30.f, -30.f}, kMuted);
    // Built after the settings panel, the seasonal pop-up is a later child of the same canvas and
    // so is drawn over it.
    BuildHalloween(canvas);
    DressHints(canvas);
}

}  // namespace content
