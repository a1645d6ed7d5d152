#pragma once
// Something that lives on a floor tile and comes alive with it (a tree). New is true right
// after the tile's unlock animation, false when the tile is restored as already bought.
class ITileItem {
public:
    virtual ~ITileItem() = default;
    virtual void Activate(bool New) = 0;
};
