/*
 * Applies the asset registration macro to the base class itself, whose own Reflect adds no fields.
 */
#include "platform/data/Asset.h"

#include "platform/data/Reflection.h"

REGISTER_ASSET(Asset)
