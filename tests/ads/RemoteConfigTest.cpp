// Remote configuration on the persistent ad object: the first frame (scene switch, services
// initialisation, one fetch) and the handler (origin line, the keys with their defaults, the
// links, the rewarded switch, the second network's start), driven by the scriptable service.
// The second network's start is observed where it lands: an Initialize call on the network.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ads/Ads_Manager.h"
#include "ads/RemoteConfigurationSetting.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Services.h"
#include "tests/support/FakeRemoteConfig.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::LogLevel;
using Json = nlohmann::json;

// Counts second-network initialisations and never completes them.
class RecordingOrbit : public eng::services::OrbitNetwork {
 public:
  int initializeCalls = 0;
  void Initialize(std::function<void(const eng::services::InitializationStatus&)>) override {
    ++initializeCalls;
  }
  void LoadRewardedAd(const std::string&, const eng::services::AdRequest&,
                      std::function<void(std::shared_ptr<eng::services::RewardedAd>,
                                         const eng::services::LoadAdError*)>) override {}
};

// One persistent-style object with the ad manager and the remote configuration component.
class RemoteConfig : public ::testing::Test {
 protected:
  // `settingFields` are extra scene fields of RemoteConfigurationSetting (a JSON object).
  void Start(const Json& settingFields = Json::object(), bool withAdManager = true) {
    // The fakes go in before the scene is loaded, so the components meet them from their first
    // frame.
    MakeWorldWithFakes();
    Json setting = settingFields;
    setting["type"] = "RemoteConfigurationSetting";
    Json components = Json::array();
    // Without the manager the object carries the remote component alone, and a test that asks for
    // this must not use the ads pointer.
    if (withAdManager) components.push_back({{"type", "Ads_Manager"}});
    components.push_back(setting);
    Json scene = {{"objects", {{{"name", "AdsObject"}, {"components", components}}}}};
    ASSERT_TRUE(test::LoadSceneText(*world, scene.dump()));
    FindComponents("/AdsObject");
  }
  // Kept apart from Start so that a test can load a scene by name with the same fakes in place.
  void MakeWorldWithFakes() {
    world = test::MakeWorld(dir.Path());
    fake = &test::FakeRemoteConfig::InstallInto(*world);
    auto recording = std::make_unique<RecordingOrbit>();
    // The raw pointer is taken before the move, which empties the unique_ptr. The services own the
    // network from then on, and the test only reads its counter.
    orbit = recording.get();
    eng::services::Services& services = eng::services::Services::Of(*world);
    // Converted to a pointer to the base class, so it is installed as the OrbitNetwork service and
    // not under its own type.
    services.Install(std::unique_ptr<eng::services::OrbitNetwork>(std::move(recording)));
    // The ad manager keeps the second network off without a rewarded unit.
    eng::services::ServiceSettings settings;
    settings.orbitRewardedUnitId = "test-orbit-rewarded";
    services.SetSettings(settings);
  }
  void FindComponents(const char* path) {
    eng::Object* o = world->FindByPath(path);
    ASSERT_NE(o, nullptr);
    ads = o->GetComponent<Ads_Manager>();
    remote = o->GetComponent<RemoteConfigurationSetting>();
  }
  // First frame, initialisation completion, fetch completion, and a margin.
  void Run(int frames = 6) { world->StepFrames(frames, test::kFrame); }
  // Queues the answer for a fetch still to come, so it is called before the frames that make the
  // fetch. The default origin, 2, is the one logged as remote values.
  void Answer(const Json& body, int origin = 2) {
    test::FakeRemoteConfig::Answer a;
    a.origin = origin;
    a.body = body.dump();
    fake->AnswerNextFetch(a);
  }
  // Compares the whole text at any log level, so a line with anything added before or after
  // doesn't count.
  size_t LinesEqual(const std::string& text) const {
    size_t n = 0;
    for (const auto& l : log.Lines()) n += l.text == text;
    return n;
  }

  eng::LogCapture log;
  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  test::FakeRemoteConfig* fake = nullptr;
  RecordingOrbit* orbit = nullptr;
  Ads_Manager* ads = nullptr;
  RemoteConfigurationSetting* remote = nullptr;
};

