// Registration of the UI component types: field names are the scene-data names.
#include "engine/ui/UiComponents.h"

#include "engine/core/Registry.h"

namespace eng {

// The lambda runs under the key "engine.ui", which is what makes repeated calls harmless, so a new
// UI type belongs inside it.
void RegisterUiComponents() {
  RegisterOnce("engine.ui", [] {
    Registry& r = Registry::Global();
    r.Add<Canvas>("Canvas")
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("sortOrder", &Canvas::sortOrder);
    // The strings are what scene data refers to: a C++ member can be renamed freely, but changing
    // its string breaks data that uses the old one. "SetActive" acts on the whole object that owns
    // the rect, not on the rect alone.
    r.Add<UIRect>("UIRect")
        .Field("anchorMin", &UIRect::anchorMin)
        .Field("anchorMax", &UIRect::anchorMax)
        .Field("pivot", &UIRect::pivot)
        .Field("anchoredPosition", &UIRect::anchoredPosition)
        .Field("sizeDelta", &UIRect::sizeDelta)
        .Op("SetActive", &UIRect::SetObjectActive);
    r.Add<Text>("Text")
        .Field("text", &Text::text)
        .Field("color", &Text::color)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("worldSpace", &Text::worldSpace)
        .Field("bestFit", &Text::bestFit)
        .Field("minFontSize", &Text::minFontSize)
        .Field("maxScreenSize", &Text::maxScreenSize)
        .Op("SetText", &Text::SetText);
    r.Add<Image>("Image")
        .Field("color", &Image::color)
        .Field("texture", &Image::texture)
        .Field("imageType", &Image::imageType)
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillMethod", &Image::fillMethod)
        .Field("raycastTarget", &Image::raycastTarget)
        .Op("SetFillAmount", &Image::SetFillAmount);
    // "Click" is bound to ClickFromData, so the name used in data differs from the method that
    // runs.
    r.Add<Button>("Button")
        .Field("interactable", &Button::interactable)
        .Field("onClick", &Button::onClick)
        .Op("Click", &Button::ClickFromData)
        .Op("SetInteractable", &Button::SetInteractable);
  });
}

}  // namespace eng
