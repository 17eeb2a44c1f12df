// Loads the shared library named by argv[1], unloads it and exits, so a
// test sees the library's load and unload hooks from the outside. The
// library stays mapped until the process ends (RTLD_NODELETE): its unload
// hook then runs at exit, and the leak checker can still see pointers
// that the libraries it pulled in keep in their static storage.
#include <cstdio>
#include <dlfcn.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!library) {
    std::fprintf(stderr, "probe: %s\n", dlerror());
    return 1;
  }
  return dlclose(library) == 0 ? 0 : 3;
}
