// The crowd's step, phase by phase; see Crowd.h for what each phase may read and write.
#include "engine/nav/Crowd.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace eng::nav {

namespace {

constexpr int kQueryNodes = 2048;
// Threads by default: one per hardware thread, up to this many. A frame's crowd work rarely
// divides further with profit, and the rest of the machine is left its cores.
constexpr int kDefaultThreadsMax = 8;
// A step's work, counted in agents that only walk; an avoiding agent counts as six (its
// velocity sampling costs five times the rest). Below kParallelWork a step always runs on the
// calling thread: waking the workers costs tens of microseconds.
constexpr int kParallelWork = 48;
constexpr int kAvoidingWork = 6;
// Above it, with the default thread count, a step runs the way that has lately cost less per
// unit of work (a busy machine can make the workers late for every phase), trying the other
// way every kProbeEvery steps; with a count asked for, it always runs on those threads.
constexpr int kProbeEvery = 32;
constexpr int kTimingWarmUp = 3;
constexpr double kTimingWeight = 0.1;  // of the newest step in the running average
constexpr int kGrain = 8;              // agents per task
// Collision push: the share of the overlap resolved per round, and the rounds.
constexpr float kCollisionResolveFactor = 0.7f;
constexpr int kCollisionRounds = 4;
// An agent's path topology is optimised after this long, one agent per step.
constexpr float kTopologyOptimizeAfter = 0.5f;
// A path cut short by the search limits is planned again from where the agent is once its
// end is this few polygons ahead, at most once a second.
constexpr int kReplanLookahead = 10;
constexpr float kReplanDelay = 1.0f;
// Wall segments an agent's local boundary holds at most (dtLocalBoundary's own limit).
constexpr int kMaxWallSegments = 8;
// Agents a neighbour query takes from the grid at most.
constexpr int kGridCandidates = 32;
// The grid spans the mesh and this many cells around it, at most kMaxGridSide cells a side.
constexpr int kGridMargin = 2;
constexpr int kMaxGridSide = 256;

// Towards the next corner, bending early towards the one after it.
void SmoothSteerDirection(const CrowdAgent& ag, float* dir) {
  if (!ag.cornerCount) {
    dtVset(dir, 0, 0, 0);
    return;
  }
  const float* p0 = &ag.cornerVerts[0];
  const float* p1 = &ag.cornerVerts[std::min(1, ag.cornerCount - 1) * 3];
  float dir0[3], dir1[3];
  dtVsub(dir0, p0, ag.npos);
  dtVsub(dir1, p1, ag.npos);
  dir0[1] = 0;
  dir1[1] = 0;
  const float len0 = dtVlen(dir0);
  const float len1 = dtVlen(dir1);
  if (len1 > 0.001f) dtVscale(dir1, dir1, 1.0f / len1);
  dir[0] = dir0[0] - dir1[0] * len0 * 0.5f;
  dir[1] = 0;
  dir[2] = dir0[2] - dir1[2] * len0 * 0.5f;
  dtVnormalize(dir);
}

void StraightSteerDirection(const CrowdAgent& ag, float* dir) {
  if (!ag.cornerCount) {
    dtVset(dir, 0, 0, 0);
    return;
  }
  dtVsub(dir, &ag.cornerVerts[0], ag.npos);
  dir[1] = 0;
  dtVnormalize(dir);
}

// The distance to the path's end when it lies among the corners, capped at `range`.
float DistanceToGoal(const CrowdAgent& ag, float range) {
  if (!ag.cornerCount) return range;
  if (ag.cornerFlags[ag.cornerCount - 1] & DT_STRAIGHTPATH_END)
    return std::min(dtVdist2D(ag.npos, &ag.cornerVerts[(ag.cornerCount - 1) * 3]), range);
  return range;
}

// Keeps the nearest neighbours, nearest first.
int AddNeighbour(int index, float distanceSqr, CrowdNeighbour* neighbours, int count) {
  int at = count;
  if (count > 0 && distanceSqr < neighbours[count - 1].distanceSqr) {
    at = 0;
    while (distanceSqr > neighbours[at].distanceSqr) ++at;
  } else if (count >= kCrowdMaxNeighbours) {
    return count;
  }
  const int moved = std::min(count - at, kCrowdMaxNeighbours - at - 1);
  for (int k = moved; k > 0; --k) neighbours[at + k] = neighbours[at + k - 1];
  neighbours[at] = {index, distanceSqr};
  return std::min(count + 1, kCrowdMaxNeighbours);
}

}  // namespace

