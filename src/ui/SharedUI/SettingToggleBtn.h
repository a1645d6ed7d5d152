#pragma once
// What the shared panel's switch buttons have in common: one stored flag, one image that
// shows it, and OnClick (bound to the button) that flips the flag. Each kind names its own
// pictures and flag.
#include "platform/core/Behaviour.h"
#include "platform/render/Sprite.h"

class Image;

namespace SharedUI {

class SettingToggleBtn : public Behaviour {
    COFFEE_COMPONENT(SettingToggleBtn, Behaviour)

    Ref<Image> image;  ///< shows the flag; empty: the Image on this object

    void OnClick();
    void Start() override;

protected:
    virtual bool Flag() const = 0;
    virtual void SetFlag(bool on) const = 0;
    virtual const Sprite& OnSprite() const = 0;
    virtual const Sprite& OffSprite() const = 0;

private:
    void Refresh();
};

}  // namespace SharedUI