// The seventeen keys: the field each lands in, its default, a value other than the default and
// a value of the wrong type.
struct KeyCase {
  // The name looked up in the fetched answer. It can differ from fieldName, the name used in the
  // scene: "adInitialization" is fetched, while the scene field is "adInitializattion".
  const char* key;
  // Returns the field as Json, so that flags, numbers and strings can all be compared in one loop.
  std::function<Json(const RemoteConfigurationSetting&)> field;
  const char* fieldName;
  Json fallback;
  Json other;
  Json wrongType;
};

template <typename F>
KeyCase Key(const char* key, F RemoteConfigurationSetting::*member, const char* fieldName, Json fallback,
            Json other, Json wrongType) {
  auto read = [member](const RemoteConfigurationSetting& r) { return Json(r.*member); };
  return {.key = key,
          .field = read,
          .fieldName = fieldName,
          .fallback = fallback,
          .other = other,
          .wrongType = wrongType};
}
KeyCase Flag(const char* key, bool RemoteConfigurationSetting::*member, const char* fieldName,
             bool fallback) {
  return Key(key, member, fieldName, fallback, !fallback, "yes");
}
KeyCase Link(const char* key, std::string RemoteConfigurationSetting::*member) {
  return Key(key, member, key, "", std::string("https://x.test/") + key, 7);
}

std::vector<KeyCase> Keys() {
  using R = RemoteConfigurationSetting;
  // Three keys land in a field of another name: adInitialization, isorbitappopenadd and
  // isorbiteinter. adaptiveBanner is the one flag that defaults to false.
  return {
      Flag("adInitialization", &R::adInitializattion, "adInitializattion", true),
      Flag("bannerad", &R::bannerad, "bannerad", true),
      Flag("banner2", &R::banner2, "banner2", true),
      Flag("adaptiveBanner", &R::adaptiveBanner, "adaptiveBanner", false),
      Flag("mediumad", &R::mediumad, "mediumad", true),
      Key("ingameadtime", &R::ingameadtime, "ingameadtime", 45.0, 12.5, "45"),
      Flag("appopenupdate", &R::appopenupdate, "appopenupdate", true),
      Flag("interstialupdate", &R::interstialupdate, "interstialupdate", true),
      Flag("isorbitappopenadd", &R::orbitappopenadd, "orbitappopenadd", true),
      Flag("isorbiteinter", &R::orbitinterstitial, "orbitinterstitial", true),
      Flag("orbiteinterCharacter", &R::orbiteinterCharacter, "orbiteinterCharacter", true),
      Flag("orbiteAppOpen2", &R::orbiteAppOpen2, "orbiteAppOpen2", true),
      Flag("orbiteOnInterClose", &R::orbiteOnInterClose, "orbiteOnInterClose", true),
      Flag("orbitRewarded", &R::orbitRewarded, "orbitRewarded", true),
      Link("privacyLink", &R::privacyLink),
      Link("moreGamesLink", &R::moreGamesLink),
      Link("rateUsLink", &R::rateUsLink),
  };
}

// Scene values that differ from every default, so an overwrite shows.
Json SceneValuesOtherThanDefaults() {
  Json fields = Json::object();
  // Filed under the scene's field name, not the fetched key; otherwise the three renamed fields
  // would not receive their values.
  for (const KeyCase& k : Keys()) fields[k.fieldName] = k.other;
  return fields;
}

// Ordered so that the index equals the origin number passed to Answer.
const char* const kOriginLines[] = {"Using default configuration values.",
                                    "Using cached configuration values.",
                                    "Using remote configuration values."};

TEST_F(RemoteConfig, OriginIsLoggedAndEveryOriginAppliesTheValues) {
  struct Case {
    int origin;
    int expectedLine;  // index into kOriginLines, or -1 for none
  };
  // 3 and -1 lie outside the known origins: no origin line is expected, yet the values must still
  // be applied.
  for (Case c : {Case{2, 2}, Case{1, 1}, Case{0, 0}, Case{3, -1}, Case{-1, -1}}) {
    SCOPED_TRACE("origin " + std::to_string(c.origin));
    log.Clear();
    Start();
    Answer({{"bannerad", false}, {"privacyLink", "https://p.test/"}}, c.origin);
    Run();
    // All three lines are counted in each case. For origin 1 the cached line must appear once and
    // the other two not at all.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(LinesEqual(kOriginLines[i]), i == c.expectedLine ? 1u : 0u) << i;
    // Applied alike whatever the origin.
    EXPECT_FALSE(remote->bannerad);
    EXPECT_EQ(ads->privacyLink, "https://p.test/");
    // This line comes at the end of the handler, so it shows that an unknown origin didn't cut the
    // handling short.
    EXPECT_EQ(LinesEqual("Fetched value for 'someKey': defaultValue"), 1u);
  }
}

