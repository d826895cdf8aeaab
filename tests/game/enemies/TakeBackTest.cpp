// The player's take-back of a stolen worker, end to end through the real triggers: workers a
// stealer left at its base (Enemy workers placed in scene data, or one a stealer from the
// shipped template has just taken from the base) are touched by the player, offered through
// the steal-back button (a plain one) or the short filler (a marked one), ride on the player's
// head point, are put down in the base by walking into the base area and then earn again,
// which the player sees as a rising balance.
#include <functional>
#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Image.h"
#include "game/enemies/EnemyStealerAI.h"
#include "game/player/AttackSimpleAddon.h"
#include "tests/game/base/BaseFixture.h"

namespace {

using basetest::BaseWorld;
using Clips = std::vector<std::string>;

// The enemy base's two workers, as a scene places them: Enemy workers standing on their own,
// bound to no slot, one of them marked with its ad icon.
std::string StolenWorker(const std::string& name, eng::Vec3 at, bool marked) {
  std::string path = "/" + name;
  std::string p = "[" + std::to_string(at.x) + ", 0, " + std::to_string(at.z) + "]";
  std::string generator =
      R"({"type": "CoinGenerator", "workerType": "Enemy", "storedCoinsText": ")" + path + R"(/CoinLabel")";
  if (marked) generator += R"(, "isRewardedWorker": true, "adImg": ")" + path + R"(/AdIcon")";
  generator += "}";
  std::string children = R"({"name": "CoinLabel", "position": [0, 2.5, 0], "components": [
      {"type": "Text", "text": "$0", "worldSpace": true}]})";
  if (marked) children += R"(, {"name": "AdIcon", "position": [0, 3.1, 0]})";
  return R"({"name": ")" + name + R"(", "tag": "Worker", "layer": "Placed", "position": )" + p +
         R"(, "components": [
      {"type": "CapsuleCollider", "isTrigger": true, "center": [0, 1, 0], "radius": 0.9, "height": 2.0},
      )" +
         generator + R"(, {"type": "WorkerTriggerUI"}], "children": [)" + children + "]}";
}

// The ground the navigation mesh is built from, and a stealer's base with its drop point.
const char* kGroundAndStealerBase = R"({"name": "Ground", "layer": "Ground", "components": [
    {"type": "MeshCollider", "plane": true, "planeSize": 100}]},
  {"name": "StealerBase", "position": [20, 0, 12], "children": [
    {"name": "Drop0", "position": [0, 0, 0], "rotation": [0, 90, 0]}]})";

// Something tagged "Player" that is not the player's body (no attack add-on), parked far away.
const char* kPlayerPart =
    R"({"name": "PlayerPart", "tag": "Player", "layer": "Player", "position": [40, 0, -40],
  "components": [{"type": "SphereCollider", "radius": 0.3, "center": [0, 1, 0]}]})";

class TakeBack : public BaseWorld {
 protected:
  static constexpr eng::Vec3 kPlain{20, 0, 20};
  static constexpr eng::Vec3 kMarked{26, 0, 20};

  void SetUp() override {
    std::string extra = StolenWorker("Stolen", kPlain, false) + "," + StolenWorker("Marked", kMarked, true) +
                        "," + kPlayerPart + "," + kGroundAndStealerBase;
    Load(2, 1, extra.c_str());
    // The player's body: its animator and its attack add-on, whose carry point the character
    // switcher hands over on its first frame.
    animator = Player()->AddComponent<eng::Animator>();
    animator->controller = eng::Assets::Of(*world).Load<eng::AnimatorController>("Player");
    ASSERT_TRUE(animator->controller);
    animator->Rebind();
    addon = Player()->AddComponent<AttackSimpleAddon>();
    addon->RefreshHeadPoint(HeadPoint());
  }

