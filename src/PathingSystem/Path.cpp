#include "PathingSystem/Path.h"

#include "platform/data/Reflection.h"

namespace PathingSystem {

REGISTER_COMPONENT(Path)
void Path::Reflect(TypeBuilder<Path>& t) {
    t.Field("PathLength", &Path::PathLength);
    t.Validate([](Path& p, ReadContext& ctx) {
        // A piece of no length would be left in the very frame a car reached it, and a
        // follower would divide by it.
        if (!(p.PathLength > 0))
            ctx.Problem("'" + p.Name() + "' (" + p.GetTypeInfo().name + "): PathLength must be above 0, is " +
                        Value(p.PathLength).ToJson());
    });
}

}  // namespace PathingSystem
