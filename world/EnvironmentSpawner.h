#pragma once
// EnvironmentSpawner: the world builder. Once per group of levels it lays out an instance of the
// current environment template, one stop per section, the structure each section's level kind
// needs (bridge, second road, over road), gap ground between ground-carrying objects, the road
// surface of the vehicle type and one ground colour; it dresses fresh worlds with buildings and
// props and saves city and nature layouts so that a reload within the group rebuilds them.
//
// Geometry (world units): the route runs along -x; stop i stands at x = -busStopSpacing * i,
// the structure of section i 5 further along -x. Positions inside `currentEnv` are world
// positions: the environment template's root sits at the origin, unrotated and unscaled.
//
// Scene conventions: the builder's first child is the route container (ground segments, each
// with two path markers and a "Models" child holding the "Road", "River" and "TrainRail"
// surfaces); "Ground1" carries the reference ground colour; ground to be coloured alike is
// tagged "ConstantGround".
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/Data.h"
#include "game/GameState.h"
#include "game/LevelServices.h"
#include "world/EnvironmentTypes.h"
#include "world/PfData.h"

class EnvironmentSpawner : public engine::Component, public IEnvironmentSpawner {
    RS_COMPONENT(EnvironmentSpawner)
public:
    static constexpr const char* RiverModelName = "River";
    static constexpr const char* TrainRailModelName = "TrainRail";
    static constexpr const char* RoadModelName = "Road";

    std::vector<engine::Ref<engine::GameObject>> envList;  // environment templates by EnvIdx
    engine::Ref<engine::GameObject> currentEnv;            // its first busStopCount children: the stops
    std::vector<engine::Ref<engine::GameObject>> buildings;  // building set minus "sGround"
    int busStopCount = 6;
    float busStopSpacing = 60.f;
    float NoBridgebusStopZ = 6.f;
    float bridgebusStopZ = 13.f;
    float roadBusStopZ = -2.2f;
    glm::vec3 startPos{30.f, -0.5f, 13.f};  // origin of the building strip
    engine::Ref<engine::GameObject> bridgePf;
    engine::Ref<engine::GameObject> secondRoadPf;
    engine::Ref<engine::GameObject> overRoadPf;
    engine::Ref<engine::GameObject> smallGround;  // gap ground piece of the building set
    std::vector<engine::Ref<engine::Transform>> BRList;  // sidewalk edges collected for gap filling
    std::vector<int> bridgeDataFromLvl;  // level-recipe index of each section (game controller)
    std::vector<glm::vec3> pathPoints;   // route polyline, for inspection only
    std::string grassName = "grass";
    std::shared_ptr<EnvironmentData> m_EnvironmentData;
    std::shared_ptr<BusStopsData> m_BusStopData;
    glm::ivec2 m_BuildingLimits{2, 4};  // least and greatest run of buildings between spacers
    std::vector<PfData> m_CurrentPfDatas;
    EnvironmentType m_CurrentEnvironmentData;
    EEnvironmentType m_CurrentEnvironment = EEnvironmentType::CITY;

    // ---- Route, stops and sections ----
    void Init();
    void CreateEnvironment();
    // True when no layout is saved, or the saved stops match the current section kinds.
    bool CheckChangeLevelData() override;

    // The game controller's view (IEnvironmentSpawner).
    int BusStopCount() const override { return busStopCount; }
    void SetBridgeDataFromLvl(const std::vector<int>& recipes) override { bridgeDataFromLvl = recipes; }
    int EnvCount() const override { return static_cast<int>(envList.size()); }
    void ChangeGroundModel(VehicleType vehicleType);
    void ConstanGroundSetColor();
    void CreateBusStops();
    void SpawnSecondBR();
    engine::GameObject* SpawnBridge(int i);
    engine::GameObject* SpawnSecondRoad(int i);
    engine::GameObject* SpawnOverRoad(int i);
    void BRBetweenGround();
    // Kind of section i: the level type of recipe bridgeDataFromLvl[i] (Simple when unknown).
    LevelType SectionType(int i) const;

    // ---- Dressing ----
    void SpawnBuildings(glm::ivec2 _SeqBuildLimit, float _Offset);
    void SpawnProps(int _Count);
    engine::GameObject* GetBuildingFromName(const std::string& name) const;
    bool IsNearBridge(const glm::vec3& pos);
    void CreateCurve();

    // ---- Saved layout ----
    // Re-creates every recorded object. False when the text is not a layout (nothing is made).
    bool CreateEnvironmentFromData(const std::string& text);

    // Number of gap ground pieces laid by the last BRBetweenGround (for tests and tools).
    int gapPieceCount() const { return gapPieces_; }

private:
    void CreateCity();
    void CreateRandomCity();
    void CreateNature();
    void RandomNature();
    void CreateSavedOrFresh(Data key, void (EnvironmentSpawner::*fresh)());
    void FillGap(engine::Transform* a, engine::Transform* b, float d);
    engine::GameObject* SpawnStructure(int i, engine::GameObject* pf, const char* baseName, const char* folder);
    void AddSidewalkEdges(engine::GameObject* go);
    void Record(engine::GameObject* go, const std::string& name, const std::string& path, int siblingIdx,
                const std::string& childName);
    const BusStopData* StopCatalogueEntry() const;
    // Parses saved text, reusing the last result for the same text: a restore reads it twice
    // (once to check the stops, once to rebuild), and every level start of a group restores the
    // same layout (a few thousand JSON values: about 0.4 ms). Null when the text is not a layout.
    // The result stays valid until a call with other text.
    static const PfDatas* ParseLayout(const std::string& text, std::string* why = nullptr);
    int envIdx_ = 0;
    int gapPieces_ = 0;
};
