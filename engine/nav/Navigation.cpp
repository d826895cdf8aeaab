// Navigation system and agents over Detour and the module's own crowd (nav/Crowd.h).
// The system owns the mesh, a query for sampling, and one crowd. Agents join the crowd while
// enabled and on the mesh. Paths are planned here, in full, at the first crowd update after
// SetDestination, and written into the crowd agent's corridor; the crowd then steers, avoids
// and moves. Arrival, braking and stopping are done here by capping the crowd agent's speed,
// so an agent keeps its path while it stands at its destination. Planning and the speed cap
// run inside the crowd's first phase, per agent and possibly on a worker thread, so they
// touch only that agent's state.
// Depends on: core, scene (registry), nav/NavBuild.h, nav/Crowd.h, Detour.
#include "engine/nav/Navigation.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/nav/Crowd.h"
#include "engine/nav/NavBuild.h"
#include "engine/core/Registry.h"

template <>
struct eng::EnumNames<eng::ObstacleAvoidanceType> {
  static constexpr const char* kNames[] = {"None", "LowQuality", "MediumQuality", "GoodQuality",
                                           "HighQuality"};
  static constexpr const char* const* names = kNames;
  static constexpr size_t count = 5;
};

namespace eng {

namespace {

using nav::CrowdAgent;

constexpr int kMaxAgents = 1024;
constexpr int kMaxPath = nav::kCrowdMaxPath;  // polygons per corridor
constexpr int kMaxStraight = 256;
constexpr int kQueryNodes = 2048;
constexpr float kPlacementRange = 3.0f;    // how far from the mesh an agent may be put on it
constexpr float kDestinationRange = 5.0f;  // how far from the mesh a destination may lie
// An agent this far beyond its stopping distance counts as arrived (the crowd itself stops
// steering within 1 cm of the goal); pushed this far away again, it walks back.
constexpr float kArriveSlack = 0.02f;
constexpr float kResumeSlack = 0.3f;
// Braking uses a little less than the full deceleration so a frame of lag cannot overshoot.
constexpr float kBrakeShare = 0.85f;
// A transform further than this from where this module put it was moved by other code; the
// part proportional to the distance from the origin absorbs parent-transform rounding.
constexpr float kMovedAbsolute = 1e-3f;
constexpr float kMovedRelative = 1e-5f;
constexpr float kSeparationWeight = 1.0f;
// Neighbours and walls an avoiding agent takes into account lie within this many radii. The
// crowd keeps only the nearest six neighbours, so a wider range mostly adds wall segments to
// every avoidance sample and grid cells to every neighbour query.
constexpr float kQueryRadii = 6.0f;
// The crowd's neighbour grid cells, in mesh agent radii: four times Detour's usual three
// radii, so a neighbour query touches a few cells instead of dozens.
constexpr float kGridCellRadii = 12.0f;
constexpr float kInf = std::numeric_limits<float>::infinity();

Vec3 ToVec(const float* v) {
  return {v[0], v[1], v[2]};
}
void ToArray(Vec3 v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

// The nearest point by true distance over every polygon the query box touches (Detour's own
// nearest-polygon search ranks by a box metric, not by distance).
class NearestPoly : public dtPolyQuery {
 public:
  NearestPoly(const dtNavMeshQuery& inQuery, const float* inCenter, float maxDistance)
      : query(inQuery), center(inCenter), bestSqr(maxDistance * maxDistance) {}
  void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
    for (int i = 0; i < count; ++i) {
      float p[3];
      if (dtStatusFailed(query.closestPointOnPoly(refs[i], center, p, nullptr))) continue;
      float d = dtVdistSqr(center, p);
      if (d > bestSqr) continue;
      bestSqr = d;
      best = refs[i];
      dtVcopy(point, p);
    }
  }

  const dtNavMeshQuery& query;
  const float* center;
  float bestSqr;
  dtPolyRef best = 0;
  float point[3] = {0, 0, 0};
};

// Distance along the corners the crowd found at its last update, or -1 when the path runs
// beyond them. No corners with a path means the crowd considers the goal reached.
float CornerDistance(const CrowdAgent& ag) {
  if (ag.cornerCount == 0) return dtVdist(ag.npos, ag.corridor.getTarget());
  if (!(ag.cornerFlags[ag.cornerCount - 1] & DT_STRAIGHTPATH_END)) return -1;
  float d = dtVdist(ag.npos, ag.cornerVerts);
  for (int i = 1; i < ag.cornerCount; ++i) d += dtVdist(&ag.cornerVerts[(i - 1) * 3], &ag.cornerVerts[i * 3]);
  return d;
}

}  // namespace

// ---- state --------------------------------------------------------------------------------

struct NavMeshAgent::Impl {
  NavigationSystem::Impl* nav = nullptr;  // the World's navigation; it outlives every agent
  // The agent as seen at the start of this update; null when its handle is gone (destroyed,
  // not yet flushed), and the crowd then leaves its settings as they were.
  const NavMeshAgent* stepAgent = nullptr;
  int entry = -1;                         // index in the system's agent list; -1 while disabled
  int crowdIndex = -1;                    // -1: off the mesh
  int filter = 0;                         // the crowd's query filter for areaMask
  bool pending = false;
  bool hasPath = false;
  bool arrived = false;
  bool stopped = false;
  bool cornersFresh = false;  // the crowd has stepped since the path was set
  bool wrote = false;
  bool finished = false;          // this update's results were written in the crowd's last phase
  unsigned char updateFlags = 0;  // the crowd flags the settings ask for
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
  Vec3 destination;  // the mesh point asked for
  dtPolyRef destinationRef = 0;
  Vec3 written;  // what this module last wrote to the transform, to notice moves by others
  Vec3 meshPos;  // the crowd position after the last update
  uint64_t remainingTick = ~0ull;
  float remaining = 0;

