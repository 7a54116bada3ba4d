# The release configuration's CMake options, shared by the build that ./run.sh makes and by the
# check that each of its sources compiles on its own (sourced by both scripts).
release_options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DEMBERLUME_TESTS=OFF -DEMBERLUME_BENCHMARKS=ON)
