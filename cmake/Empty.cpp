// CMake wants a source in every target, also in one that is linked from an archive alone.