  void ClearPath() {
    pending = hasPath = arrived = cornersFresh = false;
    status = NavMeshPathStatus::PathInvalid;
  }
};

struct NavigationSystem::Impl final : nav::CrowdClient {
  struct Entry {
    Ref<NavMeshAgent> agent;
    NavMeshAgent::Impl* state;  // owned by the agent, which leaves this list before it goes
  };

  explicit Impl(World& inWorld) : world(inWorld) {}
  ~Impl() { FreeMesh(); }

  World& world;
  const Scene* builtFor = nullptr;  // the scene the mesh was built from
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  std::unique_ptr<nav::Crowd> crowd;
  std::vector<Entry> entries;
  std::vector<NavMeshAgent::Impl*> byCrowdIndex = std::vector<NavMeshAgent::Impl*>(kMaxAgents, nullptr);
  std::vector<nav::CarvedPoly> carved;  // polygons under carving obstacles
  NavBuildSettings built;               // the settings of the current mesh
  unsigned short filterFlags[nav::kCrowdMaxFilters] = {0xffff};
  int filterCount = 1;
  int threads = 0;  // worker threads of the crowd; 0: one per hardware thread
  double buildMilliseconds = 0;
  uint64_t tick = 0;
  bool crowdFullWarned = false;
  bool filtersFullWarned = false;
  // Scratch for path lengths, so a frame allocates nothing.
  float straight[kMaxStraight * 3];
  unsigned char straightFlags[kMaxStraight];
  dtPolyRef straightRefs[kMaxStraight];

  // During a scene load the new scene's objects come alive before the mesh is rebuilt for
  // it; until then the old scene's mesh must not place or answer for them.
  bool Current() const { return mesh && builtFor == world.ActiveScene(); }

  void FreeMesh() {
    for (Entry& e : entries) {
      e.state->crowdIndex = -1;
      e.state->ClearPath();
    }
    std::fill(byCrowdIndex.begin(), byCrowdIndex.end(), nullptr);
    crowd.reset();
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    query = nullptr;
    mesh = nullptr;
    carved.clear();
  }

  bool Nearest(Vec3 source, float maxDistance, const dtQueryFilter& filter, dtPolyRef& outRef, Vec3& outPoint,
               float& outDistance) const {
    if (!query || !(maxDistance > 0)) return false;
    float c[3], extents[3] = {maxDistance, maxDistance, maxDistance};
    ToArray(source, c);
    NearestPoly nearest(*query, c, maxDistance);
    query->queryPolygons(c, extents, &filter, &nearest);
    if (!nearest.best) return false;
    outRef = nearest.best;
    outPoint = ToVec(nearest.point);
    outDistance = std::sqrt(nearest.bestSqr);
    return true;
  }

  // The crowd keeps one filter per distinct mask in use.
  int FilterSlot(int areaMask) {
    auto flags = static_cast<unsigned short>(areaMask & 0xffff);
    for (int i = 0; i < filterCount; ++i)
      if (filterFlags[i] == flags) return i;
    if (filterCount == nav::kCrowdMaxFilters) {
      if (!filtersFullWarned)
        Log::Warning("navigation: more than 16 different agent area masks; the rest walk every area");
      filtersFullWarned = true;
      return 0;
    }
    filterFlags[filterCount] = flags;
    if (crowd) crowd->Filter(filterCount).setIncludeFlags(flags);
    return filterCount++;
  }

