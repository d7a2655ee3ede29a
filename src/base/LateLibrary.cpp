/*
 * Opens the library at construction and never unloads it; symbol() yields null when loading
 * failed.
 */
#include "LateLibrary.h"

#include <dlfcn.h>

LateLibrary::LateLibrary(const char *soname)
    : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
{
}

void *LateLibrary::symbol(const char *name) const
{
    return handle_ ? dlsym(handle_, name) : nullptr;
}
