/*
 * Keeps a pile as a stack of notes plus their running sum, and empties it through one coroutine at
 * a time. Payers ask GetPos for a slot and then call AddCash, while the player's trigger events
 * call Deplete, which collects from the back until nothing is left. Subclasses hook in through
 * DepleteStarted, NoteTaken and FullDeplete.
 */
#include "customers/CashStack.h"

#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"
#include "ui/Vibration.h"

namespace {
// Milliseconds of the buzz when a pile starts to empty.
constexpr int kDepletePulseMs = 30;
// Metres towards world +Z from the footprint's centre where the label floats.
constexpr float kPopupAhead = 4.0f;
}  // namespace

REGISTER_COMPONENT(CashStack)
void CashStack::Reflect(TypeBuilder<CashStack>& t) {
    t.Field("CellsCount", &CashStack::CellsCount)
        .Field("Size", &CashStack::Size)
        .Field("DepleteRate", &CashStack::DepleteRate)
        .Field("PopUp", &CashStack::PopUp);
    t.Method("Deplete", &CashStack::Deplete);
    t.Validate([](CashStack& s, ReadContext& ctx) {
        const std::string who = "'" + s.Name() + "' (" + s.GetTypeInfo().name + "): ";
        if (s.CellsCount.x < 1 || s.CellsCount.y < 1 || s.CellsCount.z < 1)
            ctx.Problem(who + "CellsCount needs at least 1 slot along each axis, is [" + std::to_string(s.CellsCount.x) +
                        ", " + std::to_string(s.CellsCount.y) + ", " + std::to_string(s.CellsCount.z) + "]");
        if (s.DepleteRate < 0)
            ctx.Problem(who + "DepleteRate must be 0 or more seconds between two notes");
        if (!s.PopUp) ctx.Problem(who + "needs PopUp, the MoneyPopUp template of the floating sum");
        bool hasVolume = false;
        for (Collider* col : s.gameObject()->GetComponents<Collider>()) hasVolume = hasVolume || col->isTrigger;
        if (!hasVolume) ctx.Problem(who + "needs a trigger Collider on its own object: the volume the player walks into");
    });
}

void CashStack::Awake() {
    Cashes.clear();
    Cashes.reserve(kNotesReserved);
    Space = GridSpace(Vec3::Zero(), CellsCount, Size);
    DepleteWait = Wait::Seconds(DepleteRate);
}

// The note count serves as the index of the next slot, so ask before AddCash: afterwards it
// already points one slot further.
Vec3 CashStack::GetPos() const { return transform()->Position() + Space.GetPos(NoteCount()); }

Vec3 CashStack::CenterPoint() const {
    return transform()->Position() + Vec3::Right() * (Size.x * float(CellsCount.x) / 2) -
           Vec3::Forward() * (Size.z * float(CellsCount.z) / 2);
}

void CashStack::AddCash(Cash* note) {
    if (!note) return;
    Cashes.push_back(note);
    CashAmount += note->Value;
    if (MoneyPopUp* label = ActivePopup()) label->AddMoney(note->Value);
}

// Labels are pooled, so a live reference is not enough: a changed return count means the label has
// gone back since this pile drew it.
MoneyPopUp* CashStack::ActivePopup() const {
    MoneyPopUp* label = CurrentPopup.Get();
    if (!label || label->Returns != popupReturns_ || !label->gameObject()->ActiveInHierarchy()) return nullptr;
    return label;
}

void CashStack::OnTriggerEnter(Collider* other) {
    if (other && other->CompareTag("Player")) Deplete();
}

// Entering fires once, so this starts a new emptying for notes that land while the player is
// already standing there.
void CashStack::OnTriggerStay(Collider* other) {
    if (other && other->CompareTag("Player")) Deplete();
}

void CashStack::Deplete() {
    if (IsDepleting() || Cashes.empty()) return;
    Vibration::CreateOneShot(kDepletePulseMs);
    DepleteStarted();
    CurrentDeplete = StartRoutine(DepleteCash());
}

void CashStack::ShowPopup() {
    // A label still counting from an earlier emptying goes on counting.
    if (ActivePopup() || !PopUp) return;
    // The label starts from the whole sum, before the first note is taken; later notes reach it
    // through AddCash.
    CurrentPopup = PopUp->Create(CenterPoint() + Vec3::Forward() * kPopupAhead, CashAmount);
    if (CurrentPopup) popupReturns_ = CurrentPopup->Returns;
}

Routine CashStack::DepleteCash() {
    ShowPopup();
    // Notes that land meanwhile are taken in the same run: the pile is looked at afresh
    // before every note.
    while (!Cashes.empty()) {
        Ref<Cash> top = Cashes.back();
        Cashes.pop_back();
        if (Cash* note = top.Get()) {
            note->Collect();
            // Collect leaves Value untouched, so it can still be subtracted here, before NoteTaken
            // sees the new sum.
            CashAmount -= note->Value;
            NoteTaken(*note);
        }
        // The pause follows the last note too, so one landing during it still joins this run.
        co_await DepleteWait;
    }
    FullDeplete();
    CurrentDeplete.Clear();
}