  static nav::CrowdAgentParams Params(const NavMeshAgent& a, int filter) {
    nav::CrowdAgentParams p;
    p.radius = std::max(a.radius, 0.01f);
    p.height = std::max(a.height, 0.01f);
    p.maxAcceleration = std::max(a.acceleration, 0.0f);
    p.maxSpeed = std::max(a.speed, 0.0f);
    const bool avoid = a.obstacleAvoidanceType != ObstacleAvoidanceType::None;
    const int priority = std::clamp(a.avoidancePriority, 0, 99);
    // Without avoidance the agent sees no neighbours at all: no avoidance, no separation, no
    // collision push, so it walks through others.
    p.collisionQueryRange = avoid ? p.radius * kQueryRadii : 0.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = kSeparationWeight * (0.25f + 1.5f * static_cast<float>(priority) / 99.0f);
    p.updateFlags = nav::kAnticipateTurns | nav::kOptimizeVisibility | nav::kOptimizeTopology;
    if (avoid) p.updateFlags |= nav::kObstacleAvoidance | nav::kSeparation;
    // Avoidance settings come in pairs per quality: the second, for important agents (priority
    // below 50), weighs collisions less, so they hold their line while others give way.
    int quality = std::clamp(static_cast<int>(a.obstacleAvoidanceType) - 1, 0, 3);
    p.avoidanceType = static_cast<unsigned char>(avoid ? quality * 2 + (priority < 50 ? 1 : 0) : 0);
    p.filter = static_cast<unsigned char>(filter);
    return p;
  }

  void SetUpCrowd(float meshAgentRadius) {
    crowd = std::make_unique<nav::Crowd>();
    if (!crowd->Init(kMaxAgents, meshAgentRadius * kGridCellRadii, mesh, threads)) {
      Log::Error("navigation: the crowd could not be set up");
      crowd.reset();
      return;
    }
    for (int i = 0; i < filterCount; ++i) crowd->Filter(i).setIncludeFlags(filterFlags[i]);
    struct Quality {
      unsigned char divs, rings, depth;
    };
    static constexpr Quality kQualities[4] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    // Detour's usual weights; the sampling pattern and the bias per quality.
    dtObstacleAvoidanceParams base{};
    base.weightDesVel = 2.0f;
    base.weightCurVel = 0.75f;
    base.weightSide = 0.75f;
    base.weightToi = 2.5f;
    base.horizTime = 2.5f;
    base.gridSize = 33;
    for (int q = 0; q < 4; ++q) {
      for (int important = 0; important < 2; ++important) {
        dtObstacleAvoidanceParams p = base;
        p.velBias = 0.5f;
        p.adaptiveDivs = kQualities[q].divs;
        p.adaptiveRings = kQualities[q].rings;
        p.adaptiveDepth = kQualities[q].depth;
        if (important) {
          p.weightToi *= 0.5f;
          p.horizTime *= 0.6f;
        }
        crowd->SetAvoidance(q * 2 + important, p);
      }
    }
  }

  void Register(NavMeshAgent& a) {
    a.run->impl->entry = static_cast<int>(entries.size());
    entries.push_back({Ref<NavMeshAgent>(&a), a.run->impl});
  }

  void Unregister(NavMeshAgent::Impl& st) {
    RemoveFromCrowd(st);
    if (st.entry < 0) return;
    entries[st.entry] = entries.back();
    entries[st.entry].state->entry = st.entry;
    entries.pop_back();
    st.entry = -1;
  }

  void RemoveFromCrowd(NavMeshAgent::Impl& st) {
    if (crowd && st.crowdIndex >= 0) {
      crowd->RemoveAgent(st.crowdIndex);
      byCrowdIndex[st.crowdIndex] = nullptr;
    }
    st.crowdIndex = -1;
    st.ClearPath();
  }

  static void WriteTransform(const NavMeshAgent& a, NavMeshAgent::Impl& st, Vec3 meshPos) {
    st.meshPos = meshPos;
    if (!a.updatePosition) return;
    Vec3 p = meshPos + Vec3::Up() * a.baseOffset;
    a.transform().SetPosition(p);
    st.written = p;
    st.wrote = true;
  }