// ---- neighbours --------------------------------------------------------------------------

// Agents by the grid cells their squares overlap, rebuilt every step. A query takes the
// first kGridCandidates distinct agents it meets, cell by cell (rows, then columns), each
// cell's agents latest added first, and keeps the nearest of them within range: in a dense
// crowd an agent sees the nearest of those, not of everyone. That is the choice Detour's
// proximity grid makes (its hash chains walked in the same order); crowds were tuned on it,
// and the strictly nearest six make a walker crossing a standing crowd give way to all of it.
// Here each cell's agents lie in one run of a flat array, positions included, so a query
// walks no chains and touches no agent state.
struct Crowd::Grid {
  struct Item {
    int index;
    float x, y, z, height;
  };
  float inverse = 1;
  int originX = 0, originZ = 0, width = 1, height = 1;  // the region, in cells
  std::vector<int> start;                               // per cell, its first item; one more at the end
  std::vector<int> fill;
  std::vector<Item> items;

  void Init(const dtNavMesh& mesh, float cellSize, int maxAgents) {
    float bmin[3] = {0, 0, 0}, bmax[3] = {0, 0, 0};
    bool any = false;
    for (int t = 0; t < mesh.getMaxTiles(); ++t) {
      const dtMeshTile* tile = mesh.getTile(t);
      if (!tile || !tile->header) continue;
      if (!any) {
        dtVcopy(bmin, tile->header->bmin);
        dtVcopy(bmax, tile->header->bmax);
      }
      any = true;
      dtVmin(bmin, tile->header->bmin);
      dtVmax(bmax, tile->header->bmax);
    }
    // Agents stand on the mesh; a margin of cells takes their squares beyond its edge.
    float cell = std::max(cellSize, 0.01f);
    cell = std::max({cell, (bmax[0] - bmin[0]) / (kMaxGridSide - 2 * kGridMargin),
                     (bmax[2] - bmin[2]) / (kMaxGridSide - 2 * kGridMargin)});
    inverse = 1.0f / cell;
    originX = static_cast<int>(std::floor(bmin[0] * inverse)) - kGridMargin;
    originZ = static_cast<int>(std::floor(bmin[2] * inverse)) - kGridMargin;
    width = static_cast<int>(std::floor(bmax[0] * inverse)) + kGridMargin - originX + 1;
    height = static_cast<int>(std::floor(bmax[2] * inverse)) + kGridMargin - originZ + 1;
    start.assign(static_cast<size_t>(width) * height + 1, 0);
    fill.assign(static_cast<size_t>(width) * height, 0);
    items.reserve(static_cast<size_t>(maxAgents) * 4);
  }

  // The region's cells [x0, x1] × [z0, z1] a square overlaps; false when it lies outside.
  bool Cells(float minX, float minZ, float maxX, float maxZ, int& x0, int& z0, int& x1, int& z1) const {
    x0 = std::max(static_cast<int>(std::floor(minX * inverse)) - originX, 0);
    z0 = std::max(static_cast<int>(std::floor(minZ * inverse)) - originZ, 0);
    x1 = std::min(static_cast<int>(std::floor(maxX * inverse)) - originX, width - 1);
    z1 = std::min(static_cast<int>(std::floor(maxZ * inverse)) - originZ, height - 1);
    return x0 <= x1 && z0 <= z1;
  }

