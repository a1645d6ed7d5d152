#pragma once
// Makes walking customers at the spawn point, now and then a VIP, at a random interval that
// shortens with every seat in the shop, and holds back while more than MaxPeopleInQueue wait
// for a seat. The flow starts with StartSpawn (the cash area that opens the shop calls it)
// and runs for as long as the scene lives.
//
//   {"type": "CustomerSpawner", "CustomerPrefab": {"template": "Customer"},
//    "VIPPrefab": {"template": "Customer_VIP"}, "VIPChanceCurve": {"asset": "VIPChance"},
//    "CustomerSpawnPoint": {"ref": "entrance"}, "Manager": {"ref": "customers"},
//    "RateIncreasePerSeat": 0.5, "MaxPeopleInQueue": 3, "SpawnRate": [8, 12]}
//
// VIPChanceCurve maps the ordinary customers since the last VIP to the VIP chance in
// percent: 0 never, 100 or more always.
#include <cstdint>

#include "platform/core/Behaviour.h"
#include "platform/core/Curve.h"

class CustomerManager;
class Customer_Person;
class Customer_Person_Tutorial;

class CustomerSpawner : public Behaviour {
    COFFEE_COMPONENT(CustomerSpawner, Behaviour)

    /// The spawner of the scene, set when it is created.
    static inline Ref<CustomerSpawner> Instance;

    Ref<Customer_Person> CustomerPrefab;    ///< the ordinary customer's template
    Ref<Customer_Person_Tutorial> TutorialCustomer;  ///< placed in the level: the first customer while the tutorial runs
    Ref<Customer_Person> VIPPrefab;         ///< the VIP's template; needed whenever the chance curve exceeds 0
    Curve VIPChanceCurve;                   ///< ordinary customers since the last VIP -> VIP chance, percent
    Ref<Transform> CustomerSpawnPoint;      ///< customers appear at its origin and wait there
    Ref<CustomerManager> Manager;           ///< queues the new customers
    float RateIncreasePerSeat = 0;          ///< seconds the interval shortens per seat, >= 0
    int32_t MaxPeopleInQueue = 0;           ///< spawning pauses while more than this wait for a seat
    Vec2 SpawnRate;  ///< (min, max) seconds of the base interval; min above RateIncreasePerSeat x seats
    /// Seats registered in this scene; 0 when the spawner is created.
    static inline int32_t TotalSeatCount = 0;
    int32_t NormalCustomerCount = 0;  ///< ordinary customers since the last VIP

    // A fresh draw from SpawnRate, shortened by the seats; not bounded below.
    float SpawnDelay() const;
    // Starts the flow (nothing while it runs already).
    void StartSpawn();
    // One spawn check, then the next is scheduled ("CheckSpawn").
    void CheckSpawn();
    void SpawnCustomer();

    void Awake() override;
};
