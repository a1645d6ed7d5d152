#pragma once
// The navigation server the game ships with, built on Recast (baking), Detour (queries)
// and DetourCrowd (agents). RecastNav.cpp is the only file that sees those libraries.
#include <memory>

#include "platform/nav/NavServer.h"

std::unique_ptr<NavServer> CreateRecastNav();