TEST_F(RemoteConfig, AbsentOrWrongTypedKeysTakeTheirDefaults) {
  // "wrong" is only a label that selects the second case and is never sent as a body.
  for (const char* body : {"{}", "wrong"}) {
    SCOPED_TRACE(body);
    const bool wrong = std::string(body) == "wrong";
    log.Clear();
    Start(SceneValuesOtherThanDefaults());
    Json answer = Json::object();
    if (wrong)
      for (const KeyCase& k : Keys()) answer[k.key] = k.wrongType;
    Answer(answer);
    // Before the answer every field holds its scene value.
    world->StepFrames(1, test::kFrame);
    // Makes the later check meaningful: a scene value that was never read could leave the default
    // in place and pass without the handler writing anything.
    for (const KeyCase& k : Keys()) EXPECT_EQ(k.field(*remote), k.other) << k.key;
    Run();
    for (const KeyCase& k : Keys()) EXPECT_EQ(k.field(*remote), k.fallback) << k.key;
    // A wrong type is named once per key, with the type expected; an absent key is silent.
    size_t warnings = 0;
    // Counted by prefix, so a warning about an unexpected key would show too. The total must be 17
    // when each key has the wrong type and 0 when all are absent.
    for (const auto& line : log.Lines())
      warnings += line.level == LogLevel::Warning && line.text.find("Remote configuration: \"") == 0;
    EXPECT_EQ(warnings, wrong ? Keys().size() : 0u);
    if (wrong) {
      for (const KeyCase& k : Keys()) {
        // The expected type follows from the default: true gives "a bool", an empty string "a
        // string" and 45.0 "a number".
        const char* type = k.fallback.is_boolean() ? "a bool" : k.fallback.is_string() ? "a string" : "a number";
        EXPECT_EQ(LinesEqual(std::string("Remote configuration: \"") + k.key + "\" is not " + type +
                             "; using the default"),
                  1u)
            << k.key;
      }
    }
  }
}

TEST_F(RemoteConfig, EachKeyLandsInItsOwnField) {
  // One world per key, with only that key in the answer. If banner2 were written to the wrong
  // field, that field would differ from its default and banner2 would still hold true.
  for (const KeyCase& present : Keys()) {
    SCOPED_TRACE(present.key);
    Start();
    Answer({{present.key, present.other}});
    Run();
    for (const KeyCase& k : Keys())
      EXPECT_EQ(k.field(*remote), k.key == present.key ? present.other : k.fallback) << k.fieldName;
  }
}

TEST_F(RemoteConfig, LinksAreCopiedToTheAdManagerEvenWhenEmpty) {
  Start();
  // Written straight to the manager after loading, to stand for links set in the scene.
  ads->privacyLink = "https://scene.test/privacy";
  ads->moreGamesLink = "https://scene.test/more";
  ads->rateUsLink = "https://scene.test/rate";
  Answer({{"privacyLink", "https://remote.test/privacy"}, {"rateUsLink", ""}});
  // Two frames are too few for the answer to be handled, so the scene's links must still be there.
  world->StepFrames(2, test::kFrame);
  EXPECT_EQ(ads->privacyLink, "https://scene.test/privacy");  // untouched until the answer
  Run();
  EXPECT_EQ(ads->privacyLink, "https://remote.test/privacy");
  // This key is absent and the next one is sent empty. Both must clear the scene's link.
  EXPECT_EQ(ads->moreGamesLink, "");
  EXPECT_EQ(ads->rateUsLink, "");
}

TEST_F(RemoteConfig, OrbitRewardedOnlyEverSwitchesOn) {
  struct Case {
    bool sceneValue;
    Json fetched;  // null: key absent
    bool expected;
  };
  // The result is the scene value or the fetched one, whichever is true. An absent or wrongly
  // typed key counts as its default, true, so only false with false stays off.
  for (const Case& c : {Case{false, true, true}, Case{false, nullptr, true}, Case{false, false, false},
                        Case{true, false, true}, Case{false, "no", true}}) {
    SCOPED_TRACE(std::string("scene ") + (c.sceneValue ? "true" : "false") + ", fetched " + c.fetched.dump());
    Start();
    ads->isorbitRewarded = c.sceneValue;
    Json body = Json::object();
    // A null is left out of the body, since storing it would send a JSON null instead of an absent
    // key.
    if (!c.fetched.is_null()) body["orbitRewarded"] = c.fetched;
    Answer(body);
    Run();
    EXPECT_EQ(ads->isorbitRewarded, c.expected);
  }
}

