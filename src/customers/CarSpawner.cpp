/*
 * Makes one car at start and more at random intervals, listing each in CarsInWait and handing it
 * to the CarManager, which decides when it heads for the window. The length of that list holds
 * back new cars until RemoveFromWaitList shortens it. Each check schedules the next one, whether
 * or not it made a car. The level check walks the road in small steps to find where it meets the
 * window and whether the queue fits before that.
 */
#include "customers/CarSpawner.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "PathingSystem/PathManager.h"
#include "PathingSystem/Path_Line.h"
#include "PathingSystem/Path_QuadCurved.h"
#include "customers/CarManager.h"
#include "customers/CustomerPoint.h"
#include "customers/Customer_Car.h"
#include "customers/DriveThrough.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/data/Reflection.h"
#include "spending/SpendChecks.h"

namespace {
// While too many cars are unserved, checks come this many times as often.
constexpr float kFullQueueCheckShare = 3.0f;
// Metres between two road points the checker looks at, at most.
constexpr float kRoadSampleStep = 0.05f;

std::string Metres(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f m", double(v));
    return text;
}

// Whether every piece can answer GetPoint quietly; a broken one has its own message.
bool WellFormed(const PathingSystem::PathManager& road) {
    for (const auto& link : road.LevelPaths) {
        const PathingSystem::Path* piece = link.Get();
        // The length is needed by FindWindow, which takes its number of samples from it; the
        // negated test refuses NaN as well as 0.
        if (!piece || !(piece->PathLength > 0)) return false;
        // A kind of piece other than the two tested here passes on its length alone.
        if (auto* line = dynamic_cast<const PathingSystem::Path_Line*>(piece);
            line && (!line->LocalStart || !line->LocalEnd))
            return false;
        if (auto* curve = dynamic_cast<const PathingSystem::Path_QuadCurved*>(piece)) {
            if (curve->SegmentsLength.empty() || curve->Points.size() < curve->SegmentsLength.size() + 1) return false;
            if (std::any_of(curve->Points.begin(), curve->Points.end(), [](const Ref<Transform>& p) { return !p; }))
                return false;
        }
    }
    // An empty road must fail too, or FindWindow would report an infinite nearest distance.
    return !road.LevelPaths.empty();
}

// Where along the road a car first comes within `stop` of the window, as a car checks it.
struct WindowOnRoad {
    bool reached = false;
    float along = 0;  ///< metres from the road's start
    float nearest = std::numeric_limits<float>::infinity();
};

// Walks the pieces in travel order and adds up their lengths, so the result is a distance from the
// start of the whole road. It calls GetPoint on each link unchecked, so the road must have passed
// WellFormed, and `stop` must be above 0 or the step would be 0.
WindowOnRoad FindWindow(const PathingSystem::PathManager& road, Vec3 window, float stop) {
    WindowOnRoad found;
    float before = 0;
    // A small stop distance shrinks the step, so the walk does not stride across the circle around
    // the window: 2 gives steps of 0.05, 0.1 gives 0.025.
    const float step = std::min(kRoadSampleStep, stop / 4);
    for (const auto& link : road.LevelPaths) {
        PathingSystem::Path* piece = link.Get();
        // Rounded up so that no step exceeds the limit: a length of 1.02 at 0.05 gives 21 samples.
        // The loop includes both ends of the piece.
        const int samples = std::max(1, int(std::ceil(piece->PathLength / step)));
        for (int k = 0; k <= samples; ++k) {
            const float d = piece->PathLength * float(k) / float(samples);
            const float gap = Vec3::Distance(piece->GetPoint(d), window);
            found.nearest = std::min(found.nearest, gap);
            // Only the first entry counts, since that is where a car would stop; the nearest gap
            // is still tracked over the whole road for the message when none is found.
            if (!found.reached && gap < stop) {
                found.reached = true;
                found.along = before + d;
            }
        }
        before += piece->PathLength;
    }
    return found;
}

void CheckRoad(const CarSpawner& s, const std::string& who, ReadContext& ctx) {
    const Customer_Car* car = s.Car_prefab.Get();
    const CarManager* manager = s.Manager.Get();
    const CustomerPoint* point = manager ? manager->DrivethroughPoint.Get() : nullptr;
    if (!car || !point || !(car->StopDistance > 0) || !(car->CarSafeDistance > 0)) return;  // said elsewhere
    // Looked up in the level file because PathManager::Instance is set only once a road has woken.
    const auto roads = ctx.ComponentsInFile<PathingSystem::PathManager>();
    if (roads.empty()) {
        ctx.Problem(who + "the level has no PathManager: its cars have no road to drive");
        return;
    }
    const PathingSystem::PathManager& road = *roads.front();
    if (!WellFormed(road)) return;
    const WindowOnRoad window = FindWindow(road, point->transform()->Position(), car->StopDistance);
    const std::string roadName = spend_checks::Named(&road);
    if (!window.reached) {
        ctx.Problem(who + "the road of " + roadName + " comes no closer than " + Metres(window.nearest) +
                    " to the window point '" + point->Name() + "'; its cars stop within their StopDistance " +
                    Metres(car->StopDistance) + " of it and would drive past");
        return;
    }
    // The unserved cars (up to MaxCarInQueue + 1), and one more arriving, queue before the window.
    const int needed = s.MaxCarInQueue + 2;
    // With MaxCarInQueue 3 and CarSafeDistance 4.5, five cars need 22.5 m: a window reached after
    // 20 m is reported, one at exactly 22.5 m passes.
    const float room = car->CarSafeDistance * float(needed);
    if (window.along < room)
        ctx.Problem(who + "the road of " + roadName + " reaches the window after " + Metres(window.along) +
                    ": it must hold MaxCarInQueue + 2 = " + std::to_string(needed) + " cars of " +
                    Metres(car->CarSafeDistance) + " (CarSafeDistance) before it, " + Metres(room));
}
}  // namespace

