#pragma once
// The environment and stop catalogues the world builder reads, and the Sidewalk marker of the
// ground an object carries along the route.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

// Kind of a world: decides the dressing and whether the layout is saved.
enum class EEnvironmentType { CITY = 0, NATURE = 1, BEACH = 2 };

const char* ToString(EEnvironmentType type);

// One catalogue entry: the environment with id `m_EnvironmentID` (matched against the saved
// environment index) and the templates its dressing draws from.
struct EnvironmentType {
    int m_EnvironmentID = 0;
    EEnvironmentType m_EnvironmentType = EEnvironmentType::CITY;
    std::vector<engine::Ref<engine::GameObject>> m_BackgroundEnvironmentPfs;  // buildings
    std::vector<engine::Ref<engine::GameObject>> m_ForegroundEnvironmentPfs;  // props
};

struct EnvironmentData {
    std::vector<EnvironmentType> m_EnvironmentsType;
};

struct BusStopData {
    EEnvironmentType m_BusStopType = EEnvironmentType::CITY;
    std::vector<engine::Ref<engine::GameObject>> m_BusStopPfs;
};

struct BusStopsData {
    std::vector<BusStopData> m_BusStopsData;
};

// Marks the two ends, along the route, of the ground an object carries. Gap filling paves the
// stretches between one object's SecondSide and the next object's FirstSide.
class Sidewalk : public engine::Component {
    RS_COMPONENT(Sidewalk)
public:
    engine::Ref<engine::Transform> FirstSide;
    engine::Ref<engine::Transform> SecondSide;
};
