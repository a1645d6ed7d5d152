// The shop fixture's own component, registered once for the whole test binary.
#include "customers/ShopFixture.h"

REGISTER_COMPONENT(Server)
void Server::Reflect(TypeBuilder<Server>&) {}
