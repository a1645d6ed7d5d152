// Each time a pooled person or car comes out, its listed renderers share one colour drawn
// from the list, on their own material copies (the template's look is untouched).
#include <set>

#include "customers/LookVariant.h"
#include "platform/core/Random.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "support/EngineTest.h"

namespace {

class LookVariantTest : public EngineTest {};

TEST_F(LookVariantTest, EveryComingOutDrawsOneColourForAllItsRenderers) {
    Random::Seed(5);
    GameObject* person = GameObject::Create("Person");
    MeshRenderer* shirt = GameObject::Create("Shirt", person->transform())->AddComponent<MeshRenderer>();
    MeshRenderer* sleeve = GameObject::Create("Sleeve", person->transform())->AddComponent<MeshRenderer>();
    MeshRenderer* hair = GameObject::Create("Hair", person->transform())->AddComponent<MeshRenderer>();
    Material shared;
    shared.color = Color::White();
    for (MeshRenderer* r : {shirt, sleeve, hair}) r->SetSharedMaterial(&shared);
    person->SetActive(false);
    auto* look = person->AddComponent<LookVariant>();
    const std::vector<Color> palette = {Color::FromBytes(231, 111, 81), Color::FromBytes(42, 157, 143),
                                        Color::FromBytes(233, 196, 106)};
    look->Colors = palette;
    look->Renderers = {shirt, sleeve};

    std::set<int> seen;
    for (int i = 0; i < 30; ++i) {
        person->SetActive(true);
        ASSERT_GE(look->Chosen, 0);
        seen.insert(look->Chosen);
        EXPECT_EQ(shirt->material()->color, palette[size_t(look->Chosen)]);
        EXPECT_EQ(sleeve->material()->color, shirt->material()->color);
        person->SetActive(false);
    }
    EXPECT_EQ(seen.size(), palette.size());  // thirty draws reach every colour
    EXPECT_EQ(shared.color, Color::White());  // only the copies changed
    EXPECT_FALSE(hair->HasPrivateMaterial()); // and only those of the listed renderers
}

}  // namespace
