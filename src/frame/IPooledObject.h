#pragma once

// Something whose template can make its pool ahead of time.
class IPooledObject {
public:
    virtual ~IPooledObject() = default;
    virtual void PreLoad() = 0;
};
