// Crowd, internal to the nav module: agents walking path corridors over a Detour mesh, steered
// around each other and the mesh walls, built from Detour's parts (dtPathCorridor,
// dtLocalBoundary, dtObstacleAvoidanceQuery) and a neighbour grid that picks neighbours the
// way Detour's proximity grid does.
//
// A step runs in phases; within a phase every agent reads only what no agent writes in that
// phase (of the others: positions, velocities and desired velocities as the step before left
// them) and writes only its own state. So a phase can run its agents on any number of
// threads (oneTBB) and the result is the same bit for bit, whatever the thread count:
//   1. per agent: the owner's own work (a new path, the speed cap), path topology and
//      replanning, neighbours, corners, steering and separation, velocity planning with
//      obstacle avoidance, and integration into a new velocity and position kept aside;
//   2. four rounds of collision push between neighbours (each reads the round before), the
//      last one moving the agent along the mesh surface and handing it back to the owner.
// Every agent walks: there are no off-mesh links and the mesh does not change under a crowd.
// Depends on: Detour, DetourCrowd's parts, oneTBB.
#pragma once

#include <DetourLocalBoundary.h>
#include <DetourNavMeshQuery.h>
#include <DetourObstacleAvoidance.h>
#include <DetourPathCorridor.h>

#include <cstdint>
#include <memory>
#include <vector>

class dtNavMesh;

namespace eng::nav {

constexpr int kCrowdMaxNeighbours = 6;
constexpr int kCrowdMaxCorners = 4;
constexpr int kCrowdMaxFilters = 16;
constexpr int kCrowdAvoidanceSettings = 8;
constexpr int kCrowdMaxPath = 256;  // polygons per corridor

enum CrowdFlags : unsigned char {
  kAnticipateTurns = 1,
  kObstacleAvoidance = 2,
  kSeparation = 4,
  kOptimizeVisibility = 8,
  kOptimizeTopology = 16,
};

struct CrowdAgentParams {
  float radius = 0.5f;
  float height = 2;
  float maxAcceleration = 8;
  float maxSpeed = 3.5f;
  float collisionQueryRange = 3;  // 0: no neighbours at all
  float pathOptimizationRange = 15;
  float separationWeight = 1;
  unsigned char updateFlags = 0;
  unsigned char avoidanceType = 0;  // index of the avoidance settings
  unsigned char filter = 0;         // index of the query filter
};

struct CrowdNeighbour {
  int index = -1;
  float distanceSqr = 0;
};

struct CrowdAgent {
  CrowdAgent();
  CrowdAgent(const CrowdAgent&) = delete;
  CrowdAgent& operator=(const CrowdAgent&) = delete;

  bool active = false;
  CrowdAgentParams params;
  dtPathCorridor corridor;
  dtLocalBoundary boundary;
  float topologyOptTime = 0;
  float targetReplanTime = 0;
  CrowdNeighbour neighbours[kCrowdMaxNeighbours];
  int neighbourCount = 0;
  float desiredSpeed = 0;
  float npos[3] = {0, 0, 0};       // position on the mesh
  float dvel[3] = {0, 0, 0};       // desired velocity
  float dvelShown[3] = {0, 0, 0};  // the desired velocity of the step before: what others see
  float nvel[3] = {0, 0, 0};       // planned velocity
  float vel[3] = {0, 0, 0};        // actual velocity
  float cornerVerts[kCrowdMaxCorners * 3] = {};
  unsigned char cornerFlags[kCrowdMaxCorners] = {};
  dtPolyRef cornerPolys[kCrowdMaxCorners] = {};
  int cornerCount = 0;
  // The move target: the corridor leads towards it.
  bool hasTarget = false;
  dtPolyRef targetRef = 0;
  float targetPos[3] = {0, 0, 0};
  bool partial = false;

  // Within a step only: the integrated velocity and the collision rounds' positions.
  float stepVel[3] = {0, 0, 0};
  float stepPos[2][3] = {};
};

// Scratch of one thread: Detour's queries keep search state, so each thread has its own.
struct CrowdWorker {
  CrowdWorker();
  ~CrowdWorker();
  CrowdWorker(const CrowdWorker&) = delete;
  CrowdWorker& operator=(const CrowdWorker&) = delete;

