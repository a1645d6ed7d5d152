// The floating "$" label.
#include "customers/MoneyPopUp.h"
#include "customers/WalletFixture.h"
#include "platform/render/TextLabel3D.h"

class MoneyPopUpTest : public WalletTest {
protected:
    // Builds the label in code: a detached root with the popup and clip player, and a child
    // holding the text. The clip is held by pointer in clips, so its address stays valid for
    // defaultClip as that list grows.
    MoneyPopUp* MakePopUpTemplate() {
        clips.push_back(std::make_unique<AnimationClip>());
        AnimationClip& rise = *clips.back();
        rise.SetName("MoneyPopUp_Rise");
        rise.length = 1.0f;
        // Placed at the clip's very end, the event calls Deactive by name, so renaming that method
        // breaks the link without a compile error.
        rise.events.push_back(ClipEvent{1.0f, "Deactive", Value(), {}});
        rise.Prepare();

        GameObject* go = GameObject::CreateDetached("MoneyPopUp");
        templates.push_back(go);
        // Tilted so that the identity rotation checked later can't simply be the template's own.
        go->transform()->SetEulerAngles({30, 0, 0});
        auto* popup = go->AddComponent<MoneyPopUp>();
        GameObject* label = GameObject::CreateDetached("Label");
        label->transform()->SetParent(go->transform(), false);
        popup->Amount_txt = label->AddComponent<TextLabel3D>();
        auto* anim = go->AddComponent<ClipPlayer>();
        // With automatic play off, the clip seen playing after Create was started by the popup.
        anim->playAutomatically = false;
        anim->defaultClip = &rise;
        return popup;
    }
};

TEST_F(MoneyPopUpTest, ALabelShowsItsSumCountsOnAndItsClipSendsItBack) {
    MoneyPopUp* tmpl = MakePopUpTemplate();
    GameObject* pile = GameObject::Create("Pile");
    pile->transform()->SetPosition({5, 0, 5});

    MoneyPopUp* label = tmpl->Create({1, 2, 3}, 12);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->transform()->Parent(), nullptr);
    EXPECT_EQ(label->transform()->Position(), Vec3(1, 2, 3));
    EXPECT_EQ(label->transform()->Rotation(), Quat::Identity());
    EXPECT_EQ(label->Amount_txt->text, "$12");
    ASSERT_TRUE(label->Anim);
    EXPECT_TRUE(label->Anim->IsPlaying("MoneyPopUp_Rise"));

    label->AddMoney(5);
    EXPECT_EQ(label->Amount, 17);
    EXPECT_EQ(label->Amount_txt->text, "$17");
    // 17 - 20 gives -3: a sum may go below zero, and the minus sign follows the dollar sign.
    label->AddMoney(-20);
    EXPECT_EQ(label->Amount_txt->text, "$-3");

    Frames(61);  // the clip's last event deactivates it
    EXPECT_FALSE(label->gameObject()->ActiveSelf());
    // Drawn again from the pool it starts over with the new amount.
    MoneyPopUp* again = tmpl->Create({0, 0, 0}, 4);
    EXPECT_EQ(again, label);
    EXPECT_EQ(again->Amount_txt->text, "$4");
    again->Deactive();
    EXPECT_FALSE(again->gameObject()->ActiveSelf());
}