  void Build(const std::vector<std::unique_ptr<CrowdAgent>>& agents, const std::vector<int>& active) {
    std::fill(start.begin(), start.end(), 0);
    int x0, z0, x1, z1;
    for (int i : active) {
      const CrowdAgent& ag = *agents[i];
      const float r = ag.params.radius;
      if (!Cells(ag.npos[0] - r, ag.npos[2] - r, ag.npos[0] + r, ag.npos[2] + r, x0, z0, x1, z1)) continue;
      for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) ++start[static_cast<size_t>(z) * width + x + 1];
    }
    for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
    items.resize(static_cast<size_t>(start.back()));
    std::copy(start.begin(), start.end() - 1, fill.begin());
    // Latest added first: the agents in reverse slot order.
    for (size_t k = active.size(); k-- > 0;) {
      const int i = active[k];
      const CrowdAgent& ag = *agents[i];
      const float r = ag.params.radius;
      if (!Cells(ag.npos[0] - r, ag.npos[2] - r, ag.npos[0] + r, ag.npos[2] + r, x0, z0, x1, z1)) continue;
      const Item item{i, ag.npos[0], ag.npos[1], ag.npos[2], ag.params.height};
      for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
          items[static_cast<size_t>(fill[static_cast<size_t>(z) * width + x]++)] = item;
    }
  }

  // The agents within the range of `self` whose heights overlap its own, nearest first.
  int Neighbours(int self, const CrowdAgent& ag, CrowdWorker& w, CrowdNeighbour* out) const {
    const float range = ag.params.collisionQueryRange;
    const float* p = ag.npos;
    int x0, z0, x1, z1;
    if (!Cells(p[0] - range, p[2] - range, p[0] + range, p[2] + range, x0, z0, x1, z1)) return 0;
    if (++w.seenStamp == 0) {  // wrapped: old stamps could match again
      std::fill(w.seen.begin(), w.seen.end(), 0u);
      w.seenStamp = 1;
    }
    int candidates = 0, count = 0;
    for (int z = z0; z <= z1; ++z) {
      for (int x = x0; x <= x1; ++x) {
        const size_t c = static_cast<size_t>(z) * width + x;
        for (int k = start[c]; k < start[c + 1]; ++k) {
          const Item& item = items[static_cast<size_t>(k)];
          if (w.seen[static_cast<size_t>(item.index)] == w.seenStamp) continue;
          if (candidates >= kGridCandidates) return count;
          w.seen[static_cast<size_t>(item.index)] = w.seenStamp;
          ++candidates;
          if (item.index == self) continue;
          const float dy = p[1] - item.y;
          if (std::fabs(dy) >= (ag.params.height + item.height) * 0.5f) continue;
          const float dx = p[0] - item.x, dz = p[2] - item.z;
          const float distanceSqr = dx * dx + dz * dz;
          if (distanceSqr > range * range) continue;
          count = AddNeighbour(item.index, distanceSqr, out, count);
        }
      }
    }
    return count;
  }
};

struct Crowd::Arena {
  tbb::task_arena arena;
};

// ---- agents and workers -------------------------------------------------------------------

CrowdAgent::CrowdAgent() {
  corridor.init(kCrowdMaxPath);
}

CrowdWorker::CrowdWorker() = default;

CrowdWorker::~CrowdWorker() {
  dtFreeObstacleAvoidanceQuery(avoidance);
  dtFreeNavMeshQuery(query);
}

Crowd::Crowd() : grid(std::make_unique<Grid>()), arena(std::make_unique<Arena>()) {}
Crowd::~Crowd() = default;

bool Crowd::Init(int maxAgents, float gridCell, const dtNavMesh* inMesh, int threads) {
  mesh = inMesh;
  agents.clear();
  for (int i = 0; i < maxAgents; ++i) agents.push_back(std::make_unique<CrowdAgent>());
  activeList.clear();
  activeList.reserve(maxAgents);
  grid->Init(*mesh, gridCell, maxAgents);

  workers.clear();
  threadCount = 0;
  SetThreads(threads);
  return !workers.empty() && workers.size() == static_cast<size_t>(threadCount);
}

int ThreadCount(int requested) {
  return requested > 0 ? requested : std::clamp(tbb::info::default_concurrency(), 1, kDefaultThreadsMax);
}

