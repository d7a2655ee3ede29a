#pragma once

#include <type_traits>

// A C library loaded by its versioned name when it is first needed, not at
// the program's start: its functions are taken by name into a table of
// pointers. The library stays loaded to the end of the program, as a linked
// one would.
class LateLibrary {
public:
    explicit LateLibrary(const char *soname);

    bool isLoaded() const { return handle_ != nullptr; }

    // Sets `function` to the library's function `name`; false when the
    // library or the function is missing.
    template<typename Function>
    bool take(Function &function, const char *name) const
    {
        static_assert(std::is_pointer_v<Function>);
        function = reinterpret_cast<Function>(symbol(name));
        return function != nullptr;
    }

private:
    void *symbol(const char *name) const;

    void *handle_ = nullptr;
};
