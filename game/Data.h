#pragma once
// Data: the keys of the typed saved-data store TData. The stored key is the value's name.
#include <string>

enum class Data {
    Score = 0,
    Best = 1,
    Level = 2,
    Diamond = 3,
    Coin = 4,
    Name = 5,
    EnvIdx = 6,
    HideHomePanel = 7,
    PfDatas = 8,
    NaturePfDatas = 9,
    LastLevel = 10,
    VehicleTypeOrderIdx = 11,
    VehicleTypeIdx = 12,
};
constexpr int kDataCount = 13;

// "Score", "Best", ... "VehicleTypeIdx".
const char* KeyName(Data key);