TEST_F(RemoteConfig, SecondNetworkStartsOnTheSceneSwitchAndAfterTheFetch) {
  struct Case {
    bool sceneValue;
    Json fetched;  // null: key absent
    int onFirstFrame;
    int afterFetch;
  };
  for (const Case& c : {Case{.sceneValue = false, .fetched = true, .onFirstFrame = 0, .afterFetch = 1},
                        Case{.sceneValue = false, .fetched = nullptr, .onFirstFrame = 0, .afterFetch = 1},
                        Case{.sceneValue = false, .fetched = false, .onFirstFrame = 0, .afterFetch = 0},
                        Case{.sceneValue = true, .fetched = nullptr, .onFirstFrame = 1, .afterFetch = 2},
                        Case{.sceneValue = true, .fetched = true, .onFirstFrame = 1, .afterFetch = 2},
                        Case{.sceneValue = true, .fetched = false, .onFirstFrame = 1, .afterFetch = 1}}) {
    SCOPED_TRACE(std::string("scene ") + (c.sceneValue ? "true" : "false") + ", fetched " + c.fetched.dump());
    Start({{"adInitializattion", c.sceneValue}});
    Json body = Json::object();
    if (!c.fetched.is_null()) body["adInitialization"] = c.fetched;
    Answer(body);
    world->StepFrames(1, test::kFrame);
    EXPECT_EQ(orbit->initializeCalls, c.onFirstFrame);
    Run();
    EXPECT_EQ(orbit->initializeCalls, c.afterFetch);
  }
}

TEST_F(RemoteConfig, FetchWaitsForTheServicesInitialisationAndGoesAheadWhenItFails) {
  // Held: no fetch until the initialisation completes; the instance is set on the first frame.
  Start();
  // Must follow Start, which installs a new fake, and come before the first frame, which begins
  // the initialisation.
  fake->HoldInitialisation();
  Answer({{"bannerad", false}});
  // More frames than the six Run normally needs, so a fetch that didn't wait would have been made
  // by now.
  world->StepFrames(10, test::kFrame);
  EXPECT_EQ(RemoteConfigurationSetting::instance.Get(), remote);
  EXPECT_EQ(fake->InitialiseCalls(), 1);
  EXPECT_EQ(fake->FetchCalls(), 0);
  ASSERT_TRUE(fake->FinishInitialisation());
  Run();
  EXPECT_EQ(fake->FetchCalls(), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "services initialised"));
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);

  // Failed: logged at error level with its message; the fetch is still made and applied.
  log.Clear();
  Start();
  fake->FailInitialisation("no route to host");
  // Origin 1 is used so that the cached line proves this answer went through the handler after the
  // failed initialisation.
  Answer({{"bannerad", false}}, 1);
  Run();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no route to host"));
  EXPECT_EQ(fake->FetchCalls(), 1);
  EXPECT_EQ(LinesEqual("Using cached configuration values."), 1u);
  EXPECT_FALSE(remote->bannerad);
}

TEST_F(RemoteConfig, FetchThatNeverCompletesLeavesSceneValues) {
  Start({{"bannerad", false}, {"privacyLink", "https://scene.test/"}});
  ads->rateUsLink = "https://scene.test/rate";
  // No answer has been queued, so the fetch is made and stays pending for the whole two seconds.
  world->StepSeconds(2, test::kFrame);
  EXPECT_EQ(fake->FetchCalls(), 1);
  EXPECT_FALSE(remote->bannerad);
  EXPECT_EQ(remote->privacyLink, "https://scene.test/");
  EXPECT_EQ(ads->rateUsLink, "https://scene.test/rate");
  // The default for orbitRewarded is true, but defaults are applied only when an answer arrives,
  // so the switch is still off.
  EXPECT_FALSE(ads->isorbitRewarded);
  EXPECT_FALSE(log.Contains("Fetched value"));
  // A late answer is still handled.
  ASSERT_TRUE(fake->AnswerPendingFetch({}));
  Run();
  EXPECT_EQ(ads->rateUsLink, "");
  EXPECT_TRUE(ads->isorbitRewarded);
}

