// A long stretch of play on the real level and store, the automatic player on the scripted
// pointer: an hour of game time in the ordinary run; COFFEE_SOAK_SECONDS asks for more (a day
// is 86400) when run by hand. Every game second the pools must have stopped growing after the
// warm-up, nobody (customer, car, worker) may stand still for more than a minute without a
// reason the game state names, and the money must add up; at the end the real executable
// plays on from the soaked store and exits cleanly.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ShopFixture.h"
#include "customers/CarSpawner.h"
#include "customers/CustomerManager.h"
#include "customers/CustomerPoint.h"
#include "customers/Customer_Car.h"
#include "customers/Customer_Person.h"
#include "customers/DriveThrough.h"
#include "frame/PooledBehaviour.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/BulletMemory.h"
#include "production/Tree.h"
#include "spending/UpgradeArea.h"
#include "stations/Container.h"
#include "stations/ItemSpawner_grid.h"
#include "support/MoneyCheck.h"
#include "support/RunGame.h"
#include "workers/AITask_Deliver2Customer.h"
#include "workers/AITask_Deliver2Factory.h"
#include "workers/AITask_GetItem.h"
#include "workers/BuildingTag.h"
#include "workers/Worker.h"

#if defined(__SANITIZE_ADDRESS__)
#define COFFEE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COFFEE_SANITIZED 1
#endif
#endif