void Crowd::SetThreads(int requested) {
  chooses = requested <= 0;
  const int threads = ThreadCount(requested);
  if (threads == threadCount) return;
  threadCount = threads;
  if (arena->arena.is_active()) arena->arena.terminate();
  arena->arena.initialize(threads);
  while (workers.size() > static_cast<size_t>(threads)) workers.pop_back();
  while (workers.size() < static_cast<size_t>(threads)) {
    auto w = std::make_unique<CrowdWorker>();
    w->seen.assign(agents.size(), 0u);
    w->query = dtAllocNavMeshQuery();
    w->avoidance = dtAllocObstacleAvoidanceQuery();
    if (!w->query || !w->avoidance || dtStatusFailed(w->query->init(mesh, kQueryNodes)) ||
        !w->avoidance->init(kCrowdMaxNeighbours, kMaxWallSegments))
      break;
    workers.push_back(std::move(w));
  }
  // Every thread of the arena needs its scratch: with fewer set up, fewer threads.
  if (workers.size() != static_cast<size_t>(threads)) {
    threadCount = static_cast<int>(workers.size());
    arena->arena.terminate();
    if (threadCount > 0) arena->arena.initialize(threadCount);
  }
}

int Crowd::AddAgent(dtPolyRef ref, const float* pos, const CrowdAgentParams& params) {
  for (int i = 0; i < MaxAgents(); ++i) {
    if (agents[i]->active) continue;
    agents[i]->active = true;
    agents[i]->params = params;
    ResetAgent(i, ref, pos);
    return i;
  }
  return -1;
}

void Crowd::ResetAgent(int index, dtPolyRef ref, const float* pos) {
  CrowdAgent& ag = *agents[index];
  ResetMoveTarget(index);
  ag.corridor.reset(ref, pos);
  ag.boundary.reset();
  ag.partial = false;
  ag.topologyOptTime = 0;
  ag.targetReplanTime = 0;
  ag.neighbourCount = 0;
  ag.cornerCount = 0;
  dtVset(ag.nvel, 0, 0, 0);
  dtVset(ag.vel, 0, 0, 0);
  dtVset(ag.dvelShown, 0, 0, 0);
  dtVcopy(ag.npos, pos);
  ag.desiredSpeed = 0;
}

void Crowd::RemoveAgent(int index) {
  if (index >= 0 && index < MaxAgents()) agents[index]->active = false;
}

void Crowd::SetParams(int index, const CrowdAgentParams& params) {
  agents[index]->params = params;
}

void Crowd::ResetMoveTarget(int index) {
  CrowdAgent& ag = *agents[index];
  ag.hasTarget = false;
  ag.targetRef = 0;
  dtVset(ag.targetPos, 0, 0, 0);
  dtVset(ag.dvel, 0, 0, 0);
}

void Crowd::SetPath(int index, const float* end, const dtPolyRef* path, int count, dtPolyRef targetRef,
                    const float* targetPos, bool partial) {
  CrowdAgent& ag = *agents[index];
  ag.corridor.setCorridor(end, path, count);
  ag.boundary.reset();
  ag.partial = partial;
  ag.hasTarget = true;
  ag.targetRef = targetRef;
  dtVcopy(ag.targetPos, targetPos);
  ag.targetReplanTime = 0;
}

// ---- the step -----------------------------------------------------------------------------

