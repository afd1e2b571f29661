#pragma once

// Whether QML is creating components right now. State holders that are read
// by bindings must not notify in the middle of that: a listener would run
// against a half-built view. Component creation is marked with a Scope.

namespace quorvalis {

class UiBuildPhase
{
public:
    static bool isActive() { return depth() > 0; }

    class Scope
    {
    public:
        Scope() { ++depth(); }
        ~Scope() { --depth(); }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };

private:
    static int &depth()
    {
        static int value = 0;
        return value;
    }
};

} // namespace quorvalis