namespace {

// The sanitizers run this several times slower on a small CI machine: there the ordinary
// run soaks a quarter hour, which still spans every shop purchase and the workers' rounds
// (the pools are judged by the release run, over the play after the shop is built).
#ifdef COFFEE_SANITIZED
constexpr double kDefaultSoakSeconds = 900;
#else
constexpr double kDefaultSoakSeconds = 3600;
#endif

// Standing still: moved less than this (metres) since the last time it counted as moving.
constexpr float kStillRadius = 0.3f;
// Game seconds of standing still that need a reason.
constexpr float kStillLimit = 60;
// Pooled copies the second half of the run may have beyond the first half's most: a pool
// grows whenever more copies are out at once than ever before, and later peaks (a bigger pile
// collected at once, a few more VIPs at the tables together) are rarer but do come, so a
// few per cent more is a new peak; a leak grows with the length of the run, and the long
// form run by hand shows it plainly.
constexpr int kPoolMargin = 8;
// The physics library's pools grow a pool of blocks at a time: one more in each of two sizes.
constexpr double kPhysicsPoolMargin = 2 * 256;
// Game seconds in which the automatic player buys the whole shop.
constexpr double kBuildSeconds = 900;
constexpr double kPoolPeakShare = 0.05;

double SoakSeconds() {
    const char* text = std::getenv("COFFEE_SOAK_SECONDS");
    if (!text || !*text) return kDefaultSoakSeconds;
    const double s = std::atof(text);
    return s > 0 ? s : kDefaultSoakSeconds;
}

std::string Where(const Component& c) {
    const Vec3 p = c.transform()->Position();
    std::ostringstream out;
    out << "(" << p.x << ", " << p.y << ", " << p.z << ")";
    return out.str();
}

template <class T, class List>
bool Holds(const List& list, const T* who) {
    return std::any_of(list.begin(), list.end(), [&](const auto& r) { return r.Get() == who; });
}

Factory* FactoryOf(BuildingType type) {
    BuildingTag* tag = BuildingTag::Find(type);
    if (!tag) return nullptr;
    if (auto* f = tag->GetComponentInParent<Factory>()) return f;
    return tag->GetComponentInChildren<Factory>();
}

// The container a delivery fills: the window's cup shelf or a factory's intake.
const Container* DeliveryTarget(const AITask_Deliver2Factory& deliver) {
    if (deliver.TargetFactory == BuildingType::DriveThrough) {
        const DriveThrough* window = DriveThrough::Instance.Get();
        return window ? window->CupContainer.Get() : nullptr;
    }
    const Factory* f = FactoryOf(deliver.TargetFactory);
    return f ? f->ResourceContainer.Get() : nullptr;
}

// Items ready in a factory's output storage.
int ReadyAt(const Factory* f) {
    const auto* grid = f ? dynamic_cast<const ItemSpawner_grid*>(f->Spawner.Get()) : nullptr;
    return grid ? grid->MaxIndex - grid->SpaceCount() : 0;
}

// Why a customer may stand still, or "" when nothing in the game explains it.
std::string ReasonFor(const Customer_Person& c) {
    const CustomerManager* manager = CustomerManager::Instance.Get();
    if (!manager) return "";
    if (c.CurrentSeat && Holds(manager->WaitingCustomers, &c)) return "seated, waiting for its order";
    if (Holds(manager->CustomerQueue, &c) && manager->FreeSeats.empty()) return "queued while every seat is taken";
    return "";
}

std::string ReasonFor(const Customer_Car& car) {
    const DriveThrough* window = DriveThrough::Instance.Get();
    if (window && !window->ArrivedCustomers.empty()) {
        if (window->ArrivedCustomers.front().Get() == &car) return "at the window, waiting for its order";
        if (Holds(window->ArrivedCustomers, &car)) return "at the window behind the car being served";
    }
    // Cars wait in the order they came: one that is not first has a car ahead of it.
    const CarSpawner* spawner = CarSpawner::Instance.Get();
    if (spawner) {
        const auto& queue = spawner->CarsInWait;
        const auto me = std::find_if(queue.begin(), queue.end(), [&](const auto& r) { return r.Get() == &car; });
        if (me != queue.end() && std::any_of(queue.begin(), me, [](const auto& r) { return r && r->gameObject()->ActiveInHierarchy(); }))
            return "in the queue behind another car";
    }
    return "";
}

std::string ReasonFor(const Worker& w) {
    const AITask* task = w.CurrentTask.Get();
    if (!task) return "";
    if (dynamic_cast<const AITask_GetItem*>(task)) {
        if (!AITask::GetItemLoadPoint(w.TargetItemType)) return "nowhere to fetch " + EnumName(w.TargetItemType) + " yet";
        switch (w.TargetItemType) {
            case ItemType::Bean_red: {
                // At its tree, with nothing hanging there to knock off.
                const Tree* nearest = nullptr;
                float best = 1e9f;
                for (const Ref<Tree>& t : Tree::FruitTrees)
                    if (t) {
                        const float d = Vec3::Distance(t->transform()->Position(), w.transform()->Position());
                        if (d < best) best = d, nearest = t.Get();
                    }
                if (!nearest || nearest->CurrentItems.empty()) return "at a tree with no beans";
                return "";
            }
            case ItemType::Bean_brown:
                return ReadyAt(FactoryOf(BuildingType::Factory_1)) == 0 ? "the roaster's output is empty" : "";
            case ItemType::Cup:
                return ReadyAt(FactoryOf(BuildingType::Factory_2)) == 0 ? "the coffee machine's output is empty" : "";
            default:
                return "";
        }
    }
    if (const auto* deliver = dynamic_cast<const AITask_Deliver2Factory*>(task)) {
        const Container* target = DeliveryTarget(*deliver);
        if (!BuildingTag::Find(deliver->TargetFactory)) return "its delivery target is not built yet";
        if (target && !target->HasSpace()) return "its delivery target is full";
        return "";
    }
    if (dynamic_cast<const AITask_Deliver2Customer*>(task)) {
        const CustomerManager* manager = CustomerManager::Instance.Get();
        if (!manager || manager->WaitingCustomers.empty()) return "no seated customer to serve";
        return "";
    }
    return "";
}

// What a failure line tells of the one who stood still.
std::string StateOf(const Customer_Person& c) {
    const CustomerManager* m = CustomerManager::Instance.Get();
    std::ostringstream out;
    out << (c.CurrentSeat ? "has a seat" : "no seat") << (c.Walking() ? ", walking" : ", not walking");
    if (const CustomerPoint* seat = c.CurrentSeat.Get())
        out << " " << Vec3::Distance(seat->SeatPos->Position(), c.transform()->Position()) << " m from it";
    if (const UpgradeArea* area = c.BuyArea.Get()) {
        out << (area->gameObject()->ActiveInHierarchy() ? ", ordering" : ", not ordering");
        for (const auto& [type, left] : area->RequiredItems_dict) out << " " << EnumName(type) << " " << left;
    }
    if (m)
        out << (Holds(m->CustomerQueue, &c) ? ", queued" : ", not queued") << " (" << m->CustomerQueue.size()
            << " queued, " << m->FreeSeats.size() << " free seats, " << m->WaitingCustomers.size() << " seated waiting)";
    return out.str();
}
std::string StateOf(const Customer_Car& car) { return car.HasOrdered ? "ordered" : "not ordered"; }
std::string StateOf(const Worker& w) {
    const AITask* task = w.CurrentTask.Get();
    std::ostringstream out;
    out << "task " << (task ? task->GetTypeInfo().name : std::string("none")) << ", holds " << w.ItemCount(w.TargetItemType)
        << " " << EnumName(w.TargetItemType);
    if (w.TargetItemType == ItemType::Bean_brown) out << ", roaster ready " << ReadyAt(FactoryOf(BuildingType::Factory_1));
    if (w.TargetItemType == ItemType::Cup) out << ", machine ready " << ReadyAt(FactoryOf(BuildingType::Factory_2));
    if (const auto* d = dynamic_cast<const AITask_Deliver2Factory*>(task))
        if (const Container* target = DeliveryTarget(*d))
            out << ", target holds " << target->StackSize() << "/" << target->MaxAmount;
    if (CustomerManager* m = CustomerManager::Instance.Get()) out << ", " << m->WaitingCustomers.size() << " seated waiting";
    if (const NavAgent* a = w.GetComponent<NavAgent>()) {
        const Vec3 to = a->destination();
        out << "; its agent " << (a->isStopped() ? "stopped" : "walking") << " to (" << to.x << ", " << to.z << "), "
            << a->remainingDistance() << " m left, speed " << a->velocity().Magnitude();
    }
    return out.str();
}

// Who has stood still since when, and where.
struct Stillness {
    Vec3 anchor;
    double since = 0;
};

class SoakTest : public ShopFixture {
protected:
    std::map<const Component*, Stillness> still;
    std::vector<std::string> stuck;  // one line for each who stood without a reason
    std::map<const Component*, bool> reported;