void Crowd::Update(float deltaTime, CrowdClient& client) {
  activeList.clear();
  int work = 0;  // as the flags of the step before tell
  for (int i = 0; i < MaxAgents(); ++i) {
    if (!agents[i]->active) continue;
    activeList.push_back(i);
    work += (agents[i]->params.updateFlags & kObstacleAvoidance) ? kAvoidingWork : 1;
  }
  if (workers.empty()) return;
  if (!(deltaTime > 0)) {
    for (int i : activeList) client.BeginAgentStep(i, *agents[i], *workers[0]);
    return;
  }

  // The one agent whose path topology is optimised: the one that waited longest.
  topologyPick = -1;
  float longest = 0;
  for (int i : activeList) {
    CrowdAgent& ag = *agents[i];
    if (!ag.hasTarget || !(ag.params.updateFlags & kOptimizeTopology)) continue;
    ag.topologyOptTime += deltaTime;
    if (ag.topologyOptTime >= kTopologyOptimizeAfter && (topologyPick < 0 || ag.topologyOptTime > longest)) {
      topologyPick = i;
      longest = ag.topologyOptTime;
    }
  }
  bool anyNeighbours = false;
  for (int i : activeList) anyNeighbours = anyNeighbours || agents[i]->params.collisionQueryRange > 0;
  if (anyNeighbours) grid->Build(agents, activeList);

  const bool parallel = threadCount > 1 && work >= kParallelWork && (!chooses || ChooseParallel());
  const auto start = std::chrono::steady_clock::now();
  if (parallel)
    arena->arena.execute([&] { RunPhases(deltaTime, client, true); });
  else
    RunPhases(deltaTime, client, false);
  if (work >= kParallelWork) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    StepTiming& t = parallel ? parallelTiming : serialTiming;
    const double perWork = seconds / work;
    t.perWork = t.samples ? t.perWork + kTimingWeight * (perWork - t.perWork) : perWork;
    ++t.samples;
  }
}

bool Crowd::ChooseParallel() {
  ++timedSteps;
  if (serialTiming.samples < kTimingWarmUp) return false;
  if (parallelTiming.samples < kTimingWarmUp) return true;
  const bool parallelFaster = parallelTiming.perWork < serialTiming.perWork;
  return timedSteps % kProbeEvery == 0 ? !parallelFaster : parallelFaster;
}

template <typename Body>
void Crowd::Phase(bool parallel, const Body& body) {
  const int n = static_cast<int>(activeList.size());
  if (!parallel) {
    for (int k = 0; k < n; ++k) body(activeList[k], *workers[0]);
    return;
  }
  tbb::parallel_for(tbb::blocked_range<int>(0, n, kGrain), [&](const tbb::blocked_range<int>& r) {
    CrowdWorker& w = *workers[tbb::this_task_arena::current_thread_index()];
    for (int k = r.begin(); k != r.end(); ++k) body(activeList[k], w);
  });
}

void Crowd::RunPhases(float deltaTime, CrowdClient& client, bool parallel) {
  Phase(parallel, [&](int i, CrowdWorker& w) {
    SteerAgent(i, w, deltaTime, client);
    PlanVelocity(i, w, deltaTime);
  });
  // The first collision rounds cost less than handing them out; the last one moves agents
  // along the mesh, which does not.
  for (int round = 0; round + 1 < kCollisionRounds; ++round)
    Phase(false, [&](int i, CrowdWorker& w) { Collide(i, round, w, deltaTime, client); });
  Phase(parallel, [&](int i, CrowdWorker& w) { Collide(i, kCollisionRounds - 1, w, deltaTime, client); });
}

