// SpeedUpgradePanel: slot texts, purchases and price steps of the speed shop.
#include "game/progression/SpeedUpgradePanel.h"

#include <charconv>
#include <string>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/economy/CoinManager.h"
#include "game/progression/PlayerSpeedController.h"

namespace {

// The shortest text that reads back as the same float: 2 shows as "2", 199.5 as "199.5".
std::string FloatText(float value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // std::to_chars writes no terminating null, so the string's end comes from result.ptr. The
  // shortest form of a float fits easily in 32 characters.
  return std::string(buffer, result.ptr);
}

}  // namespace

void SpeedUpgradePanel::UpgradeSlot::Describe(eng::RecordBuilder<UpgradeSlot>& b) {
  b.Field("button", &UpgradeSlot::button)
      .Field("speedText", &UpgradeSlot::speedText)
      .Field("priceText", &UpgradeSlot::priceText)
      .Field("speedIncrease", &UpgradeSlot::speedIncrease)
      .Field("price", &UpgradeSlot::price)
      .Field("defaultPrice", &UpgradeSlot::defaultPrice);
}

void SpeedUpgradePanel::OnEnable() {
  // ShiftPrices raises price in place, so the value ResetUpgrades goes back to has to be copied
  // before a purchase in this opening can change it.
  for (UpgradeSlot& slot : slots) slot.defaultPrice = slot.price;
  RefreshUI();
}

void SpeedUpgradePanel::RefreshUI() {
  PlayerSpeedController* speed = PlayerSpeedController::Instance.Get();
  for (size_t j = 0; j < slots.size(); ++j) {
    UpgradeSlot& slot = slots[j];
    if (eng::Text* text = slot.priceText.Get()) text->SetText("$ " + std::to_string(slot.price));
    // Without a speed controller there is nothing to sell.
    if (!speed) {
      slot.speedIncrease = 0;
      continue;
    }
    float s = speed->currentSpeed;
    // Slot 0 needs its own step because the product would give it 0. With the default steps, slots
    // 0, 1 and 2 offer 1, 50 and 100.
    float step = j == 0 ? firstSlotStep : otherSlotBaseStep * static_cast<float>(j);
    // At speed 170 with a cap of 200, slot 1 aims for 220, is cut to 200 and so sells 30. At the
    // cap the increase is 0.
    float target = s + step > speed->maxSpeed ? speed->maxSpeed : s + step;
    slot.speedIncrease = target - s;
    if (eng::Text* text = slot.speedText.Get()) text->SetText(FloatText(s) + " - " + FloatText(target));
  }
}

void SpeedUpgradePanel::BuyUpgrade(int index) {
  if (index < 0 || static_cast<size_t>(index) >= slots.size()) {
    eng::Log::Warning("SpeedUpgradePanel: no upgrade slot " + std::to_string(index));
    return;
  }
  PlayerSpeedController* speed = PlayerSpeedController::Instance.Get();
  if (!speed) return;
  if (!(speed->currentSpeed < speed->maxSpeed)) {
    eng::Log::Info("You have max speed");
    return;
  }
  CoinManager* coins = CoinManager::Instance.Get();
  // The payment is the last test, so a bad index, a missing speed controller or a reached cap
  // returns before coins are requested.
  if (!coins || !coins->TrySpendCoins(slots[index].price)) return;
  // Sells what the last refresh showed, so a slot near the cap sells only what is left.
  speed->IncreaseSpeed(slots[index].speedIncrease);
  // Prices rise only after the old one has been paid. The refresh then recomputes the increases
  // from the new speed, ready for the next purchase.
  ShiftPrices(index);
  RefreshUI();
}

void SpeedUpgradePanel::ResetUpgrades() {
  for (UpgradeSlot& slot : slots) slot.price = slot.defaultPrice;
  RefreshUI();
}

void SpeedUpgradePanel::ShiftPrices(int boughtIndex) {
  // Expects an index already checked by BuyUpgrade. This loop covers the bought slot down to 0 and
  // the next one the slots above, so each price rises once. With three slots and the default
  // steps, buying slot 1 adds 100 to slots 1 and 2 and 50 to slot 0.
  for (int i = boughtIndex; i >= 0; --i) slots[i].price += i == 0 ? firstSlotPriceStep : otherSlotPriceStep;
  for (size_t i = boughtIndex + 1; i < slots.size(); ++i) slots[i].price += otherSlotPriceStep;
}

void SpeedUpgradePanel::Register() {
  eng::Registry::Global()
      .Add<SpeedUpgradePanel>("SpeedUpgradePanel")
      .Field("slots", &SpeedUpgradePanel::slots)
      .Field("firstSlotStep", &SpeedUpgradePanel::firstSlotStep)
      .Field("otherSlotBaseStep", &SpeedUpgradePanel::otherSlotBaseStep)
      .Field("firstSlotPriceStep", &SpeedUpgradePanel::firstSlotPriceStep)
      .Field("otherSlotPriceStep", &SpeedUpgradePanel::otherSlotPriceStep)
      .Op("BuyUpgrade", &SpeedUpgradePanel::BuyUpgrade)
      .Op("ResetUpgrades", &SpeedUpgradePanel::ResetUpgrades)
      .Op("RefreshUI", &SpeedUpgradePanel::RefreshUI);
}
