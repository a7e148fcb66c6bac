/*
 * Builds the main canvas in code and registers the templates that it and the managers load by
 * path. RegisterCanvasContent loads the rating table into one static store and registers a factory
 * for each template; this has to come before any Resources::Load of those paths. BuildCanvas then
 * creates the managers, gives them copies of the table rows tied to freshly loaded templates, and
 * passes one CanvasController through the panel builders. Each builder makes its nodes, stores
 * pointers to them in the controller or in the panel's own components, and binds the buttons to
 * methods of those components.
 */
#include "content/ui/CanvasContent.h"

#include "content/Content.h"

#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "economy/MoneyManager.h"
#include "economy/MoneyPopUp.h"
#include "economy/MultiplierPopUpManager.h"
#include "economy/PopUpText.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/Animator.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TextMesh.h"
#include "content/ui/UIBuild.h"
#include "content/ui/ScreensExtraContent.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Sprites.h"
#include "engine/ui/Text.h"
#include "ui/CanvasController.h"
#include "ui/DesktopControls.h"
#include "ui/LevelBar.h"
#include "ui/LevelBarSlot.h"
#include "ui/LoseScreenController.h"
#include "ui/ScaleUIEffect.h"
#include "ui/ScaleWindow.h"
#include "ui/StickToText.h"
#include "ui/UIConfetti.h"
#include "ui/UIData.h"
#include "ui/WinScreenCanvasController.h"