  CoinGenerator* Worker(const char* name) {
    return Find(std::string("/") + name)->GetComponent<CoinGenerator>();
  }
  bool Carried(CoinGenerator* w) { return w->object().Parent() == &HeadPoint()->object(); }
  bool Click(const std::string& path) { return Find(path)->GetComponent<eng::Button>()->Click(); }
  float Fill() { return Find("/Canvas/AdFiller/Bar")->GetComponent<eng::Image>()->FillAmount(); }
  void Touch(eng::Vec3 worker) { WalkTo({worker.x + 0.3f, 0, worker.z}); }
  bool StepUntil(const std::function<bool()>& done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / test::kFrame) && !done(); ++i) world->Step(test::kFrame);
    return done();
  }

  eng::Animator* animator = nullptr;
  AttackSimpleAddon* addon = nullptr;
};

TEST_F(TakeBack, PlainWorkerComesBackThroughTheButtonAndEarnsInTheBase) {
  CoinGenerator* w = Worker("Stolen");

  // Only the player's body is offered the take-back; another "Player" collider gets nothing.
  Find("/PlayerPart")->transform().SetPosition({kPlain.x - 0.3f, 0, kPlain.z});
  world->StepFrames(2, test::kFrame);
  EXPECT_FALSE(Shown("/Canvas/StealButton"));
  Find("/PlayerPart")->transform().SetPosition({40, 0, -40});
  world->StepFrames(2, test::kFrame);

  Touch(kPlain);
  EXPECT_TRUE(Shown("/Canvas/StealButton"));
  EXPECT_FALSE(Shown("/Canvas/WorkerPanel")) << "a stolen worker opens no worker panel";
  EXPECT_FALSE(Shown("/Canvas/AdFiller"));
  EXPECT_EQ(Balance(), 1000);
  EXPECT_TRUE(Sounds().empty()) << "touching a stolen worker collects nothing";

  ASSERT_TRUE(Click("/Canvas/StealButton"));
  EXPECT_TRUE(Carried(w));
  EXPECT_EQ(addon->carriedWorker.Get(), w);
  EXPECT_TRUE(animator->GetBool("isPicked"));
  EXPECT_EQ(Slot(0)->currentWorker.Get(), &w->object()) << "the first free slot is claimed";
  EXPECT_FALSE(Shown("/Canvas/StealButton"));
  world->StepFrames(2, test::kFrame);
  EXPECT_FALSE(Shown("/Canvas/StealButton")) << "carrying it does not offer it again";

  // Carried home: put down in its slot by the base area, Normal again and earning at once.
  WalkTo(basetest::kBaseArea);
  EXPECT_FALSE(Carried(w));
  EXPECT_EQ(w->workerType, WorkerType::Normal);
  EXPECT_FALSE(animator->GetBool("isPicked"));
  EXPECT_NEAR((w->transform().Position() - Slot(0)->transform().Position()).Length(), 0, 1e-4f);
  EXPECT_TRUE(Shown("/Base/Slot0/Group"));
  EXPECT_EQ(w->StoredCoins(), 5);
  Seconds(2);
  EXPECT_EQ(SlotLabel(0), "$15");

  // The player steps on the slot's pad and sees the balance rise by what it earned.
  Sounds();
  StepOnPad(0);
  EXPECT_EQ(Balance(), 1015);
  EXPECT_EQ(HudCoins(), "$ 1015");
  EXPECT_EQ(SavedBalance(), 1015);
  EXPECT_EQ(Sounds(), (Clips{"coin"}));
}