void Crowd::SteerAgent(int index, CrowdWorker& w, float deltaTime, CrowdClient& client) {
  CrowdAgent& ag = *agents[index];
  client.BeginAgentStep(index, ag, w);
  const dtQueryFilter* filter = &filters[ag.params.filter];

  if (ag.hasTarget) {
    if (index == topologyPick) {
      ag.corridor.optimizePathTopology(w.query, filter);
      ag.topologyOptTime = 0;
    }
    ag.targetReplanTime += deltaTime;
    if (ag.targetReplanTime > kReplanDelay && ag.corridor.getPathCount() < kReplanLookahead &&
        ag.corridor.getLastPoly() != ag.targetRef)
      Replan(ag, w);
  }

  ag.neighbourCount = ag.params.collisionQueryRange > 0 ? grid->Neighbours(index, ag, w, ag.neighbours) : 0;

  if (!ag.hasTarget) return;  // its desired velocity stays as it was (zero once reset)
  ag.cornerCount = ag.corridor.findCorners(ag.cornerVerts, ag.cornerFlags, ag.cornerPolys, kCrowdMaxCorners,
                                           w.query, filter);
  // Straight on to the corner after next when it is in sight.
  if ((ag.params.updateFlags & kOptimizeVisibility) && ag.cornerCount > 0) {
    const float* target = &ag.cornerVerts[std::min(1, ag.cornerCount - 1) * 3];
    ag.corridor.optimizePathVisibility(target, ag.params.pathOptimizationRange, w.query, filter);
  }

  float dvel[3];
  if (ag.params.updateFlags & kAnticipateTurns)
    SmoothSteerDirection(ag, dvel);
  else
    StraightSteerDirection(ag, dvel);
  // Slowing down within two radii of the end (the owner's speed cap makes up for it).
  const float slowDownRadius = ag.params.radius * 2;
  const float speedScale = DistanceToGoal(ag, slowDownRadius) / slowDownRadius;
  ag.desiredSpeed = ag.params.maxSpeed;
  dtVscale(dvel, dvel, ag.desiredSpeed * speedScale);

  if (ag.params.updateFlags & kSeparation) {
    const float separationDist = ag.params.collisionQueryRange;
    const float invSeparationDist = 1.0f / separationDist;
    float weights = 0;
    float disp[3] = {0, 0, 0};
    for (int j = 0; j < ag.neighbourCount; ++j) {
      const CrowdAgent& nei = *agents[ag.neighbours[j].index];
      float diff[3];
      dtVsub(diff, ag.npos, nei.npos);
      diff[1] = 0;
      const float distSqr = dtVlenSqr(diff);
      if (distSqr < 0.00001f || distSqr > separationDist * separationDist) continue;
      const float dist = std::sqrt(distSqr);
      const float weight = ag.params.separationWeight * (1.0f - dtSqr(dist * invSeparationDist));
      dtVmad(disp, disp, diff, weight / dist);
      weights += 1.0f;
    }
    if (weights > 0.0001f) {
      dtVmad(dvel, dvel, disp, 1.0f / weights);
      const float speedSqr = dtVlenSqr(dvel);
      const float desiredSqr = dtSqr(ag.desiredSpeed);
      if (speedSqr > desiredSqr) dtVscale(dvel, dvel, desiredSqr / speedSqr);
    }
  }
  dtVcopy(ag.dvel, dvel);
}

void Crowd::Replan(CrowdAgent& ag, CrowdWorker& w) {
  const dtQueryFilter* filter = &filters[ag.params.filter];
  int n = 0;
  dtStatus status = w.query->findPath(ag.corridor.getFirstPoly(), ag.targetRef, ag.npos, ag.targetPos, filter,
                                      w.path, &n, kCrowdMaxPath);
  ag.targetReplanTime = 0;
  if (dtStatusFailed(status) || n == 0) return;  // keeps walking the corridor it has
  const bool partial = w.path[n - 1] != ag.targetRef;
  const bool cutShort = partial && (n == kCrowdMaxPath || dtStatusDetail(status, DT_OUT_OF_NODES));
  float end[3];
  dtVcopy(end, ag.targetPos);
  if (partial) w.query->closestPointOnPoly(w.path[n - 1], ag.targetPos, end, nullptr);
  ag.corridor.setCorridor(end, w.path, n);
  ag.boundary.reset();
  ag.partial = partial;
  // A target that cannot be reached becomes the nearest reachable point, planned no more.
  if (partial && !cutShort) {
    ag.targetRef = w.path[n - 1];
    dtVcopy(ag.targetPos, end);
  }
}

