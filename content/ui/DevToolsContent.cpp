/*
 * Builds the testers' overlay as one canvas with two full-screen panels: a menu of action buttons
 * and a level panel with a text field. The tool components sit on the canvas root and on the menu
 * panel, and button callbacks call straight into them. The first menu button opens the level panel
 * through the settings component, which is handed that panel and its field once they exist. The
 * menu is made first, so the level panel is drawn over it.
 */
#include "content/ui/DevToolsContent.h"

#include "engine/core/GameObject.h"
#include "content/ui/UIBuild.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "game/DebugMenu.h"
#include "game/DevTools.h"
#include "game/ExceptionHandler.h"
#include "game/GameSettings.h"

namespace content {

using namespace engine;
using namespace content::uibuild;

namespace {

const glm::vec4 kToolDim{0.03f, 0.05f, 0.10f, 0.55f};
const glm::vec4 kToolRed{0.86f, 0.24f, 0.22f, 1.f};

// Returns the full-screen root, not the card, so that switching the returned object off hides dim
// and card together. Callers reach the card through CardOf.
GameObject* Panel(const std::string& name, Transform* parent, glm::vec2 size) {
    GameObject* root = Node(name, parent);
    GetRect(root)->SetStretch(0.f);
    // The dim takes touches, so a tap beside the card does not reach the game below.
    AddImage(root, kToolDim);
    GameObject* card = Node("Card", root->transform());
    Place(card, kCenter, {0.f, 0.f}, size);
    AddImage(card, kCard, 40.f);
    DropShadow(card);
    return root;
}

// Relies on the name "Card" that Panel gives its child. Callers use the result without a null
// check, so the two names must stay the same.
Transform* CardOf(GameObject* panel) { return panel->transform()->Find("Card"); }

}  // namespace

void BuildDevTools(Scene&) {
    // The flag is read only at build time. With it off there is no canvas and no component, and
    // turning it on later adds nothing until this runs again.
    if (!DevTools::enabled) return;
    Canvas* canvas = CreateCanvas("DevToolsCanvas", kDevToolsCanvasOrder);
    canvas->referenceResolution = {1080.f, 1920.f};
    canvas->matchWidthOrHeight = 0.5f;
    GameObject* root = canvas->gameObject();
    auto* tools = root->AddComponent<DevTools>();
    root->AddComponent<ExceptionHandler>();
    auto* settings = root->AddComponent<GameSettings>();

    // The debug menu: one button per action.
    GameObject* menuGo = Panel("DebugMenu", root->transform(), {820.f, 1340.f});
    auto* menu = menuGo->AddComponent<DebugMenu>();
    Transform* card = CardOf(menuGo);
    Label(card, "Title", "DEBUG", 70.f, kInk, kTop, {0.f, -80.f}, {700.f, 90.f});
    struct Row {
        const char* name;
        const char* label;
        glm::vec4 color;
    };
    // The order matters: the callbacks below pick buttons by index, so a new or moved row needs
    // the array size and those indices changed with it.
    const Row rows[] = {{"LevelPanelButton", "LEVEL PANEL", kBlue},   {"WinButton", "WIN", kGreen},
                        {"ResetGameplayButton", "RESET GROUP", kBlue}, {"CohortButton", "COHORT MENU", kBlue},
                        {"RelaunchButton", "RELAUNCH", kMuted},        {"ClearSaveButton", "CLEAR SAVE", kToolRed},
                        {"HideButton", "CLOSE", kMuted}};
    // Positions run from -200 down to -1160 in steps of 160, which leaves 30 units between buttons
    // 130 high.
    float y = -200.f;
    Button* buttons[7];
    int i = 0;
    for (const Row& r : rows) {
        buttons[i++] = MakeButton(card, r.name, r.label, r.color, kTop, {0.f, y}, {660.f, 130.f});
        y -= 160.f;
    }
    // The callbacks hold raw pointers. The settings component lives on the canvas root and the
    // menu component on the menu panel, both above these buttons in the hierarchy.
    buttons[0]->onClick.Add([settings] { settings->Show(); }, settings);
    buttons[1]->onClick.Add([menu] { menu->Win(); }, menu);
    buttons[2]->onClick.Add([menu] { menu->ResetGameplay(); }, menu);
    buttons[3]->onClick.Add([menu] { menu->OpenCohortMenu(); }, menu);
    buttons[4]->onClick.Add([menu] { menu->RelaunchScene(); }, menu);
    buttons[5]->onClick.Add([menu] { menu->ClearSavedData(); }, menu);
    buttons[6]->onClick.Add([menu] { menu->HideDebugMenu(); }, menu);
    menuGo->SetActive(false);
    tools->menu = menuGo;

    // The level panel, above the menu.
    GameObject* panel = Panel("PanelSettings", root->transform(), {820.f, 760.f});
    Transform* pcard = CardOf(panel);
    Label(pcard, "Title", "LEVEL", 70.f, kInk, kTop, {0.f, -80.f}, {700.f, 90.f});
    GameObject* field = Node("InputFieldLevel", pcard);
    Place(field, kTop, {0.f, -220.f}, {660.f, 120.f});
    AddImage(field, {0.9f, 0.91f, 0.95f, 1.f}, 30.f);
    Text* fieldText = Label(field->transform(), "Text", "", 64.f, kInk, kCenter, {0.f, 0.f}, {600.f, 100.f});
    // Label turns best fit on. It is switched off here so that the typed text keeps its size of 64
    // instead of shrinking as it grows.
    fieldText->resizeTextForBestFit = false;
    auto* input = field->AddComponent<InputField>();
    input->textComponent = fieldText;
    // Nine decimal digits reach at most 999999999, which fits a signed 32-bit integer; ten could
    // pass its limit of 2147483647.
    input->characterLimit = 9;
    settings->inputFieldLevel = input;
    settings->panelSettings = panel;
    // With centres at -170 and 170 and a width of 310, the pair leaves a gap of 30 and spans 650,
    // close to the 660 of the replay button below.
    Button* save = MakeButton(pcard, "SaveButton", "SAVE", kBlue, kTop, {-170.f, -390.f}, {310.f, 120.f});
    Button* done = MakeButton(pcard, "DoneButton", "DONE", kMuted, kTop, {170.f, -390.f}, {310.f, 120.f});
    Button* replay = MakeButton(pcard, "ReplayButton", "REPLAY", kGreen, kTop, {0.f, -550.f}, {660.f, 120.f});
    save->onClick.Add([settings] { settings->Save(); }, settings);
    done->onClick.Add([settings] { settings->Done(); }, settings);
    replay->onClick.Add([settings] { settings->Replay(); }, settings);
}

}  // namespace content
