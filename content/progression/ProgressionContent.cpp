/*
 * Builds the skin shop strip, the star chest window and the passenger templates of the skins in
 * code, and offers the reusable pieces through Resources by name. RegisterProgression has to come
 * first: it reads the catalogue into CatalogueStore and registers the builders, so that the scene
 * builders can load the pieces under the same names. Each template builder makes a node tree,
 * stores the child nodes in the fields of the component that drives them, and hides the children
 * that wait for a later state. Button clicks are bound to that component or to the window or
 * manager that owns the screen. The inventory works on its own copy of the catalogue.
 */
#include "content/progression/ProgressionContent.h"

#include "content/Content.h"
#include "content/passengers/PassengerContent.h"

#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "economy/IncrementalCanvasManager.h"
#include "economy/InventoryManager.h"
#include "economy/SkinIcons.h"
#include "economy/SkinParameter.h"
#include "economy/SkinSlot.h"
#include "economy/StarChest.h"
#include "economy/StarChestManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/render/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "content/ui/UIBuild.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Sprites.h"
#include "engine/ui/Text.h"
#include "ui/ScaleUIEffect.h"
#include "ui/StarCard.h"
#include "ui/StarChestWindow.h"
#include "ui/Window.h"

namespace content {

using namespace engine;
using namespace content::uibuild;

namespace {

// ---- The shop's own colours (the shared palette is in UIBuild.h) ----
const glm::vec4 kDim{0.03f, 0.05f, 0.10f, 0.78f};
const glm::vec4 kPurple{0.55f, 0.36f, 0.95f, 1.f};
const glm::vec4 kTray{0.09f, 0.11f, 0.19f, 0.97f};

const glm::vec2 kRight{1.f, 0.5f};

// Makes a particle node that stays inactive unless `on` is passed; the callers here leave it off,
// so an effect shows once its node is activated. The colour is set after the preset so that the
// caller's colour has the last word.
GameObject* Particles(Transform* parent, const std::string& name, ParticlePreset preset, glm::vec4 color, bool on = false) {
    GameObject* go = Node(name, parent);
    Place(go, kCenter, {0.f, 0.f}, {10.f, 10.f});
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->ApplyPreset(preset);
    ps->startColor = color;
    go->SetActive(on);
    return go;
}

// A window fading by its canvas group.
template <class W = ui::Window>
W* MakeFadeWindow(GameObject* go) {
    // The group is added first so that its pointer can be handed to the window. W must have an
    // m_Group field, as ui::Window and ui::OpenChestWindow do. Every call adds a separate group,
    // which lets a window nested in another one fade on its own.
    auto* group = go->AddComponent<CanvasGroup>();
    auto* w = go->AddComponent<W>();
    w->m_Group = group;
    return w;
}

// ---- The catalogue ----

std::shared_ptr<economy::SkinParameter>& CatalogueStore() {
    // Starts as an empty catalogue, so callers can dereference the pointer before anything is
    // read. The function returns a reference to the pointer itself, which is how ReadCatalogue
    // swaps in a new catalogue; whoever copied the old pointer keeps the old object.
    static std::shared_ptr<economy::SkinParameter> c = std::make_shared<economy::SkinParameter>();
    return c;
}

// The skin's accessory on the figure's head (figure coordinates: the head is a 0.13 sphere at
// y = 0.46), in the accent colour, so passengers in the world match their shop picture.
void AddAccessory(GameObject* variant, const economy::SkinParameter::Skin& s) {
    struct Part {
        MeshPtr mesh;
        glm::vec3 pos, scale;
    };
    // Built on the first call and then shared by the accessories of every skin, so these meshes
    // must not be changed for a single skin; a difference in size belongs in Part::scale, as the
    // cap shows.
    static const MeshPtr dome = Primitives::Sphere(0.14f, 12, 8), crown = Primitives::Cylinder(0.11f, 0.09f, 8),
                         hat = Primitives::Cylinder(0.09f, 0.2f, 12), brim = Primitives::Cylinder(0.16f, 0.02f, 12),
                         bow = Primitives::Box({0.16f, 0.07f, 0.05f}), band = Primitives::Box({0.28f, 0.045f, 0.28f}),
                         halo = Primitives::Cylinder(0.13f, 0.015f, 16), horn = Primitives::Cone(0.035f, 0.11f, 8);
    std::vector<Part> parts;
    const std::string& a = s.accessory;
    // The head's top is at 0.46 + 0.13 = 0.59, and the heights are chosen around it. The cap is
    // the 0.14 dome squashed to 0.55, so it rises 0.077 above 0.53 and just covers the top at
    // 0.607. The halo at 0.72 floats 0.13 above the head. The glasses are a 0.28 wide band around
    // a 0.26 wide head, so they stand out 0.01 on each side. A name that matches none of these
    // leaves the list empty, and the figure goes without an accessory.
    if (a == "cap") parts = {{dome, {0.f, 0.53f, 0.f}, {1.f, 0.55f, 1.f}}};
    else if (a == "tophat") parts = {{hat, {0.f, 0.68f, 0.f}, glm::vec3(1.f)}, {brim, {0.f, 0.58f, 0.f}, glm::vec3(1.f)}};
    else if (a == "crown") parts = {{crown, {0.f, 0.61f, 0.f}, glm::vec3(1.f)}};
    else if (a == "bow") parts = {{bow, {0.f, 0.6f, 0.f}, glm::vec3(1.f)}};
    else if (a == "glasses") parts = {{band, {0.f, 0.47f, 0.f}, glm::vec3(1.f)}};
    else if (a == "halo") parts = {{halo, {0.f, 0.72f, 0.f}, glm::vec3(1.f)}};
    else if (a == "horns") parts = {{horn, {-0.07f, 0.54f, 0.f}, glm::vec3(1.f)}, {horn, {0.07f, 0.54f, 0.f}, glm::vec3(1.f)}};
    // One material for all parts of this call, so both horns, or the hat and its brim, share the
    // accent colour.
    auto material = std::make_shared<Material>("SkinAccessory", s.accentColor);
    for (size_t i = 0; i < parts.size(); ++i) {
        GameObject* go = GameObject::Create("Accessory" + std::to_string(i), variant->transform());
        go->transform()->SetLocalPosition(parts[i].pos);
        go->transform()->SetLocalScale(parts[i].scale);
        go->AddComponent<MeshFilter>(parts[i].mesh);
        go->AddComponent<MeshRenderer>(material);
    }
}

// The passenger template of a skin: the passenger figure in the skin's colours, with both model
// slots holding the skin's figure so every wearer shows the same variant.
GameObject* CreateSkinTemplate(const economy::SkinParameter::Skin& s, int idx) {
    PassengerLook look{s.bodyColor, s.bodyColor, s.headColor, s.headColor};
    GameObject* root = CreatePassengerTemplate(look, 100 + idx);
    root->name = "Skin_" + s.id;
    // Without a "Model" child that has at least two variants the whole step is skipped, accessory
    // included, and the template keeps the figure as CreatePassengerTemplate made it.
    if (Transform* model = root->transform()->Find("Model"); model && model->childCount() >= 2) {
        // The variant number comes from the catalogue, so it is clamped to a child that exists:
        // with two variants, 5 becomes 1 and -1 becomes 0.
        const int keep = std::clamp(s.modelVariant, 0, model->childCount() - 1);
        auto* src = model->GetChild(keep)->gameObject()->GetComponent<MeshFilter>();
        for (int i = 0; i < model->childCount(); ++i) {
            // The kept variant is the source and needs no copy; if it has no mesh there is nothing
            // to copy, and the others keep their own.
            if (i == keep || !src) continue;
            GameObject* other = model->GetChild(i)->gameObject();
            // Mesh and materials are replaced together, since the materials belong to the kept
            // variant's mesh. Both are shared with it, not duplicated.
            if (auto* f = other->GetComponent<MeshFilter>()) f->sharedMesh = src->sharedMesh;
            auto* a = model->GetChild(keep)->gameObject()->GetComponent<MeshRenderer>();
            if (auto* r = other->GetComponent<MeshRenderer>(); r && a) r->sharedMaterials = a->sharedMaterials;
        }
        // Each variant gets its own accessory, the kept one too, because whichever one is shown
        // must wear it. The accessory hangs under the variant, so the child count this loop runs
        // on does not change.
        for (int i = 0; i < model->childCount(); ++i) AddAccessory(model->GetChild(i)->gameObject(), s);
    }
    return root;
}

// ---- Shop slot ----

GameObject* CreateSkinSlotTemplate() {
    // Builds the shop card that the strip copies for its slots. The SkinSlot is added before the
    // children so that each part can be stored in its field as soon as it exists, and so that the
    // button has a target to bind to.
    GameObject* root = GameObject::CreateTemplate("SkinSlot");
    GetRect(root)->SetPlacement({0.f, 0.5f}, {0.f, 0.f}, {kSlotWidth, kSlotHeight});
    Transform* c = root->transform();
    auto* slot = root->AddComponent<economy::SkinSlot>();

    // The celebration frame behind the card.
    GameObject* frame = Node("MaxLevelCase", c);
    // A negative stretch pushes the frame 8 units past the card on every side, so its rim shows
    // around the background. Its alpha starts at 0, which keeps it invisible until its colour is
    // changed.
    GetRect(frame)->SetStretch(-8.f);
    AddImage(frame, {1.f, 0.85f, 0.3f, 0.0f}, 44.f)->raycastTarget = false;
    slot->m_MaxLevelCasePanel = frame;

    GameObject* bg = Node("Background", c);
    GetRect(bg)->SetStretch(0.f);
    Image* bgImg = AddImage(bg, kCard, 40.f);
    // Decoration on the card gives up its raycasts, so a drag that starts on the card can reach
    // the viewport's transparent image behind it and scroll the row.
    bgImg->raycastTarget = false;
    DropShadow(bg, 10.f, 0.35f);
    slot->Background = bgImg;

    GameObject* iconGo = Node("Icon", c);
    Place(iconGo, kTop, {0.f, -20.f}, {200.f, 200.f});
    Image* icon = AddImage(iconGo, kWhite);
    icon->preserveAspect = true;
    icon->raycastTarget = false;
    slot->icon = icon;

    GameObject* reflect = Node("Reflect", c);
    Place(reflect, kTop, {60.f, -40.f}, {40.f, 160.f});
    AddImage(reflect, {1.f, 1.f, 1.f, 0.35f}, 20.f)->raycastTarget = false;
    reflect->transform()->SetLocalEulerAngles({0.f, 0.f, -25.f});
    reflect->SetActive(false);
    slot->m_Reflect = reflect;

    // Reward line: coin and money per passenger, or a lock while not owned.
    GameObject* reward = Node("CoinReward", c);
    Place(reward, kTop, {0.f, -250.f}, {260.f, 60.f});
    Icon(reward->transform(), "Coin", "Coin", kWhite, kLeft, {10.f, 0.f}, 48.f);
    slot->rewardText = Label(reward->transform(), "Text", "1", 46.f, kInk, kLeft, {68.f, 2.f}, {110.f, 56.f}, TextAnchor::MiddleLeft);
    Label(reward->transform(), "Per", "/ rider", 26.f, kMuted, kRight, {-6.f, 0.f}, {84.f, 34.f}, TextAnchor::MiddleRight, false);
    slot->CoinReward = reward;
    GameObject* locked = Node("LockedReward", c);
    Place(locked, kTop, {0.f, -250.f}, {260.f, 60.f});
    Icon(locked->transform(), "Lock", "Lock", kMuted, kCenter, {-60.f, 0.f}, 44.f);
    Label(locked->transform(), "Text", "LOCKED", 36.f, kMuted, kCenter, {30.f, 2.f}, {160.f, 50.f});
    // Lies in the same spot as the coin reward, so one of the two must be inactive at any time;
    // the template starts with the coin reward shown.
    locked->SetActive(false);
    slot->LockedReward = locked;

    // Level bar.
    GameObject* bar = Node("LevelBar", c);
    Place(bar, kTop, {0.f, -312.f}, {240.f, 26.f});
    AddImage(bar, {0.84f, 0.86f, 0.91f, 1.f}, 13.f)->raycastTarget = false;
    GameObject* fillGo = Node("Fill", bar->transform());
    // The fill is inset by 4, and its corner radius is the bar's less that inset, 13 - 4 = 9,
    // which keeps the two outlines parallel. The star card's bar does the same with 22 - 4 = 18.
    GetRect(fillGo)->SetStretch(4.f);
    Image* fill = AddImage(fillGo, kYellow, 9.f);
    // Progress is drawn by cutting the image off at fillAmount, not by resizing the node, so the
    // stretched rectangle stays as it is. 0 is an empty bar and 1 a full one.
    fill->type = ImageType::Filled;
    fill->fillMethod = FillMethod::Horizontal;
    fill->fillAmount = 0.f;
    fill->raycastTarget = false;
    slot->m_LevelBarFill = fill;
    slot->m_LevelBarGroup = bar;

    // Maximum-level badge.
    GameObject* badge = Node("MaxLevel", c);
    Place(badge, kTop, {0.f, -312.f}, {230.f, 56.f});
    AddImage(badge, {0.95f, 0.45f, 0.1f, 1.f}, 28.f)->raycastTarget = false;
    Label(badge->transform(), "Text", "MAX LEVEL", 34.f, kWhite, kCenter, {0.f, 2.f}, {210.f, 48.f});
    // The badge starts at the same height as the level bar and is wider and taller, so it is meant
    // to replace the bar, not to join it.
    badge->SetActive(false);
    slot->m_MaxLevelPanel = badge;

    // Buy or upgrade button: coin price, or a video.
    GameObject* btnGo = Node("BuyButton", c);
    Place(btnGo, kBottom, {0.f, 24.f}, {250.f, 96.f});
    AddImage(btnGo, kGreen, 48.f);
    slot->buyOrUpgradeButtonShadow = DropShadow(btnGo, 8.f, 1.f);
    auto* btn = btnGo->AddComponent<Button>();
    btn->pressedScale = 0.94f;
    btn->hoverScale = 1.03f;
    // Bound (not captured): each copy of the slot template gets its own slot as the target.
    btn->onClick.Bind(slot, [](economy::SkinSlot& s) { s.OnBuyOrUpgradeButton(); });
    slot->buyOrUpgradeButton = btn;
    // The price and the video offer each fill the whole button and are swapped by activating one
    // of them. Both lead to the same click handler, so the slot itself has to tell which of the
    // two was on offer.
    GameObject* coinBuy = Node("CoinBuy", btnGo->transform());
    GetRect(coinBuy)->SetStretch(0.f);
    Icon(coinBuy->transform(), "Coin", "Coin", kWhite, kLeft, {22.f, 0.f}, 52.f);
    slot->buyOrUpdateButtonText =
        Label(coinBuy->transform(), "Price", "0", 44.f, kWhite, kCenter, {28.f, 3.f}, {160.f, 70.f});
    slot->CoinBuy = coinBuy;
    GameObject* rvBuy = Node("RVBuy", btnGo->transform());
    GetRect(rvBuy)->SetStretch(0.f);
    Icon(rvBuy->transform(), "Play", "Play", kWhite, kLeft, {26.f, 0.f}, 48.f);
    Label(rvBuy->transform(), "Text", "FREE", 44.f, kWhite, kCenter, {28.f, 3.f}, {160.f, 70.f});
    rvBuy->SetActive(false);
    slot->RVBuy = rvBuy;

    slot->m_StarParticles = Particles(c, "StarParticles", ParticlePreset::Sparkle, kYellow);
    slot->LockedIconColor = {0.16f, 0.18f, 0.26f, 0.9f};
    slot->UnlockedBackgroundColor = kCard;
    slot->LockedBackgroundColor = {0.80f, 0.82f, 0.88f, 1.f};
    slot->m_MaxLevelColor = {1.f, 0.9f, 0.55f, 1.f};
    return root;
}

// ---- Chest window parts ----

AnimatorControllerPtr ChestController() {
    // Both poses are written for a t that runs from 0 to 1 over the clip: the idle sine completes
    // exactly one turn there, so its loop closes without a jump.
    auto ctrl = std::make_shared<AnimatorController>();
    ctrl->name = "StarChest";
    // Idle: a slow breathing; Open: a shake that swells and bursts to a larger size.
    ctrl->layer().AddState("Idle", AnimationClip::Procedural("Idle", 1.6f,
                                                             [](float t) {
                                                                 AnimationClip::Pose p;
                                                                 p.scale = glm::vec3(1.f + 0.04f * std::sin(t * 6.2831853f));
                                                                 return p;
                                                             },
                                                             "", true));
    ctrl->layer().AddState("Open", AnimationClip::Procedural("Open", 0.8f, [](float t) {
                               AnimationClip::Pose p;
                               // The swing grows with t, from nothing up to 9 degrees at t = 0.6,
                               // then stops so that the burst happens upright.
                               float shake = t < 0.6f ? std::sin(t * 90.f) * 9.f * (t / 0.6f) : 0.f;
                               p.euler = {0.f, 0.f, shake};
                               // The two halves meet at t = 0.6, where the first gives 1 + 0.1 *
                               // 0.6 = 1.06 and the second starts from 1.06. The quarter sine then
                               // eases out to 1.06 + 0.14 = 1.2. Changing one of these numbers
                               // means changing its partner, or the chest jumps in size.
                               float s = t < 0.6f ? 1.f + 0.1f * t : 1.06f + 0.14f * std::sin((t - 0.6f) / 0.4f * 1.5708f);
                               p.scale = glm::vec3(s);
                               return p;
                           }));
    ctrl->layer().defaultState = "Idle";
    // This is the one transition, with none leading back, so a chest that has opened stays in
    // "Open".
    ctrl->AddBoolTransition("Idle", "Open", economy::StarChest::s_Open, true);
    return ctrl;
}

GameObject* CreateChestTemplate() {
    GameObject* root = GameObject::CreateTemplate("StarChest");
    // Anchored to the top, turning and swelling about its centre.
    GetRect(root)->SetPlacement(kTop, {0.f, -340.f}, {330.f, 330.f});
    // The placement above gives the chest's top edge. With the pivot moved to the centre, the
    // position has to drop by half the height to keep the chest where it was: -340 - 330 / 2 =
    // -505. A change of size or height must be carried into both numbers.
    GetRect(root)->SetPivot(kCenter);
    GetRect(root)->SetAnchoredPosition({0.f, -505.f});
    Image* img = AddImage(root, kWhite, 0.f, "Chest");
    img->raycastTarget = false;
    auto* anim = root->AddComponent<Animator>(ChestController());
    // Runs on unscaled time, so the chest still breathes and opens when the game's time scale is
    // slowed or set to zero.
    anim->unscaledTime = true;
    auto* chest = root->AddComponent<economy::StarChest>();
    chest->m_Animator = anim;
    chest->m_Image = img;
    chest->m_OpenSprite = UISprites::Get("ChestOpen");
    return root;
}

GameObject* CreateCardRowTemplate() {
    GameObject* root = GameObject::CreateTemplate("StarCardRow");
    // Wide enough for three cards and the two gaps between them: 3 * 290 + 2 * 50 = 970, which
    // fits the 1040 wide column of the chest window.
    GetRect(root)->SetPlacement(kTop, {0.f, 0.f}, {3 * kCardWidth + 2 * kCardSpacing, kCardHeight});
    auto* row = root->AddComponent<HorizontalLayoutGroup>();
    row->spacing = kCardSpacing;
    row->childAlignment = TextAnchor::MiddleCenter;
    return root;
}

// Builds one reward card with both sides in the same tree: the back, and the icon, count, ribbon
// and progress bar of the face. It starts in the locked purple with ribbon, progress bar and
// stroke hidden; turning it over is up to StarCard, which finds every part through the fields set
// here.
GameObject* CreateStarCardTemplate() {
    GameObject* root = GameObject::CreateTemplate("StarCard");
    GetRect(root)->SetPlacement(kCenter, {0.f, 0.f}, {kCardWidth, kCardHeight});
    Transform* c = root->transform();
    auto* card = root->AddComponent<ui::StarCard>();

    GameObject* stroke = Node("Stroke", c);
    // Stretched 4 units beyond the card and created before the background, so that only a thin
    // glowing rim is left to see.
    GetRect(stroke)->SetStretch(-4.f);
    AddImage(stroke, {1.f, 0.92f, 0.5f, 0.75f}, 40.f)->raycastTarget = false;
    stroke->SetActive(false);
    card->m_StrokeParticles = stroke;

    GameObject* bg = Node("Background", c);
    GetRect(bg)->SetStretch(0.f);
    Image* bgImg = AddImage(bg, kPurple, 36.f);
    bgImg->raycastTarget = false;
    DropShadow(bg, 12.f, 0.4f);
    card->m_BackgroundImage = bgImg;

    // The back: a star on the card's colour, hidden when the face turns up.
    GameObject* back = Node("Back", c);
    GetRect(back)->SetStretch(0.f);
    Icon(back->transform(), "Star", "Star", {1.f, 1.f, 1.f, 0.9f}, kCenter, {0.f, 0.f}, 150.f);
    Label(back->transform(), "Text", "?", 60.f, kPurple, kCenter, {0.f, -4.f}, {80.f, 80.f});
    card->m_Back = back;

    GameObject* iconGo = Node("Icon", c);
    Place(iconGo, kTop, {0.f, -18.f}, {190.f, 190.f});
    Image* icon = AddImage(iconGo, kWhite);
    icon->preserveAspect = true;
    icon->raycastTarget = false;
    card->m_SkinCardImage = icon;

    card->m_SkinCardCountTxt = Label(c, "Count", "X1", 58.f, kInk, kTop, {0.f, -212.f}, {250.f, 66.f});

    // A tilted ribbon on the top-right corner, clear of the figure's head and cap.
    GameObject* fresh = Node("NewSkin", c);
    Place(fresh, kTopRight, {16.f, 18.f}, {124.f, 48.f});
    // The ribbon hangs from its top-right corner, so the tilt below turns it about that corner and
    // the corner stays put.
    GetRect(fresh)->SetPivot({1.f, 1.f});
    fresh->transform()->SetLocalEulerAngles({0.f, 0.f, -14.f});
    AddImage(fresh, {0.93f, 0.27f, 0.24f, 1.f}, 24.f)->raycastTarget = false;
    DropShadow(fresh, 4.f, 0.3f);
    Label(fresh->transform(), "Text", "NEW!", 34.f, kWhite, kCenter, {0.f, 1.f}, {112.f, 44.f});
    fresh->SetActive(false);
    card->m_NewSkinPanel = fresh;

    GameObject* bar = Node("Progress", c);
    Place(bar, kBottom, {0.f, 34.f}, {250.f, 44.f});
    AddImage(bar, {0.84f, 0.86f, 0.91f, 1.f}, 22.f)->raycastTarget = false;
    GameObject* fillGo = Node("Fill", bar->transform());
    GetRect(fillGo)->SetStretch(4.f);
    Image* fill = AddImage(fillGo, kGreen, 18.f);
    fill->type = ImageType::Filled;
    fill->fillMethod = FillMethod::Horizontal;
    fill->raycastTarget = false;
    card->m_ProgressBar = fill;
    card->m_ProgressBarGroup = bar;
    card->m_ProgressBarTxt = Label(bar->transform(), "Text", "Level 1 / 10", 28.f, kInk, kCenter, {0.f, 1.f}, {236.f, 40.f});
    bar->SetActive(false);

    card->m_StarParticles = Particles(c, "StarParticles", ParticlePreset::Sparkle, kYellow);
    card->m_ConffettiParticles = Particles(c, "Confetti", ParticlePreset::Confetti, kWhite);
    // The unlocked colour is the face's plain card colour. The locked one equals the purple the
    // background was built with, so a fresh copy already looks locked.
    card->m_UnlockedColor = kCard;
    card->m_LockedColor = kPurple;
    card->m_MaxLevelColor = {1.f, 0.86f, 0.4f, 1.f};
    return root;
}

// Builds the full-screen chest window and its nested panels. The panel, the open offer, the
// decline and the continue button each get a window with its own group, so they can fade at
// different times. Chest, rows and cards are only stored as templates here and are not part of the
// built tree.
void BuildChestWindow(Transform* canvas) {
    GameObject* panel = Node("StarChestWindow", canvas);
    GetRect(panel)->SetStretch(0.f);
    AddImage(panel, kDim);  // the open window takes every touch behind it
    ui::Window* window = MakeFadeWindow(panel);
    auto* chestWindow = panel->AddComponent<ui::StarChestWindow>();
    chestWindow->m_Window = window;
    Transform* c = panel->transform();

    Text* title = Label(c, "Title", "STAR CHEST!", 110.f, kYellow, kTop, {0.f, -140.f}, {980.f, 140.f});
    DropShadow(title->gameObject(), 8.f, 0.55f);

    GameObject* rays = Node("Rays", c);
    // Hung by its top edge, the 560 square has its centre at -225 - 280 = -505, the same height as
    // the chest's, so the rays spread evenly around it.
    Place(rays, kTop, {0.f, -225.f}, {560.f, 560.f});
    AddImage(rays, {1.f, 0.9f, 0.45f, 0.35f}, 0.f, "Star")->raycastTarget = false;
    rays->SetActive(false);
    chestWindow->m_Rays = rays;
    GameObject* smoke = Node("Smoke", c);
    Place(smoke, kTop, {0.f, -505.f}, {10.f, 10.f});
    smoke->AddComponent<ParticleSystem>()->ApplyPreset(ParticlePreset::Smoke);
    smoke->SetActive(false);
    chestWindow->m_SmokeParticles = smoke;

    GameObject* column = Node("Cards", c);
    // Room for two rows of cards and the gap between them: 2 * 390 + 50 = 830. Rows are stacked
    // from the top, so a single row sits right under the chest.
    Place(column, kTop, {0.f, -730.f}, {1040.f, 2 * kCardHeight + kCardSpacing});
    auto* col = column->AddComponent<VerticalLayoutGroup>();
    col->spacing = kCardSpacing;
    col->childAlignment = TextAnchor::UpperCenter;
    chestWindow->m_VerticalGroup = column->transform();

    // These names must already be registered, so RegisterProgression has to run before this window
    // is built.
    chestWindow->m_ChestPf = Resources::Load("UI/StarChest");
    chestWindow->m_CardPf = Resources::Load("UI/StarCard");
    chestWindow->m_HorizontalGroup = Resources::Load("UI/StarCardRow");

    // Open by video, with the decline fading in later.
    GameObject* open = Node("OpenPanel", c);
    Place(open, kBottom, {0.f, 0.f}, {1080.f, 420.f});
    auto* openWindow = MakeFadeWindow<ui::OpenChestWindow>(open);
    openWindow->m_NoThanksDelay = 2.5f;
    Button* rv = MakeRewardedButton(open->transform(), "OpenButton", "OPEN", kBottom, {0.f, 200.f}, {640.f, 150.f});
    openWindow->m_AvailableColor = kGreen;
    openWindow->m_UnavailableColor = {0.58f, 0.61f, 0.66f, 1.f};  // the other screens' grey
    rv->onClick.Bind(chestWindow, [](ui::StarChestWindow& w) { w.OnClaimClick(); });
    openWindow->m_RVButton = rv;
    GameObject* decline = Node("NoThanks", open->transform());
    Place(decline, kBottom, {0.f, 70.f}, {520.f, 100.f});
    openWindow->m_NoThanksWindow = MakeFadeWindow(decline);
    Button* no = MakeButton(decline->transform(), "NoThanksButton", "No, thanks", {0.f, 0.f, 0.f, 0.f}, kCenter, {0.f, 0.f},
                            {520.f, 100.f}, nullptr, {0.85f, 0.87f, 0.92f, 1.f});
    // The button's face is fully transparent, so a shadow would hang under nothing but the text.
    if (auto* s = no->GetComponent<Shadow>()) s->SetEnabled(false);
    // Declining and continuing share one handler; the flag tells them apart, false here and true
    // for the CONTINUE button.
    no->onClick.Bind(chestWindow, [](ui::StarChestWindow& w) { w.OnContinueButton(false); });
    chestWindow->m_OpenButtonPanel = openWindow;

    GameObject* cont = Node("ContinuePanel", c);
    Place(cont, kBottom, {0.f, 0.f}, {1080.f, 300.f});
    ui::Window* contWindow = MakeFadeWindow(cont);
    Button* go = MakeButton(cont->transform(), "ContinueButton", "CONTINUE", kBlue, kBottom, {0.f, 140.f}, {620.f, 140.f}, "Play");
    go->onClick.Bind(chestWindow, [](ui::StarChestWindow& w) { w.OnContinueButton(true); });
    chestWindow->m_ContinueButtonPanel = contWindow;
}

// ---- The shop strip ----

void BuildStrip(Transform* canvas) {
    // The manager sits on the canvas object itself and is created first, because the clicks below
    // bind to it and its UIYOffset is needed to place the strip.
    auto* mgr = canvas->gameObject()->AddComponent<economy::IncrementalCanvasManager>();
    mgr->SkinSlotPf = Resources::Load("UI/SkinSlot");
    mgr->UIYOffset = 150.f;

    // Tap-to-play hint over the world while the strip is up.
    GameObject* tap = Node("TapToPlay", canvas);
    Place(tap, kCenter, {0.f, 80.f}, {900.f, 130.f});
    // On a dark pill, like the home screen's hints, so it reads over the crowd.
    AddImage(tap, kPill, 65.f)->raycastTarget = false;
    Text* hint = Label(tap->transform(), "Text", "TAP TO PLAY", 92.f, kWhite, kCenter, {0.f, 0.f}, {840.f, 120.f});
    DropShadow(hint->gameObject(), 6.f, 0.5f);
    auto* pulse = tap->AddComponent<ui::ScaleUIEffect>();
    pulse->m_Duration = 0.5f;
    pulse->m_ScaleFactor = 1.08f;
    pulse->m_IsLooping = true;
    tap->SetActive(false);
    mgr->TapToPlay = tap;

    // The strip: a tray at the bottom; its top 150 units (the header) stay in sight when hidden.
    GameObject* strip = Node("ScrollView", canvas);
    // Anchored across the full width of the bottom edge with the pivot at the bottom, so its y
    // position is simply how far the strip is raised. The zero width in the size means no more and
    // no less than the canvas width.
    GetRect(strip)->SetAnchors({0.f, 0.f}, {1.f, 0.f});
    GetRect(strip)->SetPivot({0.5f, 0.f});
    GetRect(strip)->SetSizeDelta({0.f, kStripHeight});
    // Starts hidden: 150 - 660 = -510 puts all but the top 150 units below the screen. Raising it
    // to 0 would show the whole strip.
    GetRect(strip)->SetAnchoredPosition({0.f, mgr->UIYOffset - kStripHeight});
    mgr->ScrollView = GetRect(strip);
    Transform* s = strip->transform();

    GameObject* tray = Node("Tray", s);
    GetRect(tray)->SetAnchors({0.f, 0.f}, {1.f, 1.f});
    GetRect(tray)->SetOffsetMin({0.f, 0.f});
    // The tray stops 110 units below the strip's top, so the header's toggle and money pill stand
    // out above its edge.
    GetRect(tray)->SetOffsetMax({0.f, -110.f});
    AddImage(tray, kTray, 0.f)->raycastTarget = true;  // touches on the tray stay with the shop

    // Header: the shop toggle and the bank.
    GameObject* shop = Node("ShopButton", s);
    Place(shop, kTopLeft, {36.f, -12.f}, {250.f, 116.f});
    Image* shopImg = AddImage(shop, kBlue, 60.f);
    DropShadow(shop, 8.f, 0.35f);
    auto* shopBtn = shop->AddComponent<Button>();
    shopBtn->pressedScale = 0.94f;
    shopBtn->hoverScale = 1.03f;
    shopBtn->onClick.Bind(mgr, [](economy::IncrementalCanvasManager& m) { m.OnHideOrShowButton(); });
    GameObject* arrow = Node("Arrow", shop->transform());
    Place(arrow, kLeft, {46.f, 0.f}, {46.f, 46.f});
    Image* arrowImg = AddImage(arrow, kWhite, 0.f, "Arrow");
    arrowImg->raycastTarget = false;
    arrow->transform()->SetLocalEulerAngles({0.f, 0.f, 90.f});
    mgr->ShopButtonImage = arrowImg;
    mgr->OpenShopSprite = UISprites::Get("Arrow");
    mgr->CloseShopSprite = UISprites::Get("Cross");
    mgr->ShopButtonText = Label(shop->transform(), "Text", "SHOP", 50.f, kWhite, kCenter, {28.f, 3.f}, {160.f, 80.f});
    (void)shopImg;

    GameObject* money = Node("Money", s);
    Place(money, kTopRight, {-36.f, -20.f}, {340.f, 100.f});
    AddImage(money, kPill, 50.f)->raycastTarget = false;
    Icon(money->transform(), "Coin", "Coin", kWhite, kLeft, {14.f, 0.f}, 76.f);
    mgr->MoneyText = Label(money->transform(), "Text", "0", 60.f, kWhite, kLeft, {104.f, 2.f}, {220.f, 80.f}, TextAnchor::MiddleLeft);

    // Close control shown during play (the header's own toggle does the closing between levels).
    mgr->m_CloseShopButton = nullptr;

    // The sliding row of slots.
    GameObject* viewport = Node("Viewport", s);
    GetRect(viewport)->SetAnchors({0.f, 0.f}, {1.f, 0.f});
    // Pivot at the left edge: the content's local x of 0 is the strip's start, so the opening
    // scroll (a local position) counts slot widths from there.
    GetRect(viewport)->SetPivot({0.f, 0.f});
    // 470 + 40 = 510 units tall and raised by 20. Slots centred in it reach from 40 to 510 above
    // the strip's bottom, so their upper edge lies exactly at the screen edge while the strip is
    // hidden and only the header shows.
    GetRect(viewport)->SetSizeDelta({0.f, kSlotHeight + 40.f});
    GetRect(viewport)->SetAnchoredPosition({0.f, 20.f});
    viewport->AddComponent<RectMask2D>();
    AddImage(viewport, {0.f, 0.f, 0.f, 0.f});  // the drag surface
    GameObject* content = Node("Content", viewport->transform());
    // Fixed to the viewport's left edge and stretched over its height, so scrolling moves only x.
    // The width starts at a single slot and has to grow with the number of slots for the row to
    // scroll to its end.
    GetRect(content)->SetAnchors({0.f, 0.f}, {0.f, 1.f});
    GetRect(content)->SetPivot({0.f, 0.5f});
    GetRect(content)->SetSizeDelta({kSlotWidth, 0.f});
    GetRect(content)->SetAnchoredPosition({0.f, 0.f});
    auto* row = content->AddComponent<HorizontalLayoutGroup>();
    // With a 300 wide slot this makes a step of 320 units. After the 45 of padding, slot n starts
    // at 45 + 320 * n, so the third one is at 685. Code that scrolls to a slot depends on this
    // step.
    row->spacing = 20.f;
    row->padding = {45.f, 45.f, 0.f, 0.f};
    row->childAlignment = TextAnchor::MiddleLeft;
    auto* scroll = viewport->AddComponent<ScrollRect>();
    scroll->content = GetRect(content);
    scroll->vertical = false;
    mgr->SkinListParent = GetRect(content);
    mgr->m_Content = GetRect(content);

    // Shown with the strip; touches pass through it to the world, which starts play.
    GameObject* play = Node("PlayButton", canvas);
    // Placed 40 units above the top of the fully raised strip, at 660 + 40 = 700.
    Place(play, kBottom, {0.f, kStripHeight + 40.f}, {10.f, 10.f});
    auto* playImg = AddImage(play, {0.f, 0.f, 0.f, 0.f});
    playImg->raycastTarget = false;
    auto* playBtn = play->AddComponent<Button>();
    playBtn->onClick.Bind(mgr, [](economy::IncrementalCanvasManager& m) { m.OnButtonStartGame(); });
    play->SetActive(false);
    mgr->PlayButton = playBtn;
}

// Loads and parses skins.json, and replaces the stored catalogue only once both have worked. On
// failure the store keeps what it had, and `error` names the file followed by the reason.
bool ReadCatalogue(std::string& error) {
    const std::string path = AssetPath("skins.json");
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fmt::format("{}: cannot be read (missing or not readable)", path);
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string why;
    auto parsed = economy::ParseSkinCatalogue(ss.str(), why);
    if (!parsed) {
        error = fmt::format("{}: {}", path, why);
        return false;
    }
    CatalogueStore() = std::make_shared<economy::SkinParameter>(*parsed);
    return true;
}

}  // namespace

const std::shared_ptr<economy::SkinParameter>& SkinCatalogue() { return CatalogueStore(); }

bool RegisterProgression(std::string& error) {
    // The outcome of the first call is kept for the life of the process. `done` is set before the
    // file is read, so a failure is remembered as well: later calls repeat the same error and do
    // not read the file again.
    static bool done = false;
    static std::string catalogueError;
    if (done) {
        error = catalogueError;
        return catalogueError.empty();
    }
    done = true;
    // Leaves before anything is registered, so after a failure neither the skins nor the UI
    // templates nor the scene can be found by name.
    if (!ReadCatalogue(catalogueError)) {
        error = catalogueError;
        return false;
    }
    auto& skins = CatalogueStore()->skins;
    for (size_t i = 0; i < skins.size(); ++i) {
        economy::SkinIcons::Register(skins[i]);
        const int idx = static_cast<int>(i);
        // The builder keeps the index and looks the skin up in the store when it runs, so it holds
        // no reference into the vector. The order of the skins must therefore not change after
        // this loop. The name is the one BuildProgression loads.
        Resources::RegisterTemplate("Skins/" + skins[i].id,
                                    [idx] { return CreateSkinTemplate(CatalogueStore()->skins[static_cast<size_t>(idx)], idx); });
    }
    Resources::RegisterTemplate("UI/SkinSlot", [] { return CreateSkinSlotTemplate(); });
    Resources::RegisterTemplate("UI/StarCard", [] { return CreateStarCardTemplate(); });
    Resources::RegisterTemplate("UI/StarCardRow", [] { return CreateCardRowTemplate(); });
    Resources::RegisterTemplate("UI/StarChest", [] { return CreateChestTemplate(); });
    SceneManager::Register("IncrementalSkin", BuildIncrementalSkin);
    RegisterProgressionSandboxes();
    error.clear();
    return true;
}

void BuildProgression(Scene&) {
    std::string error;
    RegisterProgression(error);  // a no-op after start-up; tests may build the scene alone

    // The inventory lives for the run; the first one keeps itself across scene loads.
    if (!economy::InventoryManager::instance) {
        // Made only when there is no inventory yet, so building the main scene again keeps the one
        // the player already has, with its catalogue copy. The chest manager and the canvas below
        // are created on every build.
        GameObject* inv = GameObject::Create("InventoryManager");
        auto* m = inv->AddComponent<economy::InventoryManager>();
        // Working copies point at this runtime's passenger templates.
        auto catalogue = std::make_shared<economy::SkinParameter>(*SkinCatalogue());
        // Writes to the copy, so the shared catalogue never holds pointers to templates. Each name
        // was registered from the same skin id in RegisterProgression.
        for (auto& s : catalogue->skins) s.skin = Resources::Load("Skins/" + s.id);
        m->SkinParameter = catalogue;
    }
    GameObject::Create("StarChestManager")->AddComponent<economy::StarChestManager>();

    Canvas* canvas = CreateCanvas("StarChestCanvas", 20);
    canvas->referenceResolution = {1080.f, 1920.f};
    canvas->matchWidthOrHeight = 0.5f;
    canvas->expand = true;  // every screen fits whole in landscape and on squat phones
    BuildChestWindow(canvas->transform());
}

void BuildIncrementalSkin(Scene&) {
    std::string error;
    // Has to come before BuildStrip, which loads the slot template by name. If registration has
    // already run, this just returns its stored result.
    RegisterProgression(error);
    Canvas* canvas = CreateCanvas("IncrementalCanvas", 5);
    canvas->referenceResolution = {1080.f, 1920.f};
    canvas->matchWidthOrHeight = 0.5f;
    canvas->expand = true;  // every screen fits whole in landscape and on squat phones
    BuildStrip(canvas->transform());
}

}  // namespace content