void Crowd::PlanVelocity(int index, CrowdWorker& w, float deltaTime) {
  CrowdAgent& ag = *agents[index];
  if (ag.params.updateFlags & kObstacleAvoidance) {
    const dtQueryFilter* filter = &filters[ag.params.filter];
    // Wall segments are gathered again only after the agent has walked a quarter of its range.
    const float refresh = ag.params.collisionQueryRange * 0.25f;
    if (dtVdist2DSqr(ag.npos, ag.boundary.getCenter()) > dtSqr(refresh))
      ag.boundary.update(ag.corridor.getFirstPoly(), ag.npos, ag.params.collisionQueryRange, w.query, filter);
    dtObstacleAvoidanceQuery& q = *w.avoidance;
    q.reset();
    for (int j = 0; j < ag.neighbourCount; ++j) {
      const CrowdAgent& nei = *agents[ag.neighbours[j].index];
      q.addCircle(nei.npos, nei.params.radius, nei.vel, nei.dvelShown);
    }
    for (int j = 0; j < ag.boundary.getSegmentCount(); ++j) {
      const float* s = ag.boundary.getSegment(j);
      if (dtTriArea2D(ag.npos, s, s + 3) < 0.0f) continue;  // a wall seen from behind
      q.addSegment(s, s + 3);
    }
    q.sampleVelocityAdaptive(ag.npos, ag.params.radius, ag.desiredSpeed, ag.vel, ag.dvel, ag.nvel,
                             &avoidance[ag.params.avoidanceType]);
  } else {
    dtVcopy(ag.nvel, ag.dvel);
  }

  // The new velocity within the acceleration limit, and where it takes the agent. Kept aside:
  // other agents still read this step's velocity and position.
  const float maxDelta = ag.params.maxAcceleration * deltaTime;
  float dv[3];
  dtVsub(dv, ag.nvel, ag.vel);
  const float ds = dtVlen(dv);
  if (ds > maxDelta) dtVscale(dv, dv, maxDelta / ds);
  dtVadd(ag.stepVel, ag.vel, dv);
  if (dtVlen(ag.stepVel) > 0.0001f) {
    dtVmad(ag.stepPos[0], ag.npos, ag.stepVel, deltaTime);
  } else {
    dtVset(ag.stepVel, 0, 0, 0);
    dtVcopy(ag.stepPos[0], ag.npos);
  }
}

void Crowd::Collide(int index, int round, CrowdWorker& w, float deltaTime, CrowdClient& client) {
  CrowdAgent& ag = *agents[index];
  if (round == 0) dtVcopy(ag.vel, ag.stepVel);  // no one reads velocities from here on
  const int from = round & 1;
  const float* p = ag.stepPos[from];
  float disp[3] = {0, 0, 0};
  float weights = 0;
  for (int j = 0; j < ag.neighbourCount; ++j) {
    const int other = ag.neighbours[j].index;
    const CrowdAgent& nei = *agents[other];
    float diff[3];
    dtVsub(diff, p, nei.stepPos[from]);
    diff[1] = 0;
    const float reach = ag.params.radius + nei.params.radius;
    float dist = dtVlenSqr(diff);
    if (dist > reach * reach) continue;
    dist = std::sqrt(dist);
    float pen = reach - dist;
    if (dist < 0.0001f) {
      // On top of each other: the two push apart sideways to their desired directions.
      if (index > other)
        dtVset(diff, -ag.dvel[2], 0, ag.dvel[0]);
      else
        dtVset(diff, ag.dvel[2], 0, -ag.dvel[0]);
      pen = 0.01f;
    } else {
      pen = (1.0f / dist) * (pen * 0.5f) * kCollisionResolveFactor;
    }
    dtVmad(disp, disp, diff, pen);
    weights += 1.0f;
  }
  if (weights > 0.0001f) dtVscale(disp, disp, 1.0f / weights);
  float moved[3];
  dtVadd(moved, p, disp);

  if (round + 1 < kCollisionRounds) {
    dtVcopy(ag.stepPos[from ^ 1], moved);
    return;
  }
  // The last round moves the agent along the mesh surface; the corridor follows. Its desired
  // velocity is shown to the others from now on.
  dtVcopy(ag.dvelShown, ag.dvel);
  const dtQueryFilter* filter = &filters[ag.params.filter];
  ag.corridor.movePosition(moved, w.query, filter);
  dtVcopy(ag.npos, ag.corridor.getPos());
  if (!ag.hasTarget) {
    ag.corridor.reset(ag.corridor.getFirstPoly(), ag.npos);
    ag.partial = false;
  }
  client.EndAgentStep(index, ag, deltaTime);
}

}  // namespace eng::nav