  // Puts the agent on the mesh at the nearest point to `near` (adding it to the crowd when it
  // is not in it); without a mesh point in range nothing changes.
  bool Place(NavMeshAgent& a, NavMeshAgent::Impl& st, Vec3 near) {
    if (!crowd) return false;
    int filter = FilterSlot(a.areaMask);
    dtPolyRef ref = 0;
    Vec3 point;
    float distance = 0;
    if (!Nearest(near, kPlacementRange, crowd->Filter(filter), ref, point, distance)) return false;
    float pos[3];
    ToArray(point, pos);
    st.filter = filter;
    st.ClearPath();
    if (st.crowdIndex < 0) {
      nav::CrowdAgentParams params = Params(a, filter);
      st.updateFlags = params.updateFlags;
      int index = crowd->AddAgent(ref, pos, params);
      if (index < 0) {
        if (!crowdFullWarned)
          Log::Warning("navigation: the crowd holds " + std::to_string(kMaxAgents) +
                       " agents; further agents stay off the mesh");
        crowdFullWarned = true;
        return false;
      }
      st.crowdIndex = index;
      byCrowdIndex[index] = &st;
    } else {
      // Keeps the crowd slot.
      crowd->ResetAgent(st.crowdIndex, ref, pos);
      crowd->EditAgent(st.crowdIndex).params.filter = static_cast<unsigned char>(filter);
    }
    WriteTransform(a, st, point);
    return true;
  }

  // Asks for a path to `target`, planned at the next update; false when no mesh point is near.
  bool Request(NavMeshAgent::Impl& st, Vec3 target) {
    dtPolyRef ref = 0;
    Vec3 point;
    float distance = 0;
    if (!Nearest(target, kDestinationRange, crowd->Filter(st.filter), ref, point, distance)) return false;
    st.pending = true;
    st.arrived = false;
    st.destination = point;
    st.destinationRef = ref;
    return true;
  }

  // Plans the whole path now and hands it to the crowd as a corridor it will simply follow.
  // Runs in the crowd's first phase: only this agent's state and the worker's scratch.
  void Plan(NavMeshAgent::Impl& st, CrowdAgent& ag, nav::CrowdWorker& w) {
    st.pending = false;
    st.arrived = false;
    st.cornersFresh = false;
    const dtQueryFilter* filter = &crowd->Filter(st.filter);
    float target[3];
    ToArray(st.destination, target);
    int n = 0;
    dtPolyRef* path = w.path;
    dtStatus status = w.query->findPath(ag.corridor.getFirstPoly(), st.destinationRef, ag.npos, target,
                                        filter, path, &n, kMaxPath);
    if (dtStatusFailed(status) || n == 0) {
      crowd->ResetMoveTarget(st.crowdIndex);
      st.hasPath = false;
      st.status = NavMeshPathStatus::PathInvalid;
      return;
    }
    const bool partial = path[n - 1] != st.destinationRef;
    // A search cut short by its limits is continued by the crowd's own replanning; a goal that
    // cannot be reached becomes the nearest reachable point.
    const bool cutShort = partial && (n == kMaxPath || dtStatusDetail(status, DT_OUT_OF_NODES));
    float end[3];
    dtVcopy(end, target);
    if (partial) w.query->closestPointOnPoly(path[n - 1], target, end, nullptr);
    crowd->SetPath(st.crowdIndex, end, path, n, partial && !cutShort ? path[n - 1] : st.destinationRef,
                   partial && !cutShort ? end : target, partial);
    st.hasPath = true;
    st.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  }

  // The crowd slows agents down within two radii of the goal by itself; the braking curve
  // here replaces that so an agent stops at its stopping distance and not short of it.
  static float SpeedCap(const NavMeshAgent& a, const NavMeshAgent::Impl& st, const CrowdAgent& ag) {
    if (st.stopped || st.arrived) return 0;
    const float speed = std::max(a.speed, 0.0f);
    if (!a.autoBraking || !st.hasPath) return speed;
    // A path planned this frame has no corners yet. The straight line to its end is the
    // shortest the path can be, so braking on it is never late: an agent whose destination
    // is set every frame (a chaser) still stops at its stopping distance.
    const float* end = ag.corridor.getTarget();
    float d = st.cornersFresh ? CornerDistance(ag) : dtVdist(ag.npos, end);
    if (d < 0) return speed;
    float room = std::max(d - std::max(a.stoppingDistance, 0.0f), 0.0f);
    float want = std::min(speed, std::sqrt(2.0f * kBrakeShare * std::max(a.acceleration, 0.01f) * room));
    float toGoal = !st.cornersFresh ? dtVdist2D(ag.npos, end)
                   : ag.cornerCount ? dtVdist2D(ag.npos, &ag.cornerVerts[(ag.cornerCount - 1) * 3])
                                    : 0.0f;
    float crowdScale = std::min(1.0f, toGoal / (2.0f * ag.params.radius));
    if (crowdScale < 1.0f) want = std::min(want / std::max(crowdScale, 1e-3f), 2.0f * speed);
    return want;
  }

