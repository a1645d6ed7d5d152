#pragma once
// Shared data that level objects point to by name ({"asset": "name"}): item catalogues,
// curves, animation controllers, materials, sounds, game events. Assets are loaded once
// from levels/assets/ and live for the whole run.
#include <string>

#include "platform/core/Object.h"

class TypeInfo;
template <class T>
class TypeBuilder;

class Asset : public Object {
public:
    virtual const TypeInfo& GetTypeInfo() const;
    static const TypeInfo& StaticType();
    static void Reflect(TypeBuilder<Asset>&) {}
    using Super = Asset;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& n) { name_ = n; }
    // After every field of every asset and template has been read.
    virtual void OnLoaded() {}

private:
    std::string name_;
};

// Declares the reflection hooks of an asset class (REGISTER_ASSET(T) in its .cpp).
#define COFFEE_ASSET(T, BaseT)                       \
public:                                              \
    using Super = BaseT;                             \
    static const TypeInfo& StaticType();             \
    const TypeInfo& GetTypeInfo() const override;           \
    static void Reflect(TypeBuilder<T>& t);          \
                                                     \
public:
