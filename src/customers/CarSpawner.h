#pragma once
// Makes the drive-through's cars at the start of the road, one at once when it starts and
// then one every SpawnRate seconds while no more than MaxCarInQueue cars are unserved.
// It sits under the drive-through building, so it starts when the window is bought.
//
//   {"type": "CarSpawner", "Car_prefab": {"template": "Car"}, "CarSpawnPoint": {"ref": "road_start"},
//    "Manager": {"ref": "window_queue"}, "MaxCarInQueue": 3, "SpawnRate": [10, 16]}
//
// The checker asks the level for a road (PathManager) that passes the window point within
// the car's StopDistance, with room for MaxCarInQueue + 2 cars (CarSafeDistance each) before
// the window, and for a cool-down below SpawnRate's min, so no car is ever held back.
#include <cstdint>
#include <vector>

#include "platform/core/Behaviour.h"

class CarManager;
class Customer_Car;

class CarSpawner : public Behaviour {
    COFFEE_COMPONENT(CarSpawner, Behaviour)

    /// The spawner of the scene, set when it is created.
    static inline Ref<CarSpawner> Instance;

    Ref<Customer_Car> Car_prefab;               ///< the car's template
    Ref<Transform> CarSpawnPoint;               ///< cars are made at its origin
    Ref<CarManager> Manager;                    ///< sends the cars to the window
    int32_t MaxCarInQueue = 0;                  ///< spawning pauses while more unserved cars than this exist
    Vec2 SpawnRate;                             ///< (min, max) seconds between two cars
    std::vector<Ref<Customer_Car>> CarsInWait;  ///< spawned and not yet paid

    // One check, then the next is scheduled ("CheckForCarSpawn").
    void CheckForCarSpawn();
    void SpawnCar();
    void RemoveFromWaitList(Customer_Car* car);

    void Awake() override;
    void Start() override;

private:
    float Interval() const;
};