  // On the last straight stretch to the goal. Obstacle avoidance treats the mesh edge as a
  // wall to keep clear of, so it would stall an agent short of a goal near the edge; the
  // crowd's collision push still keeps agents apart there.
  static bool FinalApproach(const NavMeshAgent::Impl& st, const CrowdAgent& ag) {
    if (!st.hasPath || !st.cornersFresh || ag.cornerCount > 1) return false;
    float d = CornerDistance(ag);
    return d >= 0 && d <= 2.0f * ag.params.radius;
  }

  // True when the crowd will give the agent no speed this update: a moving target gets the
  // speed cap, an agent without one keeps its last desired speed and velocity. Every
  // avoidance sample is then the zero velocity, so the sampling is skipped as it cannot
  // change the result.
  static bool Standing(const CrowdAgent& ag) {
    if (ag.hasTarget) return !(ag.params.maxSpeed > 0);
    return !(ag.desiredSpeed > 0) && ag.dvel[0] == 0 && ag.dvel[1] == 0 && ag.dvel[2] == 0;
  }

  float Remaining(NavMeshAgent::Impl& st) {
    const CrowdAgent* ag = &crowd->Agent(st.crowdIndex);
    if (st.cornersFresh) {
      float d = CornerDistance(*ag);
      if (d >= 0) return d;
    }
    if (st.remainingTick == tick) return st.remaining;
    int n = 0;
    query->findStraightPath(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(),
                            ag->corridor.getPathCount(), straight, straightFlags, straightRefs, &n,
                            kMaxStraight);
    float d = 0;
    for (int i = 1; i < n; ++i) d += dtVdist(&straight[(i - 1) * 3], &straight[i * 3]);
    if (n == 0) d = dtVdist(ag->npos, ag->corridor.getTarget());
    st.remainingTick = tick;
    st.remaining = d;
    return d;
  }

  // The crowd's first phase, per agent: the path asked for, and the settings read every frame.
  void BeginAgentStep(int index, CrowdAgent& ag, nav::CrowdWorker& w) override {
    NavMeshAgent::Impl* st = byCrowdIndex[index];
    if (!st || !st->stepAgent) return;
    const NavMeshAgent& a = *st->stepAgent;
    if (st->pending) Plan(*st, ag, w);
    ag.params.maxAcceleration = std::max(a.acceleration, 0.0f);
    ag.params.maxSpeed = SpeedCap(a, *st, ag);
    const bool avoid = !FinalApproach(*st, ag) && !Standing(ag);
    ag.params.updateFlags = avoid ? st->updateFlags : st->updateFlags & ~nav::kObstacleAvoidance;
  }

  // The crowd's last phase, per agent: an agent on a root object is done with there (its
  // arrival, transform and facing); the others after the phases, on the main thread.
  void EndAgentStep(int index, const CrowdAgent& ag, float deltaTime) override;
  void Finish(const NavMeshAgent& a, NavMeshAgent::Impl& st, const CrowdAgent& ag, float deltaTime);

