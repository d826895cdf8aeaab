// Placeholder until the Recast/Detour implementation lands.
#include "engine/nav/Navigation.h"

namespace eng {
struct NavigationSystem::Impl {};
NavigationSystem::NavigationSystem(World&) {}
NavigationSystem::~NavigationSystem() = default;
void NavigationSystem::Update(float) {}
void NavigationSystem::SceneLoaded(Scene&) {}
void NavMeshAgent::OnEnable() {}
void NavMeshAgent::OnDisable() {}
NavMeshAgent::~NavMeshAgent() = default;
void RegisterNavComponents() {}
}  // namespace eng
