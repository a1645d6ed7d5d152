#pragma once
// A straight piece of road between two markers, children of the piece. The markers' offsets
// are turned by the piece's rotation once, when it starts; its position is read at every
// call, so a piece may be slid along but not turned while cars drive on it.
//
//   {"type": "Path_Line", "PathLength": 12, "LocalStart": {"ref": "a"}, "LocalEnd": {"ref": "b"}}
#include "PathingSystem/Path.h"

namespace PathingSystem {

class Path_Line : public Path {
    COFFEE_COMPONENT(Path_Line, Path)

    Ref<Transform> LocalStart;  ///< marker at the start of the line
    Ref<Transform> LocalEnd;    ///< marker at the end of the line
    Vec3 LocalStartPos;         ///< the start marker's offset from the piece, world axes; set when it starts
    Vec3 LocalEndPos;           ///< the same for the end marker

    /// Distance clamped to 0 .. PathLength, spread evenly between the markers.
    Vec3 GetPoint(float distance) override;

    void Start() override;

private:
    void TakeOffsets();
    bool started_ = false;
};

}  // namespace PathingSystem