TEST_F(TakeBack, MarkedWorkerComesBackThroughTheFillerAndEarnsInTheBase) {
  CoinGenerator* w = Worker("Marked");
  eng::Object* icon = Find("/Marked/AdIcon");

  // Walking off during the filler cancels the take-back; the worker stays marked.
  Touch(kMarked);
  EXPECT_TRUE(Shown("/Canvas/AdFiller"));
  EXPECT_FALSE(Shown("/Canvas/StealButton")) << "a marked worker needs no press";
  Seconds(0.1f);
  WalkAway();
  EXPECT_FALSE(Shown("/Canvas/AdFiller"));
  EXPECT_EQ(Fill(), 0);
  Seconds(0.5f);
  EXPECT_FALSE(Carried(w));
  EXPECT_TRUE(w->isRewardedWorker);
  EXPECT_TRUE(icon->ActiveSelf());

  // Staying for the filler: the worker comes onto the head point without a press.
  Touch(kMarked);
  Seconds(0.15f);
  EXPECT_GT(Fill(), 0.3f);
  EXPECT_FALSE(Carried(w));
  Seconds(0.25f);
  EXPECT_TRUE(Carried(w));
  EXPECT_FALSE(icon->ActiveSelf());
  EXPECT_FALSE(w->isRewardedWorker);
  EXPECT_TRUE(animator->GetBool("isPicked"));
  EXPECT_FALSE(Shown("/Canvas/AdFiller"));
  EXPECT_EQ(Slot(0)->currentWorker.Get(), &w->object());

  WalkTo(basetest::kBaseArea);
  EXPECT_FALSE(Carried(w));
  EXPECT_EQ(w->workerType, WorkerType::Normal);
  EXPECT_FALSE(animator->GetBool("isPicked"));
  EXPECT_EQ(w->StoredCoins(), 5) << "a marked worker starts with nothing stored";
  Seconds(3);

  // Touching it now is touching a base worker: its panel opens and the store is paid.
  Sounds();
  WalkAway();
  WalkToWorker(w);
  EXPECT_TRUE(Shown("/Canvas/WorkerPanel"));
  EXPECT_EQ(Balance(), 1020);
  EXPECT_EQ(HudCoins(), "$ 1020");
  EXPECT_EQ(Sounds(), (Clips{"coin"}));
}

TEST_F(TakeBack, AWorkerAStealerTookFromTheBaseComesBackAndEarnsAgain) {
  CoinGenerator* w = Place(0);
  Seconds(2.05f);  // 15 stored
  // A stealer from the shipped template, standing beside the worker's slot, with no player to
  // chase and no patrol: it takes what comes into its trigger and carries it home.
  auto stealerTemplate = eng::Assets::Of(*world).Load<eng::Template>("Stealer");
  ASSERT_TRUE(stealerTemplate);
  eng::Vec3 slot = Slot(0)->transform().Position();
  eng::Object* o = stealerTemplate->Instantiate(slot + eng::Vec3{1.6f, 0, 0}, eng::Quat());
  auto* stealer = o->GetComponent<EnemyStealerAI>();
  ASSERT_NE(stealer, nullptr);
  stealer->enemyBase = Find("/StealerBase");
  stealer->baseWorkerPoints = {Find("/StealerBase/Drop0")};
  eng::Object* stealerHead = o->Find("HeadPoint");
  Sounds();

  ASSERT_TRUE(StepUntil([&] { return w->object().Parent() == stealerHead; }, 3)) << "taken onto its head";
  EXPECT_EQ(w->workerType, WorkerType::Enemy);
  EXPECT_FALSE(Slot(0)->HasWorker());
  EXPECT_EQ(Sounds(), (Clips{"warn"}));
  EXPECT_TRUE(Shown("/Canvas/StealingMsg"));
  ASSERT_TRUE(StepUntil([&] { return w->object().Parent() == nullptr; }, 20)) << "set down at its base";
  eng::Vec3 drop = Find("/StealerBase/Drop0")->transform().Position();
  EXPECT_NEAR((w->transform().Position() - drop).Length(), 0, 1e-3f);
  int stored = w->StoredCoins();
  EXPECT_GT(stored, 15) << "a taken worker keeps earning";

  // The player takes it back through the button and carries it home.
  Touch(w->transform().Position());
  ASSERT_TRUE(Shown("/Canvas/StealButton"));
  ASSERT_TRUE(Click("/Canvas/StealButton"));
  EXPECT_TRUE(Carried(w));
  WalkTo(basetest::kBaseArea);
  EXPECT_EQ(w->workerType, WorkerType::Normal);
  EXPECT_EQ(Slot(0)->currentWorker.Get(), &w->object());
  EXPECT_EQ(w->StoredCoins(), stored + 5) << "earning again from what it holds";
  EXPECT_FALSE(stealer->IsCarrying());

  StepOnPad(0);
  EXPECT_GE(Balance(), 1000 + stored + 5);
  EXPECT_EQ(HudCoins(), "$ " + std::to_string(Balance()));
}

}  // namespace