namespace content {

using namespace engine;
using namespace content::uibuild;

namespace {

// ---- This canvas's own colours (the shared palette is in UIBuild.h) ----
const glm::vec4 kDim{0.03f, 0.05f, 0.10f, 0.70f};      // behind modal panels
const glm::vec4 kGrey{0.58f, 0.61f, 0.66f, 1.f};       // rewarded video not available
const glm::vec4 kRed{0.93f, 0.27f, 0.24f, 1.f};

// The zero margin ties the node to all four edges of its parent, so panels made this way follow
// the canvas size instead of the 1080 x 1920 reference.
GameObject* Stretch(const std::string& name, Transform* parent) {
    GameObject* go = Node(name, parent);
    GetRect(go)->SetStretch(0.f);
    return go;
}

// Unlike Stretch, the size here is fixed in reference units, and pos is an offset from the
// parent's centre.
GameObject* Card(Transform* parent, const std::string& name, glm::vec2 pos, glm::vec2 size) {
    GameObject* go = Node(name, parent);
    Place(go, kCenter, pos, size);
    AddImage(go, kCard, 56.f);
    DropShadow(go, 16.f, 0.35f);
    return go;
}

// Full-screen dim behind a modal panel. It never takes touches: the window above it decides
// what is touchable.
void Dim(GameObject* panel) {
    AddImage(panel, kDim)->raycastTarget = false;
}

// ---- Rating words ----

struct RatingLook {
    // word is both the text shown and the suffix of the template object's name. insane chooses the
    // richer build in CreateRatingWord, with combo text, stars and confetti; it is set for AMAZING
    // as well as INSANE.
    const char* word;
    glm::vec4 color;
    bool insane;
};

// The switch has no default, so a value outside the five cases drops to the white "?" at the end.
// That matters because RegisterCanvasContent makes its values by casting plain integers.
RatingLook LookOf(economy::EMultiplierPopUpType t) {
    using T = economy::EMultiplierPopUpType;
    switch (t) {
        case T::BAD: return {"BAD", {0.93f, 0.3f, 0.25f, 1.f}, false};
        case T::GOOD: return {"GOOD", {0.35f, 0.85f, 0.4f, 1.f}, false};
        case T::PERFECT: return {"PERFECT!", {1.f, 0.82f, 0.2f, 1.f}, false};
        case T::INSANE: return {"INSANE!!", {0.85f, 0.35f, 1.f, 1.f}, true};
        case T::AMAZING: return {"AMAZING!!!", {0.2f, 0.85f, 1.f, 1.f}, true};
    }
    return {"?", kWhite, false};
}

// Runs as a template factory, so the object it returns is the pattern for later pop-ups. Plain
// ratings get a single text with PopUpText; the insane ones get InsanePopUpText, which reaches its
// three extra children through pointers set here.
GameObject* CreateRatingWord(economy::EMultiplierPopUpType type) {
    RatingLook look = LookOf(type);
    GameObject* root = GameObject::CreateTemplate(std::string("PopUp") + look.word);
    auto* text = root->AddComponent<TextMesh>();
    text->text = look.word;
    text->color = look.color;
    text->characterSize = 1.6f;
    text->bold = true;
    text->outlineColor = {0.f, 0.f, 0.f, 0.8f};
    // Plain words end here. Whatever is added below this block reaches only INSANE and AMAZING.
    if (!look.insane) {
        root->AddComponent<economy::PopUpText>();
        return root;
    }
    auto* insane = root->AddComponent<economy::InsanePopUpText>();
    GameObject* combo = GameObject::Create("Combo", root->transform());
    combo->transform()->SetLocalPosition({0.f, -1.6f, 0.f});
    auto* comboText = combo->AddComponent<TextMesh>();
    comboText->text = "X2";
    comboText->color = kYellow;
    comboText->characterSize = 1.2f;
    comboText->bold = true;
    // Combo, stars and confetti are all switched off in the template, so a new word shows only its
    // text until something activates them. The pointers stored in the component are the way to
    // reach them.
    combo->SetActive(false);
    insane->m_ComboTxt = comboText;

    GameObject* stars = GameObject::Create("Stars", root->transform());
    auto* sparkle = stars->AddComponent<ParticleSystem>();
    sparkle->ApplyPreset(ParticlePreset::Sparkle);
    // The sparkles take the colour of the word, purple for INSANE and light blue for AMAZING,
    // while the confetti below keeps the colours of its preset.
    sparkle->startColor = look.color;
    stars->SetActive(false);
    insane->m_StarParticles = stars;

    GameObject* confetti = GameObject::Create("Confetti", root->transform());
    confetti->AddComponent<ParticleSystem>()->ApplyPreset(ParticlePreset::Confetti);
    confetti->SetActive(false);
    insane->m_ConfettisParticles = confetti;
    return root;
}

// The money label a vehicle carries ("MoneyPopUp"): bold, over the roof, readable from the
// camera against the street.
GameObject* CreateMoneyLabel() {
    GameObject* root = GameObject::CreateTemplate("MoneyPopUp");
    // The height is local, so the 3.4 units count from the origin of whatever the label is
    // parented to.
    root->transform()->SetLocalPosition({0.f, 3.4f, 0.f});
    auto* text = root->AddComponent<TextMesh>();
    text->text = "0";
    text->color = kWhite;
    text->characterSize = 1.1f;
    text->bold = true;
    text->outlineColor = {0.f, 0.f, 0.f, 0.8f};
    auto* money = root->AddComponent<economy::MoneyPopUp>();
    money->MoneyCount = text;
    money->FailColor = kRed;
    money->PerfectColor = kYellow;
    money->InsaneColor = {0.85f, 0.35f, 1.f, 1.f};
    return root;
}

// RegisterCanvasContent registers under this key and BuildCanvas loads by it, so both must go
// through this function. BAD, for example, gives "PopUps/BAD".
std::string RatingPath(economy::EMultiplierPopUpType t) { return std::string("PopUps/") + std::string(economy::ToString(t)); }

// The function-local static is created on first use and lives as long as the process.
// RegisterCanvasContent replaces its contents in place, so references handed out by RatingTable
// stay valid and see the new table.
economy::MultiplierPopUpTable& TableStore() {
    static economy::MultiplierPopUpTable table;
    return table;
}

// A copy of a table row (the subclass kept), so each scene's manager points at the current
// runtime's templates.
std::shared_ptr<economy::MultiplierPopUpData> CopyRow(const economy::MultiplierPopUpData& row) {
    // The derived type has to be tested first. Copying an insane row as the base type would
    // compile, but would slice off the fields that only the derived row has.
    if (auto* insane = dynamic_cast<const economy::InsaneMultiplierPopUpData*>(&row))
        return std::make_shared<economy::InsaneMultiplierPopUpData>(*insane);
    return std::make_shared<economy::MultiplierPopUpData>(row);
}

// ---- Level bar slot ----

std::shared_ptr<ui::LevelBarSlotData> SlotColors() {
    auto d = std::make_shared<ui::LevelBarSlotData>();
    // The None colour equals the starting background colour in CreateSlotTemplate, so a fresh slot
    // already looks like an untouched one. Change the two together.
    d->m_LevelBarSlotImageDatas = {{ui::EBarState::Done, kGreen}, {ui::EBarState::None, {1.f, 1.f, 1.f, 0.55f}},
                                  {ui::EBarState::Selected, kYellow}};
    return d;
}

// The background image is kept on the root and handed to LevelBarSlot along with the state
// colours, which gives the component both the target and the palette it needs to recolour the
// slot. Neither image takes touches.
GameObject* CreateSlotTemplate() {
    GameObject* root = GameObject::CreateTemplate("LevelBarSlot");
    RectTransform* rt = GetRect(root);
    rt->SetPlacement(kCenter, {0.f, 0.f}, {96.f, 96.f});
    Image* bg = AddImage(root, {1.f, 1.f, 1.f, 0.55f}, 30.f);
    bg->raycastTarget = false;
    DropShadow(root, 6.f, 0.3f);
    GameObject* icon = GameObject::Create("Bus", root->transform());
    GetRect(icon)->SetPlacement(kCenter, {0.f, 0.f}, {56.f, 40.f});
    AddImage(icon, {0.1f, 0.12f, 0.18f, 0.85f}, 10.f)->raycastTarget = false;
    auto* slot = root->AddComponent<ui::LevelBarSlot>();
    slot->m_BackgroundImage = bg;
    slot->m_LevelBarSlotData = SlotColors();
    return root;
}

// ---- Panels ----

void BuildHud(ui::CanvasController* cc, Transform* canvas) {
    GameObject* hud = Stretch("PanelHud", canvas);
    cc->panelHud = hud;

    // Money, top left: always visible during play.
    GameObject* money = Node("Money", hud->transform());
    Place(money, kTopLeft, {30.f, -40.f}, {310.f, 100.f});
    AddImage(money, kPill, 50.f)->raycastTarget = false;
    Icon(money->transform(), "Coin", "Coin", kWhite, {0.f, 0.5f}, {20.f, 0.f}, 80.f);
    cc->textHudMoney = Label(money->transform(), "Text", "0", 60.f, kWhite, kLeft, {122.f, 2.f}, {170.f, 80.f},
                             TextAnchor::MiddleLeft);

    // Pause, top right.
    Button* pause = MakeButton(hud->transform(), "PauseButton", "", kPill, kTopRight, {-30.f, -35.f}, {110.f, 110.f});
    // The button has an empty label, so its symbol is drawn from two bars. They are centred at -16
    // and 16 and are 18 wide, which leaves a gap of 14 between them. Raycasts are off so that a
    // touch on a bar still counts for the button.
    for (int i = 0; i < 2; ++i) {
        GameObject* bar = Node(fmt::format("Bar{}", i), pause->transform());
        Place(bar, kCenter, {i == 0 ? -16.f : 16.f, 0.f}, {18.f, 52.f});
        AddImage(bar, kWhite, 6.f)->raycastTarget = false;
    }
    pause->onClick.Bind(cc, [](ui::CanvasController& c) { c.ShowPause(); });

    // The vehicle-slot bar, top centre under the level label.
    GameObject* slots = Node("LevelBar", hud->transform());
    // At the template's width of 96 and a spacing of 22, six slots take 6 * 96 + 5 * 22 = 686
    // units and fit into 760; a seventh would need 804.
    Place(slots, kTop, {0.f, -170.f}, {760.f, 120.f});
    auto* row = slots->AddComponent<HorizontalLayoutGroup>();
    row->spacing = 22.f;
    row->childAlignment = TextAnchor::MiddleCenter;
    auto* bar = slots->AddComponent<ui::LevelBar>();
    bar->m_BarParent = slots->transform();
    // This finds the template only if RegisterCanvasContent has run. If the load gives null,
    // m_BarTemplate keeps its default and the rest of the HUD is still built.
    if (GameObject* tpl = Resources::Load("UI/LevelBarSlot")) bar->m_BarTemplate = tpl;
    // Both controller fields point at the same bar, so code may read either one.
    cc->levelBar = bar;
    cc->m_LevelBar = bar;

    // Counters the panels may drive; the game keeps them out of sight.
    cc->textHudScore = Label(hud->transform(), "Score", "0", 40.f, kWhite, kTopLeft, {200.f, -170.f}, {300.f, 50.f});
    cc->textHudCoin = Label(hud->transform(), "Coin", "0", 40.f, kWhite, kTopLeft, {200.f, -220.f}, {300.f, 50.f});
    cc->textHudDiamond = Label(hud->transform(), "Diamond", "0", 40.f, kWhite, kTopLeft, {200.f, -270.f}, {300.f, 50.f});
    cc->textHudTime = Label(hud->transform(), "Time", "00:00", 40.f, kWhite, kTopRight, {-200.f, -170.f}, {300.f, 50.f});
    // Only the objects are switched off. The controller keeps its pointers, so it can go on
    // writing to these labels while nothing shows.
    for (Text* t : {cc->textHudScore.get(), cc->textHudCoin.get(), cc->textHudDiamond.get(), cc->textHudTime.get()})
        t->gameObject()->SetActive(false);

    // Leaderboard of the bots, left side, small.
    GameObject* board = Node("LeaderBoard", hud->transform());
    Place(board, kLeft, {30.f, 260.f}, {400.f, 4 * 68.f});
    auto* lb = board->AddComponent<ui::LeaderBoard1>();
    // Rows step down by 68, from -32 for the first to -236 for the last. Each is 60 high, which
    // leaves 8 units between neighbours.
    for (int i = 0; i < 4; ++i) {
        GameObject* r = Node(fmt::format("Row{}", i), board->transform());
        // Bold and no smaller than 40 units, so the rows stay readable on a 320 x 480 screen.
        Place(r, kTop, {0.f, -32.f - 68.f * i}, {400.f, 60.f});
        Image* bg = AddImage(r, kPill, 30.f);
        bg->raycastTarget = false;
        Text* t = Label(r->transform(), "Text", "", 40.f, kWhite, kCenter, {0.f, 0.f}, {370.f, 54.f}, TextAnchor::MiddleLeft);
        ui::LeaderBoardUIData row;
        row.imageBg1 = bg;
        row.textData = t;
        // The entry is copied into places, but it holds pointers to the row's image and text, so
        // changes made through the list reach the real row.
        lb->places.push_back(row);
        // Rows start hidden, so a place without a bot does not show as an empty pill.
        r->SetActive(false);
    }
    cc->leaderBoard = lb;
}

// Hints, title and name card all hang under PanelName, so switching that one object off clears the
// home screen. The new-player hint is the exception and is parented to the canvas.
void BuildHome(ui::CanvasController* cc, Transform* canvas) {
    GameObject* name = Stretch("PanelName", canvas);
    cc->panelName = name;

    // Tutorial hints, one per kind, in TutorialType order; part of the home panel, so they go
    // when play starts.
    GameObject* tut = Stretch("PanelTutorial", name->transform());
    cc->panelTutorial = tut;
    const char* hints[4] = {"HOLD TO FILL THE BUS", "HOLD, RELEASE, REPEAT", "TAP TO PLAY", "ENTER YOUR NAME"};
    for (int i = 0; i < 4; ++i) {
        // The hint is a dark pill (so it reads over the street) whose first child is its label.
        GameObject* hint = Node(fmt::format("Tutorial{}", i), tut->transform());
        Place(hint, kCenter, {0.f, 80.f}, {900.f, 140.f});
        AddImage(hint, kPill, 70.f)->raycastTarget = false;
        // Keep this label ahead of the icon and the line. It has to be the hint's first child, and
        // children are added in the order they are created.
        Text* t = Label(hint->transform(), "Text", hints[i], 84.f, kWhite, kCenter, {0.f, 0.f}, {840.f, 120.f});
        DropShadow(t->gameObject(), 5.f, 0.5f);
        Icon(hint->transform(), "Hand", "Hand", kWhite, kCenter, {0.f, -190.f}, 190.f);
        // Only the first hint gets the extra line, placed at -310, below its hand icon at -190.
        if (i == 0) {
            GameObject* line = Node("Line", hint->transform());
            Place(line, kCenter, {0.f, -310.f}, {520.f, 14.f});
            AddImage(line, {1.f, 1.f, 1.f, 0.7f}, 7.f)->raycastTarget = false;
        }
        // All four hints start hidden, so that just the one matching the controller's tutorialType
        // needs to be switched on.
        hint->SetActive(false);
    }

    // Title, on a dark band so it reads over the busy street.
    GameObject* band = Node("TitleBack", name->transform());
    Place(band, kTop, {0.f, -330.f}, {1020.f, 340.f});
    AddImage(band, kPill, 70.f)->raycastTarget = false;
    Text* title = Label(name->transform(), "Title", "RUSH STOP", 150.f, kYellow, kTop, {0.f, -360.f}, {1000.f, 180.f});
    DropShadow(title->gameObject(), 8.f, 0.55f);
    Text* sub = Label(name->transform(), "Subtitle", "Fill it up. Don't burst it!", 54.f, kWhite, kTop, {0.f, -560.f}, {960.f, 80.f});
    DropShadow(sub->gameObject(), 4.f, 0.45f);

    // Name card at the bottom: the field and the play button.
    GameObject* card = Node("NameCard", name->transform());
    // The controller gets its own pointer to the card, so the card can be hidden while the title
    // and the hints under the same panel stay up.
    cc->homeCard = card;
    Place(card, kBottom, {0.f, 150.f}, {900.f, 480.f});
    AddImage(card, kCard, 56.f);
    DropShadow(card, 16.f, 0.35f);
    Label(card->transform(), "Caption", "YOUR NAME", 44.f, kMuted, kTop, {0.f, -40.f}, {800.f, 60.f});
    GameObject* field = Node("NameField", card->transform());
    Place(field, kTop, {0.f, -112.f}, {760.f, 112.f});
    AddImage(field, {0.9f, 0.91f, 0.95f, 1.f}, 30.f);
    Text* fieldText = Label(field->transform(), "Text", "Player", 56.f, kInk, kCenter, {0.f, 0.f}, {700.f, 90.f});
    // With best fit off, the typed name keeps its size of 56 instead of shrinking as it grows. The
    // limit of 16 characters below leaves about 43 units of the 700-unit label for each character.
    fieldText->resizeTextForBestFit = false;
    auto* input = field->AddComponent<InputField>();
    input->textComponent = fieldText;
    input->characterLimit = 16;
    cc->inputFieldNameName = input;
    Button* play = MakeButton(card->transform(), "PlayButton", "PLAY", kBlue, kBottom, {0.f, 50.f}, {620.f, 150.f}, "Play");
    play->onClick.Bind(cc, [](ui::CanvasController& c) { c.Play(); });

    // New-player hint on level 1, shown by the game controller.
    GameObject* fresh = Stretch("NewTutorial", canvas);
    // Low on the screen, clear of the stop and the vehicle, on a dark pill for contrast.
    GameObject* pill = Node("Back", fresh->transform());
    Place(pill, kCenter, {0.f, -560.f}, {1010.f, 120.f});
    AddImage(pill, kPill, 60.f)->raycastTarget = false;
    Text* t = Label(fresh->transform(), "Text", "HOLD to load - RELEASE to go!", 64.f, kWhite, kCenter, {0.f, -560.f}, {980.f, 100.f});
    DropShadow(t->gameObject(), 5.f, 0.5f);
    Icon(fresh->transform(), "Hand", "Hand", kWhite, kCenter, {0.f, -730.f}, 170.f);
    // Being a child of the canvas, this hint is not affected when PanelName is switched off. It
    // starts hidden and is reached through cc->newTutorial.
    fresh->SetActive(false);
    cc->newTutorial = fresh;
}

void BuildPause(ui::CanvasController* cc, Transform* canvas) {
    GameObject* panel = Stretch("PanelPaused", canvas);
    AddImage(panel, kDim);  // takes the touch that resumes (the game controller listens too)
    GameObject* card = Card(panel->transform(), "Card", {0.f, 0.f}, {820.f, 560.f});
    Label(card->transform(), "Title", "PAUSED", 110.f, kInk, kTop, {0.f, -130.f}, {760.f, 140.f});
    Button* resume = MakeButton(card->transform(), "ResumeButton", "RESUME", kBlue, kBottom, {0.f, 140.f}, {600.f, 140.f}, "Play");
    // The same controller that opens the pause from the HUD button closes it here, so pausing and
    // resuming stay in one place.
    resume->onClick.Bind(cc, [](ui::CanvasController& c) { c.HidePause(); });
    cc->panelPaused = panel;
}

// The window half of a modal panel: a card that pops in, inert while it changes.
ui::ScaleWindow* MakeWindow(GameObject* card) {
    // The group goes on before ScaleWindow, so it is already on the card when that component is
    // added.
    card->AddComponent<CanvasGroup>();
    auto* w = card->AddComponent<ui::ScaleWindow>();
    w->m_ScaleInDuration = 0.35f;
    w->m_ScaleOutDuration = 0.25f;
    // OutBack runs slightly past the final size before settling, which gives the pop. Closing is
    // set to be quicker than opening, 0.25 s against 0.35 s.
    w->m_EaseCurve = Ease::OutBack;
    return w;
}

// Two components share this panel. GameOver1 handles revive and replay, while LoseScreenController
// handles the skip button and holds the window, the ring and the decline group. Check which of
// them a button is bound to before moving its logic.
void BuildLose(ui::CanvasController* cc, Transform* canvas) {
    GameObject* panel = Stretch("GameOverPanel", canvas);
    Dim(panel);
    auto* over = panel->AddComponent<ui::GameOver1>();
    auto* lose = panel->AddComponent<ui::LoseScreenController>();

    GameObject* card = Card(panel->transform(), "Card", {0.f, 40.f}, {900.f, 1080.f});
    lose->m_ScaleWindow = MakeWindow(card);
    Label(card->transform(), "Title", "OOPS!", 130.f, kRed, kTop, {0.f, -90.f}, {820.f, 150.f});
    Label(card->transform(), "Subtitle", "The level is lost", 56.f, kMuted, kTop, {0.f, -250.f}, {820.f, 70.f}, TextAnchor::MiddleCenter,
          false);

    // The fill indicator: a ring around the heart of the revive offer.
    GameObject* ring = Node("FillRing", card->transform());
    Place(ring, kTop, {0.f, -350.f}, {300.f, 300.f});
    Image* fill = AddImage(ring, kGreen, 0.f, "Ring");
    // As a filled image, the ring is cut by angle according to fillAmount and is never resized. It
    // starts at 1, a complete ring.
    fill->type = ImageType::Filled;
    fill->fillMethod = FillMethod::Radial360;
    fill->fillOrigin = 2;
    fill->fillAmount = 1.f;
    fill->raycastTarget = false;
    Icon(ring->transform(), "Heart", "Heart", kRed, kCenter, {0.f, 0.f}, 150.f);
    lose->FillImage = fill;

    Button* revive = MakeRewardedButton(card->transform(), "ReviveButton", "REVIVE", kBottom, {0.f, 230.f}, {680.f, 150.f});
    auto* rv = revive->gameObject()->AddComponent<ui::RVInteractabilityButton>();
    rv->m_AvailaibleColor = kGreen;
    rv->m_UnavailaibleColor = kGrey;
    revive->onClick.Bind(over, [](ui::GameOver1& o) { o.Revive(); });
    // The revive button is passed as its RVInteractabilityButton, which carries its own two
    // colours. The skip button below is passed as a plain Button, and its colours sit on the
    // controller instead.
    lose->ReviveLevelButton = rv;

    // Skip has exactly the same position and size as revive, so the two are alternatives for one
    // spot and should not be visible together.
    Button* skip = MakeRewardedButton(card->transform(), "SkipButton", "SKIP LEVEL", kBottom, {0.f, 230.f}, {680.f, 150.f});
    skip->onClick.Bind(lose, [](ui::LoseScreenController& l) { l.OnRVButton(); });
    lose->SkipLevelButton = skip;
    lose->RVAvailableColor = kGreen;
    lose->RVNotAvailableColor = kGrey;

    GameObject* decline = Node("NoThanks", card->transform());
    Place(decline, kBottom, {0.f, 70.f}, {520.f, 110.f});
    // The group sits on a wrapper around the button, so the whole decline offer can be faded or
    // blocked at once without touching the button's own state.
    lose->NoThanksCGroup = decline->AddComponent<CanvasGroup>();
    // The background has an alpha of 0, so the button reads as plain muted text.
    Button* no = MakeButton(decline->transform(), "NoThanksButton", "TRY AGAIN", {0.f, 0.f, 0.f, 0.f}, kCenter, {0.f, 0.f},
                            {520.f, 110.f}, nullptr, kMuted);
    // With an invisible background, a shadow would be left looking like a stray shape, so it is
    // disabled when the button has one.
    if (auto* s = no->GetComponent<Shadow>()) s->SetEnabled(false);
    no->onClick.Bind(over, [](ui::GameOver1& o) { o.Replay(); });

    cc->gameOver = over;
}

void BuildNewBest(ui::CanvasController* cc, Transform* canvas) {
    GameObject* panel = Stretch("NewBestPanel", canvas);
    Dim(panel);
    auto* best = panel->AddComponent<ui::NewBest1>();
    // This card has no ScaleWindow, unlike the ones on the lose and win panels, so nothing set up
    // here animates its entry.
    GameObject* card = Card(panel->transform(), "Card", {0.f, 40.f}, {860.f, 760.f});
    Label(card->transform(), "Title", "NEW BEST!", 120.f, kYellow, kTop, {0.f, -140.f}, {800.f, 150.f});
    best->textScore = Label(card->transform(), "Score", "0", 150.f, kInk, kCenter, {0.f, 20.f}, {760.f, 180.f});
    Button* again = MakeButton(card->transform(), "ContinueButton", "CONTINUE", kBlue, kBottom, {0.f, 130.f}, {600.f, 140.f});
    again->onClick.Bind(best, [](ui::NewBest1& b) { b.Replay(); });
    cc->newBest = best;
}

// Called once for each star, so every Animator gets a controller of its own. The star rests in
// "idle", which has no clip, until the state named by WinStar's key is played; taking the name
// from WinStar keeps the two in step.
AnimatorControllerPtr StarEntryController() {
    auto ctrl = std::make_shared<AnimatorController>();
    ctrl->name = "WinStar";
    ctrl->layer().AddState("idle");
    // A quick pop: small, a little over size, then at rest, with a half turn.
    ctrl->layer().AddState(ui::WinStar::c_STAR_ANIM_KEY,
                           AnimationClip::Procedural(ui::WinStar::c_STAR_ANIM_KEY, 0.45f, [](float t) {
                               AnimationClip::Pose p;
                               // Over t from 0 to 1 the scale grows from 0.3 to 1.25 at the
                               // midpoint, then shrinks to 1.25 - 0.25 = 1 at the end. Both halves
                               // give 1.25 at t = 0.5, so there is no jump; keep that if either
                               // slope changes.
                               float s = t < 0.5f ? 0.3f + 1.9f * t : 1.25f - 0.5f * (t - 0.5f);
                               p.scale = glm::vec3(s);
                               // The rotation starts at -90 degrees and reaches 0 at t = 1, so the
                               // star ends upright.
                               p.euler = {0.f, 0.f, (1.f - t) * -90.f};
                               return p;
                           }));
    ctrl->layer().defaultState = "idle";
    return ctrl;
}

// LevelCompleted1 holds only the title here; stars, chest bar, money and both buttons go to
// WinScreenCanvasController on the same panel.
void BuildWin(ui::CanvasController* cc, Transform* canvas) {
    GameObject* panel = Stretch("LevelCompletedPanel", canvas);
    Dim(panel);
    auto* done = panel->AddComponent<ui::LevelCompleted1>();
    auto* win = panel->AddComponent<ui::WinScreenCanvasController>();

    GameObject* confetti = Stretch("Confetti", panel->transform());
    confetti->AddComponent<ui::UIConfetti>();
    const glm::vec4 paper[5] = {kYellow, kGreen, kBlue, kRed, {0.85f, 0.35f, 1.f, 1.f}};
    // Size and colour come from the index, so the mix is the same on every build. Bit 0 is 16 x 22
    // and yellow, bit 1 is 22 x 34 and green, and the pattern repeats after 30 bits. All of them
    // start at the centre.
    for (int i = 0; i < 36; ++i) {
        GameObject* bit = Node(fmt::format("Bit{}", i), confetti->transform());
        Place(bit, kCenter, {0.f, 0.f}, {i % 2 ? 22.f : 16.f, i % 3 ? 34.f : 22.f});
        AddImage(bit, paper[i % 5], 3.f)->raycastTarget = false;
    }
    win->Confetti = confetti;

    GameObject* card = Card(panel->transform(), "FullPanel", {0.f, 40.f}, {920.f, 1240.f});
    win->FullPanel = GetRect(card);
    win->m_ScaleWindow = MakeWindow(card);
    Transform* c = card->transform();
    done->textLevel = Label(c, "Title", "LEVEL COMPLETE!", 96.f, kInk, kTop, {0.f, -90.f}, {860.f, 130.f});

    // Stars.
    for (int i = 0; i < 3; ++i) {
        GameObject* star = Node(fmt::format("Star{}", i), c);
        // The middle star is larger and sits 25 units higher. With centres 220 apart and half
        // widths of 105 and 90, neighbouring stars keep a gap of 25.
        const float size = i == 1 ? 210.f : 180.f;
        Place(star, kTop, {(i - 1) * 220.f, i == 1 ? -250.f : -275.f}, {size, size});
        // The rim is the star itself; the fill is a smaller star on top (earned: gold in dark amber).
        AddImage(star, kMuted, 0.f, "Star")->raycastTarget = false;
        GameObject* fillStar = Node("Fill", star->transform());
        Place(fillStar, kCenter, {0.f, -2.f}, {size * 0.8f, size * 0.8f});
        Image* inside = AddImage(fillStar, kWhite, 0.f, "Star");
        inside->raycastTarget = false;
        auto* anim = star->AddComponent<Animator>(StarEntryController());
        // The pop runs on unscaled time, so it still plays if the game's time scale is slowed or
        // set to zero.
        anim->unscaledTime = true;
        auto* ws = star->AddComponent<ui::WinStar>();
        ws->m_Fill = inside;
        // Stars are added from left to right, so the index in m_WinStars is also the position on
        // screen.
        win->m_WinStars.emplace_back(ws);
    }

    // Star-chest bar.
    GameObject* barGroup = Node("StarChestBar", c);
    Place(barGroup, kTop, {0.f, -500.f}, {700.f, 80.f});
    AddImage(barGroup, {0.86f, 0.88f, 0.93f, 1.f}, 40.f)->raycastTarget = false;
    GameObject* fillGo = Node("Fill", barGroup->transform());
    // A margin of 8 on each side leaves a fill 64 high inside the 80-high bar. The corner radii,
    // 32 and 40, are half of those heights, so both ends stay round; adjust them along with the
    // sizes.
    GetRect(fillGo)->SetStretch(8.f);
    Image* barFill = AddImage(fillGo, kYellow, 32.f);
    // Progress is shown by cutting the image horizontally, with fillAmount going from 0 for empty
    // to 1 for full. The rectangle itself keeps its size.
    barFill->type = ImageType::Filled;
    barFill->fillMethod = FillMethod::Horizontal;
    barFill->fillAmount = 0.f;
    barFill->raycastTarget = false;
    Icon(barGroup->transform(), "Chest", "Chest", kWhite, {1.f, 0.5f}, {10.f, 6.f}, 120.f);
    win->m_StarChestFillBar = barFill;
    win->m_StarChestCountTxt = Label(barGroup->transform(), "Count", "0 / 10", 44.f, kInk, kCenter, {0.f, 0.f}, {400.f, 64.f});
    // The controller also gets the parent, so the track, fill, chest and count can be shown or
    // hidden as one.
    win->m_StarChestFillBarParent = barGroup;

    // Money and ranking.
    GameObject* money = Node("Money", c);
    Place(money, kTop, {0.f, -630.f}, {700.f, 160.f});
    Image* coin = Icon(money->transform(), "Coin", "Coin", kWhite, kCenter, {-150.f, 0.f}, 130.f);
    win->MoneyText = Label(money->transform(), "Text", "0", 130.f, kInk, kCenter, {72.f, 6.f}, {520.f, 150.f});
    // The coin stays just left of the amount, however long it is.
    auto* stick = coin->gameObject()->AddComponent<ui::StickToText>();
    stick->m_Text = win->MoneyText;
    stick->m_Gap = 18.f;
    win->PercentText = Label(c, "Percent", "You beat 2% of the players", 50.f, kMuted, kTop, {0.f, -800.f}, {840.f, 64.f},
                             TextAnchor::MiddleCenter, false);

    Button* claim = MakeRewardedButton(c, "ClaimButton", "CLAIM x3", kBottom, {0.f, 190.f}, {700.f, 160.f});
    claim->onClick.Bind(win, [](ui::WinScreenCanvasController& w) { w.ONRVButton(); });
    win->RVButton = claim;
    win->RVAvailableColor = kGreen;
    win->RVNotAvailableColor = kGrey;

    GameObject* decline = Node("NoThanks", c);
    Place(decline, kBottom, {0.f, 50.f}, {520.f, 110.f});
    win->NoThanksCGroup = decline->AddComponent<CanvasGroup>();
    Button* no = MakeButton(decline->transform(), "NoThanksButton", "No, thanks", {0.f, 0.f, 0.f, 0.f}, kCenter, {0.f, 0.f},
                            {520.f, 110.f}, nullptr, kMuted);
    if (auto* s = no->GetComponent<Shadow>()) s->SetEnabled(false);
    // The flag is read from the controller at the moment of the click, not when the button is
    // bound, so a value set later still counts.
    no->onClick.Bind(win, [](ui::WinScreenCanvasController& w) { w.OnNoThanksClicked(w.m_NoThanksSkipsInterstitial); });
    win->NoThanksButton = no;

    cc->levelCompleted = done;
}

// The label is a child of the canvas, not of PanelHud, so it does not disappear when the HUD is
// switched off.
void BuildLevelLabel(ui::CanvasController* cc, Transform* canvas) {
    GameObject* go = Node("LevelBar0", canvas);
    Place(go, kTop, {0.f, -40.f}, {360.f, 100.f});
    AddImage(go, kPill, 55.f)->raycastTarget = false;
    auto* bar = go->AddComponent<ui::LevelBar1>();
    bar->textLevel = Label(go->transform(), "Text", "LEVEL 1", 64.f, kWhite, kCenter, {0.f, 3.f}, {320.f, 90.f});
    cc->levelBar0 = bar;
}

}  // namespace

// Until RegisterCanvasContent has run, this refers to a default-constructed table, so register
// before reading it.
const economy::MultiplierPopUpTable& RatingTable() { return TableStore(); }

// The outcome of the first call is kept in statics. Later calls return the same result and message
// without reading the file or registering anything again, so a corrected file is picked up only by
// a new process.
bool RegisterCanvasContent(std::string& error) {
    static bool done = false;
    static std::string tableError;
    if (done) {
        error = tableError;
        return tableError.empty();
    }
    done = true;

    const std::string path = AssetPath("ratings.json");
    std::ifstream in(path, std::ios::binary);
    std::string why;
    std::optional<economy::MultiplierPopUpTable> table;
    // why is filled either here or by the parser, and table stays empty in both failing cases, so
    // the single check below covers them.
    if (!in) {
        why = "cannot be read (missing or not readable)";
    } else {
        std::stringstream ss;
        ss << in.rdbuf();
        table = economy::ParseMultiplierPopUpTable(ss.str(), why);
    }
    if (table) {
        TableStore() = *table;
    } else {
        // An empty tableError is what marks success, for this call and all later ones. The path
        // goes in front so the message names the file.
        tableError = fmt::format("{}: {}", path, why);
        TableStore() = economy::DefaultMultiplierPopUpTable();
    }

    // The casts rely on the rating enumerators running from 0 to 4 without gaps. A new rating
    // needs a higher bound here and its own case in LookOf; without the bound its word is never
    // registered.
    for (int i = 0; i < 5; ++i) {
        auto type = static_cast<economy::EMultiplierPopUpType>(i);
        // type is captured by value because the factory can be called long after this loop has
        // ended.
        Resources::RegisterTemplate(RatingPath(type), [type] { return CreateRatingWord(type); });
    }
    Resources::RegisterTemplate("UI/LevelBarSlot", [] { return CreateSlotTemplate(); });
    Resources::RegisterTemplate("MoneyPopUp", [] { return CreateMoneyLabel(); });
    RegisterScreenSandboxes();
    error = tableError;
    return tableError.empty();
}

// The managers and the canvas are created anew for each scene, while the table and the template
// factories stay registered for the whole process.
void BuildCanvas(engine::Scene& scene) {
    std::string error;
    RegisterCanvasContent(error);  // a no-op after start-up; tests may build the canvas alone

    // Managers of the main scene.
    GameObject::Create("MoneyManager")->AddComponent<economy::MoneyManager>();
    auto* ratings = GameObject::Create("MultiplierPopUpManager")->AddComponent<economy::MultiplierPopUpManager>();
    for (const auto& row : RatingTable()) {
        // The template pointer is set on the copy, so the shared table never holds objects that
        // belong to one scene.
        auto copy = CopyRow(*row);
        copy->m_MultiplierPf = Resources::Load(RatingPath(row->m_MultiplierPopUpType));
        ratings->m_MultiplierPopUpDatas.push_back(copy);
    }

    Canvas* canvas = CreateCanvas("Canvas", 10);
    canvas->referenceResolution = {1080.f, 1920.f};
    canvas->matchWidthOrHeight = 0.5f;
    canvas->expand = true;  // every screen fits whole in landscape and on squat phones
    auto* cc = canvas->gameObject()->AddComponent<ui::CanvasController>();
    // Selects which of the hints built by BuildHome applies, so the value must be one that has an
    // entry there.
    cc->tutorialType = ui::TutorialType::TapToPlay;
    canvas->gameObject()->AddComponent<ui::DesktopControls>();
    Transform* root = canvas->transform();

    // The builders need the controller created above. They also fix the order of the canvas's
    // children: the HUD comes first and the dimming panels after it, so keep a new modal panel
    // behind the HUD in this list.
    BuildHud(cc, root);
    BuildLevelLabel(cc, root);
    BuildHome(cc, root);
    BuildPause(cc, root);
    BuildLose(cc, root);
    BuildNewBest(cc, root);
    BuildWin(cc, root);
    BuildScreensExtra(cc, root);
}

}  // namespace content
