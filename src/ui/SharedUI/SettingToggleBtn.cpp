/*
 * Flips a flag and redraws its picture, with the derived class supplying flag and pictures through
 * virtual calls. After a tap the flag is read back rather than assumed, so the image shows what
 * was stored.
 */
#include "ui/SharedUI/SettingToggleBtn.h"

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/ui/Image.h"

namespace SharedUI {

REGISTER_COMPONENT(SettingToggleBtn)
void SettingToggleBtn::Reflect(TypeBuilder<SettingToggleBtn>& t) {
    t.Field("image", &SettingToggleBtn::image);
    t.Method("OnClick", &SettingToggleBtn::OnClick);
}

void SettingToggleBtn::Start() { Refresh(); }

void SettingToggleBtn::OnClick() {
    SetFlag(!Flag());
    Refresh();
}

void SettingToggleBtn::Refresh() {
    if (!image) image = GetComponent<Image>();
    if (!image) {
        Log::Error(GetTypeInfo().name + " '" + Name() + "': no image to show the switch on");
        return;
    }
    image->sprite = Flag() ? OnSprite() : OffSprite();
}

}  // namespace SharedUI
