/*
 * Makes the guid a field that level data can set, checks the text form of a guid and finds the
 * identifier text of an object.
 */
#include "platform/data/PersistentId.h"

#include "platform/core/GameObject.h"
#include "platform/data/Reflection.h"

REGISTER_COMPONENT(PersistentId)
void PersistentId::Reflect(TypeBuilder<PersistentId>& t) { t.Field("guid", &PersistentId::guid); }

bool PersistentId::IsValid(const std::string& text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Dashes end the groups of 8, 4, 4 and 4 digits: 8, 8+1+4 = 13, 18, 23.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::string PersistentIdOf(const GameObject* go) {
    if (!go) return {};
    if (auto* id = go->GetComponent<PersistentId>()) return id->guid;
    return go->Guid();
}
