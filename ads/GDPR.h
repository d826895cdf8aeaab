// GDPR: the second ad network's consent-form flow, run once on the component's first frame:
// update the consent information, load the form when one is available, show it while consent
// is required, and load it again after each show. Errors are logged at error level and end
// the flow; ad loading never waits for it. The debug geography and the hashed test-device id
// sent with the request are service settings.
// Depends on: engine core (World, Log), services, core/Registry.
#pragma once

#include <memory>

#include "engine/core/Object.h"
#include "engine/core/RunState.h"

namespace eng::services {
class ConsentForm;
struct FormError;
}  // namespace eng::services

class GDPR : public eng::Component {
 public:
  void OnStart() override;

  static void Register();

 private:
  void OnConsentInfoUpdated(const eng::services::FormError* error);
  void LoadConsentForm();
  void OnLoadConsentForm(std::shared_ptr<eng::services::ConsentForm> form,
                         const eng::services::FormError* error);
  void OnShowForm(const eng::services::FormError* error);

  struct Runtime {
    std::shared_ptr<eng::services::ConsentForm> _consentForm;
  };
  eng::RunState<Runtime> run;
};
