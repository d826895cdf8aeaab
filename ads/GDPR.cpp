// GDPR: the consent-form flow of the second ad network. Completions hold the component by Ref,
// so one that arrives after its object is gone does nothing.
// Depends on: engine core (World, Log), services, core/Registry.
#include "ads/GDPR.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/core/Registry.h"
#include "engine/services/Services.h"

namespace svc = eng::services;

namespace {

// Returns void so that a handler can write `return LogFormError(...)`, logging the error and
// leaving in one statement; `step` is the phrase placed before "failed".
void LogFormError(const char* step, const svc::FormError& error) {
  eng::Log::Error(std::string("GDPR: ") + step + " failed: " + error.message + " (code " +
                  std::to_string(error.errorCode) + ")");
}

}  // namespace

void GDPR::OnStart() {
  const svc::ServiceSettings& settings = svc::Services::Of(world()).settings();
  svc::ConsentDebugSettings debugSettings;
  int geography = settings.consentDebugGeography;
  // The range is checked before the cast below, so the enum never receives an outside number: 7 is
  // logged and becomes 1, while 0 and 4 pass unchanged.
  if (geography < 0 || geography > 4) {
    eng::Log::Warning("GDPR: settings.json: consentDebugGeography " + std::to_string(geography) +
                      " is not 0..4; using 1");
    geography = 1;
  }
  debugSettings.debugGeography = static_cast<svc::DebugGeography>(geography);
  // With no id set, the list stays empty instead of carrying a blank entry.
  if (!settings.consentTestDeviceId.empty())
    debugSettings.testDeviceHashedIds.push_back(settings.consentTestDeviceId);

  svc::ConsentRequestParameters request;
  request.tagForUnderAgeOfConsent = false;
  request.consentDebugSettings = debugSettings;
  eng::Ref<GDPR> self(this);
  svc::Services::Of(world()).consent().RequestConsentInfoUpdate(request, [self](const svc::FormError* error) {
    if (GDPR* gdpr = self.Get()) gdpr->OnConsentInfoUpdated(error);
  });
}

void GDPR::OnConsentInfoUpdated(const svc::FormError* error) {
  if (error) return LogFormError("consent information update", *error);
  // With no form available the flow ends here without a log line.
  if (svc::Services::Of(world()).consent().IsConsentFormAvailable()) LoadConsentForm();
}

void GDPR::LoadConsentForm() {
  eng::Ref<GDPR> self(this);
  svc::Services::Of(world()).consent().LoadConsentForm(
      [self](std::shared_ptr<svc::ConsentForm> form, const svc::FormError* error) {
        if (GDPR* gdpr = self.Get()) gdpr->OnLoadConsentForm(std::move(form), error);
      });
}

// Keeps the loaded form in `run`, replacing the one from the previous round; a null form without
// an error clears it and ends the flow.
void GDPR::OnLoadConsentForm(std::shared_ptr<svc::ConsentForm> form, const svc::FormError* error) {
  if (error) return LogFormError("consent form load", *error);
  run->_consentForm = std::move(form);
  if (!run->_consentForm) return;
  // Read anew after every load, this status is what stops the show-and-reload loop: while it is
  // Required the form is shown again, otherwise the form stays loaded but unshown.
  if (svc::Services::Of(world()).consent().GetConsentStatus() != svc::ConsentStatus::Required) return;
  eng::Ref<GDPR> self(this);
  run->_consentForm->Show([self](const svc::FormError* showError) {
    if (GDPR* gdpr = self.Get()) gdpr->OnShowForm(showError);
  });
}

void GDPR::OnShowForm(const svc::FormError* error) {
  if (error) return LogFormError("consent form show", *error);
  // Loads without looking at the player's answer; OnLoadConsentForm then decides whether another
  // show is due.
  LoadConsentForm();
}

void GDPR::Register() {
  eng::Registry::Global().Add<GDPR>("GDPR");
}