// Remote text reaches the log as the log shows all outside text: controls escaped, not dropped.
TEST_F(RemoteConfig, SomeKeyIsLoggedLastWithItsControlCharactersEscaped) {
  struct Case {
    Json fetched;  // null: key absent
    std::string logged;
  };
  for (const Case& c :
       {Case{nullptr, "defaultValue"}, Case{"plain value", "plain value"}, Case{12, "defaultValue"},
        Case{"a\nINFO forged\r\tline\x1b[31m\x7f", "a\\nINFO forged\\r\\tline\\x1b[31m\\x7f"},
        Case{"caf\xc3\xa9 \xc2\x9b"
             "1m\xc2\xa0ok \xe2\x80\xaeright-to-left",
             "caf\xc3\xa9 \\u009b1m\xc2\xa0ok \\u202eright-to-left"}}) {
    SCOPED_TRACE(c.fetched.dump());
    log.Clear();
    Start();
    Json body = Json::object();
    if (!c.fetched.is_null()) body["someKey"] = c.fetched;
    Answer(body);
    Run();
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().back().text, "Fetched value for 'someKey': " + c.logged);
  }
}

TEST_F(RemoteConfig, MissingAdManagerIsAnErrorNamingTheObjectAndTheFetchGoesAhead) {
  // One error where the scene switch needs the manager, one where the answer is handed on.
  for (bool sceneSwitch : {false, true}) {
    SCOPED_TRACE(sceneSwitch ? "scene switch on" : "scene switch off");
    log.Clear();
    Start({{"adInitializattion", sceneSwitch}}, /*withAdManager=*/false);
    Answer({{"bannerad", false}, {"privacyLink", "https://p.test/"}});
    world->StepFrames(1, test::kFrame);
    // With the switch on, the first frame already needs the manager and logs one error; with it
    // off, nothing has asked for the manager yet.
    EXPECT_EQ(log.Count(LogLevel::Error), sceneSwitch ? 1u : 0u);
    Run();
    EXPECT_EQ(fake->FetchCalls(), 1);
    EXPECT_FALSE(remote->bannerad);
    EXPECT_EQ(remote->privacyLink, "https://p.test/");
    EXPECT_EQ(LinesEqual("Fetched value for 'someKey': defaultValue"), 1u);
    // Handing on the answer adds one error in either case: 0 becomes 1, and 1 becomes 2.
    EXPECT_EQ(log.Count(LogLevel::Error), sceneSwitch ? 2u : 1u);
    for (const auto& line : log.Lines()) {
      if (line.level == LogLevel::Error) {
        EXPECT_NE(line.text.find("/AdsObject"), std::string::npos) << line.text;
      }
    }
    // The network is started through the manager, so without one even a scene switch that is on
    // starts nothing.
    EXPECT_EQ(orbit->initializeCalls, 0);
  }
}

TEST_F(RemoteConfig, FirstSceneCarriesOnePersistentAdObjectThatFetchesOnce) {
  MakeWorldWithFakes();
  Answer(Json::object());
  ASSERT_TRUE(eng::SceneManager::Of(*world).LoadSceneNow("Loading"));
  FindComponents("/AdsManager");
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(ads->remoteSetting.Get(), remote);
  EXPECT_NE(world->FindByPath("/AdsManager")->GetComponentByTypeName("GDPR"), nullptr);
  world->StepFrames(1, test::kFrame);
  EXPECT_EQ(orbit->initializeCalls, 1);  // the scene switch is on
  Run();
  EXPECT_EQ(orbit->initializeCalls, 2);
  EXPECT_TRUE(world->FindByPath("/AdsManager")->IsPersistent());

  // Coming back to the first scene: its new ad object removes itself and nothing fetches again.
  ASSERT_TRUE(eng::SceneManager::Of(*world).LoadSceneNow("Loading"));
  Run();
  EXPECT_EQ(world->FindObjectsOfType<RemoteConfigurationSetting>().size(), 1u);
  EXPECT_EQ(fake->FetchCalls(), 1);
  EXPECT_EQ(orbit->initializeCalls, 2);
  EXPECT_EQ(RemoteConfigurationSetting::instance.Get(), remote);
}

}  // namespace
