// Navigation: the navigation mesh built from the scene's static colliders when a scene loads
// (Recast), nearest-point sampling within a true radius and an area mask (Detour), and agents
// moved by the module's crowd every frame after OnUpdate, its per-agent work spread over
// worker threads (oneTBB) with the same result for any number of them. Operations on a
// disabled or off-mesh agent do nothing. Depends on: core, physics (static colliders),
// Recast/Detour, oneTBB.
//
// Units and conventions: metres, seconds, degrees. The mesh surface sits up to one cell
// height above the collider surfaces it was built from; agents stand on the mesh surface
// (plus baseOffset). Areas 0..15 give polygons the flag 1 << area; masks test those flags.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/RunState.h"
#include "engine/core/World.h"

namespace eng {

constexpr int kAllAreas = -1;

struct NavMeshHit {
  Vec3 position;
  float distance = 0;
  bool hit = false;
  int mask = 0;  // the area bit of the polygon found
};

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };
enum class ObstacleAvoidanceType { None, LowQuality, MediumQuality, GoodQuality, HighQuality };

// Marks the static colliders of its object (and children) as an area other than walkable 0.
class NavMeshArea : public Component {
 public:
  int area = 0;  // 0..15; polygons get flag 1 << area
  bool notWalkable = false;
};

class NavMeshAgent : public Component {
 public:
  float speed = 3.5f;
  float angularSpeed = 120;
  float acceleration = 8;
  float stoppingDistance = 0;
  float radius = 0.5f;
  float height = 2;
  float baseOffset = 0;
  bool autoBraking = true;
  bool updatePosition = true;
  bool updateRotation = true;
  bool updateUpAxis = true;
  int areaMask = kAllAreas;
  int avoidancePriority = 50;  // 0 most important .. 99 least
  ObstacleAvoidanceType obstacleAvoidanceType = ObstacleAvoidanceType::HighQuality;

  // False (doing nothing) when disabled or off the mesh, or when no mesh point lies within
  // 5 m of the target; otherwise the agent heads for the nearest mesh point to it. The path
  // is planned at the next crowd update: PathPending() until then.
  bool SetDestination(Vec3 target);
  Vec3 Destination() const;
  bool PathPending() const;
  bool HasPath() const;
  NavMeshPathStatus PathStatus() const;
  // Along the path to the destination; infinity while the path is pending, 0 without one.
  float RemainingDistance() const;
  bool IsOnNavMesh() const;
  Vec3 Velocity() const;
  bool IsStopped() const;
  void SetStopped(bool stopped);
  void ResetPath();
  // Moves the agent to the nearest mesh point (within 3 m) and clears its path; false when
  // none is near. Also puts an enabled agent that is off the mesh back on it.
  bool Warp(Vec3 position);
  // Re-reads speed, acceleration, radius, priority, avoidance after changes in code.
  // (speed, acceleration, stoppingDistance and autoBraking are also read every frame.)
  void ApplySettings();

  void OnEnable() override;
  void OnDisable() override;
  ~NavMeshAgent() override;

  struct Impl;

 private:
  friend class NavigationSystem;
  // Navigation internals. A copy (Instantiate) takes the settings, none of the run-time state:
  // it registers with the crowd on its own.
  struct Runtime {
    Impl* impl = nullptr;
  };
  RunState<Runtime> run;
};

// A box (in its object's space) that agents keep out of while it is enabled and active. With
// `carving` it closes the mesh under it, grown by the agent radius: the mesh build gives that
// footprint polygons of its own and leaves the obstacle's own colliders out, and enabling or
// disabling the obstacle closes or opens them at once, without a rebuild. The footprint is
// where the obstacle stood at the build. Without carving it is kept for scene data only.
class NavMeshObstacle : public Component {
 public:
  Vec3 center;
  Vec3 size = Vec3::One();
  bool carving = false;

  void OnEnable() override;
  void OnDisable() override;
};

// Settings of the mesh build; scene data may override them on a NavMeshSettings component.
struct NavBuildSettings {
  float cellSize = 0.25f;
  float cellHeight = 0.1f;
  float agentRadius = 0.5f;
  float agentHeight = 2.0f;
  float agentClimb = 0.5f;
  float maxSlope = 45.0f;
};

// Scene data sets the flat fields; code may set either. A flat field that differs from its
// default wins over `settings`.
class NavMeshSettings : public Component {
 public:
  NavBuildSettings settings;

  float cellSize = NavBuildSettings{}.cellSize;
  float cellHeight = NavBuildSettings{}.cellHeight;
  float agentRadius = NavBuildSettings{}.agentRadius;
  float agentHeight = NavBuildSettings{}.agentHeight;
  float agentClimb = NavBuildSettings{}.agentClimb;
  float maxSlope = NavBuildSettings{}.maxSlope;

  // The settings a build uses.
  NavBuildSettings Effective() const;
};

class NavigationSystem : public WorldSystem {
 public:
  explicit NavigationSystem(World& world);
  ~NavigationSystem() override;
  static NavigationSystem& Of(World& world);

  // Builds the mesh from the active scene's static colliders (also done at every scene load).
  bool Build();
  bool HasMesh() const;
  double LastBuildMilliseconds() const;
  // The nearest mesh point within `maxDistance` (a true radius) of an allowed area.
  bool SamplePosition(Vec3 source, NavMeshHit& outHit, float maxDistance, int areaMask = kAllAreas);
  // Threads the agents' update may use: 1 keeps it on the calling thread; 0 (the default)
  // takes one per hardware thread, up to eight, and runs each update on one thread when that
  // has lately been faster; another count always spreads an update with enough work over
  // that many. Agents move the same, bit for bit, whatever the count.
  void SetWorkerThreads(int count);
  int WorkerThreads() const;

  void Update(float deltaTime) override;
  void SceneLoaded(Scene& scene) override;
  // Closes and opens the polygons under carving obstacles as they are now.
  void ObstaclesChanged();

  struct Impl;

 private:
  friend class NavMeshAgent;
  std::unique_ptr<Impl> impl;
};

// Registers this module's component types (called by the engine's registration).
void RegisterNavComponents();

}  // namespace eng