  void Step(float deltaTime);
};

// ---- system -------------------------------------------------------------------------------

NavigationSystem::NavigationSystem(World& world) : impl(std::make_unique<Impl>(world)) {}

NavigationSystem::~NavigationSystem() {
  // Agents still enabled (a system torn down before its World's objects) forget it.
  for (auto& e : impl->entries) {
    e.state->crowdIndex = -1;
    e.state->entry = -1;
    e.state->nav = nullptr;
  }
  impl->entries.clear();
}

NavigationSystem& NavigationSystem::Of(World& world) {
  return *world.GetSystem<NavigationSystem>();
}

void NavigationSystem::SetWorkerThreads(int count) {
  impl->threads = std::max(count, 0);
  if (impl->crowd) impl->crowd->SetThreads(impl->threads);
}

int NavigationSystem::WorkerThreads() const {
  return impl->crowd ? impl->crowd->Threads() : nav::ThreadCount(impl->threads);
}

bool NavigationSystem::HasMesh() const {
  return impl->mesh != nullptr;
}
double NavigationSystem::LastBuildMilliseconds() const {
  return impl->buildMilliseconds;
}

bool NavigationSystem::Build() {
  Impl& s = *impl;
  auto start = std::chrono::steady_clock::now();
  auto finish = [&] {
    s.buildMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };

  // Agents keep their destinations across a rebuild.
  std::vector<std::pair<NavMeshAgent::Impl*, Vec3>> destinations;
  for (auto& e : s.entries)
    if (e.state->hasPath || e.state->pending) destinations.push_back({e.state, e.state->destination});
  s.FreeMesh();

  NavBuildSettings settings;
  const Scene* scene = s.world.ActiveScene();
  s.builtFor = scene;
  for (NavMeshSettings* ns : s.world.FindObjectsOfType<NavMeshSettings>(true))
    if (ns->object().GetScene() == scene) {
      settings = ns->Effective();
      break;
    }
  nav::InputMesh input;
  nav::GatherStaticGeometry(s.world, settings.maxSlope, input);
  int polygons = 0;
  std::vector<int> carvedIndices;
  s.mesh = nav::BuildMesh(input, settings, polygons, &carvedIndices);
  if (s.mesh) {
    s.built = settings;
    s.carved = nav::CarvedPolys(*s.mesh, carvedIndices);
    nav::ApplyObstacles(s.world, *s.mesh, s.carved, settings.agentRadius, settings.agentClimb);
    s.query = dtAllocNavMeshQuery();
    if (!s.query || dtStatusFailed(s.query->init(s.mesh, kQueryNodes))) {
      Log::Error("navigation: the mesh query could not be set up");
      s.FreeMesh();
    } else {
      s.SetUpCrowd(std::max(settings.agentRadius, 0.1f));
      if (!s.crowd) s.FreeMesh();
    }
  }
  if (!s.mesh) {
    finish();
    // Menus and loading screens have no ground on purpose; only a scene with agents is told.
    if (!s.world.FindObjectsOfType<NavMeshAgent>(true).empty())
      Log::Warning("navigation: scene \"" + (scene ? scene->name : std::string()) +
                   "\" has no walkable geometry; agents stay off the mesh");
    return false;
  }

  for (auto& e : s.entries) {
    NavMeshAgent* a = e.agent.Get();
    if (!a) continue;
    s.Place(*a, *e.state, a->transform().Position() - Vec3::Up() * a->baseOffset);
  }
  for (auto& [st, target] : destinations)
    if (st->crowdIndex >= 0) s.Request(*st, target);
  finish();
  return true;
}

bool NavigationSystem::SamplePosition(Vec3 source, NavMeshHit& outHit, float maxDistance, int areaMask) {
  outHit = NavMeshHit{};
  outHit.distance = kInf;
  auto flags = static_cast<unsigned short>(areaMask & 0xffff);
  if (!flags || !impl->Current()) return false;
  dtQueryFilter filter;
  filter.setIncludeFlags(flags);
  dtPolyRef ref = 0;
  Vec3 point;
  float distance = 0;
  if (!impl->Nearest(source, maxDistance, filter, ref, point, distance)) return false;
  unsigned short polyFlags = 0;
  impl->mesh->getPolyFlags(ref, &polyFlags);
  outHit.position = point;
  outHit.distance = distance;
  outHit.hit = true;
  outHit.mask = polyFlags;
  return true;
}

void NavigationSystem::SceneLoaded(Scene&) {
  Build();
}

void NavigationSystem::ObstaclesChanged() {
  if (impl->Current())
    nav::ApplyObstacles(impl->world, *impl->mesh, impl->carved, impl->built.agentRadius, impl->built.agentClimb);
}

void NavigationSystem::Update(float deltaTime) {
  impl->Step(deltaTime);
}

void NavigationSystem::Impl::Step(float deltaTime) {
  ++tick;
  if (!crowd) return;

  // Moves by other code. Paths asked for and the settings read every frame are taken up in
  // the crowd's first phase (BeginAgentStep).
  for (size_t i = 0; i < entries.size(); ++i) {
    NavMeshAgent* a = entries[i].agent.Get();
    NavMeshAgent::Impl& st = *entries[i].state;
    st.stepAgent = a;
    if (!a || st.crowdIndex < 0) continue;
    if (a->updatePosition && st.wrote) {
      Vec3 p = a->transform().Position();
      float tolerance = kMovedAbsolute + kMovedRelative * st.written.Length();
      if ((p - st.written).SqrLength() > tolerance * tolerance) {
        const bool wanted = st.hasPath || st.pending;
        const Vec3 target = st.destination;
        if (!Place(*a, st, p - Vec3::Up() * a->baseOffset)) {
          RemoveFromCrowd(st);
          continue;
        }
        if (wanted) Request(st, target);
      }
    }
  }

  // A paused game moves nothing: the crowd then only plans.
  crowd->Update(deltaTime, *this);
  if (!(deltaTime > 0)) return;

  // Agents on objects under a parent, after every agent on a root object has been moved.
  for (size_t i = 0; i < entries.size(); ++i) {
    NavMeshAgent* a = entries[i].agent.Get();
    NavMeshAgent::Impl& st = *entries[i].state;
    if (!a || st.crowdIndex < 0) continue;
    if (st.finished) {
      st.finished = false;
      continue;
    }
    Finish(*a, st, crowd->Agent(st.crowdIndex), deltaTime);
  }
}

void NavigationSystem::Impl::EndAgentStep(int index, const CrowdAgent& ag, float deltaTime) {
  NavMeshAgent::Impl* st = byCrowdIndex[index];
  // An object under a parent is written on the main thread: the parent may be another agent.
  if (!st || !st->stepAgent || st->stepAgent->object().Parent()) return;
  Finish(*st->stepAgent, *st, ag, deltaTime);
  st->finished = true;
}

void NavigationSystem::Impl::Finish(const NavMeshAgent& a, NavMeshAgent::Impl& st, const CrowdAgent& ag,
                                    float deltaTime) {
  st.cornersFresh = true;
  if (st.hasPath) {
    float d = CornerDistance(ag);
    float stop = std::max(a.stoppingDistance, 0.0f);
    if (!st.arrived && d >= 0 && d <= stop + kArriveSlack)
      st.arrived = true;
    else if (st.arrived && (d < 0 || d > stop + kResumeSlack))
      st.arrived = false;
  }
  Vec3 previous = st.meshPos;
  Vec3 pos = ToVec(ag.npos);
  WriteTransform(a, st, pos);
  if (a.updateRotation) {
    Vec3 dir = a.updateUpAxis ? Vec3{ag.vel[0], 0, ag.vel[2]} : pos - previous;
    float minSqr = a.updateUpAxis ? 1e-4f : 1e-8f;
    if (dir.SqrLength() > minSqr) {
      Transform& t = a.transform();
      Quat target = Quat::LookRotation(dir, Vec3::Up());
      t.SetRotation(Quat::RotateTowards(t.Rotation(), target, std::max(a.angularSpeed, 0.0f) * deltaTime));
    }
  }
}

// ---- agent --------------------------------------------------------------------------------

namespace {
// The agent's state when it is enabled and on the mesh, else null: every operation checks it.
NavMeshAgent::Impl* Live(NavMeshAgent::Impl* st) {
  return st && st->nav && st->entry >= 0 && st->crowdIndex >= 0 && st->nav->crowd ? st : nullptr;
}
}  // namespace

NavMeshAgent::~NavMeshAgent() {
  if (run->impl && run->impl->nav && run->impl->entry >= 0) run->impl->nav->Unregister(*run->impl);
  delete run->impl;
}

void NavMeshAgent::OnEnable() {
  auto* system = world().GetSystem<NavigationSystem>();
  if (!system) return;
  if (!run->impl) run->impl = new Impl;
  run->impl->nav = system->impl.get();
  if (run->impl->entry < 0) run->impl->nav->Register(*this);
  run->impl->stopped = false;
  run->impl->wrote = false;
  if (run->impl->nav->Current())
    run->impl->nav->Place(*this, *run->impl, transform().Position() - Vec3::Up() * baseOffset);
}

void NavMeshAgent::OnDisable() {
  if (run->impl && run->impl->nav && run->impl->entry >= 0) run->impl->nav->Unregister(*run->impl);
}

bool NavMeshAgent::SetDestination(Vec3 target) {
  Impl* st = Live(run->impl);
  return st && st->nav->Request(*st, target);
}

Vec3 NavMeshAgent::Destination() const {
  Impl* st = Live(run->impl);
  return st && (st->hasPath || st->pending) ? st->destination : transform().Position();
}

bool NavMeshAgent::PathPending() const {
  Impl* st = Live(run->impl);
  return st && st->pending;
}

bool NavMeshAgent::HasPath() const {
  Impl* st = Live(run->impl);
  return st && st->hasPath;
}

NavMeshPathStatus NavMeshAgent::PathStatus() const {
  Impl* st = Live(run->impl);
  return st ? st->status : NavMeshPathStatus::PathInvalid;
}

float NavMeshAgent::RemainingDistance() const {
  Impl* st = Live(run->impl);
  if (!st) return 0;
  if (st->pending) return kInf;
  if (!st->hasPath) return 0;
  const float d = st->nav->Remaining(*st);
  // An agent held at its goal stands within a hair of its stopping distance; it reports that
  // distance, so the usual arrival test (remaining <= stopping distance) holds while it stands.
  return st->arrived ? std::min(d, std::max(stoppingDistance, 0.0f)) : d;
}

bool NavMeshAgent::IsOnNavMesh() const {
  return Live(run->impl) != nullptr;
}

Vec3 NavMeshAgent::Velocity() const {
  Impl* st = Live(run->impl);
  return st ? ToVec(st->nav->crowd->Agent(st->crowdIndex).vel) : Vec3{};
}

bool NavMeshAgent::IsStopped() const {
  Impl* st = Live(run->impl);
  return st && st->stopped;
}

void NavMeshAgent::SetStopped(bool stopped) {
  if (Impl* st = Live(run->impl)) st->stopped = stopped;
}

void NavMeshAgent::ResetPath() {
  Impl* st = Live(run->impl);
  if (!st) return;
  st->nav->crowd->ResetMoveTarget(st->crowdIndex);
  st->ClearPath();
}

bool NavMeshAgent::Warp(Vec3 position) {
  // An agent that is enabled but off the mesh may be warped onto it.
  if (!run->impl || !run->impl->nav || run->impl->entry < 0 || !run->impl->nav->crowd ||
      !run->impl->nav->Current())
    return false;
  return run->impl->nav->Place(*this, *run->impl, position);
}

void NavMeshAgent::ApplySettings() {
  Impl* st = Live(run->impl);
  if (!st) return;
  NavigationSystem::Impl& nav = *st->nav;
  int filter = nav.FilterSlot(areaMask);
  bool refilter = filter != st->filter;
  st->filter = filter;
  nav::CrowdAgentParams params = NavigationSystem::Impl::Params(*this, filter);
  params.maxSpeed = nav.crowd->Agent(st->crowdIndex).params.maxSpeed;  // the braking cap stays
  st->updateFlags = params.updateFlags;
  nav.crowd->SetParams(st->crowdIndex, params);
  if (refilter && st->hasPath) st->pending = true;  // the old path may cross areas now excluded
}

// ---- settings and registration ------------------------------------------------------------

NavBuildSettings NavMeshSettings::Effective() const {
  const NavBuildSettings d;
  NavBuildSettings out = settings;
  auto pick = [](float flat, float def, float& slot) {
    if (flat != def) slot = flat;
  };
  pick(cellSize, d.cellSize, out.cellSize);
  pick(cellHeight, d.cellHeight, out.cellHeight);
  pick(agentRadius, d.agentRadius, out.agentRadius);
  pick(agentHeight, d.agentHeight, out.agentHeight);
  pick(agentClimb, d.agentClimb, out.agentClimb);
  pick(maxSlope, d.maxSlope, out.maxSlope);
  return out;
}

void RegisterNavComponents() {
  Registry& r = Registry::Global();
  r.Add<NavMeshAgent>("NavMeshAgent")
      .Field("speed", &NavMeshAgent::speed)
      .Field("angularSpeed", &NavMeshAgent::angularSpeed)
      .Field("acceleration", &NavMeshAgent::acceleration)
      .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .Field("radius", &NavMeshAgent::radius)
      .Field("height", &NavMeshAgent::height)
      .Field("baseOffset", &NavMeshAgent::baseOffset)
      .Field("autoBraking", &NavMeshAgent::autoBraking)
      .Field("updatePosition", &NavMeshAgent::updatePosition)
      .Field("updateRotation", &NavMeshAgent::updateRotation)
      .Field("updateUpAxis", &NavMeshAgent::updateUpAxis)
      .Field("areaMask", &NavMeshAgent::areaMask)
      .Field("avoidancePriority", &NavMeshAgent::avoidancePriority)
      .Field("obstacleAvoidanceType", &NavMeshAgent::obstacleAvoidanceType)
      .Op("ResetPath", &NavMeshAgent::ResetPath)
      .Op("SetStopped", &NavMeshAgent::SetStopped)
      .Op("ApplySettings", &NavMeshAgent::ApplySettings);
  r.Add<NavMeshObstacle>("NavMeshObstacle")
      .Field("center", &NavMeshObstacle::center)
      .Field("size", &NavMeshObstacle::size)
      .Field("carving", &NavMeshObstacle::carving);
  r.Add<NavMeshArea>("NavMeshArea")
      .Field("area", &NavMeshArea::area)
      .Field("notWalkable", &NavMeshArea::notWalkable);
  r.Add<NavMeshSettings>("NavMeshSettings")
      .Field("cellSize", &NavMeshSettings::cellSize)
      .Field("cellHeight", &NavMeshSettings::cellHeight)
      .Field("agentRadius", &NavMeshSettings::agentRadius)
      .Field("agentHeight", &NavMeshSettings::agentHeight)
      .Field("agentClimb", &NavMeshSettings::agentClimb)
      .Field("maxSlope", &NavMeshSettings::maxSlope);
}

}  // namespace eng