    template <class T>
    void WatchStillness(double now) {
        for (T* who : World::FindObjectsOfType<T>()) {
            const Vec3 here = who->transform()->Position();
            auto [it, fresh] = still.try_emplace(who, Stillness{here, now});
            Stillness& s = it->second;
            if (fresh || Vec3::Distance(here, s.anchor) > kStillRadius) {
                s = {here, now};
                reported.erase(who);
                continue;
            }
            // Standing for a reason restarts the clock: what counts is standing without one.
            if (!ReasonFor(*who).empty()) {
                s.since = now;
                continue;
            }
            if (now - s.since <= kStillLimit || reported[who]) continue;
            reported[who] = true;
            std::ostringstream line;
            line << "'" << who->gameObject()->Path() << "' (" << who->GetTypeInfo().name << ") stood at " << Where(*who)
                 << " for " << now - s.since << " s without a reason (at " << now << " s of play; " << StateOf(*who) << ")";
            stuck.push_back(line.str());
        }
    }
    // Forgets whoever went back to a pool: a copy drawn again is somebody new.
    void ForgetGone() {
        for (auto it = still.begin(); it != still.end();)
            if (!it->first->gameObject()->ActiveInHierarchy()) {
                reported.erase(it->first);
                it = still.erase(it);
            } else {
                ++it;
            }
    }
    static int PooledCopies() { return int(World::FindObjectsOfType<PooledBehaviour>(true).size()); }
    // The pooled copies by template name.
    static std::map<std::string, int> PoolCensus() {
        std::map<std::string, int> by;
        for (PooledBehaviour* p : World::FindObjectsOfType<PooledBehaviour>(true)) {
            std::string name = p->gameObject()->Name();
            if (const size_t space = name.rfind(' '); space != std::string::npos) name.resize(space);
            ++by[name];
        }
        return by;
    }
    // The pools that grew between two censuses, for a failure message.
    static std::string Grown(const std::map<std::string, int>& before, const std::map<std::string, int>& after) {
        std::ostringstream out;
        for (const auto& [name, n] : after) {
            const auto it = before.find(name);
            const int was = it == before.end() ? 0 : it->second;
            if (n > was) out << " " << name << " " << was << " -> " << n;
        }
        return out.str();
    }
};

TEST_F(SoakTest, AnHourOfPlayKeepsPoolsBoundedNobodyStuckTheMoneyWholeAndTheStorePlayable) {
    const double length = SoakSeconds();
    Launch(21);
    std::vector<int> pooled;
    pooled.reserve(size_t(length) + 1);
    std::string imbalance;
    std::map<std::string, int> halfway;
    size_t physicsBlocksHalfway = 0;  // room in the physics library's block pools
    for (double t = 1; t <= length; t += 1) {
        if (t == std::floor(kBuildSeconds + (length - kBuildSeconds) / 2)) {
            halfway = PoolCensus();
            physicsBlocksHalfway = BulletMemory::Current().pooledBlocks;
        }
        Frames(Seconds(1));
        ForgetGone();
        WatchStillness<Customer_Person>(t);
        WatchStillness<Customer_Car>(t);
        WatchStillness<Worker>(t);
        pooled.push_back(PooledCopies());
        if (const MoneyCount money = CountMoney(); imbalance.empty() && !money.Balanced())
            imbalance = "at " + std::to_string(t) + " s: " + money.Describe();
    }
    EXPECT_EQ(imbalance, "") << "the money does not add up";
    for (const std::string& line : stuck) ADD_FAILURE() << line;

    std::cout << "Soaked " << length << " s of play: wallet " << Wallet() << ", made " << UIManager::MoneyMade
              << ", spent " << UIManager::MoneySpent << "\n";
    // The pools are compared over the play after the shop is built (the first quarter hour
    // buys every area and hire, and the pools grow with it): the later half of that may not
    // have grown beyond its earlier half.
    const size_t built = size_t(kBuildSeconds);
    if (pooled.size() >= built + 2 * 60) {
        const size_t half = built + (pooled.size() - built) / 2;
        const int firstHalf = *std::max_element(pooled.begin() + long(built), pooled.begin() + long(half));
        const int secondHalf = *std::max_element(pooled.begin() + long(half), pooled.end());
        std::cout << "Pooled copies at most " << firstHalf << " from " << built << " s to " << half << " s, "
                  << secondHalf << " after; grown since then:" << Grown(halfway, PoolCensus()) << "\n";
        EXPECT_LE(secondHalf, int(firstHalf * (1 + kPoolPeakShare)) + kPoolMargin)
            << "the pools keep growing:" << Grown(halfway, PoolCensus());
        // The physics library's block pools never shrink: what they hold at the end is the
        // most they ever needed, and it must have been reached by halfway as well.
        const size_t physicsBlocks = BulletMemory::Current().pooledBlocks;
        std::cout << "Physics block pools: " << physicsBlocksHalfway << " blocks halfway, " << physicsBlocks
                  << " at the end\n";
        EXPECT_LE(double(physicsBlocks), double(physicsBlocksHalfway) * (1 + kPoolPeakShare) + kPhysicsPoolMargin)
            << "the physics library's block pools keep growing";
    } else {
        std::cout << "Too short a soak to judge the pools after the shop is built (" << built << " s)\n";
    }

    // The real executable plays on from the soaked store and ends cleanly.
    QuitGame();
    const GameRun run = RunGame("--headless --autoplay --seconds 30 --seed 22 --prefs " + store.string());
    EXPECT_EQ(run.code, 0) << run.out.substr(run.out.size() > 4000 ? run.out.size() - 4000 : 0);
}

}  // namespace
