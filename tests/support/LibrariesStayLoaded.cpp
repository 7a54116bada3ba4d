// Every test program keeps the libraries it loads at run time until it exits.
//
// The leak check at a test program's exit counts a block as reachable from the stacks and
// registers of its threads, from reachable heap blocks and from the globals of the modules still
// loaded. A system library that keeps a block in its own globals and is then unloaded by the one
// that loaded it leaves that block with no root the checker can see and no module it can name,
// so no suppression by library can match it: the software OpenGL driver does so on some
// machines when a test ends the window system, and a test that passed failed at exit. Whether a
// block is left depends on the machine, so the result must not. Unloading nothing keeps such
// libraries and their globals mapped to the end, as in a program that never ends the window
// system; what the project's own code leaks is still reported.
//
// The test programs export this definition (--export-dynamic-symbol), so it is the one that every
// library's call to dlclose binds to, ahead of the C library's and the sanitizer runtime's.
extern "C" int dlclose(void*) {
    return 0;
}
