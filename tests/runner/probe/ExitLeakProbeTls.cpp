// A library loaded at run time with a small thread-local block: glibc allocates such a block
// with malloc on the first access from each thread, as it does for the OpenGL driver's.
extern "C" {

thread_local void* exitLeakProbeSlots[3];

void** exitLeakProbeSlotsOfThisThread() {
    return exitLeakProbeSlots;
}
}