  dtNavMeshQuery* query = nullptr;
  dtObstacleAvoidanceQuery* avoidance = nullptr;
  dtPolyRef path[kCrowdMaxPath];
  // Per agent slot: the neighbour query that last met it.
  std::vector<uint32_t> seen;
  uint32_t seenStamp = 0;
};

// The crowd's owner: at the start and at the end of each step, per agent and possibly on a
// worker thread, it may read and write that agent (plan a path into its corridor, set its
// speed cap and flags; take up where it went) and its own state for that agent, and nothing
// shared.
class CrowdClient {
 public:
  virtual void BeginAgentStep(int index, CrowdAgent& agent, CrowdWorker& worker) = 0;
  virtual void EndAgentStep(int index, const CrowdAgent& agent, float deltaTime) = 0;

 protected:
  ~CrowdClient() = default;
};

// The threads a crowd set up for `requested` threads uses (0 or less: one per hardware thread,
// up to eight).
int ThreadCount(int requested);

class Crowd {
 public:
  Crowd();
  ~Crowd();
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;

  // `gridCell` sizes the neighbour grid's cells; `threads` the workers (see ThreadCount).
  // False when Detour's parts cannot be set up.
  bool Init(int maxAgents, float gridCell, const dtNavMesh* mesh, int threads);
  // 0 or less: the default count, and each step picks whether spreading it pays.
  void SetThreads(int requested);
  int Threads() const { return threadCount; }
  bool ChoosesPerStep() const { return chooses; }

  // Adds an agent at a mesh point on polygon `ref`; the slot index, or -1 when full.
  int AddAgent(dtPolyRef ref, const float* pos, const CrowdAgentParams& params);
  // Puts an agent at a mesh point afresh: no target, no velocity, as AddAgent leaves it.
  void ResetAgent(int index, dtPolyRef ref, const float* pos);
  void RemoveAgent(int index);
  void SetParams(int index, const CrowdAgentParams& params);
  void ResetMoveTarget(int index);
  // Hands the agent a planned path towards `targetRef`/`targetPos` (`end` is the corridor's
  // end: the target itself, or the nearest reachable point of a partial path).
  void SetPath(int index, const float* end, const dtPolyRef* path, int count, dtPolyRef targetRef,
               const float* targetPos, bool partial);

  const CrowdAgent& Agent(int index) const { return *agents[index]; }
  CrowdAgent& EditAgent(int index) { return *agents[index]; }
  int MaxAgents() const { return static_cast<int>(agents.size()); }

  dtQueryFilter& Filter(int index) { return filters[index]; }
  const dtQueryFilter& Filter(int index) const { return filters[index]; }
  void SetAvoidance(int index, const dtObstacleAvoidanceParams& params) { avoidance[index] = params; }

  // One step. With a zero (or negative) delta only the owner's work runs: nothing moves.
  void Update(float deltaTime, CrowdClient& client);

 private:
  struct Grid;
  template <typename Body>
  void Phase(bool parallel, const Body& body);
  void RunPhases(float deltaTime, CrowdClient& client, bool parallel);
  void SteerAgent(int index, CrowdWorker& w, float deltaTime, CrowdClient& client);
  void PlanVelocity(int index, CrowdWorker& w, float deltaTime);
  void Collide(int index, int round, CrowdWorker& w, float deltaTime, CrowdClient& client);
  bool ChooseParallel();
  void Replan(CrowdAgent& ag, CrowdWorker& w);

  const dtNavMesh* mesh = nullptr;
  std::vector<std::unique_ptr<CrowdAgent>> agents;
  std::vector<int> activeList;  // active slots in slot order, rebuilt each step
  dtQueryFilter filters[kCrowdMaxFilters];
  dtObstacleAvoidanceParams avoidance[kCrowdAvoidanceSettings];
  std::unique_ptr<Grid> grid;  // agents by position, rebuilt each step
  std::vector<std::unique_ptr<CrowdWorker>> workers;
  int threadCount = 1;
  bool chooses = true;
  int topologyPick = -1;  // the agent whose path topology is optimised this step
  // Seconds per unit of work of recent steps run each way; the way a step runs never changes
  // its result.
  struct StepTiming {
    double perWork = 0;
    int samples = 0;
  };
  StepTiming serialTiming, parallelTiming;
  uint64_t timedSteps = 0;
  struct Arena;
  std::unique_ptr<Arena> arena;
};

}  // namespace eng::nav
