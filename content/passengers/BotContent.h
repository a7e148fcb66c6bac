#pragma once
// Bot content: the "FollowName" label template, the bots' physics layer "Bot", and the main
// scene's player figure and bots in their area over the stop.
namespace engine {
class Scene;
}

namespace content {

constexpr int kBotLayer = 12;
constexpr float kBotWalkSpeed = 2.5f;  // world units per second: a stroll, half the crowd's pace

void RegisterBots();
void SetupBotLayer();
void BuildBots(engine::Scene& scene);

}  // namespace content
