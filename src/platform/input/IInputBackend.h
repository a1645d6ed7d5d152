#pragma once
// A source of input events that Input asks once per frame, at the start of BeginFrame, to
// post what is due (Input::Post). Sources that are pushed from outside, like SDL events the
// window runner polls, post directly and need no backend.
class IInputBackend {
public:
    virtual ~IInputBackend() = default;
    virtual void Pump() = 0;
};