REGISTER_COMPONENT(CarSpawner)
void CarSpawner::Reflect(TypeBuilder<CarSpawner>& t) {
    t.Field("Car_prefab", &CarSpawner::Car_prefab)
        .Field("CarSpawnPoint", &CarSpawner::CarSpawnPoint)
        .Field("Manager", &CarSpawner::Manager)
        .Field("MaxCarInQueue", &CarSpawner::MaxCarInQueue)
        .Field("SpawnRate", &CarSpawner::SpawnRate);
    t.Method("CheckForCarSpawn", &CarSpawner::CheckForCarSpawn).Method("SpawnCar", &CarSpawner::SpawnCar);
    t.Validate([](CarSpawner& s, ReadContext& ctx) {
        const std::string who = spend_checks::Who(s);
        if (!s.Car_prefab)
            ctx.Problem(who + "needs Car_prefab, the car's template");
        else
            Customer::CheckNote(*s.Car_prefab, who + "Car_prefab " + spend_checks::Named(s.Car_prefab.Get()) + ": ",
                                ctx);
        if (!s.CarSpawnPoint) ctx.Problem(who + "needs CarSpawnPoint, where cars appear");
        if (!s.Manager) ctx.Problem(who + "needs Manager, the CarManager that sends cars to the window");
        if (s.MaxCarInQueue < 0)
            ctx.Problem(who + "MaxCarInQueue must be 0 or more, is " + std::to_string(s.MaxCarInQueue));
        // A minimum of 0 would allow checks with no time between them, and the negated test also
        // refuses NaN.
        if (!(s.SpawnRate.x > 0) || s.SpawnRate.x > s.SpawnRate.y)
            ctx.Problem(who + "SpawnRate is (min, max) seconds with 0 < min <= max, is [" +
                        Customer::Number(s.SpawnRate.x) + ", " + Customer::Number(s.SpawnRate.y) + "]");
        // Equal values are refused too, because AddDriveThrough sends at once only when the gap is
        // above the cool-down: 4 against a minimum of 5 passes, 4 against 4 does not.
        if (const CarManager* m = s.Manager.Get(); m && !(m->DTCoolDown < s.SpawnRate.x))
            ctx.Problem(who + "its Manager's DTCoolDown " + Customer::Number(m->DTCoolDown) +
                        " must be below SpawnRate min " + Customer::Number(s.SpawnRate.x) + ", or cars are held back");
        // A car at the window calls on the window building: the spawner must wake with it.
        if (!s.GetComponentInParent<DriveThrough>())
            ctx.Problem(who + "must sit under the DriveThrough building, so it starts only once the window is bought");
        CheckRoad(s, who, ctx);
    });
}

void CarSpawner::Awake() {
    // The spawner that wakes last is the one found through Instance.
    Instance = this;
    CarsInWait.clear();
}

// The first car skips the queue check and the wait. This also starts the single chain of checks;
// calling CheckForCarSpawn directly would run a second chain beside it and make cars more often.
void CarSpawner::Start() {
    SpawnCar();
    Invoke("CheckForCarSpawn", Interval());
}

float CarSpawner::Interval() const { return Random::Range(SpawnRate.x, SpawnRate.y); }

void CarSpawner::CheckForCarSpawn() {
    // Counted before the new car is added, so the list can reach MaxCarInQueue + 1: with a limit
    // of 3, three waiting cars still let a fourth in, and four do not.
    if (int(CarsInWait.size()) > MaxCarInQueue) {
        // An interval of 6 s becomes 2 s here, so a freed place is noticed sooner than at the
        // normal pace.
        Invoke("CheckForCarSpawn", Interval() / kFullQueueCheckShare);
        return;
    }
    SpawnCar();
    Invoke("CheckForCarSpawn", Interval());
}

void CarSpawner::SpawnCar() {
    Customer_Car* tmpl = Car_prefab.Get();
    CarManager* manager = Manager.Get();
    // Tested before anything is created, so a failed spawn leaves no car behind. The caller still
    // schedules its next check, so spawning resumes once the links are set.
    if (!tmpl || !manager || !CarSpawnPoint) {
        Log::Error("'" + gameObject()->Path() +
                   "' (CarSpawner): needs Car_prefab, Manager and CarSpawnPoint; no car is made");
        return;
    }
    auto* car = dynamic_cast<Customer_Car*>(tmpl->Create(CarSpawnPoint.Get(), Vec3::Zero()));
    if (!car) return;
    // Listed before the hand-over because AddDriveThrough may send the car within the call, and by
    // then it must already count as waiting.
    CarsInWait.push_back(car);
    manager->AddDriveThrough(car);
}

void CarSpawner::RemoveFromWaitList(Customer_Car* car) {
    // SpawnCar lists each car once, so removing the first match is enough. A car that is not in
    // the list changes nothing, which makes a repeated call harmless.
    auto it = std::find(CarsInWait.begin(), CarsInWait.end(), car);
    if (it != CarsInWait.end()) CarsInWait.erase(it);
}
